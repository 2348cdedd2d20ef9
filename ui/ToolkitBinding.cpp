/*
 * Supplies the concrete theme and property page behind the host adapter's editor hooks, each new
 * object passing to the caller through its unique_ptr.
 */
#include "ui/ToolkitBinding.h"

#include "ui/preferences/PropertyEditor.h"
#include "ui/theme/DarkTheme.h"

namespace kelm::ui
{

std::unique_ptr<juce::LookAndFeel> ToolkitBinding::createLookAndFeel()
{
    return std::make_unique<DarkTheme>();
}

void ToolkitBinding::drawBackground (juce::LookAndFeel& lookAndFeel, juce::Graphics& g, int width, int height)
{
    // The pointer cast yields null for a foreign look-and-feel, where a reference cast would
    // throw.
    if (auto* theme = dynamic_cast<BaseTheme*> (&lookAndFeel))
        theme->drawBackground (g, width, height);
}

std::unique_ptr<PropertyPageComponent> ToolkitBinding::createPropertyPage (const juce::String& name,
                                                                           kelm::PropertyContainer* container, int mode)
{
    return std::make_unique<PropertyEditor> (name, container, mode);
}

} // namespace kelm::ui
