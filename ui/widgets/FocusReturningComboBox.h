#pragma once

#include "ui/widgets/FocusReturn.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace kelm::ui
{

/** A combo box that takes the keyboard back once its list is gone, chosen from or dismissed.

    The list is a window of its own that takes the keyboard when clicked; when it goes, the
    display hands the keyboard to no window of the editor (without a window manager, to none at
    all), and keys typed next would reach neither the box nor what listens to it.

    Message thread only. */
class FocusReturningComboBox : public juce::ComboBox
{
public:
    explicit FocusReturningComboBox (const juce::String& componentName = {});
    ~FocusReturningComboBox() override;

    void showPopup() override;

private:
    FocusReturn focusReturn;
};

} // namespace kelm::ui
