#include "host/editor/NoticeBox.h"

namespace kelm
{

NoticeBox::~NoticeBox()
{
    close();
}

void NoticeBox::show (const juce::String& newTitle, const juce::String& newMessage, juce::Component& associatedComponent)
{
    close();
    title = newTitle;
    message = newMessage;

    window = std::make_unique<juce::AlertWindow> (title, message, juce::MessageBoxIconType::InfoIcon, &associatedComponent);
    // A window of its own on the desktop would otherwise take the framework's default look, which
    // need not be the editor's theme (nor draw its languages' glyphs).
    window->setLookAndFeel (&associatedComponent.getLookAndFeel());
    window->addButton (juce::translate ("OK"), 1, juce::KeyPress (juce::KeyPress::returnKey),
                       juce::KeyPress (juce::KeyPress::escapeKey));
    for (auto* child : window->getChildren())
        if (auto* button = dynamic_cast<juce::Button*> (child))
            button->onClick = [box = juce::Component::SafePointer<juce::AlertWindow> (window.get())]
            {
                if (box != nullptr)
                    box->setVisible (false);
            };
    window->setAlwaysOnTop (true);
    window->setVisible (true);
    window->toFront (true);
}

void NoticeBox::close()
{
    if (window != nullptr)
        window->setLookAndFeel (nullptr);
    window.reset();
}

} // namespace kelm
