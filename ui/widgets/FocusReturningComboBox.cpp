#include "ui/widgets/FocusReturningComboBox.h"

namespace kelm::ui
{

FocusReturningComboBox::FocusReturningComboBox (const juce::String& componentName) : juce::ComboBox (componentName) {}

FocusReturningComboBox::~FocusReturningComboBox()
{
    // The box's own destructor dismisses an open list: nothing may come back to the box then.
    focusReturn.stopWatching();
}

void FocusReturningComboBox::showPopup()
{
    auto* const topmostBefore = juce::Component::getCurrentlyModalComponent();
    juce::ComboBox::showPopup();

    // The list just shown is the topmost modal component.
    auto* const list = juce::Component::getCurrentlyModalComponent();
    if (list == nullptr || list == topmostBefore)
        return;
    focusReturn.noteFocus (*this);
    focusReturn.watch (*list);
}

} // namespace kelm::ui
