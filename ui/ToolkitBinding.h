#pragma once

#include "host/editor/EditorToolkit.h"

namespace kelm::ui
{

/** The toolkit's side of the host adapter's EditorToolkit hooks: the shared look-and-feel is a
    DarkTheme, editor backgrounds are drawn by whichever BaseTheme is in use, and settings pages
    are the toolkit's preferences dialog, PropertyEditor. The module's start-up installs one
    (EditorToolkit::install) before the first plug-in instance exists.

    Holds no state. Threads: as EditorToolkit says (createLookAndFeel where instances are created,
    the rest on the message thread). */
class ToolkitBinding : public kelm::EditorToolkit
{
public:
    /** A new DarkTheme. */
    std::unique_ptr<juce::LookAndFeel> createLookAndFeel() override;

    /** BaseTheme::drawBackground when lookAndFeel is a BaseTheme; nothing otherwise. */
    void drawBackground (juce::LookAndFeel& lookAndFeel, juce::Graphics& g, int width, int height) override;

    /** A new PropertyEditor (the preferences dialog) named name over container in mode (0 panel,
        1 dialog, 2 plain). */
    std::unique_ptr<PropertyPageComponent> createPropertyPage (const juce::String& name, kelm::PropertyContainer* container,
                                                               int mode) override;
};

} // namespace kelm::ui
