#include "host/editor/NoticeBox.h"

#include "host/editor/ProcessorUI.h"

namespace kelm
{

namespace
{
juce::Component& editorHolding (juce::Component& component)
{
    if (auto* editor = dynamic_cast<audio::ProcessorUI*> (&component))
        return *editor;
    if (auto* editor = component.findParentComponentOfClass<audio::ProcessorUI>())
        return *editor;
    return *component.getTopLevelComponent();
}

bool isUnspacedScript (juce::juce_wchar c)
{
    // CJK punctuation, kana, ideographs, Hangul and full-width forms: written without blanks.
    return c >= 0x2E80;
}

bool mayNotStartALine (juce::juce_wchar c)
{
    return juce::String (juce::CharPointer_UTF8 ("\xe3\x80\x81\xe3\x80\x82\xef\xbc\x8c\xef\xbc\x8e\xef\xbc\x9a"
                                                 "\xef\xbc\x9b\xef\xbc\x81\xef\xbc\x9f\xef\xbc\x89\xe3\x80\x8d"
                                                 "\xe3\x80\x8f\xe3\x80\x91\xe3\x80\x89\xe3\x80\x8b\xe2\x80\xa6"))
        .containsChar (c);
}

/** The pieces a line may break between; a blank piece is dropped at the end of a line. */
void addTextPieces (const juce::String& text, juce::StringArray& pieces)
{
    juce::String piece;
    const auto finish = [&]
    {
        if (piece.isNotEmpty())
            pieces.add (piece);
        piece.clear();
    };
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        if (c == ' ' || c == '\n')
        {
            finish();
            pieces.add (juce::String::charToString (c));
        }
        else if (isUnspacedScript (c) || isUnspacedScript (p[1]))
        {
            piece += c;
            if (! mayNotStartALine (p[1]))
                finish();
        }
        else
            piece += c;
    }
    finish();
}

juce::String withNoBreakSpaces (const juce::String& text)
{
    return text.replaceCharacter (' ', static_cast<juce::juce_wchar> (0x00A0));
}

/** The text with the name, wherever it stands, held together by no-break spaces. */
juce::String keepingWhole (const juce::String& text, const juce::String& name)
{
    return name.containsChar (' ') ? text.replace (name, withNoBreakSpaces (name)) : text;
}

void addPathPieces (const juce::String& path, juce::StringArray& pieces)
{
    // A separator ends each piece (but the root's, which stays with the first name), so that a
    // line breaks after it and never inside a name.
    juce::String piece;
    for (auto p = path.getCharPointer(); ! p.isEmpty(); ++p)
    {
        piece += withNoBreakSpaces (juce::String::charToString (*p));
        if (*p == '/' && piece != "/")
        {
            pieces.add (piece);
            piece.clear();
        }
    }
    if (piece.isNotEmpty())
        pieces.add (piece);
}
} // namespace

NoticeBox::~NoticeBox()
{
    close();
}

void NoticeBox::show (const juce::String& newTitle, const juce::String& newMessage, juce::Component& associatedComponent,
                      const juce::String& path, const juce::String& name)
{
    close();
    title = newTitle;
    message = newMessage.replace ("#PATH#", path);

    // Inside the editor, whose window a host sizes and places: a window of its own would stand
    // over the host's title bar, and a box centred on a small component over the window's top.
    // The editor is our ProcessorUI, not the top-level component, which may be the plug-in
    // format's own and delete its children when the host closes it.
    auto& editor = editorHolding (associatedComponent);
    auto& lookAndFeel = associatedComponent.getLookAndFeel();
    shownMessage = breakIntoLines (newMessage, path, lookAndFeel.getAlertWindowMessageFont(),
                                   maximumLineWidth (editor.getWidth()), name);

    window = std::make_unique<juce::AlertWindow> (title, shownMessage, juce::MessageBoxIconType::InfoIcon, &editor);
    windowWatch = window.get();
    editor.addChildComponent (*window);
    // Drawn by the editor's theme, which has its languages' glyphs, whatever the framework's default.
    window->setLookAndFeel (&lookAndFeel);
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

juce::String NoticeBox::breakIntoLines (const juce::String& text, const juce::String& path, const juce::Font& font,
                                        float maximumWidth, const juce::String& name)
{
    juce::StringArray pieces;
    const auto at = text.indexOf ("#PATH#");
    addTextPieces (keepingWhole (at < 0 ? text : text.substring (0, at), name), pieces);
    if (at >= 0)
    {
        addPathPieces (path, pieces);
        addTextPieces (keepingWhole (text.substring (at + 6), name), pieces);
    }

    juce::String lines, line;
    for (const auto& piece : pieces)
    {
        if (piece == "\n")
        {
            lines << line.trimEnd() << '\n';
            line.clear();
        }
        else if (line.trim().isNotEmpty() && font.getStringWidthFloat ((line + piece).trimEnd()) > maximumWidth)
        {
            lines << line.trimEnd() << '\n';
            line = piece == " " ? juce::String() : piece;
        }
        else
            line += piece;
    }
    return lines + line.trimEnd();
}

float NoticeBox::maximumLineWidth (int editorWidth)
{
    return 0.7f * static_cast<float> (editorWidth) - 128.0f;
}

void NoticeBox::close()
{
    // A parent that deleted its children took the box along.
    if (window != nullptr && windowWatch == nullptr)
        static_cast<void> (window.release());

    if (window != nullptr)
        window->setLookAndFeel (nullptr);
    window.reset();
}

} // namespace kelm
