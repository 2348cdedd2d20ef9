// Preset documents come from outside (files, the clipboard, imports): every malformed, foreign or
// absurd input must fail clearly and leave the processor exactly as it was.

#include "framework/settings/ProcessorSettingsManager.h"

#include "tests/support/SettingsTestHelpers.h"
#include "tests/support/SmallStackThread.h"
#include "tests/support/TempDataFolders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace kelm::test::preset_xml_malformed_test
{
namespace
{

// The id the fake processor accepts, written as groups of 8, 4, 4 and 16 hex digits. Documents
// carrying another well-formed id are refused.
const std::string fakeId = "0f3e2d1c-5b4a-6978-8796a5b4c3d2e1f0";

// Pastes its arguments in without escaping, so a case can supply faulty content. The tail lands
// after ParameterSettings as its sibling, which is where the CustomData block goes.
std::string presetWith (const std::string& settingsAttributes, const std::string& parameters, const std::string& tail = {})
{
    return "<Preset><ParameterSettings " + settingsAttributes + ">" + parameters + "</ParameterSettings>" + tail + "</Preset>";
}

// A good element first, so that a reader that applies as it goes shows the fault.
const std::string goodFirst = "<Parameter id='0' value='-20'/>";

// Gives each test a processor with non-default values and the name "Mine", plus recorders for its
// events and name changes, so that any trace a refused preset leaves can be seen by comparison.
class PresetXmlMalformedTest : public ::testing::Test
{
protected:
    PresetXmlMalformedTest()
    {
        // The order matters: values and name are changed first, then the snapshot is taken, and
        // the recorders are emptied last, so that whatever the setup itself reported does not
        // count against a test.
        setNonDefaultValues (processor);
        processor.setCurrentPresetName ("Mine");
        before = parameterValues (processor);
        events.events.clear();
        names.names.clear();
    }

    /** Everything as it was, and nobody was told anything. */
    void expectUnchanged (const std::string& what)
    {
        EXPECT_EQ (parameterValues (processor), before) << what;
        EXPECT_EQ (processor.getCurrentPresetName(), "Mine") << what;
        EXPECT_TRUE (events.events.empty()) << what;
        EXPECT_TRUE (names.names.empty()) << what;
        // A load that switches this flag off while it works has to switch it back on when it
        // fails.
        EXPECT_TRUE (processor.isSmoothUpdate()) << what;
    }

    // Only builds the path inside this test's temporary folder; a name that was never written
    // gives a missing file.
    juce::File fileAt (const std::string& name) const
    {
        return juce::File (juce::String::fromUTF8 ((folders.getRoot() / name).c_str()));
    }

    TempDataFolders folders;
    ManagedFakeProcessor processor;
    std::vector<float> before;
    // Both recorders are bound to the processor, so they are declared after it: they are then
    // built later and destroyed earlier than it.
    ProcessorEvents events { processor };
    NameEvents names { processor };
};

struct DocumentCase
{
    const char* what;
    std::string document;
};

TEST_F (PresetXmlMalformedTest, RefusedDocumentsChangeNothing)
{
    const std::string id = "processor-id='" + fakeId + "'";
    // 4294967296 is 2^32 and would wrap to id 0 if cut to 32 bits. 1e39 fits a double but not a
    // float, whose largest value is about 3.4e38, and -1e400 does not even fit a double. Values
    // such as "4x", "1,5" and "1e" begin with a valid number, so a parser that stops at the first
    // bad character would accept them; the whole text has to be a number.
    const std::vector<DocumentCase> cases {
        { "no ParameterSettings", "<Preset><Parameters/><CustomData/></Preset>" },
        { "ParameterSettings only deeper down", "<Preset><X><ParameterSettings/></X></Preset>" },
        { "another processor's id",
          presetWith ("processor-id='00000000-0000-0000-0000000000000001' preset-name='Theirs'", goodFirst) },
        { "the all-zero id", presetWith ("processor-id='00000000-0000-0000-0000000000000000'", goodFirst) },
        { "id that is no hex", presetWith ("processor-id='not an id' preset-name='Bad'", goodFirst) },
        { "id cut short", presetWith ("processor-id='0f3e2d1c-5b4a'", goodFirst) },
        { "id of dashes", presetWith ("processor-id='----'", goodFirst) },
        { "parameter id not a number", presetWith (id, goodFirst + "<Parameter id='abc' value='1'/>") },
        { "parameter id with a fraction", presetWith (id, goodFirst + "<Parameter id='3.0' value='1'/>") },
        { "parameter id empty", presetWith (id, goodFirst + "<Parameter id='' value='1'/>") },
        { "parameter id beyond int", presetWith (id, goodFirst + "<Parameter id='4294967296' value='1'/>") },
        { "parameter id with trailing text", presetWith (id, goodFirst + "<Parameter id='4x' value='1'/>") },
        { "value missing", presetWith (id, goodFirst + "<Parameter id='4'/>") },
        { "value empty", presetWith (id, goodFirst + "<Parameter id='4' value=''/>") },
        { "value not a number", presetWith (id, goodFirst + "<Parameter id='4' value='loud'/>") },
        { "value nan", presetWith (id, goodFirst + "<Parameter id='4' value='nan'/>") },
        { "value inf", presetWith (id, goodFirst + "<Parameter id='4' value='inf'/>") },
        { "value beyond float", presetWith (id, goodFirst + "<Parameter id='4' value='1e39'/>") },
        { "value beyond double", presetWith (id, goodFirst + "<Parameter id='4' value='-1e400'/>") },
        { "value with a comma", presetWith (id, goodFirst + "<Parameter id='4' value='1,5'/>") },
        { "value in hex", presetWith (id, goodFirst + "<Parameter id='4' value='0x10'/>") },
        { "value with a bare exponent", presetWith (id, goodFirst + "<Parameter id='4' value='1e'/>") },
        { "value with two signs", presetWith (id, goodFirst + "<Parameter id='4' value='--1'/>") },
        { "value absurdly long", presetWith (id, goodFirst + "<Parameter id='4' value='" + std::string (5000, '1') + "'/>") },
    };

    for (const auto& c : cases)
    {
        const auto document = juce::parseXML (juce::String::fromUTF8 (c.document.c_str()));
        // These documents are all well-formed XML, so the refusal has to come from applyPresetXml
        // and not from the parser.
        ASSERT_NE (document, nullptr) << c.what;
        EXPECT_FALSE (processor.applyPresetXml (*document)) << c.what;
        expectUnchanged (c.what);
    }
}

TEST_F (PresetXmlMalformedTest, ValuesOfSkippedElementsAreNotJudged)
{
    // Ids that the document may not set are skipped before their values are looked at.
    processor.setIgnoredParameters ({ 4 });
    // No processor-id is given, and a document without one is accepted. Id 4 is skipped because it
    // was put on the ignored list just above; the same value='nan' for id 4 makes the previous
    // test's document fail.
    const auto document = juce::parseXML (presetWith ("", "<Parameter id='4' value='nan'/><Parameter id='77' value='x'/>"
                                                          "<Parameter id='-3'/>"));
    // Skipped elements do not fail the document, even when nothing in it is left to apply.
    EXPECT_TRUE (processor.applyPresetXml (*document));
}

TEST_F (PresetXmlMalformedTest, BadCustomDataBlocksChangeNothing)
{
    ManagedCustomDataProcessor custom;
    // One custom text and one changed parameter give the processor a state in which a replaced
    // text or an applied value would show.
    custom.addCustomText ("kept", "bytes");
    custom.setParameterValue (0, -10.0f, nullptr, false);
    const auto valuesBefore = parameterValues (custom);
    // Counting the calls catches a block that was handed over although the custom texts ended up
    // the same.
    const int setCallsBefore = custom.getSetCustomDataCount();

    // Each block should be a count, a dot and then the encoded characters. 99999999999 does not
    // fit a 32-bit int, but 2000000000 does, so a range check alone would let it through; the
    // count must also be compared with the characters that are really there.
    const std::vector<std::string> blocks {
        "abc",          // no count
        ".ABC",         // empty count
        "5.AB",         // too few characters for the count
        "1.ABCDEF",     // too many
        "2.A!!",        // characters outside the alphabet
        "-1.",          // negative count
        "99999999999.", // absurd count
        "2000000000.",  // a count the document cannot hold
    };

    for (const auto& block : blocks)
    {
        const auto document = juce::parseXML (
            presetWith ("", "<Parameter id='0' value='3'/>", "<CustomData><ir binaryData='" + block + "'/></CustomData>"));
        ASSERT_NE (document, nullptr);
        // The parameter in the document is valid, so the custom data has to be checked before the
        // value 3 is applied: one bad block refuses the whole document.
        EXPECT_FALSE (custom.applyPresetXml (*document)) << block;
        // Called directly, the custom data reader must refuse the block by itself, without help
        // from the checks around it in applyPresetXml.
        EXPECT_FALSE (custom.readCustomDataXml (*document->getChildByName ("CustomData"))) << block;
        EXPECT_EQ (parameterValues (custom), valuesBefore) << block;
        EXPECT_EQ (custom.getCustomTexts(), (std::vector<std::pair<std::string, std::string>> { { "kept", "bytes" } }));
        EXPECT_EQ (custom.getSetCustomDataCount(), setCallsBefore);
    }
}

TEST_F (PresetXmlMalformedTest, MalformedTextIsRefusedBeforeParsing)
{
    // With 100000 levels, a parser that calls itself for each nested element would need that many
    // stack frames.
    std::string deep;
    for (int i = 0; i < 100000; ++i)
        deep += "<a>";
    for (int i = 0; i < 100000; ++i)
        deep += "</a>";

    // Ten levels of entities, each ten of the one below: 10^10 characters once expanded.
    std::string laughs = "<?xml version='1.0'?><!DOCTYPE p [<!ENTITY a 'aaaaaaaaaa'>";
    // Entity b becomes ten references to a, c ten references to b, and so on up to k, so the
    // single &k; in the attribute stands for 10^10 copies of a's text. The document itself stays
    // tiny, so a size limit on the input would not stop it.
    for (char c = 'b'; c <= 'k'; ++c)
    {
        std::string previous (1, static_cast<char> (c - 1));
        std::string value;
        for (int i = 0; i < 10; ++i)
            value += "&" + previous + ";";
        laughs += std::string ("<!ENTITY ") + c + " '" + value + "'>";
    }
    laughs += "]><Preset><ParameterSettings preset-name='&k;'/></Preset>";

    // The last case is a valid preset followed by as many blanks as the limit allows bytes, so its
    // length alone exceeds the limit and nothing else in it gives a reason to refuse.
    const std::vector<DocumentCase> cases {
        { "empty", "" },
        { "not XML", "Plate, Room, Hall" },
        { "unclosed", "<Preset><ParameterSettings>" },
        { "two roots' worth of garbage", "<<<>>>" },
        { "entity expansion", laughs },
        { "external entity",
          "<!DOCTYPE p [<!ENTITY x SYSTEM '/etc/passwd'>]><Preset><ParameterSettings preset-name='&x;'/></Preset>" },
        { "nesting far too deep", deep },
        { "beyond the size limit", presetWith ("", goodFirst) + std::string (ProcessorSettingsManager::maximumPresetBytes, ' ') },
    };

    for (const auto& c : cases)
        EXPECT_EQ (ProcessorSettingsManager::parsePresetText (
                       juce::String::fromUTF8 (c.document.c_str(), static_cast<int> (c.document.size()))),
                   nullptr)
            << c.what;

    // Reasonable nesting and comments that look like tags are fine.
    EXPECT_NE (ProcessorSettingsManager::parsePresetText ("<Preset><!-- <a><a><a> --><ParameterSettings a='>'/></Preset>"),
               nullptr);
}

//==============================================================================
// Nesting hidden from a scan that reads comments, instructions, sections or values other than the
// parser does: parsed on a thread with a host-sized stack, so that a parse that recursed with the
// nesting crashes the test instead of passing on the main thread's large stack.

constexpr std::size_t hostStackBytes = 256 * 1024;

// The count must not be negative: cast to size_t, it would ask reserve for an enormous size.
std::string repeated (const std::string& piece, int count)
{
    std::string text;
    text.reserve (piece.size() * static_cast<std::size_t> (count));
    for (int i = 0; i < count; ++i)
        text += piece;
    return text;
}

/** The deepest element's level (the root is 1; text is no element), walked without recursion. */
int treeDepth (const juce::XmlElement& root)
{
    int deepest = 0;
    // Each entry carries its own level, since the order in which entries are popped says nothing
    // about depth. The list lives on the heap because this walk also runs on the small-stack
    // thread, where a recursive one could itself overflow on a deep tree.
    std::vector<std::pair<const juce::XmlElement*, int>> pending { { &root, 1 } };
    while (! pending.empty())
    {
        const auto [element, depth] = pending.back();
        pending.pop_back();
        deepest = std::max (deepest, depth);
        for (const auto* child : element->getChildIterator())
            if (! child->isTextElement())
                pending.emplace_back (child, depth + 1);
    }
    return deepest;
}

TEST (PresetTextNestingTest, HiddenNestingIsRefusedWithoutDeepRecursion)
{
    // The decoys hold as many closing tags as the real nesting has opening ones. A scan that
    // wrongly counted them would go from 1 down by 30000 and then up by 30000, never see more than
    // one level, and let the nesting reach the parser.
    constexpr int n = 30000;
    // Ends with the closing Preset tag, so the cases that append it supply only the opening one.
    const auto deep = repeated ("<a>", n) + repeated ("</a>", n) + "</Preset>";
    const auto closers = repeated ("</z>", n);

    const std::vector<DocumentCase> cases {
        { "a comment read from its first character", "<Preset><!--> " + closers + " -->" + deep },
        { "an instruction read from its first character", "<Preset><?> " + closers + " ?>" + deep },
        { "an instruction with a target", "<Preset><?pi " + closers + " ?>" + deep },
        { "a CDATA section", "<Preset><![CDATA[" + closers + "]]>" + deep },
        { "closing tags in a value", "<Preset x='" + closers + "'>" + deep },
        { "> in a value", "<Preset x='" + repeated (">", n) + "'>" + deep },
        { "text that looks like a document type", "<Preset><!DOCTYPE " + closers + ">" + deep },
        { "an unterminated comment", "<Preset><!-- " + closers + deep },
        { "elements in an entity name", "<Preset>&" + repeated ("<a>", n) + ";</Preset>" },
        { "plain nesting", "<Preset>" + deep },
    };

    std::vector<bool> refused;
    // The lambda fills a local vector by reference, so the thread must have finished by the time
    // this call returns. It only collects results; the expectations are checked afterwards on the
    // test's own thread.
    runWithStackOf (hostStackBytes,
                    [&]
                    {
                        for (const auto& c : cases)
                            refused.push_back (ProcessorSettingsManager::parsePresetText (juce::String::fromUTF8 (
                                                   c.document.data(), static_cast<int> (c.document.size())))
                                               == nullptr);
                    });

    // Guards the indexing below, which assumes one result for each case.
    ASSERT_EQ (refused.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_TRUE (refused[i]) << cases[i].what;
}

// Random documents that mix the constructs above, well-formed or not, at random nesting: each is
// read exactly when it is well-formed and no deeper than the limit, and then at its true depth.
TEST (PresetTextNestingTest, RandomDocumentsAreReadExactlyWhenWellFormedAndShallowEnough)
{
    struct Piece
    {
        const char* text;
        bool wellFormed;
        bool addsElement; // one level below the one it is placed in
    };
    // The first eight pieces leave a document well-formed and the last eight break it. In "<!-->
    // ... -->" the first > is already comment text, so the comment runs on to the final --> and
    // the tags inside do not count. A raw < in an attribute value, a double hyphen inside a
    // comment and a repeated attribute are all errors in XML.
    const Piece pieces[] = {
        { "<!-- </z></z><a><a> -->", true, false },
        { "<!--> </z></z></z> -->", true, false },
        { "<!---> </z></z> -->", true, false },
        { "<?pi </z></z> ?>", true, false },
        { "<![CDATA[</z></z><a><!--]]>", true, false },
        { "<b x='>' y=\"&lt;/z&gt;\"/>", true, true },
        { "text &lt;/z&gt; &#60;/z&#62; ]]", true, false },
        { "<!-- <!DOCTYPE z> -->", true, false },
        { "<?> </z></z> ?>", false, false },
        { "<!DOCTYPE z [ </z> ]>", false, false },
        { "<b x='</z></z>'/>", false, true },
        { "<!-- -- </z> -->", false, false },
        { "<b x='1' x='2'/>", false, true },
        { "&</z>;", false, false },
        { "</z>", false, false },
        { "<![CDATA[ </z>", false, false },
    };

    // Holds the text with its expected outcome: depth is the deepest element's level, including an
    // inserted piece, and readable says whether the parser should accept the document at all.
    struct Generated
    {
        std::string text;
        int depth;
        bool readable;
    };
    // The fixed seed repeats the same documents in each run, so a failure can be reproduced.
    // Another standard library may map the distributions differently and produce another set.
    std::mt19937 random (20240612u);
    std::vector<Generated> documents;
    for (int i = 0; i < 3000; ++i)
    {
        // Three in ten documents have 65 to 3000 levels and are too deep whatever they contain.
        // The others have 1 to 70, so they fall on both sides of the limit of 64.
        const bool deep = std::uniform_int_distribution<int> (0, 9) (random) < 3;
        const int depth = deep ? std::uniform_int_distribution<int> (65, 3000) (random)
                               : std::uniform_int_distribution<int> (1, 70) (random);
        bool wellFormed = true;
        int deepest = depth;
        std::string text = "<?xml version='1.0'?><Preset>";
        for (int level = 1; level <= depth; ++level)
        {
            // The Preset element is level 1, so only the levels below it open an extra tag.
            if (level > 1)
                text += "<a>";
            if (std::uniform_int_distribution<int> (0, 9) (random) == 0)
            {
                const auto& piece = pieces[std::uniform_int_distribution<std::size_t> (0, std::size (pieces) - 1) (random)];
                text += piece.text;
                // One bad piece spoils the document for good; well-formed pieces added later
                // cannot make it readable again.
                wellFormed = wellFormed && piece.wellFormed;
                // The piece is a child of the current level. In a document of 64 levels, a "<b
                // .../>" placed at level 64 sits at 65 and pushes the document over the limit.
                if (piece.addsElement)
                    deepest = std::max (deepest, level + 1);
            }
        }
        for (int level = depth; level > 1; --level)
            text += "</a>";
        text += "</Preset>";
        documents.push_back ({ std::move (text), deepest, wellFormed && deepest <= 64 });
    }

    std::vector<int> depths; // 0 for a refused document
    runWithStackOf (hostStackBytes,
                    [&]
                    {
                        for (const auto& document : documents)
                        {
                            const auto root = ProcessorSettingsManager::parsePresetText (
                                juce::String::fromUTF8 (document.text.data(), static_cast<int> (document.text.size())));
                            // The depth is measured here because the tree lives only for this step
                            // of the loop. The root counts as 1, so 0 cannot be mistaken for the
                            // depth of a tree that was read.
                            depths.push_back (root != nullptr ? treeDepth (*root) : 0);
                        }
                    });

    ASSERT_EQ (depths.size(), documents.size());
    int readable = 0;
    for (std::size_t i = 0; i < documents.size(); ++i)
    {
        const auto& document = documents[i];
        readable += document.readable ? 1 : 0;
        // Checks acceptance and depth together: a refused document must give 0, and one that was
        // read must show its full depth, so a tree with lost levels fails too.
        EXPECT_EQ (depths[i], document.readable ? document.depth : 0) << document.text;
    }
    EXPECT_GT (readable, 500); // the mix reaches both outcomes
    EXPECT_LT (readable, 2500);
}

//==============================================================================
TEST_F (PresetXmlMalformedTest, UnreadableFilesChangeNothing)
{
    const auto good = presetWith ("", goodFirst);

    struct FileCase
    {
        const char* what;
        std::string name;
        std::string content;
    };
    // The binary content passes its length of 6 explicitly, because its first byte is 0 and would
    // otherwise end the string at once. In the Latin-1 case the bytes F6 and DF do not form valid
    // UTF-8, and the literal is split so that the following e is not read as part of the hex
    // escape.
    const std::vector<FileCase> cases {
        { "empty file", "empty.xml", "" },
        { "not XML", "text.xml", "just words" },
        { "truncated", "cut.xml", good.substr (0, good.size() / 2) },
        { "not UTF-8", "latin1.xml",
          "<Preset><ParameterSettings preset-name='Gr\xf6\xdf"
          "e'/></Preset>" },
        { "binary", "binary.xml", std::string ("\x00\x01\x02\xff\xfe\x00", 6) },
        { "oversized", "huge.xml", good + std::string (ProcessorSettingsManager::maximumPresetBytes, '\n') },
        { "foreign", "foreign.xml", presetWith ("processor-id='00000000-0000-0000-0000000000000001'", goodFirst) },
        { "an attribute given twice", "twice.xml", presetWith ("", "<Parameter id='0' value='2' value='3'/>") },
        { "an end tag naming another element", "crossed.xml", presetWith ("", goodFirst + "<Parameter id='1' value='0'></Other>") },
    };

    for (const auto& c : cases)
    {
        const auto file = fileAt (c.name);
        TempDataFolders::writeFile (file.getFullPathName().toStdString(), c.content);
        // The name passed in must not stick either: expectUnchanged still looks for "Mine", so the
        // name may only change once a load has succeeded.
        EXPECT_FALSE (processor.loadPreset (file, "Named")) << c.what;
        expectUnchanged (c.what);
    }

    // A path that was never written, an empty File and a directory have to be refused like bad
    // content, and the single check afterwards covers all three.
    EXPECT_FALSE (processor.loadPreset (fileAt ("missing.xml"), {}));
    EXPECT_FALSE (processor.loadPreset (juce::File(), {}));
    EXPECT_FALSE (processor.loadPreset (fileAt ("."), {})); // a folder
    expectUnchanged ("missing files");
}

// The counterpart to the refusals: the same fixture and the same way of writing files, but a sound
// document with the matching id. Without it, a loadPreset that refused everything would pass the
// test above.
TEST_F (PresetXmlMalformedTest, AWellFormedFileNextToTheBadOnesStillLoads)
{
    const auto file = fileAt ("fine.xml");
    TempDataFolders::writeFile (file.getFullPathName().toStdString(), presetWith ("processor-id='" + fakeId + "'", goodFirst));
    EXPECT_TRUE (processor.loadPreset (file, {}));
    EXPECT_FLOAT_EQ (processor.getParameterValue (0), -20.0f);
}

} // namespace
} // namespace kelm::test::preset_xml_malformed_test
