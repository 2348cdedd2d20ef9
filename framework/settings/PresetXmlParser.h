#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace kelm
{

/** How large a document may be: beyond any of these it is refused. */
struct XmlLimits
{
    int maximumDepth = 0;         ///< nesting; the root is at depth 1
    int maximumElements = 0;      ///< elements and text runs (a CDATA section is one) together
    int maximumDistinctNames = 0; ///< element and attribute names, each counted once
};

/** More attributes than this on one element is no document of ours (ours have at most four);
    the framework's element looks each new attribute up in its list, so a small bound also keeps
    building the tree linear. */
constexpr int maximumAttributesPerElement = 16;

/** Parses the XML of preset documents and of the settings values stored as XML into the
    framework's element tree, so that text from outside (files, the clipboard, the settings file,
    programs) is judged by one set of rules.

    The string is text already (bytes from outside are decoded once, byte-order mark and all,
    before they become one): its bytes are checked with files::strictUtf8Bytes, and bytes that
    are not strict UTF-8 refuse the document. A leading U+FEFF is a character like any other,
    which XML refuses before the root element.

    What is read: well-formed XML 1.0 without a document type declaration, with two deliberate
    differences, and nothing else.
    - Blanks (space, tab, line ends) may come before the XML declaration: text copied by hand
      often brings a line end along.
    - A character reference may name any character but 0 and the surrogates ("&#1;" and
      "&#xFFFE;" included): the framework's writer writes control characters and the
      noncharacters U+FFFE and U+FFFF in values that way, and what it wrote must read back. The
      characters themselves are refused where XML refuses them.
    In detail:
    - line ends first become line feeds, as XML makes them (CR LF and a lone CR alike);
    - an optional XML declaration at the start: version "1." and digits, then optionally an
      encoding, "UTF-8" or "UTF-16" in any case (the bytes were decoded by their byte-order mark;
      a document that names another encoding would be misread, so it is refused), then
      optionally standalone "yes" or "no";
    - comments and processing instructions around and inside the root element (the target "xml"
      in any case only as the declaration); one root element and nothing else;
    - names as XML defines them; every end tag names the element it closes; an attribute at most
      once per element; blanks between attributes;
    - the five predefined entities and character references; no other entity, no "<" in an
      attribute value, no "]]>" in text, no "--" inside a comment; CDATA sections;
    - the characters XML allows: tab, line feed, carriage return, U+0020 to U+D7FF, U+E000 to
      U+FFFD and U+10000 to U+10FFFF.

    The tree is the one the framework's own parser builds for such a document: attribute values
    normalised as XML normalises them (a tab or line end written as it is becomes a blank; one
    written as a reference stays), text runs of blanks only left out, a comment inside a text run
    not ending it, a CDATA section as a text element of its own.

    The limits and maximumAttributesPerElement refuse larger documents. The whole text is read
    and checked before the first element is made, so that a refused document leaves nothing
    behind: none of its names enters the framework's process-wide name pool, which keeps every
    name for the life of the process and costs more with each new one. The parse never recurses
    and its work grows linearly with the text. Any thread; allocates. */
std::unique_ptr<juce::XmlElement> parseWellFormedXml (const juce::String& text, const XmlLimits& limits);

} // namespace kelm
