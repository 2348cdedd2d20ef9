/*
 * Builds a fixed card of labels, a logo and one button, and closes it by hiding the parent
 * component. The constructor does nearly all the work: it fills and places the children, attaches
 * the box's own theme and loads the logo. Afterwards only the product name changes, through
 * setProductName. The destructor has to detach the theme, because the theme is a member of the
 * component that draws with it.
 */
#include "ui/widgets/AboutDialog.h"

#include "UiResources.h"

namespace kelm::ui
{
namespace
{
constexpr const char* productVersion = "2.2.1";
constexpr const char* makerName = "Kelm Digital";

constexpr int dialogWidth = 400;
constexpr int dialogHeight = 240;

constexpr juce::uint32 labelTextArgb = 0xff000000;
constexpr juce::uint32 okButtonArgb = 0xffffda73;

/** The card's display face: "Segoe UI" where it is installed, else the default sans-serif in the
    same style (an unknown face name would lose the style). */
juce::Font displayFont (const juce::String& style, float height)
{
    const juce::String face ("Segoe UI");
    const auto installed = juce::Font::findAllTypefaceNames().contains (face);
    // The installed names are searched on each call, which costs little here because the
    // constructor asks for just two fonts.
    return juce::Font (installed ? face : juce::Font::getDefaultSansSerifFontName(), style, height);
}

/** A read-only black label on the card; its editor (never opened) would be transparent. */
void setUpLabel (juce::Label& label, const juce::Font& font, juce::Justification justification, juce::Rectangle<int> bounds)
{
    label.setFont (font);
    label.setJustificationType (justification);
    label.setEditable (false, false, false);
    label.setColour (juce::Label::textColourId, juce::Colour (labelTextArgb));
    label.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0x00000000));
    label.setBounds (bounds);
}
} // namespace

AboutDialog::AboutDialog()
    : okButton ("okButton"),
      versionLabel ("versionLabel"),
      copyrightLabel ("copyrightLabel"),
      makerLabel ("kelmLabel"),
      nameLabel ("kelmLabel")
{
    okButton.setButtonText (juce::translate ("OK"));
    // Set on the button itself, this takes precedence over the white button colour in SteelTheme's
    // palette.
    okButton.setColour (juce::TextButton::buttonColourId, juce::Colour (okButtonArgb));
    okButton.setColour (juce::TextButton::buttonOnColourId, juce::Colour (okButtonArgb));
    okButton.addListener (this);
    okButton.setBounds (288, 200, 94, 24);
    addAndMakeVisible (okButton);

    const auto sansSerif = juce::Font::getDefaultSansSerifFontName();

    // Only the word is translated; the number is appended afterwards, so a translation need not
    // know the version.
    versionLabel.setText (juce::translate ("Version") + " " + productVersion, juce::dontSendNotification);
    setUpLabel (versionLabel, juce::Font (sansSerif, "Regular", 15.0f), juce::Justification::centredLeft, { 16, 112, 368, 24 });
    addAndMakeVisible (versionLabel);

    copyrightLabel.setText (juce::translate ("Copyright") + " " + juce::String (juce::CharPointer_UTF8 ("\xc2\xa9")) + " "
                                + juce::translate (makerName),
                            juce::dontSendNotification);
    setUpLabel (copyrightLabel, juce::Font (sansSerif, "Regular", 13.0f), juce::Justification::centredLeft, { 16, 136, 368, 20 });
    addAndMakeVisible (copyrightLabel);

    makerLabel.setText (juce::translate (makerName), juce::dontSendNotification);
    // The four label rows adjoin without gaps: 32 to 64, 64 to 112, 112 to 136 and 136 to 156.
    // Changing one height means moving the rows below it.
    setUpLabel (makerLabel, displayFont ("Bold", 26.0f), juce::Justification::bottomLeft, { 16, 32, 368, 32 });
    addAndMakeVisible (makerLabel);

    nameLabel.setText (juce::translate ("#NAME"), juce::dontSendNotification);
    setUpLabel (nameLabel, displayFont ("Regular", 48.0f), juce::Justification::centredLeft, { 13, 64, 371, 48 });
    addAndMakeVisible (nameLabel);

    // Set on the box alone: the children have no theme of their own and take their parent's.
    setLookAndFeel (&steelTheme);
    logo = juce::Drawable::createFromImageData (UiResources::about_logo_svg, (size_t) UiResources::about_logo_svgSize);

    setSize (dialogWidth, dialogHeight);
}

AboutDialog::~AboutDialog()
{
    // Members are destroyed after this body, so the theme still exists while it is being detached.
    setLookAndFeel (nullptr);
}

void AboutDialog::setProductName (const juce::String& productName)
{
    nameLabel.setText (productName, juce::dontSendNotification);
}

void AboutDialog::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::white);

    // The 400 x 80 drawing is scaled by 0.88 across and 1.25 down to fill 352 x 100. Children are
    // painted after their parent, so the labels stay on top of it.
    if (logo != nullptr)
        logo->drawWithin (g, juce::Rectangle<float> (48.0f, 20.0f, 352.0f, 100.0f), juce::RectanglePlacement::stretchToFit, 1.0f);
}

void AboutDialog::buttonClicked (juce::Button* button)
{
    if (button != &okButton)
        return;

    // Hiding the window closes the box; whoever owns the window deletes it.
    if (auto* parent = getParentComponent())
        parent->setVisible (false);
}

} // namespace kelm::ui
