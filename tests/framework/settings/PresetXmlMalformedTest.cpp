// Preset documents come from outside (files, the clipboard, imports): every malformed, foreign or
// absurd input must fail clearly and leave the processor exactly as it was.

#include "framework/settings/ProcessorSettingsManager.h"

#include "tests/framework/settings/SettingsTestHelpers.h"
#include "tests/support/TempDataFolders.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kelm::test
{
namespace
{

const std::string fakeId = "0f3e2d1c-5b4a-6978-8796a5b4c3d2e1f0";

std::string presetWith (const std::string& settingsAttributes, const std::string& parameters,
                        const std::string& tail = {})
{
    return "<Preset><ParameterSettings " + settingsAttributes + ">" + parameters + "</ParameterSettings>" + tail
           + "</Preset>";
}

// A good element first, so that a reader that applies as it goes shows the fault.
const std::string goodFirst = "<Parameter id='0' value='-20'/>";

class PresetXmlMalformedTest : public ::testing::Test
{
protected:
    PresetXmlMalformedTest()
    {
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
        EXPECT_TRUE (processor.isSmoothUpdate()) << what;
    }

    juce::File fileAt (const std::string& name) const
    {
        return juce::File (juce::String::fromUTF8 ((folders.getRoot() / name).c_str()));
    }

    TempDataFolders folders;
    ManagedFakeProcessor processor;
    std::vector<float> before;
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
    const std::vector<DocumentCase> cases {
        { "no ParameterSettings", "<Preset><Parameters/><CustomData/></Preset>" },
        { "ParameterSettings only deeper down", "<Preset><X><ParameterSettings/></X></Preset>" },
        { "another processor's id", presetWith ("processor-id='00000000-0000-0000-0000000000000001' preset-name='Theirs'", goodFirst) },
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
        ASSERT_NE (document, nullptr) << c.what;
        EXPECT_FALSE (processor.applyPresetXml (*document)) << c.what;
        expectUnchanged (c.what);
    }
}

TEST_F (PresetXmlMalformedTest, ValuesOfSkippedElementsAreNotJudged)
{
    // Ids that the document may not set are skipped before their values are looked at.
    processor.setIgnoredParameters ({ 4 });
    const auto document = juce::parseXML (presetWith ("", "<Parameter id='4' value='nan'/><Parameter id='77' value='x'/>"
                                                          "<Parameter id='-3'/>"));
    EXPECT_TRUE (processor.applyPresetXml (*document));
}

TEST_F (PresetXmlMalformedTest, BadCustomDataBlocksChangeNothing)
{
    ManagedCustomDataProcessor custom;
    custom.addCustomText ("kept", "bytes");
    custom.setParameterValue (0, -10.0f, nullptr, false);
    const auto valuesBefore = parameterValues (custom);
    const int setCallsBefore = custom.getSetCustomDataCount();

    const std::vector<std::string> blocks {
        "abc",                  // no count
        ".ABC",                 // empty count
        "5.AB",                 // too few characters for the count
        "1.ABCDEF",             // too many
        "2.A!!",                // characters outside the alphabet
        "-1.",                  // negative count
        "99999999999.",         // absurd count
        "2000000000.",          // a count the document cannot hold
    };

    for (const auto& block : blocks)
    {
        const auto document = juce::parseXML (presetWith ("", "<Parameter id='0' value='3'/>",
                                                          "<CustomData><ir binaryData='" + block + "'/></CustomData>"));
        ASSERT_NE (document, nullptr);
        EXPECT_FALSE (custom.applyPresetXml (*document)) << block;
        EXPECT_FALSE (custom.readCustomDataXml (*document->getChildByName ("CustomData"))) << block;
        EXPECT_EQ (parameterValues (custom), valuesBefore) << block;
        EXPECT_EQ (custom.getCustomTexts(), (std::vector<std::pair<std::string, std::string>> { { "kept", "bytes" } }));
        EXPECT_EQ (custom.getSetCustomDataCount(), setCallsBefore);
    }
}

TEST_F (PresetXmlMalformedTest, MalformedTextIsRefusedBeforeParsing)
{
    std::string deep;
    for (int i = 0; i < 100000; ++i)
        deep += "<a>";
    for (int i = 0; i < 100000; ++i)
        deep += "</a>";

    // Ten levels of entities, each ten of the one below: 10^10 characters once expanded.
    std::string laughs = "<?xml version='1.0'?><!DOCTYPE p [<!ENTITY a 'aaaaaaaaaa'>";
    for (char c = 'b'; c <= 'k'; ++c)
    {
        std::string previous (1, static_cast<char> (c - 1));
        std::string value;
        for (int i = 0; i < 10; ++i)
            value += "&" + previous + ";";
        laughs += std::string ("<!ENTITY ") + c + " '" + value + "'>";
    }
    laughs += "]><Preset><ParameterSettings preset-name='&k;'/></Preset>";

    const std::vector<DocumentCase> cases {
        { "empty", "" },
        { "not XML", "Plate, Room, Hall" },
        { "unclosed", "<Preset><ParameterSettings>" },
        { "two roots' worth of garbage", "<<<>>>" },
        { "entity expansion", laughs },
        { "external entity", "<!DOCTYPE p [<!ENTITY x SYSTEM '/etc/passwd'>]><Preset><ParameterSettings preset-name='&x;'/></Preset>" },
        { "nesting far too deep", deep },
        { "beyond the size limit", presetWith ("", goodFirst) + std::string (ProcessorSettingsManager::maximumPresetBytes, ' ') },
    };

    for (const auto& c : cases)
        EXPECT_EQ (ProcessorSettingsManager::parsePresetText (juce::String::fromUTF8 (c.document.c_str(), static_cast<int> (c.document.size()))),
                   nullptr)
            << c.what;

    // Reasonable nesting and comments that look like tags are fine.
    EXPECT_NE (ProcessorSettingsManager::parsePresetText ("<Preset><!-- <a><a><a> --><ParameterSettings a='>'/></Preset>"), nullptr);
}

TEST_F (PresetXmlMalformedTest, UnreadableFilesChangeNothing)
{
    const auto good = presetWith ("", goodFirst);

    struct FileCase
    {
        const char* what;
        std::string name;
        std::string content;
    };
    const std::vector<FileCase> cases {
        { "empty file", "empty.xml", "" },
        { "not XML", "text.xml", "just words" },
        { "truncated", "cut.xml", good.substr (0, good.size() / 2) },
        { "not UTF-8", "latin1.xml", "<Preset><ParameterSettings preset-name='Gr\xf6\xdf" "e'/></Preset>" },
        { "binary", "binary.xml", std::string ("\x00\x01\x02\xff\xfe\x00", 6) },
        { "oversized", "huge.xml", good + std::string (ProcessorSettingsManager::maximumPresetBytes, '\n') },
        { "foreign", "foreign.xml", presetWith ("processor-id='00000000-0000-0000-0000000000000001'", goodFirst) },
    };

    for (const auto& c : cases)
    {
        const auto file = fileAt (c.name);
        TempDataFolders::writeFile (file.getFullPathName().toStdString(), c.content);
        EXPECT_FALSE (processor.loadPreset (file, "Named")) << c.what;
        expectUnchanged (c.what);
    }

    EXPECT_FALSE (processor.loadPreset (fileAt ("missing.xml"), {}));
    EXPECT_FALSE (processor.loadPreset (juce::File(), {}));
    EXPECT_FALSE (processor.loadPreset (fileAt ("."), {})); // a folder
    expectUnchanged ("missing files");
}

TEST_F (PresetXmlMalformedTest, AWellFormedFileNextToTheBadOnesStillLoads)
{
    const auto file = fileAt ("fine.xml");
    TempDataFolders::writeFile (file.getFullPathName().toStdString(), presetWith ("processor-id='" + fakeId + "'", goodFirst));
    EXPECT_TRUE (processor.loadPreset (file, {}));
    EXPECT_FLOAT_EQ (processor.getParameterValue (0), -20.0f);
}

} // namespace
} // namespace kelm::test
