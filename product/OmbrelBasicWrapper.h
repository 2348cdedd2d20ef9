#pragma once

#include "host/wrapper/ProcessorWrapper.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace kelm::audio
{
class OmbrelBasicProcessor;
}

/** The product binding: the processor wrapper for "Ombrel Dizez 2", one stereo input bus
    "Input" and one stereo output bus "Output", mono or stereo only. It passes the product's
    names, plug-in code and version to kelm::ProcessorWrapper and adds no behaviour of its own,
    except an editor of last resort (below).

    The plug-in identity that hosts see (plug-in name "Kelm Digital Ombrel Dizez 2", vendor
    "Kelm Digital", codes "KELM" and "OMB2", VST3 subcategory "Fx|Reverb", VST2 category 6 and
    vendor version 0x020201) is set where the modules are built, in formats/CMakeLists.txt; the
    constants here must agree with it.

    Threads: as kelm::ProcessorWrapper. */
class OmbrelBasicWrapper : public kelm::ProcessorWrapper
{
public:
    /** The name under which settings, translations and presets are filed. */
    static constexpr const char* settingsName = "Ombrel Dizez 2";
    /** The product's display name; getName() prefixes the company name. */
    static constexpr const char* productName = "Ombrel Dizez 2";
    /** "OMB2" read as a big-endian character constant: the state chunk's plug-in code and the
        VST2 unique id. */
    static constexpr std::uint32_t pluginCode = 0x4F4D4232u;
    static constexpr const char* versionText = "2.2.1";
    /** Mono and stereo only. */
    static constexpr int maxChannels = 2;

    /** Makes the product processor. */
    using ProcessorFactory = std::function<std::shared_ptr<kelm::audio::OmbrelBasicProcessor>()>;

    /** Wraps the processor (null gives an inert instance without parameters that renders
        nothing). */
    explicit OmbrelBasicWrapper (std::shared_ptr<kelm::audio::OmbrelBasicProcessor> processor);

    /** A new instance as the format clients want one: the product processor (made with
        std::make_shared, one allocation for object and count) and the wrapper around it.

        A processor that cannot be built (its exception is written to the standard error stream)
        gives the inert instance: the framework's clients have no way to report a failed
        creation, and an exception or a null instance would take the host down. Only a wrapper
        that cannot be allocated throws (std::bad_alloc). */
    static std::unique_ptr<OmbrelBasicWrapper> createInstance();

    /** createInstance with another way to make the processor (tests). */
    static std::unique_ptr<OmbrelBasicWrapper> createInstance (const ProcessorFactory& makeProcessor);

    /** The processor's editor through the wrapper; where there is none, the framework's generic
        editor of the host parameters, so that a host never shows an empty window for a plug-in
        that says it has an editor. Message thread. */
    juce::AudioProcessorEditor* createEditor() override;

private:
    static BusesProperties makeBuses();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OmbrelBasicWrapper)
};
