#include "framework/settings/PresetXmlParser.h"

#include "framework/streams/TextDecoding.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

// A reader of our own rather than a conforming library (expat): the framework's writer writes
// control characters and U+FFFE/U+FFFF as references that XML refuses, and what it wrote must
// read back.

namespace kelm
{

namespace
{

/** Thrown inside the parser at the first thing that is not well-formed; never leaves this file. */
struct NotWellFormed
{
};

[[noreturn]] void refuse()
{
    throw NotWellFormed {};
}

bool isBlank (char32_t c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

/** The characters a document may hold as they are. */
bool isDocumentCharacter (char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
           || (c >= 0x10000 && c <= 0x10FFFF);
}

/** The characters a reference may stand for: more than the document may hold, because the
    framework's writer writes control characters and noncharacters in values as references. */
bool isReferableCharacter (std::int64_t c)
{
    return c > 0 && c <= 0x10FFFF && ! (c >= 0xD800 && c <= 0xDFFF);
}

/** XML's first characters of a name: the ranges the framework's element checks its names by. */
bool isNameStartCharacter (char32_t c)
{
    return c == ':' || c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xD6)
           || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) || (c >= 0x370 && c <= 0x37D) || (c >= 0x37F && c <= 0x1FFF)
           || (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F) || (c >= 0x2C00 && c <= 0x2FEF)
           || (c >= 0x3001 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFDCF) || (c >= 0xFDF0 && c <= 0xFFFD)
           || (c >= 0x10000 && c <= 0xEFFFF);
}

bool isNameCharacter (char32_t c)
{
    return isNameStartCharacter (c) || c == '-' || c == '.' || c == 0xB7 || (c >= '0' && c <= '9') || (c >= 0x300 && c <= 0x36F)
           || (c >= 0x203F && c <= 0x2040);
}

bool equalsIgnoringAsciiCase (std::string_view text, std::string_view ascii)
{
    const auto lower = [] (char c) { return c >= 'A' && c <= 'Z' ? static_cast<char> (c - 'A' + 'a') : c; };
    if (text.size() != ascii.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (lower (text[i]) != lower (ascii[i]))
            return false;
    return true;
}

/** "1." and at least one digit. */
bool isVersion (std::string_view version)
{
    return version.size() >= 3 && version.substr (0, 2) == "1."
           && version.find_first_not_of ("0123456789", 2) == std::string_view::npos;
}

/** The digit's value in the base, or -1. */
int digitValue (char c, bool hexadecimal)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (hexadecimal && c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (hexadecimal && c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

juce::String fromUtf8 (std::string_view bytes)
{
    return juce::String::fromUTF8 (bytes.data(), static_cast<int> (bytes.size()));
}

/** One pass over text known to be strict UTF-8 with no 0 in it, with an explicit stack of the
    open elements. Markup is ASCII, so the parse looks at bytes and decodes a character only
    where it judges one. What it reads stays in its own plain records until the document has been
    read whole; only then does buildTree make the framework's elements, and with them the
    framework's pooled names. */
class Parser
{
public:
    Parser (std::string_view textToParse, const XmlLimits& limitsToUse) : text (textToParse), limits (limitsToUse) {}

    void parseDocument()
    {
        // Blanks before the declaration are tolerated: text copied by hand often starts so.
        skipBlanks();
        if (startsWith ("<?"))
            skipProcessingInstruction (true);
        skipMisc();

        if (at() != '<')
            refuse();
        parseRootElement();

        skipMisc();
        if (position != text.size())
            refuse();
    }

    std::unique_ptr<juce::XmlElement> buildTree() const
    {
        std::vector<juce::Identifier> identifiers;
        identifiers.reserve (names.size());
        for (const auto& name : names)
            identifiers.emplace_back (fromUtf8 (name.text));

        std::vector<std::unique_ptr<juce::XmlElement>> elements;
        elements.reserve (nodes.size());
        for (const auto& node : nodes)
        {
            if (node.name < 0)
            {
                elements.emplace_back (juce::XmlElement::createTextElement (fromUtf8 (node.text)));
                continue;
            }
            auto element = std::make_unique<juce::XmlElement> (identifiers[static_cast<std::size_t> (node.name)]);
            for (int index = node.firstAttribute; index < node.firstAttribute + node.numAttributes; ++index)
            {
                const auto& attribute = attributes[static_cast<std::size_t> (index)];
                element->setAttribute (identifiers[static_cast<std::size_t> (attribute.name)], fromUtf8 (attribute.value()));
            }
            elements.push_back (std::move (element));
        }

        // The framework's element appends by walking its list; prepending from the back keeps
        // the order and stays linear in the number of children.
        for (auto index = nodes.size(); index-- > 1;)
            elements[static_cast<std::size_t> (nodes[index].parent)]->prependChildElement (elements[index].release());
        return std::move (elements.front());
    }

private:
    /** An element or a text run, in document order; the root comes first. */
    struct Node
    {
        int parent = -1;        // -1 for the root
        int name = -1;          // into names; -1 for a text run
        int firstAttribute = 0; // into attributes
        int numAttributes = 0;
        std::string text; // a text run's, UTF-8
    };

    struct Attribute
    {
        int name = 0;
        std::string_view written; // the value as the text holds it, when that is the value
        std::string changed;      // otherwise the value, UTF-8

        std::string_view value() const { return changed.empty() ? written : changed; }
    };

    struct Name
    {
        std::string_view text;
        int lastElement = -1; // the last element that had an attribute of this name
    };

    /** A character of the text and the bytes it takes. */
    struct Character
    {
        char32_t value = 0;
        std::size_t length = 0;
    };

    //==============================================================================
    void parseRootElement()
    {
        if (limits.maximumDepth < 1)
            refuse();
        if (parseStartTag())
            return;

        for (;;)
        {
            const char c = at();
            if (c == 0)
                refuse(); // an element left open (the text holds no 0)

            if (c == '<')
            {
                if (startsWith ("<!--"))
                {
                    skipComment(); // a comment does not end a text run
                    continue;
                }

                flushText();
                if (startsWith ("<![CDATA["))
                    parseCharacterData();
                else if (startsWith ("<?"))
                    skipProcessingInstruction (false);
                else if (startsWith ("</"))
                {
                    parseEndTag();
                    if (open.empty())
                        return;
                }
                else if (startsWith ("<!"))
                    refuse(); // a declaration inside an element
                else
                    openElement();
            }
            else if (c == '&')
            {
                runHasContent = ! isBlank (appendReference (run)) || runHasContent;
            }
            else
            {
                appendTextCharacter();
            }
        }
    }

    /** A start tag inside an element: the element, or its empty form, one level down. */
    void openElement()
    {
        if (static_cast<int> (open.size()) >= limits.maximumDepth)
            refuse();
        parseStartTag();
    }

    /** From "<" to ">" or "/>": records the element with its attributes; true when it was
        empty, false when it is left open. */
    bool parseStartTag()
    {
        ++position;
        const int element = addNode (internName (scanName()));

        for (;;)
        {
            const bool blankBefore = skipBlanks();
            if (startsWith ("/>"))
            {
                position += 2;
                return true;
            }
            if (at() == '>')
            {
                ++position;
                open.push_back (element);
                return false;
            }
            auto& node = nodes[static_cast<std::size_t> (element)];
            if (! blankBefore || ++node.numAttributes > maximumAttributesPerElement)
                refuse();

            const int name = internName (scanName());
            auto& lastElement = names[static_cast<std::size_t> (name)].lastElement;
            if (lastElement == element)
                refuse(); // given twice
            lastElement = element;

            skipBlanks();
            expect ('=');
            skipBlanks();
            readAttributeValue (attributes.emplace_back (Attribute { name, {}, {} }));
        }
    }

    /** A quoted value, normalised as XML normalises values of undeclared attributes: each tab
        and line end written as it is becomes a blank. Most values are their text as it stands,
        which is then not copied. */
    void readAttributeValue (Attribute& attribute)
    {
        const char quote = at();
        if (quote != '"' && quote != '\'')
            refuse();
        const auto start = ++position;
        const std::string_view specials = quote == '"' ? "\"<&\t\n\r" : "'<&\t\n\r";

        for (skipPlainCharacters (specials); static_cast<unsigned char> (at()) >= 0x80; skipPlainCharacters (specials))
            skipDocumentCharacter();
        if (at() == quote)
        {
            attribute.written = text.substr (start, position - start);
            ++position;
            return;
        }

        position = start;
        attribute.changed = readChangedValue (quote, specials);
    }

    /** The value from its first character once more, where a reference, tab or line end in it
        changes it. */
    std::string readChangedValue (char quote, std::string_view specials)
    {
        std::string value;
        for (;;)
        {
            const char c = at();
            if (c == quote)
            {
                ++position;
                return value;
            }
            if (c == '<')
                refuse();
            if (appendPlainCharacters (value, specials) > 0)
                continue;
            if (c == '&')
                appendReference (value);
            else if (c == '\t')
            {
                value.push_back (' ');
                ++position;
            }
            else if (skipLineEnd())
                value.push_back (' ');
            else
                appendDocumentCharacter (value); // refuses the end of the text
        }
    }

    /** "</name>" of the innermost open element, which it closes. */
    void parseEndTag()
    {
        position += 2;
        const auto& opened = nodes[static_cast<std::size_t> (open.back())];
        if (scanName() != names[static_cast<std::size_t> (opened.name)].text)
            refuse();
        skipBlanks();
        expect ('>');
        open.pop_back();
    }

    void parseCharacterData()
    {
        position += 9;
        std::string content;
        while (! startsWith ("]]>"))
        {
            if (skipLineEnd())
                content.push_back ('\n');
            else
                appendDocumentCharacter (content); // refuses the end of the text
        }
        position += 3;
        nodes[static_cast<std::size_t> (addNode (-1))].text = std::move (content);
    }

    //==============================================================================
    void appendTextCharacter()
    {
        const auto start = position;
        if (appendPlainCharacters (run, "<&\r]") > 0)
        {
            const auto plain = text.substr (start, position - start);
            runHasContent = runHasContent || plain.find_first_not_of (" \n") != std::string_view::npos;
            return;
        }
        if (skipLineEnd())
        {
            run.push_back ('\n'); // a blank: the run has no content by it
            return;
        }
        if (startsWith ("]]>"))
            refuse();
        runHasContent = ! isBlank (appendDocumentCharacter (run)) || runHasContent;
    }

    /** Appends the ASCII characters that need no care (printable ones and line feeds) from the
        position up to the first of the special ones, or of any other character, in one piece as
        they are written, and steps past them; returns how many. Most of a document is such. */
    std::size_t appendPlainCharacters (std::string& out, std::string_view specials)
    {
        const auto start = position;
        skipPlainCharacters (specials);
        out.append (text.substr (start, position - start));
        return position - start;
    }

    void skipPlainCharacters (std::string_view specials)
    {
        for (char c = at(); (c >= 0x20 || c == '\n') && specials.find (c) == std::string_view::npos; c = at())
            ++position;
    }

    /** Appends the character at the position as it is written and steps past it; refuses one
        that a document may not hold, the end of the text included. */
    char32_t appendDocumentCharacter (std::string& out)
    {
        const auto c = current();
        if (! isDocumentCharacter (c.value))
            refuse();
        out.append (text.substr (position, c.length));
        position += c.length;
        return c.value;
    }

    /** A text run of blanks only is left out, as the framework's parser leaves it out. */
    void flushText()
    {
        if (runHasContent)
            nodes[static_cast<std::size_t> (addNode (-1))].text = std::move (run);
        run.clear();
        runHasContent = false;
    }

    /** A new element (name >= 0) or text run (-1) in the innermost open element. */
    int addNode (int name)
    {
        if (static_cast<int> (nodes.size()) >= limits.maximumElements)
            refuse();
        const int parent = open.empty() ? -1 : open.back();
        nodes.push_back ({ parent, name, static_cast<int> (attributes.size()), 0, {} });
        return static_cast<int> (nodes.size()) - 1;
    }

    /** From "&" past ";": appends the character and returns it. */
    char32_t appendReference (std::string& out)
    {
        ++position;
        struct Predefined
        {
            std::string_view name;
            char character;
        };
        static constexpr Predefined predefined[] = {
            { "amp;", '&' }, { "lt;", '<' }, { "gt;", '>' }, { "quot;", '"' }, { "apos;", '\'' },
        };
        for (const auto& entity : predefined)
        {
            if (startsWith (entity.name))
            {
                position += entity.name.size();
                out.push_back (entity.character);
                return static_cast<char32_t> (entity.character);
            }
        }

        if (at() != '#')
            refuse(); // no other entity is declared
        ++position;

        const bool hexadecimal = at() == 'x';
        if (hexadecimal)
            ++position;

        std::int64_t value = 0;
        int digits = 0;
        for (; at() != ';'; ++position, ++digits)
        {
            const int digit = digitValue (at(), hexadecimal);
            if (digit < 0)
                refuse(); // the end of the text included
            value = value * (hexadecimal ? 16 : 10) + digit;
            if (value > 0x10FFFF)
                refuse();
        }
        ++position;

        if (digits == 0 || ! isReferableCharacter (value))
            refuse();
        const auto character = static_cast<char32_t> (value);
        files::appendUtf8 (out, character);
        return character;
    }

    //==============================================================================
    /** Blanks, comments and processing instructions around the root element. */
    void skipMisc()
    {
        for (;;)
        {
            skipBlanks();
            if (startsWith ("<!--"))
                skipComment();
            else if (startsWith ("<?"))
                skipProcessingInstruction (false);
            else if (startsWith ("<!"))
                refuse(); // a document type declaration, or a stray section
            else
                return;
        }
    }

    void skipComment()
    {
        position += 4;
        while (! startsWith ("--"))
            skipDocumentCharacter();
        // "--" may only end a comment.
        if (! startsWith ("-->"))
            refuse();
        position += 3;
    }

    /** "<?target ...?>"; the target "xml" only as the declaration at the start. */
    void skipProcessingInstruction (bool declarationAllowed)
    {
        position += 2;
        const auto target = scanName();
        if (equalsIgnoringAsciiCase (target, "xml"))
        {
            if (! declarationAllowed || target != "xml")
                refuse();
            parseDeclaration();
            return;
        }

        if (! skipBlanks() && ! startsWith ("?>"))
            refuse();
        while (! startsWith ("?>"))
            skipDocumentCharacter();
        position += 2;
    }

    /** The rest of "<?xml ...?>": the version, then optionally the encoding and standalone, in
        that order. */
    void parseDeclaration()
    {
        const auto version = readDeclarationField ("version");
        if (! version.has_value() || ! isVersion (*version))
            refuse();
        if (const auto encoding = readDeclarationField ("encoding"))
            if (! equalsIgnoringAsciiCase (*encoding, "UTF-8") && ! equalsIgnoringAsciiCase (*encoding, "UTF-16"))
                refuse(); // an encoding the bytes were not decoded by would be misread
        if (const auto standalone = readDeclarationField ("standalone"))
            if (*standalone != "yes" && *standalone != "no")
                refuse();

        skipBlanks();
        if (! startsWith ("?>"))
            refuse();
        position += 2;
    }

    /** The value of ` name = "value"` when that field comes next; nullopt, with the position
        kept, when another one does. */
    std::optional<std::string_view> readDeclarationField (std::string_view name)
    {
        const auto start = position;
        if (! skipBlanks() || ! startsWith (name))
        {
            position = start;
            return std::nullopt;
        }
        position += name.size();
        skipBlanks();
        expect ('=');
        skipBlanks();

        const char quote = at();
        if (quote != '"' && quote != '\'')
            refuse();
        const auto valueStart = ++position;
        for (; at() != quote; ++position)
            if (at() == 0)
                refuse();
        const auto value = text.substr (valueStart, position - valueStart);
        ++position;
        return value;
    }

    //==============================================================================
    /** An XML name; anything else is refused. */
    std::string_view scanName()
    {
        const auto start = position;
        auto c = current();
        if (! isNameStartCharacter (c.value))
            refuse();
        do
        {
            position += c.length;
            c = current();
        } while (isNameCharacter (c.value));
        return text.substr (start, position - start);
    }

    /** The name's number, counting it when it is new: more names than the limit refuse the
        document before the framework sees any of them. */
    int internName (std::string_view name)
    {
        const auto [found, added] = nameNumbers.try_emplace (name, static_cast<int> (names.size()));
        if (added)
        {
            if (static_cast<int> (names.size()) >= limits.maximumDistinctNames)
                refuse();
            names.push_back ({ name, -1 });
        }
        return found->second;
    }

    /** Steps past a line end as XML reads one (CR LF, CR or LF); false when none is here. */
    bool skipLineEnd()
    {
        if (at() == '\r')
        {
            position += at (1) == '\n' ? 2 : 1;
            return true;
        }
        if (at() == '\n')
        {
            ++position;
            return true;
        }
        return false;
    }

    void skipDocumentCharacter()
    {
        const auto c = current();
        if (! isDocumentCharacter (c.value))
            refuse(); // the end of the text included
        position += c.length;
    }

    bool skipBlanks()
    {
        const auto start = position;
        while (isBlank (static_cast<char32_t> (at())))
            ++position;
        return position != start;
    }

    bool startsWith (std::string_view ascii) const { return text.substr (position, ascii.size()) == ascii; }

    /** The byte so far ahead, or 0 past the end: enough to find markup, which is ASCII. */
    char at (std::size_t ahead = 0) const
    {
        const auto index = position + ahead;
        return index < text.size() ? text[index] : 0;
    }

    /** The character at the position; 0 at the end. The text is known to be UTF-8. */
    Character current() const
    {
        const auto byte = [this] (std::size_t ahead) { return static_cast<char32_t> (static_cast<unsigned char> (at (ahead))); };
        const char32_t lead = byte (0);
        if (lead < 0x80)
            return { lead, lead == 0 ? 0u : 1u };
        if (lead < 0xE0)
            return { ((lead & 0x1F) << 6) | (byte (1) & 0x3F), 2 };
        if (lead < 0xF0)
            return { ((lead & 0x0F) << 12) | ((byte (1) & 0x3F) << 6) | (byte (2) & 0x3F), 3 };
        return { ((lead & 0x07) << 18) | ((byte (1) & 0x3F) << 12) | ((byte (2) & 0x3F) << 6) | (byte (3) & 0x3F), 4 };
    }

    void expect (char c)
    {
        if (at() != c)
            refuse();
        ++position;
    }

    const std::string_view text;
    const XmlLimits limits;
    std::size_t position = 0;

    std::vector<Node> nodes;
    std::vector<Attribute> attributes;
    std::vector<Name> names;
    std::unordered_map<std::string_view, int> nameNumbers;
    std::vector<int> open; // the open elements, innermost last
    std::string run;       // the current text run, UTF-8
    bool runHasContent = false;
};

} // namespace

std::unique_ptr<juce::XmlElement> parseWellFormedXml (const juce::String& text, const XmlLimits& limits)
{
    const auto bytes = files::strictUtf8Bytes (text);
    if (! bytes.has_value())
        return nullptr;

    try
    {
        Parser parser (*bytes, limits);
        parser.parseDocument();
        return parser.buildTree();
    }
    catch (const NotWellFormed&)
    {
        return nullptr;
    }
}

} // namespace kelm
