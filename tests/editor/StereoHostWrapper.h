#pragma once

#include "host/wrapper/ProcessorWrapper.h"

#include <memory>

namespace kelm::test
{

/** A processor wrapper with one stereo bus each way, standing for the plug-in as a host loads it,
    so that a recording host listener can hear what the editors send the host. Needs the GUI side
    and redirected data folders (TempDataFolders) for its settings file. */
inline std::unique_ptr<ProcessorWrapper> makeStereoHostWrapper (std::shared_ptr<audio::BaseAudioProcessor> processor)
{
    const auto buses = ProcessorWrapper::BusesProperties()
                           .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                           .withOutput ("Output", juce::AudioChannelSet::stereo(), true);
    return std::make_unique<ProcessorWrapper> (std::move (processor), "Ombrel Test", "Ombrel Test", 0x4F4D4232, "2.2.1", buses);
}

} // namespace kelm::test
