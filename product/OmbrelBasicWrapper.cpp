/*
 * Builds plug-in instances around a product processor and gives them an editor. createInstance
 * turns a std::exception from the processor factory into a null processor and still constructs the
 * wrapper, while createEditor tries the base class first and then the generic editor.
 */
#include "product/OmbrelBasicWrapper.h"

#include "engine/product/OmbrelBasicProcessor.h"

#include <cstdio>
#include <exception>
#include <utility>

OmbrelBasicWrapper::OmbrelBasicWrapper (std::shared_ptr<kelm::audio::OmbrelBasicProcessor> processor)
    : kelm::ProcessorWrapper (std::move (processor), settingsName, productName, pluginCode, versionText, makeBuses())
{
    setMaxChannelsPerBus (maxChannels);
}

// Static because the constructor calls it for a base-class argument, before the base object
// exists.
OmbrelBasicWrapper::BusesProperties OmbrelBasicWrapper::makeBuses()
{
    return BusesProperties()
        .withInput ("Input", juce::AudioChannelSet::stereo())
        .withOutput ("Output", juce::AudioChannelSet::stereo());
}

std::unique_ptr<OmbrelBasicWrapper> OmbrelBasicWrapper::createInstance()
{
    return createInstance ([] { return std::make_shared<kelm::audio::OmbrelBasicProcessor>(); });
}

std::unique_ptr<OmbrelBasicWrapper> OmbrelBasicWrapper::createInstance (const ProcessorFactory& makeProcessor)
{
    // Stays null if makeProcessor throws, and that null is what the constructor receives below.
    std::shared_ptr<kelm::audio::OmbrelBasicProcessor> processor;

    try
    {
        processor = makeProcessor();
    }
    catch (const std::exception& exception)
    {
        std::fprintf (stderr, "OmbrelBasicWrapper: the processor could not be made: %s\n", exception.what());
        std::fflush (stderr);
    }

    return std::make_unique<OmbrelBasicWrapper> (std::move (processor));
}

juce::AudioProcessorEditor* OmbrelBasicWrapper::createEditor()
{
    if (auto* editor = kelm::ProcessorWrapper::createEditor())
        return editor;

    try
    {
        // Without an editor to offer, null is the right answer; the generic one is for a wrapper
        // that claims to have one.
        return hasEditor() ? new juce::GenericAudioProcessorEditor (*this) : nullptr;
    }
    catch (const std::exception& exception)
    {
        std::fprintf (stderr, "OmbrelBasicWrapper: no editor: %s\n", exception.what());
        std::fflush (stderr);
        return nullptr;
    }
}
