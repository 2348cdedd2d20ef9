/*
 * Checks how a processor's parameter values, preset name and custom data go into preset XML and
 * come back, as a document in memory and as a file. Each test gets a new fixture with its own
 * folders and processor. The usual path is to set values, build a document with createPresetXml or
 * parse a handwritten one, pass it to applyPresetXml and compare the values; savePreset and
 * loadPreset put a file and its name around the same path. Applying starts with a reset, so
 * expected values are the defaults plus what the document changes. Event recorders are attached
 * after the set-up calls, so they hold only what the tested step sent.
 */
#include "framework/settings/ProcessorSettingsManager.h"

#include "framework/processor/TypedProcessorParameter.h"
#include "tests/support/SettingsTestHelpers.h"
#include "tests/support/TempDataFolders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace kelm::test::processor_settings_manager_preset_xml_test
{
namespace
{

/** Parameters at 0, 1 and 5 (holes 2 to 4), with values that show the number format. */
class SmallProcessor : public audio::BaseAudioProcessor
{
public:
    SmallProcessor()
    {
        size.setup ("Größe", "m", 0.0f, 100.0f, 1.7f, 1, 0);
        // The range is this wide so that the number table can set values such as -1234567 without
        // clamping.
        level.setup ("Level", "dB", -1.0e9f, 1.0e9f, -100.0f, 1, 0);
        // The default is exactly 3 * 2^-22 = 7.152557373046875e-7, small enough to be written in
        // scientific form. The long unit also makes this element too wide for one line in the
        // exact text below.
        tiny.setup ("Tiny", "milliseconds per metre", 0.0f, 1.0f, 3.0f * std::ldexp (1.0f, -22), 9, 0);
        addParameter (0, &size);
        addParameter (1, &level);
        addParameter (5, &tiny);
    }

    std::string getName() override { return "Small"; }
    // Short fields show the zero padding: 0x1f becomes 0000001f, 0xabc becomes 0abc and 5 becomes
    // 0005, followed by the eight bytes as sixteen digits without a break.
    Guid getProcessorId() override { return Guid (0x1f, 0xabc, 5, { 0, 1, 2, 3, 4, 5, 6, 7 }); }

    audio::TypedProcessorParameter<float> size;
    audio::TypedProcessorParameter<float> level;
    audio::TypedProcessorParameter<float> tiny;
};

// The text that the fixture's processor writes as its processor-id: lower-case digits, grouped
// 8-4-4-16 as for SmallProcessor.
const std::string fakeId = "0f3e2d1c-5b4a-6978-8796a5b4c3d2e1f0";

// Gives null for text that is not well-formed XML, so a caller that dereferences the result must
// pass a complete document.
std::unique_ptr<juce::XmlElement> parse (const std::string& text)
{
    return juce::parseXML (juce::String::fromUTF8 (text.c_str()));
}

class PresetXmlTest : public ::testing::Test
{
protected:
    // Only builds the path below the temporary root and creates nothing. The name may contain a
    // subfolder, which the missing-folder and working-directory tests use.
    juce::File presetFile (const std::string& name) const
    {
        return juce::File (juce::String::fromUTF8 ((folders.getRoot() / name).c_str()));
    }

    // Declared before the processor, so the temporary folders are set up before it is constructed
    // and are still there when it is destroyed.
    TempDataFolders folders;
    ManagedFakeProcessor processor;
};

//==============================================================================
TEST_F (PresetXmlTest, DocumentTextIsExact)
{
    Managed<SmallProcessor> small;
    // Only this value leaves its default. 53.6f is not exactly 53.6, so the document shows the
    // nearest float, 53.59999847412109.
    small.size.setValue (53.6f);
    const auto document = small.createPresetXml ("Warm hall");

    // The exact text fixes the attribute order, the CRLF line ends, the wrapped third element and
    // the escapes: ö and ß are written as the character references 246 and 223. The holes 2 to 4
    // leave no elements, and an empty CustomData element is written although the processor has no
    // such data.
    const std::string expected = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                                 "\r\n"
                                 "<Preset>\r\n"
                                 "  <ParameterSettings processor-id=\"0000001f-0abc-0005-0001020304050607\" preset-name=\"Warm hall\">\r\n"
                                 "    <Parameter id=\"0\" unit=\"m\" value=\"53.59999847412109\" name=\"Gr&#246;&#223;e\"/>\r\n"
                                 "    <Parameter id=\"1\" unit=\"dB\" value=\"-100.0\" name=\"Level\"/>\r\n"
                                 "    <Parameter id=\"5\" unit=\"milliseconds per metre\" value=\"7.152557373046875e-7\"\r\n"
                                 "               name=\"Tiny\"/>\r\n"
                                 "  </ParameterSettings>\r\n"
                                 "  <CustomData/>\r\n"
                                 "</Preset>\r\n";

    EXPECT_EQ (document->toString().toStdString(), expected);

    // The file must hold the same bytes as toString, so the CRLF line ends may not be translated
    // again on the way to disk.
    const auto file = presetFile ("Written.xml");
    ASSERT_TRUE (document->writeTo (file));
    EXPECT_EQ (TempDataFolders::readFile (file.getFullPathName().toStdString()), expected);
}

TEST_F (PresetXmlTest, ValuesAreWrittenInTheFrameworkNumberForm)
{
    struct Case
    {
        float value;
        const char* text;
    };
    // The texts spell the stored float, not the literal: 1.7f is 1.70000004768371582..., which
    // gives 1.700000047683716 at 15 decimals. Trailing zeros are dropped, but one decimal stays,
    // as in 6.0 and 440.5. The entry next to 53.6f shows that neighbouring floats get different
    // texts, which a lossless round trip needs.
    const Case cases[] = {
        { 0.0f, "0.0" },
        { 6.0f, "6.0" },
        { -100.0f, "-100.0" },
        { -0.5f, "-0.5" },
        { 1.7f, "1.700000047683716" },  // 16 decimals below 1 .. 15 below 10
        { 53.6f, "53.59999847412109" }, // 14 below 100
        { std::nextafter (53.6f, 100.0f), "53.60000228881836" },
        { 440.5f, "440.5" },
        { 12345.678f, "12345.677734375" }, // 11 below 100000
        { 1.0e6f, "1.0e6" },               // from a million on: scientific, shortened
        { -1234567.0f, "-1.234567e6" },
        { 1.0e-5f, "9.999999747378752e-6" }, // up to 0.00001: scientific
        { 3.0f * std::ldexp (1.0f, -22), "7.152557373046875e-7" },
        { 0.000123f, "0.0001230000052601099" }, // 19 below 0.001
    };

    Managed<SmallProcessor> small;
    for (const auto& c : cases)
    {
        small.level.setValue (c.value);
        const auto document = small.createPresetXml ({});
        // Child 1 is the second Parameter element. It is the level parameter because the elements
        // follow the parameter indices and 0 and 1 are both in use.
        const auto* level = document->getChildByName ("ParameterSettings")->getChildElement (1);
        EXPECT_EQ (level->getStringAttribute ("value").toStdString(), c.text) << c.value;
    }
}

TEST_F (PresetXmlTest, NameAttributeOnlyForANonEmptyName)
{
    // With an empty name the preset-name attribute is left out rather than written empty, so
    // processor-id is the only attribute.
    const auto unnamed = processor.createPresetXml ({});
    const auto* settings = unnamed->getChildByName ("ParameterSettings");
    EXPECT_EQ (settings->getNumAttributes(), 1);
    EXPECT_EQ (settings->getStringAttribute ("processor-id").toStdString(), fakeId);

    const auto named = processor.createPresetXml ("Lush");
    const auto* namedSettings = named->getChildByName ("ParameterSettings");
    // An assertion that stops the test, because the lines after it read attribute 1 by position.
    ASSERT_EQ (namedSettings->getNumAttributes(), 2);
    EXPECT_EQ (namedSettings->getAttributeName (0), "processor-id");
    EXPECT_EQ (namedSettings->getAttributeName (1), "preset-name");
    EXPECT_EQ (namedSettings->getAttributeValue (1), "Lush");
}

TEST_F (PresetXmlTest, WriteThenApplyRestoresEveryValue)
{
    setNonDefaultValues (processor);
    // Taken before the reset and compared exactly, without tolerance, so every written number
    // needs enough digits to give back the same float.
    const auto written = parameterValues (processor);
    const auto document = processor.createPresetXml ("Mine");

    processor.resetToDefaults();
    processor.setCurrentPresetName ("Before");
    // Makes sure the reset really moved the values; otherwise the comparison after applying would
    // also pass if nothing were applied.
    ASSERT_NE (parameterValues (processor), written);

    EXPECT_TRUE (processor.applyPresetXml (*document));
    EXPECT_EQ (parameterValues (processor), written);
    // The name comes from the document's preset-name attribute and replaces "Before".
    EXPECT_EQ (processor.getCurrentPresetName(), "Mine");

    // Through the text form as well.
    processor.resetToDefaults();
    const auto reparsed = ProcessorSettingsManager::parsePresetText (document->toString());
    ASSERT_NE (reparsed, nullptr);
    EXPECT_TRUE (processor.applyPresetXml (*reparsed));
    EXPECT_EQ (parameterValues (processor), written);
}

TEST_F (PresetXmlTest, ApplySendsGesturesInDocumentOrderAndOneStateChange)
{
    // Moves gain off its default so that the reset has one value to bring back. It happens before
    // the recorders exist and therefore leaves no entry in them.
    processor.setParameterValue (FakeProcessor::gainIndex, -3.0f, nullptr, false);
    NameEvents names (processor);
    ProcessorEvents events (processor);

    // Lists parameter 3 before 0, so that applying in document order can be told from applying in
    // index order.
    const auto document = parse ("<Preset><ParameterSettings processor-id='" + fakeId
                                 + "' preset-name='Doc'>"
                                   "<Parameter id='3' value='500'/>"
                                   "<Parameter id='0' value='-6'/>"
                                   "</ParameterSettings></Preset>");
    ASSERT_TRUE (processor.applyPresetXml (*document));

    const std::vector<std::string> expected {
        // The reset: every parameter back to its default as a gesture; only gain moves, and
        // only a value that moves is announced.
        "began 0",
        "changed 0 0",
        "ended 0",
        "began 1",
        "ended 1",
        "began 2",
        "ended 2",
        "began 3",
        "ended 3",
        "began 4",
        "ended 4",
        // Then the document, in its order.
        "began 3",
        "changed 3 500",
        "ended 3",
        "began 0",
        "changed 0 -6",
        "ended 0",
        "state (not smooth)",
    };
    // Compares the whole sequence. The state event comes once, after the last gesture, and not
    // once for the reset and again for the document.
    EXPECT_EQ (events.events, expected);
    // Smooth updates are off while the document is applied, as the recorded state event shows, and
    // have to be on again when the call returns.
    EXPECT_TRUE (processor.isSmoothUpdate());
    // Only the document's name is announced; the reset inside the call sends no name of its own.
    EXPECT_EQ (names.names, (std::vector<juce::String> { "Doc" }));
}

TEST_F (PresetXmlTest, ApplyEdgeCases)
{
    // One document and the five parameter values it must leave, in index order. The text in what
    // names the case when a check fails.
    struct Case
    {
        const char* what;
        std::string document;
        std::vector<float> expected;
    };
    // Every expected list is the defaults 0, 1, 1, 1000, 50 with the addressed entries changed.
    // Clamping takes -1e30 for parameter 0 to -70 and 1e9 for parameter 3 to 20000. Number texts
    // may have blanks around them, an exponent or no leading digit: ' -2.5e0 ' gives -2.5 and '.5'
    // gives 0.5.
    const std::vector<Case> cases {
        { "no processor id: anyone's",
          "<Preset><ParameterSettings><Parameter id='4' value='10'/></ParameterSettings></Preset>",
          { 0.0f, 1.0f, 1.0f, 1000.0f, 10.0f } },
        { "empty processor id",
          "<Preset><ParameterSettings processor-id=''><Parameter id='4' value='10'/></ParameterSettings></Preset>",
          { 0.0f, 1.0f, 1.0f, 1000.0f, 10.0f } },
        { "upper-case id digits, tags in other case, any root tag",
          "<Other><parametersettings processor-id='0F3E2D1C-5B4A-6978-8796A5B4C3D2E1F0'><Parameter id='4' value='10'/></parametersettings></Other>",
          { 0.0f, 1.0f, 1.0f, 1000.0f, 10.0f } },
        { "ids without a parameter and negative ids are skipped, so are elements without id",
          "<Preset><ParameterSettings><Parameter id='57' value='1'/><Parameter id='-1' value='1'/>"
          "<Whatever value='3'/><Parameter id='2' value='0'/></ParameterSettings></Preset>",
          { 0.0f, 1.0f, 0.0f, 1000.0f, 50.0f } },
        { "any tag with an id counts; a later element wins",
          "<Preset><ParameterSettings><P id='0' value='-1'/><Parameter id=' 0 ' value=' -2.5e0 '/></ParameterSettings></Preset>",
          { -2.5f, 1.0f, 1.0f, 1000.0f, 50.0f } },
        { "values are clamped to the range",
          "<Preset><ParameterSettings><Parameter id='3' value='1e9'/><Parameter id='0' value='-1e30'/></ParameterSettings></Preset>",
          { -70.0f, 1.0f, 1.0f, 20000.0f, 50.0f } },
        { "unit and name are never read",
          "<Preset><ParameterSettings><Parameter id='4' unit='zz' name='Wrong' value='.5'/></ParameterSettings></Preset>",
          { 0.0f, 1.0f, 1.0f, 1000.0f, 0.5f } },
    };

    for (const auto& c : cases)
    {
        // Moves the values away from the defaults again for each case, so a missing reset shows up
        // and no case can pass on what the one before left behind.
        setNonDefaultValues (processor);
        const auto document = parse (c.document);
        ASSERT_NE (document, nullptr) << c.what;
        // Skipped elements and clamped values are no failure: the call still reports success.
        EXPECT_TRUE (processor.applyPresetXml (*document)) << c.what;
        EXPECT_EQ (parameterValues (processor), c.expected) << c.what;
    }
}

TEST_F (PresetXmlTest, IgnoredParametersKeepTheirValues)
{
    // Ignoring a parameter shields it from presets and resets, not from direct writes: the two
    // values set next still take effect.
    processor.setIgnoredParameters ({ 0, 1 });
    processor.setParameterValue (0, -30.0f, nullptr, false);
    processor.setParameterValue (1, 0.0f, nullptr, false);
    processor.setParameterValue (4, 70.0f, nullptr, false);

    const auto document = parse ("<Preset><ParameterSettings>"
                                 "<Parameter id='2' value='0'/><Parameter id='0' value='5'/>"
                                 "<Parameter id='1' value='1'/></ParameterSettings></Preset>");
    ASSERT_TRUE (processor.applyPresetXml (*document));
    // Parameters 0 and 1 keep -30 and 0 against both the reset and the document. Parameter 2 takes
    // the document's 0, and parameter 4, which the document does not mention, falls from 70 to its
    // default of 50.
    EXPECT_EQ (parameterValues (processor), (std::vector<float> { -30.0f, 0.0f, 0.0f, 1000.0f, 50.0f }));

    processor.resetToDefaults();
    // A plain reset respects the same list: only parameter 2 moves, from 0 back to 1.
    EXPECT_EQ (parameterValues (processor), (std::vector<float> { -30.0f, 0.0f, 1.0f, 1000.0f, 50.0f }));
}

TEST_F (PresetXmlTest, OwnerHookAppliesTheDocumentItself)
{
    struct Legacy : FakeProcessor, ProcessorSettingsManager
    {
        // Ties the manager half of the object to its processor half.
        Legacy() { setProcessor (this); }
        // Recognises its own documents by an element named ReverbLevel and then sets the values
        // itself; for others it returns notRead. The lookup goes straight through the
        // ParameterSettings child, so the document must have one.
        PresetReading readPresetParameters (const juce::XmlElement& root) override
        {
            sawSmoothUpdate = isSmoothUpdate();
            if (root.getChildByName ("ParameterSettings")->getChildByAttribute ("name", "ReverbLevel") == nullptr)
                return PresetReading::notRead;
            setParameterValue (4, 99.0f, nullptr, false);
            return PresetReading::applied;
        }
        // Starts as true, so it can only turn false if the hook was called while smooth updates
        // were off.
        bool sawSmoothUpdate = true;
    } legacy;

    legacy.setParameterValue (0, -9.0f, nullptr, false);
    ProcessorEvents events (legacy);
    NameEvents names (legacy);
    const auto document = parse ("<Preset><ParameterSettings preset-name='Old'>"
                                 "<Parameter id='1' name='ReverbLevel' value='0'/></ParameterSettings></Preset>");
    ASSERT_TRUE (legacy.applyPresetXml (*document));

    EXPECT_FALSE (legacy.sawSmoothUpdate);
    EXPECT_TRUE (legacy.isSmoothUpdate());
    // Gain is back from -9 to 0 and the hook's 99 survives, so the reset runs before the hook.
    // Parameter 1 stays at 1 although the document says 0, because after "applied" the elements
    // are not read in the usual way.
    EXPECT_EQ (parameterValues (legacy), (std::vector<float> { 0.0f, 1.0f, 1.0f, 1000.0f, 99.0f }));
    EXPECT_EQ (events.count ("state (not smooth)"), 1);
    EXPECT_TRUE (names.names.empty()); // the hook's documents name themselves
}

// An owner that cannot convert a document of its own kind puts the values back and refuses it:
// the document, and a load of its file, fail, and the preset keeps its name.
TEST_F (PresetXmlTest, ADocumentItsOwnerRefusesFailsAndKeepsTheName)
{
    struct Refusing : ManagedFakeProcessor
    {
        PresetReading readPresetParameters (const juce::XmlElement&) override
        {
            // The reset has already taken parameter 4 to its default when the hook is called, so
            // the hook has to write the old value again before it refuses.
            setParameterValue (4, kept, nullptr, false);
            return PresetReading::refused;
        }
        // Must be filled in before a document is applied, since the hook writes it without further
        // checks.
        float kept = 0.0f;
    } owner;

    owner.setParameterValue (4, 70.0f, nullptr, false);
    owner.kept = 70.0f;
    owner.setCurrentPresetName ("Mine");
    NameEvents names (owner);

    const auto document = parse ("<Preset><ParameterSettings preset-name='Old'><Parameter id='4' value='1'/>"
                                 "</ParameterSettings></Preset>");
    EXPECT_FALSE (owner.applyPresetXml (*document));

    // A successful load would name the preset after this file, so keeping "Mine" shows that the
    // refusal stops that step too.
    const auto file = presetFile ("Old hall.xml");
    TempDataFolders::writeFile (file.getFullPathName().toStdString(), document->toString().toStdString());
    EXPECT_FALSE (owner.loadPreset (file, {}));

    EXPECT_FLOAT_EQ (owner.getParameterValue (4), 70.0f);
    EXPECT_EQ (owner.getCurrentPresetName(), "Mine");
    EXPECT_TRUE (names.names.empty());
    EXPECT_TRUE (owner.isSmoothUpdate());
}

//==============================================================================
TEST_F (PresetXmlTest, CustomDataIsWrittenAndReadBack)
{
    ManagedCustomDataProcessor custom;
    // The length is given explicitly because the bytes start with a zero, which would otherwise
    // end the string at once.
    custom.addCustomText ("impulse", std::string ("\0\x01\xff", 3));
    custom.addCustomText ("empty", "");

    const auto document = custom.createPresetXml ({});
    const auto* customData = document->getChildByName ("CustomData");
    ASSERT_NE (customData, nullptr);
    ASSERT_EQ (customData->getNumChildElements(), 2);
    EXPECT_EQ (customData->getChildElement (0)->getTagName(), "impulse");
    juce::MemoryBlock expected ("\0\x01\xff", 3);
    EXPECT_EQ (customData->getChildElement (0)->getStringAttribute ("binaryData"), expected.toBase64Encoding());
    // JUCE's Base64 form begins with the byte count and a dot, so an empty block is "0." and not
    // an empty attribute.
    EXPECT_EQ (customData->getChildElement (1)->getStringAttribute ("binaryData"), "0.");

    // Empties the list first, so the entries compared below can only come from the document.
    custom.setCustomData ({});
    ASSERT_TRUE (custom.applyPresetXml (*document));
    EXPECT_EQ (custom.getCustomTexts(), (std::vector<std::pair<std::string, std::string>> {
                                            { "impulse", std::string ("\0\x01\xff", 3) }, { "empty", "" } }));

    // An absent attribute is an empty block.
    const auto bare = parse ("<CustomData><first/></CustomData>");
    EXPECT_TRUE (custom.readCustomDataXml (*bare));
    // Reading replaces the whole list: the entries "impulse" and "empty" are gone and only "first"
    // is left.
    EXPECT_EQ (custom.getCustomTexts(), (std::vector<std::pair<std::string, std::string>> { { "first", "" } }));
}

TEST_F (PresetXmlTest, ResetClearsCustomDataAndDocumentsWithoutItLeaveItCleared)
{
    ManagedCustomDataProcessor custom;
    custom.addCustomText ("a", "1");
    const auto document = parse ("<Preset><ParameterSettings/></Preset>");
    // An empty ParameterSettings element is enough for success. The custom text goes with the
    // reset, and with no CustomData element nothing brings it back.
    ASSERT_TRUE (custom.applyPresetXml (*document));
    EXPECT_TRUE (custom.getCustomTexts().empty());
}

TEST_F (PresetXmlTest, ProcessorWithoutCustomDataIgnoresIt)
{
    const auto document = processor.createPresetXml ({});
    const auto* customData = document->getChildByName ("CustomData");
    ASSERT_NE (customData, nullptr);
    EXPECT_EQ (customData->getNumChildElements(), 0);

    const auto withData = parse ("<Preset><ParameterSettings/><CustomData><x binaryData='not valid'/></CustomData></Preset>");
    // Data that the processor has no use for does not fail the preset as a whole, while the direct
    // call on the same element reports false.
    EXPECT_TRUE (processor.applyPresetXml (*withData));
    EXPECT_FALSE (processor.readCustomDataXml (*withData->getChildByName ("CustomData")));
}

TEST_F (PresetXmlTest, CustomDataNameThatIsNoTagFailsTheWriteInsteadOfWritingBadXml)
{
    ManagedCustomDataProcessor custom;
    // The entry's name becomes an XML tag, and a tag cannot contain a blank.
    custom.addCustomText ("two words", "x");
    EXPECT_THROW (custom.createCustomDataXml(), std::invalid_argument);
    // The exception from createCustomDataXml does not leave savePreset: it turns into false, and
    // no file is left behind.
    EXPECT_FALSE (custom.savePreset (presetFile ("Never.xml")));
    EXPECT_FALSE (presetFile ("Never.xml").exists());
}

//==============================================================================
TEST_F (PresetXmlTest, SaveThenLoadSetsTheNameFromTheFile)
{
    setNonDefaultValues (processor);
    const auto saved = parameterValues (processor);
    NameEvents names (processor);

    const auto file = presetFile ("My.room.xml");
    ASSERT_TRUE (processor.savePreset (file));
    // Only the last extension is cut off, so "My.room.xml" gives "My.room". Saving sets the name
    // without telling the listeners.
    EXPECT_EQ (processor.getCurrentPresetName(), "My.room");
    EXPECT_TRUE (names.names.empty());

    const auto text = TempDataFolders::readFile (file.getFullPathName().toStdString());
    // rfind with position 0 can only match at the very start, which makes this a test for a
    // prefix.
    EXPECT_EQ (text.rfind ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<Preset>\r\n", 0), 0u);
    // The file carries no name inside, so a renamed file gets its new name when it is loaded.
    EXPECT_EQ (text.find ("preset-name"), std::string::npos);

    processor.resetToDefaults();
    ASSERT_TRUE (processor.loadPreset (file, {}));
    EXPECT_EQ (parameterValues (processor), saved);
    EXPECT_EQ (processor.getCurrentPresetName(), "My.room");

    ASSERT_TRUE (processor.loadPreset (file, "Given"));
    EXPECT_EQ (processor.getCurrentPresetName(), "Given");
    // Just the two loads are announced, the first with the file's name and the second with the
    // name passed in; the save and the reset add nothing.
    EXPECT_EQ (names.names, (std::vector<juce::String> { "My.room", "Given" }));
}

TEST_F (PresetXmlTest, LoadNotifiesTheDocumentNameThenTheFileName)
{
    const auto file = presetFile ("Warm hall.xml");
    TempDataFolders::writeFile (file.getFullPathName().toStdString(), "<Preset><ParameterSettings preset-name='Inside'/></Preset>");
    NameEvents names (processor);
    ASSERT_TRUE (processor.loadPreset (file, {}));
    // The document's own name is set while it is applied, and the file's name follows and wins. A
    // listener therefore hears two names for one load.
    EXPECT_EQ (names.names, (std::vector<juce::String> { "Inside", "Warm hall" }));
    EXPECT_EQ (processor.getCurrentPresetName(), "Warm hall");
}

TEST_F (PresetXmlTest, SavingReplacesAnExistingFile)
{
    const auto file = presetFile ("Same.xml");
    // Much longer than a preset document. If the save only wrote over the beginning, the remaining
    // x characters would make the file unreadable as XML.
    TempDataFolders::writeFile (file.getFullPathName().toStdString(), std::string (10000, 'x'));
    ASSERT_TRUE (processor.savePreset (file));
    EXPECT_NE (ProcessorSettingsManager::readPresetFile (file), nullptr);
    EXPECT_FALSE (processor.savePreset (presetFile ("missing folder/Name.xml")));
}

TEST_F (PresetXmlTest, LoadingNeverChangesTheWorkingDirectory)
{
    const auto before = std::filesystem::current_path();
    const auto file = presetFile ("sub/Here.xml");
    TempDataFolders::writeFile (file.getFullPathName().toStdString(), "<Preset><ParameterSettings/></Preset>");

    EXPECT_TRUE (processor.loadPreset (file, {}));
    // The failing load is covered as well, since an early return must not leave another directory
    // current.
    EXPECT_FALSE (processor.loadPreset (presetFile ("sub/Missing.xml"), {}));
    EXPECT_EQ (std::filesystem::current_path(), before);
}

TEST_F (PresetXmlTest, FileEncodingsAreRead)
{
    // The literal is split before the e because a hex escape takes every hex digit that follows,
    // and "\x9fe" would be read as one character.
    const std::string body = "<Preset><ParameterSettings preset-name='Gr\xc3\xb6\xc3\x9f"
                             "e'/></Preset>";
    const auto withBom = presetFile ("bom.xml");
    TempDataFolders::writeFile (withBom.getFullPathName().toStdString(), "\xef\xbb\xbf" + body);
    NameEvents names (processor);
    ASSERT_TRUE (processor.loadPreset (withBom, "x"));
    const auto utf16 = presetFile ("utf16.xml");
    const auto wide = juce::String::fromUTF8 (body.c_str());
    // The byte order mark of little-endian UTF-16, so the low byte of each unit comes first: ö,
    // U+00F6, is stored as f6 00. One unit per character is enough because this text has no
    // character above U+FFFF.
    std::string bytes = "\xff\xfe";
    for (auto p = wide.getCharPointer(); ! p.isEmpty(); ++p)
    {
        bytes.push_back (static_cast<char> (*p & 0xff));
        bytes.push_back (static_cast<char> ((*p >> 8) & 0xff));
    }
    TempDataFolders::writeFile (utf16.getFullPathName().toStdString(), bytes);
    ASSERT_TRUE (processor.loadPreset (utf16, "y"));
    const auto inside = juce::String::fromUTF8 ("Gr\xc3\xb6\xc3\x9f"
                                                "e");
    // Both encodings must give the same name from inside the document, each time followed by the
    // name passed to loadPreset.
    EXPECT_EQ (names.names, (std::vector<juce::String> { inside, "x", inside, "y" }));
}

} // namespace
} // namespace kelm::test::processor_settings_manager_preset_xml_test
