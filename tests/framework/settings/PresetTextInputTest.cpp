// Preset text as it arrives from outside: bytes (a file's, the clipboard's, a program's) and
// strings that hold whatever bytes their maker gave them (String::fromUTF8 copies them
// unchecked). Whatever the bytes, the reader must neither read past them nor see markup they do
// not hold, and a text that no preset could be must leave the framework's process-wide name pool
// as it was.

#include "framework/settings/ProcessorSettingsManager.h"

#include "tests/support/PresetByteForms.h"
#include "tests/support/TempDataFolders.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kelm::test
{
namespace
{

/** The string the system clipboard's bytes become: copied as they are, checked by nobody. */
juce::String uncheckedString (const std::string& bytes)
{
    return juce::String::fromUTF8 (bytes.data(), static_cast<int> (bytes.size()));
}

/** The tree in one line, or "refused". */
std::string describe (const std::unique_ptr<juce::XmlElement>& document)
{
    if (document == nullptr)
        return "refused";
    return document->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()).toStdString();
}

class PresetTextInputTest : public ::testing::Test
{
protected:
    std::string readAsFile (const std::string& bytes)
    {
        const auto path = folders.getRoot() / ("preset" + std::to_string (++files) + ".xml");
        TempDataFolders::writeFile (path, bytes);
        return describe (ProcessorSettingsManager::readPresetFile (juce::File (juce::String::fromUTF8 (path.c_str()))));
    }

    TempDataFolders folders;
    int files = 0;
};

TEST_F (PresetTextInputTest, EveryFormOfTheBytesIsJudgedAlikeFromAFileAndFromMemory)
{
    for (const auto& form : presetByteForms())
    {
        SCOPED_TRACE (form.what);
        const auto bytes = form.bytesOf ("<a/>");
        const std::string expected = form.read ? "<a/>" : "refused";
        EXPECT_EQ (readAsFile (bytes), expected);
        EXPECT_EQ (describe (ProcessorSettingsManager::parsePresetBytes (bytes)), expected);
    }
}

TEST_F (PresetTextInputTest, BytesThatAreNoTextAreRefusedAndTheRestReadAsWritten)
{
    enum Source
    {
        bytesOrString,
        bytesOnly // what a string cannot carry: a 0, UTF-16, or a byte-order mark (a string is text)
    };
    struct Case
    {
        const char* what;
        std::string bytes;
        Source source;
        std::string expected;
    };
    const std::vector<Case> cases {
        { "a sequence cut short at the end of text", "<a>\xe4\x80", bytesOrString, "refused" },
        { "... of a value", "<a x='\xe4\x80", bytesOrString, "refused" },
        { "... of a comment", "<a><!--\xe4\x80", bytesOrString, "refused" },
        { "... of a processing instruction", "<a><?pi \xe4\x80", bytesOrString, "refused" },
        { "... of a CDATA section", "<a><![CDATA[\xe4\x80", bytesOrString, "refused" },
        { "a byte-order mark, then a sequence cut short", "\xef\xbb\xbf<a>\xe4\x80", bytesOnly, "refused" },
        { "a continuation byte on its own",
          "<a>\xbc"
          "b/></a>",
          bytesOrString, "refused" },
        { "an overlong form of <",
          "<a>\xc0\xbc"
          "b/></a>",
          bytesOrString, "refused" },
        { "an overlong form of a three-byte character", "<a>\xe0\x80\xbc</a>", bytesOrString, "refused" },
        { "a surrogate in UTF-8", "<a>\xed\xa0\x80</a>", bytesOrString, "refused" },
        { "a value past U+10FFFF", "<a>\xf4\x90\x80\x80</a>", bytesOrString, "refused" },
        { "a name with a byte that is no text", "<zq\xb4/>", bytesOrString, "refused" },
        { "a 0 inside the document", std::string ("<a/>\0<b><<<", 11), bytesOnly, "refused" },
        { "a 0 inside UTF-16", "\xff\xfe" + utf16Units ("<a/>") + std::string ("\0\0<\0b\0>\0", 8), bytesOnly, "refused" },
        { "UTF-16 beyond the Basic Multilingual Plane", "\xff\xfe" + utf16Units ("<a x='", U"\U0001F3B5'/>"), bytesOnly,
          "<a x=\"&#127925;\"/>" },
        { "UTF-16 with a lone surrogate", "\xff\xfe" + utf16Units ("<a x='") + "\x3c\xd8" + utf16Units ("'/>"), bytesOnly,
          "refused" },
        { "UTF-16 cut in the middle of a unit", "\xff\xfe" + utf16Units ("<a/>") + "\x20", bytesOnly, "refused" },
        { "a declaration of no XML version and no encoding", "<?xml version=\"9\" encoding=\"bogus\"?><a/>", bytesOrString,
          "refused" },
        { "bytes of an encoding that is not decoded",
          "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a x='Gr\xfc\xdf"
          "e'/>",
          bytesOnly, "refused" },
        { "an encoding that is not decoded, in ASCII text", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a/>", bytesOrString,
          "refused" },
        { "UTF-8 as declared",
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a x='Gr\xc3\xbc\xc3\x9f"
          "e \xf0\x9f\x8e\xb5'/>",
          bytesOrString, "<a x=\"Gr&#252;&#223;e &#127925;\"/>" },
        { "a byte-order mark before the text", "\xef\xbb\xbf<a>x</a>", bytesOnly, "<a>x</a>" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (readAsFile (c.bytes), c.expected);
        EXPECT_EQ (describe (ProcessorSettingsManager::parsePresetBytes (c.bytes)), c.expected);
        if (c.source == bytesOrString)
        {
            EXPECT_EQ (describe (ProcessorSettingsManager::parsePresetText (uncheckedString (c.bytes))), c.expected);
        }
    }
}

TEST_F (PresetTextInputTest, AStringIsTextAlreadySoItsLeadingU_FEFFIsNoByteOrderMark)
{
    // Bytes lose their byte-order mark when they are decoded; a second one, decoded into the
    // text, is a character that XML refuses before the root element.
    EXPECT_EQ (describe (ProcessorSettingsManager::parsePresetText (juce::String::charToString (0xfeff) + "<a/>")), "refused");
    EXPECT_EQ (describe (ProcessorSettingsManager::parsePresetText ("<a/>")), "<a/>");
}

TEST_F (PresetTextInputTest, ANameThatIsNoTextLeavesNoTraceInTheNamePool)
{
    // The framework's pool compares names character by character; a name of bytes that are no
    // text, once pooled, would answer for a valid name that decodes alike ("\xb4" as "4").
    const auto poisoned = ProcessorSettingsManager::parsePresetText (uncheckedString ("<zq\xb4/>"));
    EXPECT_EQ (poisoned, nullptr);
    const auto valid = ProcessorSettingsManager::parsePresetText ("<zq4/>");
    ASSERT_NE (valid, nullptr);
    EXPECT_EQ (valid->getTagName().toStdString(), "zq4");
}

//==============================================================================
/** Whether the framework's name pool holds the name: asking the pool for a new string that
    holds it gives back that very string only when the pool did not have the name yet. */
bool poolHeld (const char* name)
{
    const juce::String fresh (name);
    return juce::StringPool::getGlobalPool().getPooledString (fresh).getCharPointer() != fresh.getCharPointer();
}

std::string elementsNamed (const std::string& prefix, int count)
{
    std::string elements;
    for (int i = 0; i < count; ++i)
        elements += "<" + prefix + std::to_string (i) + "/>";
    return elements;
}

std::string repeated (const std::string& piece, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += piece;
    return text;
}

TEST_F (PresetTextInputTest, TextsBeyondWhatAPresetHoldsAreRefusedBeforeAnyNameIsPooled)
{
    // The bounds: 1024 elements and text runs, 64 distinct names (a preset has 59 and 11). Each
    // text names a marker first, which the pool holds afterwards only if the text reached it.
    struct Case
    {
        const char* what;
        const char* marker;
        std::string document;
        bool read;
    };
    const std::vector<Case> cases {
        { "1024 elements", "markerOf1024", "<markerOf1024>" + repeated ("<p/>", 1023) + "</markerOf1024>", true },
        { "1025 elements", "markerOf1025", "<Preset><markerOf1025/>" + repeated ("<p/>", 1023) + "</Preset>", false },
        { "text runs count as elements", "markerOfRuns", "<Preset><markerOfRuns/>" + repeated ("<p/>x", 600) + "</Preset>", false },
        { "64 names", "markerOf64", "<markerOf64>" + elementsNamed ("n", 63) + "</markerOf64>", true },
        { "65 names", "markerOf65", "<Preset><markerOf65/>" + elementsNamed ("m", 63) + "</Preset>", false },
        { "65 names with attributes", "markerOfAttributes",
          "<Preset markerOfAttributes='1' a1='1' a2='1' a3='1'>" + elementsNamed ("k", 61) + "</Preset>", false },
        { "a thousand names", "markerOfThousand", "<Preset><markerOfThousand/>" + elementsNamed ("t", 1000) + "</Preset>", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The tree is held while the pool is asked, so that the pool cannot have let go of its
        // names meanwhile.
        const auto document = ProcessorSettingsManager::parsePresetText (juce::String (c.document));
        EXPECT_EQ (document != nullptr, c.read);
        EXPECT_EQ (poolHeld (c.marker), c.read);
    }
}

} // namespace
} // namespace kelm::test
