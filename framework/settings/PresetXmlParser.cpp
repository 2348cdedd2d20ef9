#include "framework/settings/PresetXmlParser.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace kelm
{

namespace
{

using Char = juce::juce_wchar;
using Text = juce::String::CharPointerType;

/** Thrown inside the parser at the first thing that is not well-formed; never leaves this file. */
struct NotWellFormed
{
};

[[noreturn]] void refuse()
{
    throw NotWellFormed {};
}

bool isBlank (Char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

/** The characters a document may hold as they are. */
bool isDocumentCharacter (Char c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
           || (c >= 0x10000 && c <= 0x10FFFF);
}

/** The characters a reference may stand for: more than the document may hold, because the
    framework's writer escapes control characters in values as references. */
bool isReferableCharacter (std::int64_t c)
{
    return c > 0 && c <= 0x10FFFF && ! (c >= 0xD800 && c <= 0xDFFF);
}

/** Where a name ends; whether what came before is a name is isValidXmlName's to say. */
bool endsName (Char c)
{
    return c == 0 || isBlank (c) || c == '/' || c == '>' || c == '=' || c == '?' || c == '<' || c == '&'
           || c == '"' || c == '\'';
}

void appendUtf8 (std::string& out, Char c)
{
    char bytes[8] = {};
    juce::CharPointer_UTF8 writer (bytes);
    writer.write (c);
    out.append (bytes, static_cast<std::size_t> (writer.getAddress() - bytes));
}

juce::String fromUtf8 (const std::string& bytes)
{
    return juce::String::fromUTF8 (bytes.data(), static_cast<int> (bytes.size()));
}

/** One pass over the text with an explicit stack of the open elements. */
class Parser
{
public:
    Parser (const juce::String& text, int maximumDepthToUse) : p (text.getCharPointer()), maximumDepth (maximumDepthToUse) {}

    std::unique_ptr<juce::XmlElement> parseDocument()
    {
        constexpr Char byteOrderMark = 0xFEFF;
        if (*p == byteOrderMark)
            ++p;

        // Blanks before the declaration are tolerated, as the framework's parser does.
        skipBlanks();
        if (startsWith ("<?"))
            skipProcessingInstruction (true);
        skipMisc();

        if (*p != '<')
            refuse();
        auto root = parseRootElement();

        skipMisc();
        if (! p.isEmpty())
            refuse();
        return root;
    }

private:
    struct OpenElement
    {
        std::unique_ptr<juce::XmlElement> element;
        std::vector<std::unique_ptr<juce::XmlElement>> children; // attached when the element closes
    };

    //==============================================================================
    std::unique_ptr<juce::XmlElement> parseRootElement()
    {
        if (maximumDepth < 1)
            refuse();

        auto [root, isEmpty] = parseStartTag();
        if (isEmpty)
            return std::move (root);
        open.push_back ({ std::move (root), {} });

        for (;;)
        {
            const Char c = *p;
            if (c == 0)
                refuse(); // an element left open

            if (c == '<')
            {
                if (startsWith ("<!--"))
                {
                    skipComment(); // a comment does not end a text run
                    continue;
                }

                flushText();
                if (startsWith ("<![CDATA["))
                    addChild (parseCharacterData());
                else if (startsWith ("<?"))
                    skipProcessingInstruction (false);
                else if (startsWith ("</"))
                {
                    auto closed = parseEndTag();
                    if (open.empty())
                        return closed;
                    addChild (std::move (closed));
                }
                else if (startsWith ("<!"))
                    refuse(); // a declaration inside an element
                else
                    openElement();
            }
            else if (c == '&')
            {
                const Char referred = appendReference (text);
                textHasContent = textHasContent || ! juce::CharacterFunctions::isWhitespace (referred);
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
        if (static_cast<int> (open.size()) >= maximumDepth)
            refuse();

        auto [element, isEmpty] = parseStartTag();
        if (isEmpty)
            addChild (std::move (element));
        else
            open.push_back ({ std::move (element), {} });
    }

    /** From "<" to ">" or "/>": the element with its attributes, and whether it was empty. */
    std::pair<std::unique_ptr<juce::XmlElement>, bool> parseStartTag()
    {
        ++p;
        auto element = std::make_unique<juce::XmlElement> (readName());
        int numAttributes = 0;

        for (;;)
        {
            const bool blankBefore = skipBlanks();
            if (startsWith ("/>"))
            {
                p += 2;
                return { std::move (element), true };
            }
            if (*p == '>')
            {
                ++p;
                return { std::move (element), false };
            }
            if (! blankBefore || ++numAttributes > maximumAttributesPerElement)
                refuse();

            const auto name = readName();
            if (element->hasAttribute (name))
                refuse();

            skipBlanks();
            expect ('=');
            skipBlanks();
            element->setAttribute (juce::Identifier (name), readAttributeValue());
        }
    }

    juce::String readAttributeValue()
    {
        const Char quote = *p;
        if (quote != '"' && quote != '\'')
            refuse();
        ++p;

        std::string value;
        for (;;)
        {
            const Char c = *p;
            if (c == quote)
            {
                ++p;
                return fromUtf8 (value);
            }
            if (c == '<' || ! isDocumentCharacter (c))
                refuse();
            if (c == '&')
                appendReference (value);
            else
            {
                appendUtf8 (value, c);
                ++p;
            }
        }
    }

    /** "</name>" of the innermost open element, which it closes and returns. */
    std::unique_ptr<juce::XmlElement> parseEndTag()
    {
        p += 2;
        if (readName() != open.back().element->getTagName())
            refuse();
        skipBlanks();
        expect ('>');

        auto closed = std::move (open.back());
        open.pop_back();

        // The framework's element appends by walking its list; prepending from the back keeps
        // the order and stays linear in the number of children.
        for (auto child = closed.children.rbegin(); child != closed.children.rend(); ++child)
            closed.element->prependChildElement (child->release());
        return std::move (closed.element);
    }

    std::unique_ptr<juce::XmlElement> parseCharacterData()
    {
        p += 9;
        const auto start = p;
        while (! startsWith ("]]>"))
        {
            if (! isDocumentCharacter (*p))
                refuse(); // the end of the text included
            ++p;
        }
        auto element = std::unique_ptr<juce::XmlElement> (juce::XmlElement::createTextElement (juce::String (start, p)));
        p += 3;
        return element;
    }

    //==============================================================================
    void appendTextCharacter (Char c)
    {
        if (c == '\r')
        {
            // Line ends become "\n", as the framework's parser makes them.
            ++p;
            if (*p == '\n')
                ++p;
            text.push_back ('\n');
            return;
        }

        if (! isDocumentCharacter (c) || (c == ']' && startsWith ("]]>")))
            refuse();
        appendUtf8 (text, c);
        textHasContent = textHasContent || ! juce::CharacterFunctions::isWhitespace (c);
        ++p;
    }

    /** A text run of blanks only is left out, as the framework's parser leaves it out. */
    void flushText()
    {
        if (textHasContent)
            addChild (std::unique_ptr<juce::XmlElement> (juce::XmlElement::createTextElement (fromUtf8 (text))));
        text.clear();
        textHasContent = false;
    }

    void addChild (std::unique_ptr<juce::XmlElement> child)
    {
        open.back().children.push_back (std::move (child));
    }

    /** From "&" past ";": appends the character and returns it. */
    Char appendReference (std::string& out)
    {
        ++p;
        struct Predefined
        {
            const char* name;
            int length;
            Char character;
        };
        static constexpr Predefined predefined[] = {
            { "amp;", 4, '&' }, { "lt;", 3, '<' }, { "gt;", 3, '>' }, { "quot;", 5, '"' }, { "apos;", 5, '\'' },
        };
        for (const auto& entity : predefined)
        {
            if (startsWith (entity.name))
            {
                p += entity.length;
                out.push_back (static_cast<char> (entity.character));
                return entity.character;
            }
        }

        if (*p != '#')
            refuse(); // no other entity is declared
        ++p;

        const bool hex = *p == 'x';
        if (hex)
            ++p;

        std::int64_t value = 0;
        int digits = 0;
        for (; *p != ';'; ++p, ++digits)
        {
            const int digit = hex ? juce::CharacterFunctions::getHexDigitValue (*p)
                                  : (*p >= '0' && *p <= '9' ? static_cast<int> (*p - '0') : -1);
            if (digit < 0)
                refuse(); // the end of the text included
            value = value * (hex ? 16 : 10) + digit;
            if (value > 0x10FFFF)
                refuse();
        }
        ++p;

        if (digits == 0 || ! isReferableCharacter (value))
            refuse();
        const auto character = static_cast<Char> (value);
        appendUtf8 (out, character);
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
        p += 4;
        for (;; ++p)
        {
            const Char c = *p;
            if (c == '-' && p[1] == '-')
            {
                // "--" may only end a comment.
                if (! startsWith ("-->"))
                    refuse();
                p += 3;
                return;
            }
            if (! isDocumentCharacter (c))
                refuse();
        }
    }

    /** "<?target ...?>"; the target "xml" only as the declaration at the start. */
    void skipProcessingInstruction (bool declarationAllowed)
    {
        p += 2;
        const auto target = readName();
        if (target.equalsIgnoreCase ("xml") && ! (declarationAllowed && target == "xml"))
            refuse();

        if (! skipBlanks() && ! startsWith ("?>"))
            refuse();
        while (! startsWith ("?>"))
        {
            if (! isDocumentCharacter (*p))
                refuse();
            ++p;
        }
        p += 2;
    }

    //==============================================================================
    /** An XML name; anything else is refused. */
    juce::String readName()
    {
        const auto start = p;
        while (! endsName (*p))
            ++p;
        juce::String name (start, p);
        if (! juce::XmlElement::isValidXmlName (name))
            refuse();
        return name;
    }

    bool skipBlanks()
    {
        const auto start = p;
        while (isBlank (*p))
            ++p;
        return p != start;
    }

    bool startsWith (const char* ascii) const
    {
        for (auto q = p; *ascii != 0; ++q, ++ascii)
            if (*q != static_cast<Char> (*ascii))
                return false; // also at the end of the text, whose 0 matches nothing here
        return true;
    }

    void expect (Char c)
    {
        if (*p != c)
            refuse();
        ++p;
    }

    Text p;
    const int maximumDepth;
    std::vector<OpenElement> open;
    std::string text;          // the current text run, UTF-8
    bool textHasContent = false;
};

} // namespace

std::unique_ptr<juce::XmlElement> parseWellFormedXml (const juce::String& text, int maximumDepth)
{
    try
    {
        Parser parser (text, maximumDepth);
        return parser.parseDocument();
    }
    catch (const NotWellFormed&)
    {
        return nullptr;
    }
}

} // namespace kelm
