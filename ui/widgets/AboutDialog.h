#pragma once

#include "ui/theme/SteelTheme.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace kelm::ui
{

/** The content of the about box: the maker's name, the product name in large type, the version,
    a copyright notice, a logo drawing and an "OK" button on a white 400 x 240 card.

    The box draws through its own SteelTheme, so it looks the same whatever theme the editor
    uses. The header hands it to a dialog window that owns it; the header owns that window and
    deletes it no later than itself.

    Every text passes juce::translate when the box is built. Message thread only. */
class AboutDialog : public juce::Component, public juce::Button::Listener
{
public:
    /** Builds the card at 400 x 240 without moving it. The product name shows the translation of
        "#NAME" until setProductName is called. */
    AboutDialog();

    /** Detaches the theme before anything else goes, so no child outlives the theme drawing it. */
    ~AboutDialog() override;

    /** Shows the product's title in the large name label (no change notification). */
    void setProductName (const juce::String& productName);

    /** White card with the logo stretched behind the texts. The layout is fixed: the
        constructor places every child once. */
    void paint (juce::Graphics& g) override;

    /** "OK" hides the dialog's parent (the window showing the box), which closes the box;
        nothing happens while the box has no parent. */
    void buttonClicked (juce::Button* button) override;

private:
    // Declared first so that it is destroyed last.
    SteelTheme steelTheme;
    std::unique_ptr<juce::Drawable> logo; ///< 400 x 80 drawing, stretched behind the texts

    juce::TextButton okButton;
    juce::Label versionLabel;
    juce::Label copyrightLabel;
    juce::Label makerLabel;
    juce::Label nameLabel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AboutDialog)
};

} // namespace kelm::ui
