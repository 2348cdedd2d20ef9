#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace kelm
{

/** Parses the XML of preset documents and of the settings values stored as XML into the
    framework's element tree. It accepts well-formed XML 1.0 without a document type declaration
    and refuses everything else, so that text from outside (files, the clipboard, the settings
    file) is judged by one set of rules:

    - an optional XML declaration (blanks may come before it), comments and processing
      instructions around and inside the root element; one root element and nothing else;
    - names as XML defines them; every end tag names the element it closes; an attribute at most
      once per element, at most maximumAttributesPerElement of them; blanks between attributes;
    - the five predefined entities and character references (a reference to any character but
      0 and the surrogates: the framework's writer escapes control characters that way); no
      other entity, no "<" in an attribute value, no "]]>" in text, no "--" inside a comment;
    - characters that XML allows; CDATA sections.

    The tree is the one the framework's own parser builds for such a document: attribute values
    as written apart from references, text runs with line ends made "\n" and runs of blanks left
    out, a CDATA section as a text element of its own.

    The parse never recurses: elements nested deeper than maximumDepth (the root is at depth 1)
    refuse the document before the deeper element is made, and the work grows linearly with the
    text. Any thread; allocates. */
std::unique_ptr<juce::XmlElement> parseWellFormedXml (const juce::String& text, int maximumDepth);

/** More attributes than this on one element is no document of ours; the framework's element
    looks each new attribute up in a list, so the bound also keeps the parse linear. */
constexpr int maximumAttributesPerElement = 256;

} // namespace kelm
