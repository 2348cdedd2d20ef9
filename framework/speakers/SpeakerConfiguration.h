#pragma once

#include "framework/speakers/SpeakerDescription.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace kelm::audio
{

/** The channel layout of one side of a processor (one speaker type per channel, in channel order,
    each with its description) and the sample rate.

    A value: copies keep their own types and rate and share the immutable descriptions, so each
    thread works on its own copy without a lock. */
class SpeakerConfiguration
{
public:
    //==============================================================================================
    /** No speakers, sample rate 0. */
    SpeakerConfiguration() = default;

    /** The standard layout for the channel count (see setDefaultLayout) at the sample rate. */
    SpeakerConfiguration (int channelCount, double sampleRate);

    //==============================================================================================
    /** Replaces the whole layout by the standard one for the channel count: 1 M; 2 L R; 3 L R C;
        4 L R LS RS; 5 L R C LS RS; 6 L R C LFE LS RS; 7 L R C LS RS SL SR; 8 L R C LFE LS RS SL SR;
        9 L R C LS RS SL SR TSL TSR; 10 L R C LFE LS RS SL SR TSL TSR; any other count that many
        undefined speakers. The sample rate is kept. Throws std::invalid_argument for a negative
        count. Allocates. */
    void setDefaultLayout (int channelCount);

    /** Sets the type of one channel and gives it a new description. Throws std::out_of_range when
        the index is not a channel of this configuration (nothing changes then). Allocates. */
    void setSpeaker (int index, int type);

    /** Makes a new description for every channel from its type, e.g. to pick up a language
        installed since. Copies made before keep the old descriptions. Allocates. */
    void updateSpeakerDescriptions();

    void setSampleRate (double newSampleRateHz) noexcept { sampleRateHz = newSampleRateHz; }

    //==============================================================================================
    /** The channel count. */
    int getNumSpeakers() const noexcept { return static_cast<int> (speakerTypes.size()); }

    /** The types in channel order. */
    const std::vector<int>& getSpeakerTypes() const noexcept { return speakerTypes; }

    /** Throws std::out_of_range for an index outside the channels. */
    int getSpeakerType (int index) const;

    /** Throws std::out_of_range for an index outside the channels. */
    const SpeakerDescription& getSpeakerDescription (int index) const;

    double getSampleRate() const noexcept { return sampleRateHz; }

    /** True for exactly two speakers that are left and right, in either order. */
    bool isStereo() const noexcept;

    //==============================================================================================
    // The speaker panner (SpeakerConfigurationPanning.cpp): a gain, pans and divergences turned into
    // one gain per speaker. Positions come from the descriptions (x left -1 to right +1, y rear -1
    // to front +1, z ear level 0 to top 1). Any thread; the results allocate, except where
    // fillPanningGains writes into a vector that already has the capacity.

    /** One gain per speaker in channel order. The pans are in percent from -100 to 100, the
        divergences in percent from 0 to 100, for the x, y and z axes. A band-limited speaker (the
        LFE) gets gain unchanged; every other speaker gets gain times, per axis, a triangular window
        centred on the pan position with a flat top: width - |position - pan / 100| clamped to
        [0, 1], width = max (1 + divergence / 100, the spacing of the speakers on its line). */
    std::vector<float> getPanningGains (float gain, float panX, float panY, float panZ, float divergenceX, float divergenceY,
                                        float divergenceZ) const;

    /** getPanningGains into gains (resized to the speaker count): allocates nothing when gains
        has the capacity, so the audio thread can follow a changed level or pan. */
    void fillPanningGains (std::vector<float>& gains, float gain, float panX, float panY, float panZ, float divergenceX,
                           float divergenceY, float divergenceZ) const;

    /** The positions on axis (0 x, 1 y, 2 z) of the full-range speakers whose other two
        coordinates equal exactly those of speaker speakerIndex: sorted ascending, without
        duplicates. Throws std::out_of_range for a speaker or axis outside the configuration. */
    std::vector<float> getAxisPositions (int speakerIndex, int axis) const;

    /** One axis of the panning law for speaker speakerIndex, with position (the pan) and
        divergence as fractions: max (1 + divergence, spacing) - |coordinate - position|, clamped
        to [0, 1]. Throws like getAxisPositions. */
    float getAxisGain (int speakerIndex, int axis, float position, float divergence) const;

    //==============================================================================================
    /** Equal sample rates (a NaN rate is never equal) and equal types channel by channel. The
        descriptions are not compared: they follow from the types. */
    bool operator== (const SpeakerConfiguration& other) const noexcept;
    bool operator!= (const SpeakerConfiguration& other) const noexcept { return ! (*this == other); }

private:
    std::size_t checkedIndex (int index) const;

    std::vector<int> speakerTypes;
    // Parallel to speakerTypes; shared with copies and never changed once made.
    std::vector<std::shared_ptr<const SpeakerDescription>> speakers;
    double sampleRateHz = 0.0;
};

} // namespace kelm::audio
