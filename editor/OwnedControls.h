#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <vector>

namespace kelm::editor
{

/** An editor's child controls, owned in the order they were made and released in that same
    order, first made first gone, when the owner goes. Lookups give the control at a table index or
    the index of a control. Message thread; adding allocates. */
class OwnedControls
{
public:
    OwnedControls() = default;
    ~OwnedControls();

    /** Takes the next control, names it and makes it a visible child of parent (on top of those
        added before); its index is the number added before it. */
    void add (std::unique_ptr<juce::Component> control, const juce::String& name, juce::Component& parent);

    std::size_t size() const noexcept { return controls.size(); }

    /** The control at index as its own type (the table that made it names the type). */
    template <typename Control>
    Control& get (std::size_t index) const
    {
        return dynamic_cast<Control&> (*controls.at (index));
    }

    /** The index of the control, or -1 for a component not held here. */
    int indexOf (const juce::Component* control) const noexcept;

private:
    std::vector<std::unique_ptr<juce::Component>> controls;

    JUCE_DECLARE_NON_COPYABLE (OwnedControls)
};

/** True when a control table has one row per id and each row stands at the index of its id, so
    that a table index, an id and a position in OwnedControls all name the same control. */
template <typename Row, std::size_t count>
constexpr bool rowsFollowTheirIds (const Row (&rows)[count], std::size_t idCount)
{
    if (count != idCount)
        return false;
    for (std::size_t i = 0; i < count; ++i)
        if (static_cast<std::size_t> (rows[i].id) != i)
            return false;
    return true;
}

/** The row at index of a control table; throws std::out_of_range past the end. Any thread. */
template <typename Row, std::size_t count>
const Row& tableRow (const Row (&rows)[count], std::size_t index)
{
    if (index >= count)
        throw std::out_of_range ("control table index");
    return rows[index];
}

} // namespace kelm::editor
