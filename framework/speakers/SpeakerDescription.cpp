/*
 * Turns a speaker type number into its fixed data by looking it up in one constexpr table. The
 * constructor starts from the values of an undefined speaker and replaces them only when the
 * number is a known type, so any int can be passed in. The row is found by arithmetic alone, which
 * means that the table and the enum in the header must keep the same order.
 */
#include "framework/speakers/SpeakerDescription.h"

#include "framework/properties/Translation.h"

#include <array>

namespace kelm::audio
{

namespace
{
// The names are bare pointers so that the table can be constexpr. A row left out of the
// initializer would be zero-filled, and its null names cannot be assigned to the std::string
// members.
struct SpeakerTableEntry
{
    const char* shortName;
    const char* longName;
    SpeakerDescription::Position position;
    float bandLimitHz;
};

// Has to stay above zero, because isFullRange takes zero and below as no limit.
constexpr float lfeBandLimitHz = 120.0f;

// One entry per known type, in type order from SpeakerDescription::mono.
constexpr std::array<SpeakerTableEntry, SpeakerDescription::lastType> speakerTable { {
    { "M", "Mono", { 0.0f, 1.0f, 0.0f }, SpeakerDescription::noBandLimit },
    { "L", "Left", { -1.0f, 1.0f, 0.0f }, SpeakerDescription::noBandLimit },
    { "R", "Right", { 1.0f, 1.0f, 0.0f }, SpeakerDescription::noBandLimit },
    { "C", "Center", { 0.0f, 1.0f, 0.0f }, SpeakerDescription::noBandLimit },
    { "LFE", "Low frequency effects", { 0.0f, -1.0f, 0.0f }, lfeBandLimitHz },
    { "LS", "Left surround", { -1.0f, -1.0f, 0.0f }, SpeakerDescription::noBandLimit },
    { "RS", "Right surround", { 1.0f, -1.0f, 0.0f }, SpeakerDescription::noBandLimit },
    { "LC", "Left of center", { -0.5f, 1.0f, 0.0f }, SpeakerDescription::noBandLimit },
    { "RC", "Right of center", { 0.5f, 1.0f, 0.0f }, SpeakerDescription::noBandLimit },
    { "S", "Surround", { 0.0f, -1.0f, 0.0f }, SpeakerDescription::noBandLimit },
    { "SL", "Side left", { -1.0f, 0.0f, 0.0f }, SpeakerDescription::noBandLimit },
    { "SR", "Side right", { 1.0f, 0.0f, 0.0f }, SpeakerDescription::noBandLimit },
    { "TM", "Top middle", { 0.0f, 0.0f, 1.0f }, SpeakerDescription::noBandLimit },
    { "TFL", "Top front left", { -1.0f, 1.0f, 1.0f }, SpeakerDescription::noBandLimit },
    { "TFC", "Top front center", { 0.0f, 1.0f, 1.0f }, SpeakerDescription::noBandLimit },
    { "TFR", "Top front right", { 1.0f, 1.0f, 1.0f }, SpeakerDescription::noBandLimit },
    { "TRL", "Top rear left", { -1.0f, -1.0f, 1.0f }, SpeakerDescription::noBandLimit },
    { "TRC", "Top rear center", { 0.0f, -1.0f, 1.0f }, SpeakerDescription::noBandLimit },
    { "TRR", "Top rear right", { 1.0f, -1.0f, 1.0f }, SpeakerDescription::noBandLimit },
    { "TSL", "Top side left", { -1.0f, 0.0f, 1.0f }, SpeakerDescription::noBandLimit },
    { "TSR", "Top side right", { 1.0f, 0.0f, 1.0f }, SpeakerDescription::noBandLimit },
} };

bool isKnownType (int type)
{
    return type >= SpeakerDescription::mono && type <= SpeakerDescription::lastType;
}
} // namespace

SpeakerDescription::SpeakerDescription (int speakerType)
    : type (speakerType),
      bandLimitHz (noBandLimit),
      shortName ("N/A"),
      longName ("Undefined") // unlike the known names, this one is never translated
{
    // The number itself is kept even when unknown, so getType still returns it, and position stays
    // at the origin through its default member values.
    if (! isKnownType (type))
        return;

    // mono is 1 and the table starts at 0: leftSurround is 6 and reads row 5, "LS".
    const auto& entry = speakerTable[static_cast<std::size_t> (type - mono)];
    position = entry.position;
    bandLimitHz = entry.bandLimitHz;
    shortName = entry.shortName;
    longName = translate (entry.longName);
}

} // namespace kelm::audio
