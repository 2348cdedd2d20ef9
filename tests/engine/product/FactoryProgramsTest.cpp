/*
 * Checks the built-in factory programs from their stored text to their effect on the engine. The
 * parameterised tests run once per program: the Base64 text must decode to the document, the
 * document must have the exact layout of a preset file, its parameters must match the independent
 * table, and the engine must write the same document back after applying it. Program 1, Room,
 * departs from the others in its names and its processor id, so two tests treat it apart. The
 * remaining tests cover numbers without a program and the release and rebuilding of the texts.
 */
#include "engine/product/FactoryPrograms.h"

#include "engine/product/OmbrelProcessor.h"
#include "engine/reverb/EngineParameterTable.h"
#include "tests/engine/product/FactoryProgramTable.h"
#include "tests/support/TempDataFolders.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cmath>
#include <map>
#include <string>

namespace kelm::audio
{
namespace
{

// Compared as plain text with the processor-id attribute. Room's document lacks that attribute, so
// the round trip adds it to the expected side.
const char* const engineIdText = "f7b6dc38-01f9-4cf9-90d43e47b3913e80";

// Uses EXPECT because ASSERT needs a function returning void. After a failed decode the test
// therefore goes on and compares whatever bytes were produced.
std::string decodeBase64 (const std::string& text)
{
    juce::MemoryOutputStream bytes;
    EXPECT_TRUE (juce::Base64::convertFromBase64 (bytes, juce::StringRef (text.c_str())));
    return bytes.toString().toStdString();
}

// Gives null when the text is not well-formed XML, so callers assert on the result before using
// it.
std::unique_ptr<juce::XmlElement> parse (const std::string& document)
{
    return juce::XmlDocument::parse (juce::String::fromUTF8 (document.c_str()));
}

/** The document as the framework's writer writes a preset file (default text format). */
std::string writeAsPresetFile (const juce::XmlElement& root)
{
    juce::MemoryOutputStream out;
    root.writeTo (out);
    return out.toString().toStdString();
}

// The parameter is the program number: 0 Plate, 1 Room, 2 Hall, 3 Lush hall. It is also the column
// in factoryProgramTable.
class FactoryProgramsTest : public ::testing::TestWithParam<int>
{
};

TEST_P (FactoryProgramsTest, TextIsTheBase64OfTheBuiltInDocument)
{
    const int program = GetParam();
    const auto document = getFactoryProgramDocument (program);
    // Without this, an empty text and an empty document would count as a match below.
    ASSERT_FALSE (document.empty());
    EXPECT_EQ (decodeBase64 (getFactoryProgram (program)), document);
}

TEST_P (FactoryProgramsTest, DocumentHasThePresetFileForm)
{
    const int program = GetParam();
    const auto document = getFactoryProgramDocument (program);

    // XML declaration, an empty line, CR LF line ends only.
    EXPECT_EQ (document.rfind ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<Preset>\r\n", 0), 0u);
    for (size_t i = 0; i < document.size(); ++i)
    {
        // Looks at the byte before each line feed; the i > 0 part keeps a line feed at the very
        // start from reading before the string.
        if (document[i] == '\n')
        {
            ASSERT_TRUE (i > 0 && document[i - 1] == '\r') << "bare line feed at byte " << i;
        }
    }

    // Written exactly as the framework's writer would write the same elements.
    const auto root = parse (document);
    ASSERT_NE (root, nullptr);
    // Attribute values pass through the parser as text, so this covers layout, order and escaping
    // but not how numbers are formatted. The round trip through the engine covers that.
    EXPECT_EQ (writeAsPresetFile (*root), document);
}

TEST_P (FactoryProgramsTest, DocumentHoldsAllEngineParametersInIndexOrder)
{
    const int program = GetParam();
    const auto root = parse (getFactoryProgramDocument (program));
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getTagName(), "Preset");
    ASSERT_EQ (root->getNumChildElements(), 2);

    const auto* settings = root->getChildElement (0);
    EXPECT_EQ (settings->getTagName(), "ParameterSettings");
    EXPECT_FALSE (settings->hasAttribute ("preset-name"));

    const bool isRoom = program == 1;
    if (isRoom)
    {
        EXPECT_FALSE (settings->hasAttribute ("processor-id"));
    }
    else
    {
        EXPECT_EQ (settings->getStringAttribute ("processor-id"), engineIdText);
    }

    // Room names five parameters by their older names; values are matched by id only.
    const std::map<int, juce::String> roomNames {
        { 1, "Dry Bypass" }, { 3, "Reverb Bypass" }, { 5, "ER Bypass" }, { 7, "Early Reflections" }, { 30, "Decay High Shelf" }
    };

    // Has to stop the test on a wrong count, since the loop dereferences all 56 children.
    ASSERT_EQ (settings->getNumChildElements(), 56);
    for (int index = 0; index < 56; ++index)
    {
        SCOPED_TRACE (index);
        const auto* parameter = settings->getChildElement (index);
        const auto& definition = getEngineParameterDefinition (index);
        const auto& row = test::factoryProgramTable[static_cast<size_t> (index)];

        EXPECT_EQ (parameter->getTagName(), "Parameter");
        ASSERT_EQ (parameter->getNumAttributes(), 4);
        EXPECT_EQ (parameter->getAttributeName (0), "id");
        EXPECT_EQ (parameter->getAttributeName (1), "unit");
        EXPECT_EQ (parameter->getAttributeName (2), "value");
        EXPECT_EQ (parameter->getAttributeName (3), "name");

        EXPECT_EQ (parameter->getIntAttribute ("id"), index);
        EXPECT_EQ (parameter->getStringAttribute ("unit").toStdString(), definition.unit);
        // The text is read as a double and narrowed to float before an exact comparison, so the
        // document needs enough digits to restore the same float.
        EXPECT_EQ (static_cast<float> (parameter->getDoubleAttribute ("value")), row.values[static_cast<size_t> (program)]);

        // Index 7, for example, must be "Early Reflections" in Room and "EarlyReflectionsType"
        // elsewhere. The count test comes first because at throws for an index that is not in the
        // map.
        const auto expectedName = isRoom && roomNames.count (index) != 0 ? roomNames.at (index) : juce::String (row.name);
        EXPECT_EQ (parameter->getStringAttribute ("name"), expectedName);
    }

    const auto* customData = root->getChildElement (1);
    EXPECT_EQ (customData->getTagName(), "CustomData");
    EXPECT_EQ (customData->getNumChildElements(), 0);
}

TEST_P (FactoryProgramsTest, EngineWritesTheSameDocumentAfterApplyingIt)
{
    // Applying a program to the full processor and writing its preset back gives the built-in
    // text, except where the engine cannot hold a value (changes below half a unit of its last
    // shown decimal are not applied) and where Room differs on purpose.
    const int program = GetParam();
    // Declared before the engine so that it is set up first and destroyed last.
    test::TempDataFolders folders;
    OmbrelProcessor engine;

    const auto root = parse (getFactoryProgramDocument (program));
    ASSERT_NE (root, nullptr);
    ASSERT_TRUE (engine.applyPresetXml (*root));

    const auto written = engine.createPresetXml ({});
    auto* builtInSettings = root->getChildElement (0);

    // Brings the expected side to what the engine writes: Room gains the processor id and the
    // current parameter names. The engine's output itself is left untouched.
    if (program == 1)
    {
        builtInSettings->setAttribute ("processor-id", engineIdText);
        for (auto* parameter : builtInSettings->getChildIterator())
            parameter->setAttribute ("name", getEngineParameterDefinition (parameter->getIntAttribute ("id")).name);
    }

    for (auto* parameter : builtInSettings->getChildIterator())
    {
        const auto& definition = getEngineParameterDefinition (parameter->getIntAttribute ("id"));
        const float value = static_cast<float> (parameter->getDoubleAttribute ("value"));
        // A new engine stands at its defaults, so a value this close to the default leaves it
        // there. With a default of 0 and one decimal the limit would be 0.05, and 0x1.8p-21f would
        // come back as 0; the expected document is changed to match.
        if (std::abs (value - definition.defaultValue) <= 0.5f * std::pow (10.0f, static_cast<float> (-definition.decimals)))
            parameter->setAttribute ("value", static_cast<double> (definition.defaultValue));
    }

    EXPECT_EQ (writeAsPresetFile (*written), writeAsPresetFile (*root));
}

// These numbers are written out and not derived from factoryProgramCount. A further program needs
// its number here and a column in the table, or it goes untested.
INSTANTIATE_TEST_SUITE_P (AllPrograms, FactoryProgramsTest, ::testing::Values (0, 1, 2, 3));

// Numbers just outside the range, -1 and the count itself, give an empty text rather than an
// error.
TEST (FactoryProgramsOutsideTest, OtherNumbersHaveNoProgram)
{
    EXPECT_TRUE (getFactoryProgram (-1).empty());
    EXPECT_TRUE (getFactoryProgram (factoryProgramCount).empty());
    EXPECT_TRUE (getFactoryProgramDocument (factoryProgramCount).empty());
}

TEST (FactoryProgramsOutsideTest, TextsSurviveReleaseAndInitialisation)
{
    initialiseFactoryPrograms();
    // A copy of the text, so it stays valid for comparison after the release below.
    const auto hall = getFactoryProgram (2);
    releaseFactoryPrograms();
    EXPECT_EQ (getFactoryProgram (2), hall); // built again on demand
    initialiseFactoryPrograms();
    EXPECT_EQ (getFactoryProgram (2), hall);
}

} // namespace
} // namespace kelm::audio
