#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace kelm
{

class BasePropertyRepresentation;

/** A settings page built from property representations, as the editor base shows it below its
    header: the operations the editor base needs to fill and lay out the page, without knowing
    the toolkit's preferences dialog that implements them (EditorToolkit::createPropertyPage makes
    one).

    Message thread only. */
class PropertyPageComponent : public juce::Component
{
public:
    explicit PropertyPageComponent (const juce::String& componentName) : juce::Component (componentName) {}
    ~PropertyPageComponent() override = default;

    /** Appends one row for the representation (kept by shared ownership) and lays out. */
    virtual void addProperty (std::shared_ptr<kelm::BasePropertyRepresentation> representation) = 0;

    /** Removes every row and lays out. */
    virtual void clearProperties() = 0;

    /** Keeps the page at the size its owner gives it instead of fitting it to its rows. */
    virtual void disableAutoSize() = 0;

    /** Places the rows for the current width. */
    virtual void updateLayout() = 0;
};

} // namespace kelm
