#pragma once

#include <functional>
#include <list>
#include <string>

namespace kelm
{

/** Describes one row of a settings page: which property of a PropertyContainer it edits, its
    label and, through its kind, how the preferences dialog edits it. Owners describe their pages
    with these and hand them over as lists of shared pointers; nothing changes a representation
    after it is made. */
class BasePropertyRepresentation
{
public:
    /** The kinds reported by getType. */
    static constexpr int textEditorKind = 0;
    static constexpr int textListKind = 1; // same row as a text editor; no class reports it
    static constexpr int multipleChoiceKind = 2;
    static constexpr int buttonKind = 3;
    static constexpr int headerKind = 4;

    /** The property id of a row that edits no property. */
    static constexpr int noProperty = -1;

    BasePropertyRepresentation (int propertyId, std::string name);
    virtual ~BasePropertyRepresentation() = default;

    virtual int getType() const = 0;

    int getPropertyId() const noexcept { return propertyId; }

    /** The row's label, already translated by the owner. */
    const std::string& getName() const noexcept { return name; }

private:
    int propertyId;
    std::string name;
};

/** A section title; edits no property. */
class HeaderRepresentation : public BasePropertyRepresentation
{
public:
    explicit HeaderRepresentation (std::string title);

    int getType() const override { return headerKind; }
};

/** A text field, or an editable list when suggestions are given. */
class TextEditorRepresentation : public BasePropertyRepresentation
{
public:
    TextEditorRepresentation (int propertyId, std::string name, std::list<std::string> suggestions);

    int getType() const override { return textEditorKind; }

    bool isReadOnly() const noexcept { return readOnly; }

    /** The suggestion texts in the order given. */
    const std::list<std::string>& getSuggestions() const noexcept { return suggestions; }

private:
    bool readOnly = false;
    std::list<std::string> suggestions;
};

/** A button that runs a function when clicked; edits no property. */
class ButtonRepresentation : public BasePropertyRepresentation
{
public:
    ButtonRepresentation (std::string name, std::function<void()> action);

    int getType() const override { return buttonKind; }

    /** Runs the action (nothing when none was given). Message thread, from the dialog's button. */
    void click() const;

private:
    std::function<void()> action;
};

} // namespace kelm
