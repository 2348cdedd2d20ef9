// The per-user settings file is outside input: it may be cut short, corrupted, edited by hand or
// written by something else. A malformed file must read as defaults, never throw, and be
// replaced by a good one when the instance has something to store.

#include "host/wrapper/ProcessorWrapper.h"

#include "framework/properties/UILanguage.h"
#include "host/wrapper/PluginSettingsFile.h"
#include "tests/support/host/WrapperTestSupport.h"

#include <gtest/gtest.h>

namespace kelm::test
{
namespace
{

// The content is a std::string because one case holds zero bytes; the description names the
// failing case in the test's output.
struct MalformedSettings
{
    const char* description;
    std::string content;
};

// Well-formed XML whose only fault is its depth: each level adds an opening and a closing tag, 7
// characters, so 100000 levels make about 700 KB. A reader that calls itself for each level could
// run out of stack.
std::string deeplyNested (int depth)
{
    std::string text = "<PROPERTIES>";
    for (int level = 0; level < depth; ++level)
        text += "<a>";
    for (int level = 0; level < depth; ++level)
        text += "</a>";
    return text + "</PROPERTIES>";
}

std::vector<MalformedSettings> malformedFiles()
{
    // A valid entry asking for French. Placed inside a file that must be rejected, it shows up as
    // "fr" if that file is read after all.
    const std::string good = "<VALUE name=\"UI-Language\" val=\"fr\"/>";
    // The noise is built with an explicit length, as a plain literal would end at its first zero
    // byte. In the entity case lol2 stands for eight times lol.
    return {
        { "empty", "" },
        { "not XML", "UI-Language=fr\n" },
        { "cut short", "<?xml version=\"1.0\"?><PROPERTIES><VALUE name=\"UI-Lang" },
        { "another root", "<SETTINGS>" + good + "</SETTINGS>" },
        { "binary noise", std::string ("\x00\x01\xff\xfe\x80 garbage \x00", 16) },
        { "not UTF-8", "<PROPERTIES><VALUE name=\"UI-Language\" val=\"\xff\xfe\"/></PROPERTIES>" },
        { "entity expansion", "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\">"
                              "<!ENTITY lol2 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">]>"
                              "<PROPERTIES><VALUE name=\"UI-Language\" val=\"&lol2;\"/></PROPERTIES>" },
        { "nested absurdly deep", deeplyNested (100000) },
        { "larger than any settings file", "<PROPERTIES>" + std::string (2 * 1024 * 1024, ' ') + good + "</PROPERTIES>" },
    };
}

class SettingsFileMalformedTest : public WrapperTest
{
protected:
    // Writes the bytes as they are, without the code that normally stores settings and would only
    // produce a good file.
    void writeRaw (const std::string& content)
    {
        TempDataFolders::writeFile (settingsFile().getFullPathName().toStdString(), content);
    }
};

TEST_F (SettingsFileMalformedTest, AMalformedFileReadsAsDefaultsAndIsReplacedWhenSomethingChanges)
{
    // The default language must differ from the "fr" in the files, or a default could not be told
    // from a value that was read.
    const ScopedEnvironmentVariable system ("LC_ALL", "de_DE.UTF-8");

    for (const auto& file : malformedFiles())
    {
        SCOPED_TRACE (file.description);
        // Also replaces the good file that the previous round left behind.
        writeRaw (file.content);

        auto processor = std::make_shared<ManagedFakeProcessor>();
        std::unique_ptr<ProcessorWrapper> wrapper;
        ASSERT_NO_THROW (wrapper = makeWrapper (processor));

        // The defaults: the system's language, the processor's own settings.
        EXPECT_EQ (getUILanguageCode(), "de");
        // The fallback of -1 would mean that the setting is absent; 0 is its own default.
        EXPECT_EQ (processor->getValue (ManagedFakeProcessor::latencySettingId, -1), 0);
        EXPECT_EQ (wrapper->getParameters().size(), FakeProcessor::parameterCount);

        // A changed setting gives the instance something to store, without which the bad file
        // would not have to be replaced.
        processor->setValue (ManagedFakeProcessor::latencySettingId, 256, true);
        ASSERT_NO_THROW (wrapper.reset());

        // Read after the wrapper is gone, by when the change must be in the file, and the file
        // must be readable again.
        const auto stored = PluginSettingsFile::readFile (settingsFile());
        EXPECT_TRUE (stored["Fake-Processor-Processor-Settings"].contains ("256"));
    }
}

TEST_F (SettingsFileMalformedTest, BrokenEntriesAreSkippedAndGoodOnesStillRead)
{
    // The good entry comes last, so reading has to go on past a value without a name and one whose
    // text, once unescaped, is no XML.
    writeRaw ("<?xml version=\"1.0\"?><PROPERTIES>"
              "<VALUE val=\"no name\"/>"
              "<VALUE name=\"Fake-Processor-Processor-Settings\" val=\"&lt;not xml\"/>"
              "<VALUE name=\"UI-Language\" val=\"it\"/>"
              "</PROPERTIES>");

    auto processor = std::make_shared<ManagedFakeProcessor>();
    auto wrapper = makeWrapper (processor);

    EXPECT_EQ (getUILanguageCode(), "it");
    EXPECT_EQ (processor->getValue (ManagedFakeProcessor::latencySettingId, -1), 0);
}

TEST_F (SettingsFileMalformedTest, ASettingsElementWithStrangeChildrenIsReadWithoutError)
{
    // The settings are a child element here, not a "val" text. Latency comes twice, without a
    // value and with one far beyond an int, while the label is good despite its nested child.
    writeRaw ("<?xml version=\"1.0\"?><PROPERTIES><VALUE name=\"Fake-Processor-Processor-Settings\">"
              "<PROCESSOR-SETTINGS><Latency/><Other val=\"9\"/><Label val=\"kept\"><Nested/></Label>"
              "<Latency val=\"99999999999999999999\"/></PROCESSOR-SETTINGS>"
              "</VALUE></PROPERTIES>");

    auto processor = std::make_shared<ManagedFakeProcessor>();
    // Captured only to keep the test's output quiet; the text is not checked.
    testing::internal::CaptureStderr();
    std::unique_ptr<ProcessorWrapper> wrapper;
    EXPECT_NO_THROW (wrapper = makeWrapper (processor));
    testing::internal::GetCapturedStderr();

    // A missing "val" is empty text, which an int cannot take; an out-of-range number neither.
    EXPECT_EQ (processor->getValue (ManagedFakeProcessor::latencySettingId, -1), 0);
    EXPECT_EQ (processor->get (ManagedFakeProcessor::labelSettingId), "kept");
}

TEST_F (SettingsFileMalformedTest, AFileThatCannotBeWrittenLeavesTheInstanceWorking)
{
    // A file where the company folder should be: nothing can be read or written below it.
    ASSERT_TRUE (settingsFile().getParentDirectory().replaceWithText ("not a folder"));

    auto processor = std::make_shared<ManagedFakeProcessor>();
    auto wrapper = makeWrapper (processor);
    EXPECT_EQ (wrapper->getParameters().size(), FakeProcessor::parameterCount);
    // Without a change there might be nothing to store, and the failing write at the end would not
    // be tried.
    processor->setValue (ManagedFakeProcessor::latencySettingId, 64, true);
    EXPECT_NO_THROW (wrapper.reset());
    // The file in the way is still there: the wrapper did not replace it with a folder.
    EXPECT_TRUE (settingsFile().getParentDirectory().existsAsFile());
}

} // namespace
} // namespace kelm::test
