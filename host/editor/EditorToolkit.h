#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace kelm
{

class PropertyContainer;

// The page base lives beside the editor base; the toolkit's preferences dialog derives from it.
class PropertyPageComponent;

/** What the host adapter needs from the UI toolkit, which sits above it: the shared theme, the
    theme's editor background and the preferences page. The toolkit implements this interface and
    the module's start-up installs one instance before the first plug-in instance exists; the host
    adapter only calls through it, so no dependency points from the adapter up to the toolkit.

    Threads: installed and removed at module load and unload. The operations run where their
    callers run: createLookAndFeel on the thread that creates a plug-in instance, the other two on
    the message thread. */
class EditorToolkit
{
public:
    virtual ~EditorToolkit() = default;

    /** The look-and-feel that every editor of the module shares (the dark theme). Allocates. */
    virtual std::unique_ptr<juce::LookAndFeel> createLookAndFeel() = 0;

    /** Fills an editor's whole area (0, 0, width, height) as the given look-and-feel draws editor
        backgrounds; draws nothing when it is not one of the toolkit's themes. */
    virtual void drawBackground (juce::LookAndFeel& lookAndFeel, juce::Graphics& g, int width, int height) = 0;

    /** A new settings page named name over container (which may be null) in the given mode
        (0 panel inside an editor, 1 modal dialog, 2 plain), owned by the caller. */
    virtual std::unique_ptr<PropertyPageComponent> createPropertyPage (const juce::String& name, PropertyContainer* container,
                                                                       int mode) = 0;

    //==============================================================================
    /** Makes toolkit the module's toolkit, replacing (and deleting) any installed before; null
        removes it. Module start-up and unload only: no instance may be using the old one. */
    static void install (std::unique_ptr<EditorToolkit> toolkit);

    /** The installed toolkit, or null before start-up installed one (the host adapter's own tests
        run without a toolkit: no theme, no background, no preferences page). */
    static EditorToolkit* get() noexcept;
};

} // namespace kelm
