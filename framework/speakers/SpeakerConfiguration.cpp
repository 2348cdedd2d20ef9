/*
 * Builds and edits a channel layout held as two parallel lists, the speaker types and their shared
 * descriptions. The types are the source: a layout change picks types first and makes the
 * descriptions from them, and equality looks at the types and the rate alone. Writers finish
 * whatever may throw before they touch a member, which keeps the two lists the same length and in
 * step. Access by index passes through one range check that serves both lists.
 */
#include "framework/speakers/SpeakerConfiguration.h"

#include <stdexcept>
#include <utility>

namespace kelm::audio
{

namespace
{
using Type = SpeakerDescription::Type;

using SharedDescriptions = std::vector<std::shared_ptr<const SpeakerDescription>>;

// The standard types of setDefaultLayout.
std::vector<int> standardLayout (int channelCount)
{
    // From 5 channels up, each even layout is the odd one below it with the low-frequency channel
    // inserted at index 3, which moves the surrounds up by one: leftSurround is index 3 of 5
    // channels but index 4 of 6. A count of 0 takes the default branch and gives an empty list.
    switch (channelCount)
    {
        case 1: return { Type::mono };
        case 2: return { Type::left, Type::right };
        case 3: return { Type::left, Type::right, Type::centre };
        case 4: return { Type::left, Type::right, Type::leftSurround, Type::rightSurround };
        case 5: return { Type::left, Type::right, Type::centre, Type::leftSurround, Type::rightSurround };
        case 6:
            return { Type::left, Type::right, Type::centre, Type::lowFrequencyEffects, Type::leftSurround, Type::rightSurround };
        case 7:
            return { Type::left,          Type::right,    Type::centre,   Type::leftSurround,
                     Type::rightSurround, Type::sideLeft, Type::sideRight };
        case 8:
            return { Type::left,         Type::right,         Type::centre,   Type::lowFrequencyEffects,
                     Type::leftSurround, Type::rightSurround, Type::sideLeft, Type::sideRight };
        case 9:
            return { Type::left,     Type::right,     Type::centre,      Type::leftSurround, Type::rightSurround,
                     Type::sideLeft, Type::sideRight, Type::topSideLeft, Type::topSideRight };
        case 10:
            return { Type::left,          Type::right,    Type::centre,    Type::lowFrequencyEffects, Type::leftSurround,
                     Type::rightSurround, Type::sideLeft, Type::sideRight, Type::topSideLeft,         Type::topSideRight };
        default:
            // No standard layout: every speaker is undefined.
            return std::vector<int> (static_cast<std::size_t> (channelCount), Type::undefined);
    }
}

SharedDescriptions makeDescriptions (const std::vector<int>& types)
{
    SharedDescriptions descriptions;
    descriptions.reserve (types.size());
    for (const auto type : types)
        descriptions.push_back (std::make_shared<const SpeakerDescription> (type));
    return descriptions;
}
} // namespace

SpeakerConfiguration::SpeakerConfiguration (int channelCount, double sampleRate) : sampleRateHz (sampleRate)
{
    setDefaultLayout (channelCount);
}

void SpeakerConfiguration::setDefaultLayout (int channelCount)
{
    // Must come before standardLayout, whose default branch casts the count to an unsigned size:
    // -1 would ask for an enormous list.
    if (channelCount < 0)
        throw std::invalid_argument ("Speaker count must not be negative");

    // Both lists are built before either is replaced, so a failed allocation leaves the
    // configuration as it was.
    auto types = standardLayout (channelCount);
    auto descriptions = makeDescriptions (types);
    speakerTypes = std::move (types);
    speakers = std::move (descriptions);
}

void SpeakerConfiguration::setSpeaker (int index, int type)
{
    const auto i = checkedIndex (index);
    // Made before either list is written, so a failed allocation changes nothing. The pointer is
    // replaced rather than the description edited, because copies of this configuration may share
    // the old one.
    auto description = std::make_shared<const SpeakerDescription> (type);
    speakerTypes[i] = type;
    speakers[i] = std::move (description);
}

void SpeakerConfiguration::updateSpeakerDescriptions()
{
    speakers = makeDescriptions (speakerTypes);
}

int SpeakerConfiguration::getSpeakerType (int index) const
{
    return speakerTypes[checkedIndex (index)];
}

const SpeakerDescription& SpeakerConfiguration::getSpeakerDescription (int index) const
{
    // The reference lasts only while some configuration still holds this description; replacing
    // the channel's description here can end it.
    return *speakers[checkedIndex (index)];
}

bool SpeakerConfiguration::isStereo() const noexcept
{
    if (speakerTypes.size() != 2)
        return false;

    const auto first = speakerTypes[0];
    const auto second = speakerTypes[1];
    return (first == Type::left && second == Type::right) || (first == Type::right && second == Type::left);
}

bool SpeakerConfiguration::operator== (const SpeakerConfiguration& other) const noexcept
{
    return sampleRateHz == other.sampleRateHz && speakerTypes == other.speakerTypes;
}

std::size_t SpeakerConfiguration::checkedIndex (int index) const
{
    // Tested while still signed, since -1 cast to std::size_t would become the largest index.
    if (index < 0 || index >= getNumSpeakers())
        throw std::out_of_range ("Speaker index");
    return static_cast<std::size_t> (index);
}

} // namespace kelm::audio
