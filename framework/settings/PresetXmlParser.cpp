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
           || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) || (c >= 0x370 && c <= 0x37D)
           || (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F)
           || (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFDCF)
           || (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

bool isNameCharacter (char32_t c)
{
    return isNameStartCharacter (c) || c == '-' || c == '.' || c == 0xB7 || (c >= '0' && c <= '9')
           || (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

bool equalsIgnoringAsciiCase (std::u32string_view text, std::string_view ascii)
{
    if (text.size() != ascii.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        const char32_t c = text[i] >= 'A' && text[i] <= 'Z' ? text[i] - 'A' + 'a' : text[i];
        const char32_t a = ascii[i] >= 'A' && ascii[i] <= 'Z' ? static_cast<char32_t> (ascii[i] - 'A' + 'a')
                                                               : static_cast<char32_t> (ascii[i]);
        if (c != a)
            return false;
    }
    return true;
}

/** "1." and at least one digit. */
bool isVersion (std::u32string_view version)
{
    if (version.size() < 3 || version.substr (0, 2) != U"1.")
        return false;
    for (const char32_t c : version.substr (2))
        if (c < '0' || c > '9')
            return false;
    return true;
}

/** The digit's value in the base, or -1. */
int digitValue (char32_t c, bool hexadecimal)
{
    if (c >= '0' && c <= '9')
        return static_cast<int> (c - '0');
    if (hexadecimal && c >= 'a' && c <= 'f')
        return static_cast<int> (c - 'a' + 10);
    if (hexadecimal && c >= 'A' && c <= 'F')
        return static_cast<int> (c - 'A' + 10);
    return -1;
}

/** Line ends as XML makes them before anything reads the text: CR LF and a lone CR become LF. */
void normaliseLineEnds (std::u32string& text)
{
    std::size_t out = 0;
    for (std::size_t in = 0; in < text.size(); ++in)
    {
        if (text[in] != '\r')
            text[out++] = text[in];
        else
        {
            text[out++] = '\n';
            if (in + 1 < text.size() && text[in + 1] == '\n')
                ++in;
        }
    }
    text.resize (out);
}

juce::String fromUtf8 (const std::string& bytes)
{
    return juce::String::fromUTF8 (bytes.data(), static_cast<int> (bytes.size()));
}

/** One pass over the text with an explicit stack of the open elements. What it reads stays in
    its own plain records until the document has been read whole; only then does buildTree make
    the framework's elements, and with them the framework's pooled names. */
class Parser
{
public:
    Parser (std::u32string_view textToParse, const XmlLimits& limitsToUse) : text (textToParse), limits (limitsToUse) {}

    void parseDocument()
    {
        // Blanks before the declaration are tolerated: text copied by hand often starts so.
        skipBlanks();
        if (startsWith (U"<?"))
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
            identifiers.emplace_back (files::makeString (name.text));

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
                element->setAttribute (identifiers[static_cast<std::size_t> (attribute.name)], fromUtf8 (attribute.value));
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
        std::string text;       // a text run's, UTF-8
    };

    struct Attribute
    {
        int name = 0;
        std::string value; // UTF-8
    };

    struct Name
    {
        std::u32string_view text;
        int lastElement = -1; // the last element that had an attribute of this name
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
            const char32_t c = at();
            if (c == 0)
                refuse(); // an element left open (the decoded text holds no 0)

            if (c == '<')
            {
                if (startsWith (U"<!--"))
                {
                    skipComment(); // a comment does not end a text run
                    continue;
                }

                flushText();
                if (startsWith (U"<![CDATA["))
                    parseCharacterData();
                else if (startsWith (U"<?"))
                    skipProcessingInstruction (false);
                else if (startsWith (U"</"))
                {
                    parseEndTag();
                    if (open.empty())
                        return;
                }
                else if (startsWith (U"<!"))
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
                appendTextCharacter (c);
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
            if (startsWith (U"/>"))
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
            attributes.push_back ({ name, readAttributeValue() });
        }
    }

    /** A quoted value, normalised as XML normalises values of undeclared attributes. */
    std::string readAttributeValue()
    {
        const char32_t quote = at();
        if (quote != '"' && quote != '\'')
            refuse();
        ++position;

        std::string value;
        for (;;)
        {
            const char32_t c = at();
            if (c == quote)
            {
                ++position;
                return value;
            }
            if (c == '<' || ! isDocumentCharacter (c))
                refuse(); // the end of the text included
            if (c == '&')
                appendReference (value);
            else
            {
                files::appendUtf8 (value, c == '\t' || c == '\n' ? U' ' : c);
                ++position;
            }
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
        while (! startsWith (U"]]>"))
        {
            const char32_t c = at();
            if (! isDocumentCharacter (c))
                refuse(); // the end of the text included
            files::appendUtf8 (content, c);
            ++position;
        }
        position += 3;
        nodes[static_cast<std::size_t> (addNode (-1))].text = std::move (content);
    }

    //==============================================================================
    void appendTextCharacter (char32_t c)
    {
        if (! isDocumentCharacter (c) || (c == ']' && startsWith (U"]]>")))
            refuse();
        files::appendUtf8 (run, c);
        runHasContent = runHasContent || ! isBlank (c);
        ++position;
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
            std::u32string_view name;
            char character;
        };
        static constexpr Predefined predefined[] = {
            { U"amp;", '&' }, { U"lt;", '<' }, { U"gt;", '>' }, { U"quot;", '"' }, { U"apos;", '\'' },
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
            if (startsWith (U"<!--"))
                skipComment();
            else if (startsWith (U"<?"))
                skipProcessingInstruction (false);
            else if (startsWith (U"<!"))
                refuse(); // a document type declaration, or a stray section
            else
                return;
        }
    }

    void skipComment()
    {
        position += 4;
        for (;; ++position)
        {
            const char32_t c = at();
            if (c == '-' && at (1) == '-')
            {
                // "--" may only end a comment.
                if (at (2) != '>')
                    refuse();
                position += 3;
                return;
            }
            if (! isDocumentCharacter (c))
                refuse();
        }
    }

    /** "<?target ...?>"; the target "xml" only as the declaration at the start. */
    void skipProcessingInstruction (bool declarationAllowed)
    {
        position += 2;
        const auto target = scanName();
        if (equalsIgnoringAsciiCase (target, "xml"))
        {
            if (! declarationAllowed || target != U"xml")
                refuse();
            parseDeclaration();
            return;
        }

        if (! skipBlanks() && ! startsWith (U"?>"))
            refuse();
        while (! startsWith (U"?>"))
        {
            if (! isDocumentCharacter (at()))
                refuse();
            ++position;
        }
        position += 2;
    }

    /** The rest of "<?xml ...?>": the version, then optionally the encoding and standalone, in
        that order. */
    void parseDeclaration()
    {
        const auto version = readDeclarationField (U"version");
        if (! version.has_value() || ! isVersion (*version))
            refuse();
        if (const auto encoding = readDeclarationField (U"encoding"))
            if (! equalsIgnoringAsciiCase (*encoding, "UTF-8") && ! equalsIgnoringAsciiCase (*encoding, "UTF-16"))
                refuse(); // an encoding the bytes were not decoded by would be misread
        if (const auto standalone = readDeclarationField (U"standalone"))
            if (*standalone != U"yes" && *standalone != U"no")
                refuse();

        skipBlanks();
        if (! startsWith (U"?>"))
            refuse();
        position += 2;
    }

    /** The value of ` name = "value"` when that field comes next; nullopt, with the position
        kept, when another one does. */
    std::optional<std::u32string_view> readDeclarationField (std::u32string_view name)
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

        const char32_t quote = at();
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
    std::u32string_view scanName()
    {
        const auto start = position;
        if (! isNameStartCharacter (at()))
            refuse();
        ++position;
        while (isNameCharacter (at()))
            ++position;
        return text.substr (start, position - start);
    }

    /** The name's number, counting it when it is new: more names than the limit refuse the
        document before the framework sees any of them. */
    int internName (std::u32string_view name)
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

    bool skipBlanks()
    {
        const auto start = position;
        while (isBlank (at()))
            ++position;
        return position != start;
    }

    bool startsWith (std::u32string_view prefix) const
    {
        return text.size() - position >= prefix.size() && text.compare (position, prefix.size(), prefix) == 0;
    }

    /** The character so far ahead, or 0 past the end. */
    char32_t at (std::size_t ahead = 0) const
    {
        const auto index = position + ahead;
        return index < text.size() ? text[index] : 0;
    }

    void expect (char32_t c)
    {
        if (at() != c)
            refuse();
        ++position;
    }

    const std::u32string_view text;
    const XmlLimits limits;
    std::size_t position = 0;

    std::vector<Node> nodes;
    std::vector<Attribute> attributes;
    std::vector<Name> names;
    std::unordered_map<std::u32string_view, int> nameNumbers;
    std::vector<int> open;   // the open elements, innermost last
    std::string run;         // the current text run, UTF-8
    bool runHasContent = false;
};

} // namespace

std::unique_ptr<juce::XmlElement> parseWellFormedXml (const juce::String& text, const XmlLimits& limits)
{
    auto decoded = files::decodeStringBytes (text);
    if (! decoded.has_value())
        return nullptr;
    normaliseLineEnds (*decoded);

    try
    {
        Parser parser (*decoded, limits);
        parser.parseDocument();
        return parser.buildTree();
    }
    catch (const NotWellFormed&)
    {
        return nullptr;
    }
}

} // namespace kelm
