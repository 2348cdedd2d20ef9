#pragma once

#include <functional>
#include <utility>

namespace kelm::audio
{

class ProcessorUI;

/** The hook through which a processor makes its editor although the editor lives in a layer
    above it: the module set-up installs a factory, and the processor's createEditor asks it.
    One factory per processor type (the Processor that derives from this), shared by every
    instance.

    Threads: setEditorFactory at module load and unload, before any editor is asked for and after
    the last; makeEditor on the message thread. */
template <typename Processor>
class EditorFactoryHook
{
public:
    /** Makes the editor of a processor (owned by the caller). */
    using EditorFactory = std::function<ProcessorUI*(Processor&)>;

    /** Replaces the editor factory for every instance; an empty function removes it. */
    static void setEditorFactory (EditorFactory factory) { installedFactory() = std::move (factory); }

protected:
    /** The installed factory's editor for processor, or null when none is installed. */
    static ProcessorUI* makeEditor (Processor& processor)
    {
        const auto& factory = installedFactory();
        return factory ? factory (processor) : nullptr;
    }

private:
    static EditorFactory& installedFactory()
    {
        static EditorFactory factory;
        return factory;
    }
};

} // namespace kelm::audio
