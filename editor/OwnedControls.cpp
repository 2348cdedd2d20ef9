#include "editor/OwnedControls.h"

namespace kelm::editor
{

OwnedControls::~OwnedControls()
{
    // In the order made, which the standard leaves open for the vector itself.
    for (auto& control : controls)
        control.reset();
}

void OwnedControls::add (std::unique_ptr<juce::Component> control, const juce::String& name, juce::Component& parent)
{
    control->setName (name);
    parent.addAndMakeVisible (*control);
    controls.push_back (std::move (control));
}

int OwnedControls::indexOf (const juce::Component* control) const noexcept
{
    for (std::size_t i = 0; i < controls.size(); ++i)
        if (control != nullptr && controls[i].get() == control)
            return static_cast<int> (i);
    return -1;
}

} // namespace kelm::editor
