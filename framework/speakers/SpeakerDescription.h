#pragma once

#include <string>

namespace kelm::audio
{

/** What the system knows about one speaker type: where it stands, whether it is band-limited and
    what it is called. Descriptions never change after they are made, so configurations and their
    copies share them across threads without a lock. */
class SpeakerDescription
{
public:
    /** The speaker types, as stored one per channel in a SpeakerConfiguration. Any other number
        (0 included) is an undefined speaker. */
    enum Type : int
    {
        undefined = 0,
        mono = 1,            // "M"
        left = 2,            // "L"
        right = 3,           // "R"
        centre = 4,          // "C"
        lowFrequencyEffects, // "LFE", band-limited to 120 Hz
        leftSurround,        // "LS"
        rightSurround,       // "RS"
        leftOfCentre,        // "LC"
        rightOfCentre,       // "RC"
        surround,            // "S"
        sideLeft,            // "SL"
        sideRight,           // "SR"
        topMiddle,           // "TM"
        topFrontLeft,        // "TFL"
        topFrontCentre,      // "TFC"
        topFrontRight,       // "TFR"
        topRearLeft,         // "TRL"
        topRearCentre,       // "TRC"
        topRearRight,        // "TRR"
        topSideLeft,         // "TSL"
        topSideRight,        // "TSR"
        lastType = topSideRight
    };

    /** x runs from left (-1) to right (+1), y from rear (-1) to front (+1), z from ear level (0)
        to the top (1). */
    struct Position
    {
        float x = 0.0f;
        float y = 0.0f;
        float z = 0.0f;
    };

    /** Band limit of a speaker that plays the full range. */
    static constexpr float noBandLimit = -1.0f;

    /** Describes the given type; an unknown type gives "N/A", "Undefined", the origin and no band
        limit. The long name of a known type passes the translation function now, so a description
        keeps the language that was current when it was made. */
    explicit SpeakerDescription (int type);

    int getType() const noexcept { return type; }
    const Position& getPosition() const noexcept { return position; }

    /** The upper frequency limit in Hz, or noBandLimit. */
    float getBandLimitHz() const noexcept { return bandLimitHz; }

    /** True for a speaker without a positive band limit, i.e. every speaker but the LFE. */
    bool isFullRange() const noexcept { return bandLimitHz <= 0.0f; }

    /** Abbreviation such as "LFE"; never translated. */
    const std::string& getShortName() const noexcept { return shortName; }

    /** Name for display, such as "Low frequency effects" (translated). */
    const std::string& getLongName() const noexcept { return longName; }

private:
    int type;
    Position position;
    float bandLimitHz;
    std::string shortName;
    std::string longName;
};

} // namespace kelm::audio
