/*
 * Feeds whole documents as text to parseWellFormedXml and checks what comes back: a tree of
 * juce::XmlElement for input it accepts, a null pointer for input it refuses. Tables of small
 * texts probe single rules, and the label of a row is printed when that row fails. The larger
 * tests look into the tree, at decoded values, text runs and nesting, or compare it with the tree
 * that juce::parseXML makes of the same text. Limits travel with each call: the shared ones below
 * by default, tighter ones where a limit itself is tested. The tests share no changing state, so
 * their order does not matter.
 */
#include "framework/settings/PresetXmlParser.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace kelm::test
{
namespace
{

constexpr int depthLimit = 64;
// The order is nesting depth, then nodes (elements, text runs and CDATA sections together), then
// distinct element and attribute names. The random trees below need at most 6 levels, 364 nodes
// and 13 names, so they stay inside.
constexpr XmlLimits limits { depthLimit, 1024, 64 };

// The bytes must be UTF-8. Their count is passed along, so the conversion does not depend on a
// terminating zero. A null result means the text was refused.
std::unique_ptr<juce::XmlElement> parse (const std::string& text, const XmlLimits& limitsToUse = limits)
{
    return parseWellFormedXml (juce::String::fromUTF8 (text.data(), static_cast<int> (text.size())), limitsToUse);
}

// The innermost text adds its own nesting to depth: nested (2) around one empty element is three
// levels deep, nested (2) alone is two.
std::string nested (int depth, const std::string& innermost = {})
{
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += "<a>";
    text += innermost;
    for (int i = 0; i < depth; ++i)
        text += "</a>";
    return text;
}

struct TextCase
{
    const char* what;
    std::string text;
};

TEST (PresetXmlParserTest, RefusesWhatIsNotWellFormed)
{
    std::string manyAttributes = "<a";
    // The inclusive bound makes one attribute more than maximumAttributesPerElement. The numbered
    // names x0, x1 and so on differ, so the rule against repeated attributes cannot be what
    // refuses the element.
    for (int i = 0; i <= maximumAttributesPerElement; ++i)
        manyAttributes += " x" + std::to_string (i) + "='1'";
    manyAttributes += "/>";

    // Several rows sit right at an edge. 0xD800 is the first surrogate, and 0x110000 is one past
    // the last Unicode code point, 0x10FFFF. In the comment made of an opening and a single
    // closing bracket, the two opening dashes must not serve as the closing ones as well; the same
    // holds for the question mark of the shortest instruction. A comment that ends in three dashes
    // already holds a double dash before its end.
    const std::vector<TextCase> cases {
        { "empty", "" },
        { "blanks only", " \r\n" },
        { "words", "Plate, Room, Hall" },
        { "an attribute given twice", "<Parameter id='8' value='2' value='3'/>" },
        { "an end tag naming another element", "<a><b></a></b>" },
        { "an end tag in another case", "<Preset></preset>" },
        { "an element left open", "<a><b></b>" },
        { "an end tag with nothing open", "<a/></a>" },
        { "two roots", "<a/><b/>" },
        { "text before the root", "x<a/>" },
        { "text after the root", "<a/>x" },
        { "a reference after the root", "<a/>&amp;" },
        { "attributes without a blank between", "<a x='1'y='2'/>" },
        { "an attribute without a value", "<a x/>" },
        { "an unquoted value", "<a x=1/>" },
        { "an unterminated value", "<a x='1/>" },
        { "< in a value", "<a x='<b/>'/>" },
        { "an undeclared entity", "<a>&nbsp;</a>" },
        { "an entity in another case", "<a>&AMP;</a>" },
        { "a reference without ;", "<a>&amp</a>" },
        { "a reference to character 0", "<a>&#0;</a>" },
        { "a reference to a surrogate", "<a x='&#xD800;'/>" },
        { "a reference beyond Unicode", "<a>&#x110000;</a>" },
        { "a reference with no digits", "<a>&#;</a>" },
        { "a reference with a letter", "<a>&#1a;</a>" },
        { "]]> in text", "<a>x]]>y</a>" },
        { "-- inside a comment", "<a><!-- x -- y --></a>" },
        { "a comment ending in --->", "<a><!-- x ---></a>" },
        { "an unterminated comment", "<a><!-- </a>" },
        { "<!--> as a whole comment", "<a><!--></a>" },
        { "<?> as a whole instruction", "<a><?></a>" },
        { "an instruction without a target", "<a><? x ?></a>" },
        { "an unterminated instruction", "<a><?pi </a>" },
        { "a declaration after the start", "<!-- c --><?xml version='1.0'?><a/>" },
        { "a declaration in another case", "<?XML version='1.0'?><a/>" },
        { "a declaration inside the root", "<a><?xml version='1.0'?></a>" },
        { "a document type", "<!DOCTYPE a><a/>" },
        { "a document type in another case", "<!doctype a><a/>" },
        { "a markup declaration inside the root", "<a><!ELEMENT a ANY></a>" },
        { "an unterminated CDATA section", "<a><![CDATA[x</a>" },
        { "a CDATA section outside the root", "<![CDATA[x]]><a/>" },
        { "a name starting with a digit", "<1a/>" },
        { "a name with a bad character", "<a!b/>" },
        { "an attribute name with a bad character", "<a x%='1'/>" },
        { "no name", "< a/>" },
        { "a control character in text", "<a>\x01</a>" },
        { "a control character in a value", "<a x='\x02'/>" },
        { "an element named by an entity", "<a>&<b>;</a>" },
        { "more attributes than an element may have", manyAttributes },
    };

    // EXPECT rather than ASSERT lets the loop go on, so one run reports all the texts that were
    // wrongly accepted.
    for (const auto& c : cases)
        EXPECT_EQ (parse (c.text), nullptr) << c.what;
}

TEST (PresetXmlParserTest, ReadsTheXmlThatPresetsAndSettingsUse)
{
    // Decoded text: a byte-order mark went with the bytes it came in.
    const auto document = parse (
        " \r\n<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n"
        "<!-- before --><?pi data?>\r\n"
        "<Preset>\r\n  <ParameterSettings processor-id=\"x\" preset-name=\"A &amp; B &lt;&gt; &quot;&apos; &#10;&#x41;&#1;\">\r\n"
        "    <Parameter id='0' unit='&#176;' value=\"1.5\" name='>'/>\r\n"
        "  </ParameterSettings >\r\n"
        "  <Text>one\r\ntwo<!-- joins -->three &lt;<![CDATA[<raw> & ]]></Text>\r\n"
        "  <CustomData><?inside?></CustomData>\r\n"
        "</Preset>\r\n<!-- after -->\r\n");
    // The checks below dereference the tree, so a refusal has to end the test here.
    ASSERT_NE (document, nullptr);
    EXPECT_EQ (document->getTagName(), "Preset");
    ASSERT_EQ (document->getNumChildElements(), 3); // the blank runs between elements are left out

    const auto* settings = document->getChildElement (0);
    EXPECT_EQ (settings->getTagName(), "ParameterSettings");
    // The line break written as a reference stays a line break, whereas a literal one in a value
    // would turn into a blank. Reference x41 is hexadecimal and gives "A"; reference 1 gives the
    // control character appended here.
    EXPECT_EQ (settings->getStringAttribute ("preset-name"), juce::String ("A & B <> \"' \nA") + juce::String::charToString (1));
    const auto* parameter = settings->getChildByName ("Parameter");
    ASSERT_NE (parameter, nullptr);
    EXPECT_EQ (parameter->getStringAttribute ("unit"), juce::String::charToString (0xb0));
    // A bare > is allowed inside a value, unlike a bare <, which the refusal table covers.
    EXPECT_EQ (parameter->getStringAttribute ("name"), ">");
    // 1.5 has an exact binary form, so comparing for equality is sound.
    EXPECT_EQ (parameter->getDoubleAttribute ("value"), 1.5);

    // Text runs join across comments, with line ends as "\n"; a CDATA section is its own run.
    const auto* text = document->getChildElement (1);
    // The comment splits no run: "one", "two" and "three <" form the first child, and the CDATA
    // section is the second, with its & and < taken literally.
    ASSERT_EQ (text->getNumChildElements(), 2);
    EXPECT_EQ (text->getChildElement (0)->getText(), "one\ntwothree <");
    EXPECT_EQ (text->getChildElement (1)->getText(), "<raw> & ");

    // The instruction inside CustomData leaves no node behind, so the element reads as empty.
    EXPECT_EQ (document->getChildElement (2)->getNumChildElements(), 0);
}

TEST (PresetXmlParserTest, NestingUpToTheLimitIsReadAndOneLevelMoreIsRefused)
{
    const auto deepest = parse (nested (depthLimit));
    ASSERT_NE (deepest, nullptr);
    // Counting starts at 1 because the root is itself a level; the loop then adds one for each
    // step down the only chain of children.
    int depth = 1;
    for (const auto* element = deepest.get(); element->getFirstChildElement() != nullptr; element = element->getFirstChildElement())
        ++depth;
    EXPECT_EQ (depth, depthLimit);

    // 63 levels around one more element make 64, which is just allowed; the next line makes 65.
    EXPECT_NE (parse (nested (depthLimit - 1, "<b/>")), nullptr);
    EXPECT_EQ (parse (nested (depthLimit, "<b/>")), nullptr); // an empty element is nested too
    EXPECT_EQ (parse (nested (depthLimit + 1)), nullptr);
    // With a depth limit of 0 even a lone root is one level too many.
    EXPECT_EQ (parse ("<a/>", { 0, 1024, 64 }), nullptr);
    EXPECT_NE (parse ("<a/>", { 1, 1024, 64 }), nullptr);
}

/** A random tree of the framework's elements: names, attributes with every kind of character
    the writer escapes, text and nesting. */
std::unique_ptr<juce::XmlElement> randomTree (std::mt19937& random, int depth)
{
    // Valid names that hold a dot, a dash, a leading underscore or a colon are included, so the
    // name rules are tried on more than letters.
    const char* const names[] = { "Preset", "ParameterSettings", "Parameter", "CustomData", "a", "b.c", "d-e", "_f", "g:h" };
    const char* const values[] = { "",    "0",  "-1.5e-7", "<>&\"'", "line\nbreak\r\ttab", "\xe2\x82\xac \xf0\x9f\x8e\xb5",
                                   "]]>", "--", "\x01\x1f" };
    // The distribution includes both ends, hence the - 1. The list must not be empty, or the upper
    // bound would wrap around to a huge index.
    auto pick = [&random] (const auto& list)
    { return list[std::uniform_int_distribution<std::size_t> (0, std::size (list) - 1) (random)]; };

    auto element = std::make_unique<juce::XmlElement> (juce::String::fromUTF8 (pick (names)));
    const int numAttributes = std::uniform_int_distribution<int> (0, 4) (random);
    for (int i = 0; i < numAttributes; ++i)
        element->setAttribute ("x" + juce::String (i), juce::String::fromUTF8 (pick (values)));

    // The root is called with depth 1, so levels 1 to 6 exist. With at most three children each,
    // that is 1 + 3 + 9 + 27 + 81 + 243 = 364 nodes, well below the 1024 of the shared limits.
    if (depth < 6)
    {
        const int numChildren = std::uniform_int_distribution<int> (0, 3) (random);
        for (int i = 0; i < numChildren; ++i)
        {
            // One child in five on average is text. For the others, release() hands the child to
            // its parent, which owns and deletes it from then on.
            if (std::uniform_int_distribution<int> (0, 4) (random) == 0)
                element->addTextElement ("text " + juce::String (i) + " &<>");
            else
                element->addChildElement (randomTree (random, depth + 1).release());
        }
    }
    return element;
}

// Whatever the framework's writer writes, with or without header and CR LF, reads back as the tree
// that the framework's own parser makes of it.
TEST (PresetXmlParserTest, ReadsBackWhatTheFrameworkWrites)
{
    // The second format differs from the default in header, line ends and wrapping, so the same
    // tree is read in two layouts.
    auto plainLines = juce::XmlElement::TextFormat().withoutHeader();
    plainLines.newLineChars = "\n";
    plainLines.lineWrapLength = 0;

    // The fixed seed repeats the same trees on each run with the same standard library, so a
    // failure can be reproduced.
    std::mt19937 random (20240611u);
    for (int i = 0; i < 300; ++i)
    {
        const auto tree = randomTree (random, 1);
        for (const auto& format : { juce::XmlElement::TextFormat(), plainLines })
        {
            const auto text = tree->toString (format);
            const auto parsed = parseWellFormedXml (text, limits);
            ASSERT_NE (parsed, nullptr) << text;
            // The framework's own parser (safe on these shallow, well-formed texts) is the
            // reference: the writer indents inside mixed content, so text does not round-trip.
            const auto reference = juce::parseXML (text);
            ASSERT_NE (reference, nullptr) << text;
            // The false makes the order of attributes count, so the parser must keep them in
            // document order.
            ASSERT_TRUE (parsed->isEquivalentTo (reference.get(), false)) << text << "\n" << parsed->toString();
        }
    }
}

TEST (PresetXmlParserTest, EachLimitIsReachedAndOneMoreIsRefused)
{
    // Depth 3, 6 nodes, 4 names: small enough to count by hand in the rows below.
    constexpr XmlLimits small { 3, 6, 4 };
    struct Case
    {
        const char* what;
        std::string text;
        bool read;
    };
    // Each refused row breaks just one limit. The four levels use 4 nodes and 4 names, so only the
    // depth is exceeded. The five names are a, x, b, y and z in two elements. In the row that
    // counts text, a, "x", b, "y", b and the CDATA section make 6 nodes, and the "v" after it
    // makes 7. Four instruction targets would bring the names to 5 if they counted.
    const std::vector<Case> cases {
        { "six elements", "<a><b/><b/><b/><b/><b/></a>", true },
        { "seven elements", "<a><b/><b/><b/><b/><b/><b/></a>", false },
        { "text runs and CDATA sections count", "<a>x<b/>y<b/><![CDATA[w]]></a>", true },
        { "one run more", "<a>x<b/>y<b/><![CDATA[w]]>v</a>", false },
        { "runs of blanks are no elements", "<a> <b/> <b/> <b/> <b/> <b/> </a>", true },
        { "four names", "<a x='1'><b y='2'/></a>", true },
        { "five names", "<a x='1'><b y='2' z='3'/></a>", false },
        { "a name counts once", "<a x='1'><a x='1'><b x='2'/></a><b/></a>", true },
        { "instruction targets are no names", "<a><?p1 ?><?p2 ?><?p3 ?><?p4 ?></a>", true },
        { "three levels", "<a><b><c/></b></a>", true },
        { "four levels", "<a><b><c><d/></c></b></a>", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (parse (c.text, small) != nullptr, c.read) << c.what;
}

TEST (PresetXmlParserTest, LongTextIsReadWhole)
{
    // One repeat is 8 bytes and decodes to 3 characters, so each copy has 1.6 million bytes and
    // should give 600,000 characters.
    std::string longText;
    for (int i = 0; i < 200000; ++i)
        longText += "x&amp;\xc3\xa9";
    // The same text goes through a value, a text run and a CDATA section. However long it is, that
    // makes only three nodes, so the node limit is not reached.
    const auto document = parse ("<a v='" + longText + "'>" + longText + "<![CDATA[" + longText + "]]></a>");
    ASSERT_NE (document, nullptr);
    const auto expected = juce::String::repeatedString (juce::String::fromUTF8 ("x&\xc3\xa9"), 200000);
    EXPECT_EQ (document->getStringAttribute ("v"), expected);
    ASSERT_EQ (document->getNumChildElements(), 2);
    EXPECT_EQ (document->getChildElement (0)->getText(), expected);
    // Nothing is decoded inside a CDATA section, so the entity stays as its five characters.
    EXPECT_EQ (document->getChildElement (1)->getText(),
               juce::String::repeatedString (juce::String::fromUTF8 ("x&amp;\xc3\xa9"), 200000));
}

TEST (PresetXmlParserTest, TheDeclarationIsChecked)
{
    struct Case
    {
        const char* declaration;
        bool read;
    };
    // The accepted rows show versions 1.0 and 1.1, encoding names in either case, and blanks
    // around the equals sign. The refused ones show that the version must be there, that encoding
    // comes before standalone, that a blank separates them, and that unknown attributes or
    // encodings are not ignored.
    const Case cases[] = {
        { "<?xml version=\"1.0\"?>", true },
        { "<?xml version='1.1' encoding='UTF-8' standalone='yes'?>", true },
        { "<?xml version = \"1.0\" encoding = \"utf-16\" ?>", true },
        { "<?xml version=\"1.0\" standalone=\"no\"?>", true },
        { "\r\n <?xml version=\"1.0\"?>", true }, // blanks before it: text copied by hand
        { "<?xml version=\"9\" encoding=\"bogus\"?>", false },
        { "<?xml version=\"2.0\"?>", false },
        { "<?xml version=\"1.\"?>", false },
        { "<?xml version=\"1.0a\"?>", false },
        { "<?xml?>", false },
        { "<?xml encoding=\"UTF-8\"?>", false },
        { "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>", false },
        { "<?xml version=\"1.0\" encoding=\"UTF8\"?>", false },
        { "<?xml version=\"1.0\" encoding=\"\"?>", false },
        { "<?xml version=\"1.0\" standalone=\"maybe\"?>", false },
        { "<?xml version=\"1.0\" standalone=\"yes\" encoding=\"UTF-8\"?>", false },
        { "<?xml version=\"1.0\"encoding=\"UTF-8\"?>", false },
        { "<?xml version=\"1.0\" other=\"x\"?>", false },
        { "<?xml version=\"1.0\"", false },
    };
    // A valid root follows each declaration, so the declaration alone decides the result.
    for (const auto& c : cases)
        EXPECT_EQ (parse (std::string (c.declaration) + "<a/>") != nullptr, c.read) << c.declaration;
}

// What XML refuses as a character the framework's writer writes as a reference, in names and
// values that hold it: such references read back; the characters themselves do not.
TEST (PresetXmlParserTest, ReferencesTheWriterWritesReadBackAndTheCharactersThemselvesDoNot)
{
    // None of these four is a character XML 1.0 allows in a document.
    const juce::String value = juce::String::charToString (1) + juce::String::charToString (0x1f)
                               + juce::String::charToString (0xfffe) + juce::String::charToString (0xffff);
    juce::XmlElement written ("a");
    written.setAttribute ("v", value);
    written.addTextElement (value);
    const auto text = written.toString();
    // Checks the premise first: had the writer put out the raw characters, the round trip below
    // would prove nothing about references. 65534 is 0xFFFE in decimal.
    ASSERT_TRUE (text.contains ("&#1;") && text.contains ("&#65534;")) << text;
    const auto document = parseWellFormedXml (text, limits);
    ASSERT_NE (document, nullptr);
    EXPECT_EQ (document->getStringAttribute ("v"), value);
    EXPECT_EQ (document->getAllSubText(), value);

    // The hexadecimal form is accepted too, although the writer uses decimal.
    EXPECT_NE (parse ("<a>&#xFFFE;&#xFFFF;&#1;</a>"), nullptr);
    EXPECT_EQ (parse ("<a>\xef\xbf\xbe</a>"), nullptr);   // U+FFFE itself
    EXPECT_EQ (parse ("<a x='\xef\xbf\xbf'/>"), nullptr); // U+FFFF itself
}

TEST (PresetXmlParserTest, LineEndsAndBlanksAreNormalisedAsXmlDoes)
{
    // In the value, CR LF becomes one blank, and a lone CR, LF or tab one blank each, while the
    // references to 9, 10 and 13 keep their characters. In the text run and the CDATA section, CR
    // LF and a lone CR both become a single "\n".
    const auto document = parse ("<a x='1\r\n2\r3\n4\t5&#9;&#10;&#13;'>one\rtwo\r\n<![CDATA[three\r\nfour\rfive]]></a>");
    ASSERT_NE (document, nullptr);
    EXPECT_EQ (document->getStringAttribute ("x"), "1 2 3 4 5\t\n\r");
    ASSERT_EQ (document->getNumChildElements(), 2);
    EXPECT_EQ (document->getChildElement (0)->getText(), "one\ntwo\n");
    EXPECT_EQ (document->getChildElement (1)->getText(), "three\nfour\nfive");
}

} // namespace
} // namespace kelm::test
