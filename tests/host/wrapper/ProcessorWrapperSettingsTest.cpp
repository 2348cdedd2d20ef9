/*
 * Follows settings and language through the life of a ProcessorWrapper. Its constructor reads the
 * settings file, restores the processor's settings and picks a UI language with its translation;
 * its destructor writes back what changed in between. The tests therefore prepare files or locale
 * variables first, then create and destroy wrappers, and look at the disk or at the process-wide
 * language and translation, which outlive the instance. The first tests check the functions that
 * form names, codes and paths without a wrapper.
 */
#include "host/wrapper/ProcessorWrapper.h"

#include "framework/properties/Translation.h"
#include "framework/properties/UILanguage.h"
#include "host/wrapper/PluginSettingsFile.h"
#include "tests/support/host/WrapperTestSupport.h"

#include <gtest/gtest.h>

namespace kelm::test
{
namespace
{

/** Writes a translation file with one entry "Hello" -> translation. */
void writeTranslation (const juce::File& file, const juce::String& translation)
{
    writeTextFile (file, oneEntryTranslation (translation));
}

/** A properties file as the framework writes it, with the given (key, value) pairs. */
void writeSettings (const juce::File& file, const std::vector<std::pair<juce::String, juce::String>>& values)
{
    juce::PropertiesFile::Options options;
    // A negative delay means PropertiesFile sets no timer to save changes, which leaves the
    // writing to the explicit save().
    options.millisecondsBeforeSaving = -1;
    juce::PropertiesFile properties (file, options);
    for (const auto& [key, value] : values)
        properties.setValue (key, value);
    ASSERT_TRUE (properties.save());
}

//==============================================================================
TEST (SettingsFileName, RemovesBlanksAndColonsAndAppendsTheMajorVersionAfterASymbol)
{
    struct Case
    {
        const char* settingsName;
        int majorVersion;
        const char* applicationName;
    };
    // The version is appended when the given name ends in neither a letter nor a digit, and the
    // end is judged before characters are removed. So Ombrel (Dizez) gains a 2 after its bracket
    // and Verb: becomes Verb3 although the colon itself is dropped, while Ombrel Dizez 2 and Kelm:
    // Verb get no addition.
    const Case cases[] = {
        { "Ombrel Dizez 2", 2, "OmbrelDizez2" }, { "Ombrel (Dizez)", 2, "Ombrel(Dizez)2" },
        { "Kelm: Verb", 1, "KelmVerb" },         { "Verb:", 3, "Verb3" },
        { "Verb/Other", 1, "VerbOther" }, // never a folder of its own
    };
    for (const auto& testCase : cases)
        EXPECT_EQ (ProcessorWrapper::getSettingsApplicationName (testCase.settingsName, testCase.majorVersion), testCase.applicationName)
            << testCase.settingsName;
}

TEST (LanguageCodes, SystemLanguagesMapToInterfaceCodes)
{
    // Case is ignored, and the region matters for Chinese alone: TW, HK and MO give the
    // traditional code, the other regions here and a bare zh the simplified one. Elsewhere the
    // region is dropped, so de-AT is de, and ja turns into the interface's jp.
    const std::pair<const char*, const char*> cases[] = {
        { "zh-TW", "zh-hant" }, { "zh-HK", "zh-hant" }, { "ZH-mo", "zh-hant" }, { "zh-CN", "zh-hans" }, { "zh-SG", "zh-hans" },
        { "zh", "zh-hans" },    { "de-AT", "de" },      { "fr", "fr" },         { "ja-JP", "ja" },      { "en-US", "en" },
    };
    for (const auto& [system, code] : cases)
        EXPECT_EQ (languageCodeForSystemLanguage (system), code) << system;

    for (const auto* known : { "en", "de", "fr", "es", "it", "zh-hans", "zh-hant", "jp" })
        EXPECT_TRUE (isKnownLanguageCode (known)) << known;
    // The match is exact, including case and blanks, unlike the mapping of system languages above.
    // That keeps out ja and zh, which are system codes, and also text with separators, since a
    // code becomes part of a file name.
    for (const auto* unknown : { "", "ja", "DE", "de ", "../../etc", "de/../x", "zh" })
        EXPECT_FALSE (isKnownLanguageCode (unknown)) << unknown;
}

TEST (LocalisationFile, IsNamedAfterTheNameAndAKnownCode)
{
    const TempDataFolders folders;
    const auto common = folderOf (folders.getCommonDataFolder());

    // The name is used in two forms: the folder keeps its blanks, the file drops them. In the next
    // case the colon becomes a blank in the folder, so two blanks stand between Kelm and Verb, and
    // the file has neither.
    EXPECT_EQ (getLocalisationFile ("Ombrel Dizez 2", "de"),
               common.getChildFile ("Kelm Digital/Ombrel Dizez 2/Localization/OmbrelDizez2_de.loc"));
    EXPECT_EQ (getLocalisationFile ("Kelm: Verb", "zh-hant"),
               common.getChildFile ("Kelm Digital/Kelm  Verb/Localization/KelmVerb_zh-hant.loc"));

    // Only the interface's own codes form a file name.
    EXPECT_EQ (getLocalisationFile ("Ombrel Dizez 2", "ja"), juce::File());
    EXPECT_EQ (getLocalisationFile ("Ombrel Dizez 2", "../../../tmp/evil"), juce::File());
}

//==============================================================================
class SettingsFileTest : public WrapperTest
{
protected:
    juce::File commonFolder() const { return folderOf (folders.getCommonDataFolder()); }

    juce::File translationFor (const juce::String& name, const std::string& code) const
    {
        return getLocalisationFile (name, code);
    }

    // Reads the disk afresh at each call, bypassing a live wrapper's copy, so a wrapper's changes
    // are looked for after it has been destroyed.
    static juce::StringPairArray stored() { return PluginSettingsFile::readFile (settingsFile()); }
};

TEST_F (SettingsFileTest, LiesInTheUserFolderUnderTheCompanyName)
{
    EXPECT_EQ (settingsFile(), folderOf (folders.getUserDataFolder()).getChildFile ("Kelm Digital/FakeProduct.prop"));

    auto wrapper = makeWrapper (std::make_shared<FakeProcessor>());
    ASSERT_NE (wrapper->getSettingsFile(), nullptr);
    EXPECT_EQ (wrapper->getSettingsFile()->getFile(), settingsFile());
}

TEST_F (SettingsFileTest, TheDestructorStoresTheLanguageAndTheProcessorSettingsInTheFrameworksForm)
{
    auto processor = std::make_shared<ManagedFakeProcessor>();
    auto wrapper = makeWrapper (processor);
    processor->setValue (ManagedFakeProcessor::latencySettingId, 512, true);
    processor->setValue (ManagedFakeProcessor::labelSettingId, std::string ("Big room"));
    setUILanguageFromCode ("es");
    // Destroying the wrapper is the save. The properties and the language were set after its
    // constructor had read the file, so they count as changes.
    wrapper.reset();

    // Readable by the framework's own properties file.
    juce::PropertiesFile::Options options;
    options.millisecondsBeforeSaving = -1;
    juce::PropertiesFile properties (settingsFile(), options);
    EXPECT_EQ (properties.getValue ("UI-Language"), "es");

    // The key starts with the processor's name, its blanks turned into hyphens: Fake Processor
    // gives Fake-Processor, and -Processor-Settings follows. The editor's settings use the same
    // start with -Settings.
    const auto element = properties.getXmlValue ("Fake-Processor-Processor-Settings");
    ASSERT_NE (element, nullptr);
    EXPECT_EQ (element->getTagName(), "PROCESSOR-SETTINGS");
    ASSERT_EQ (element->getNumChildElements(), 2);
    EXPECT_EQ (element->getChildElement (0)->getTagName(), "Latency");
    EXPECT_EQ (element->getChildElement (0)->getStringAttribute ("val"), "512");
    EXPECT_EQ (element->getChildElement (1)->getTagName(), "Label");
    EXPECT_EQ (element->getChildElement (1)->getStringAttribute ("val"), "Big room");
}

TEST_F (SettingsFileTest, AnInstanceThatChangedNothingWritesNothing)
{
    makeWrapper (std::make_shared<ManagedFakeProcessor>()).reset();
    EXPECT_FALSE (settingsFile().exists());

    // Settings stored by others stay exactly as they are.
    writeSettings (settingsFile(),
                   { { "UI-Language", "de" },
                     { "Fake-Processor-Processor-Settings", "<PROCESSOR-SETTINGS><Latency val=\"512\"/></PROCESSOR-SETTINGS>" } });
    const auto before = settingsFile().loadFileAsString();
    makeWrapper (std::make_shared<ManagedFakeProcessor>()).reset();
    EXPECT_EQ (settingsFile().loadFileAsString(), before);
}

TEST_F (SettingsFileTest, TheConstructorRestoresProcessorSettingsAndAnnouncesThem)
{
    // Unknown stands first to show that an element without a matching setting is passed over and
    // the ones behind it are still read.
    writeSettings (settingsFile(),
                   { { "Fake-Processor-Processor-Settings", "<PROCESSOR-SETTINGS><Unknown val=\"1\"/><Latency val=\"1024\"/>"
                                                            "<Label val=\"Hall\"/></PROCESSOR-SETTINGS>" } });

    auto processor = std::make_shared<ManagedFakeProcessor>();
    auto wrapper = makeWrapper (processor);

    EXPECT_EQ (processor->getValue (ManagedFakeProcessor::latencySettingId, 0), 1024);
    EXPECT_EQ (processor->get (ManagedFakeProcessor::labelSettingId), "Hall");
    EXPECT_EQ (processor->getPropertyNotificationCount (ManagedFakeProcessor::latencySettingId), 1);
}

TEST_F (SettingsFileTest, AValueThatDoesNotParseIsSkippedAndTheNextOneStillRead)
{
    writeSettings (settingsFile(),
                   { { "Fake-Processor-Processor-Settings",
                       "<PROCESSOR-SETTINGS><Latency val=\"many\"/><Label val=\"Plate\"/></PROCESSOR-SETTINGS>" } });

    auto processor = std::make_shared<ManagedFakeProcessor>();
    // The rejected value may be reported on stderr; capturing keeps that out of the test's output.
    // The capture has to be ended by fetching the text, which is then dropped.
    testing::internal::CaptureStderr();
    auto wrapper = makeWrapper (processor);
    testing::internal::GetCapturedStderr();

    // The fallback is -1, so 0 shows that the setting still holds its own value and was not
    // overwritten by the text "many".
    EXPECT_EQ (processor->getValue (ManagedFakeProcessor::latencySettingId, -1), 0);
    EXPECT_EQ (processor->getPropertyNotificationCount (ManagedFakeProcessor::latencySettingId), 0);
    EXPECT_EQ (processor->get (ManagedFakeProcessor::labelSettingId), "Plate");
}

TEST_F (SettingsFileTest, EditorSettingsRoundTripThroughTheUiElement)
{
    auto wrapper = makeWrapper (std::make_shared<FakeProcessor>());
    const PropertyNameList persistent { { "Width", 4096 }, { "EnableTooltips", 4098 }, { "Missing", 4100 } };

    PropertyContainer closingUi;
    closingUi.setValue (4096, 640, false);
    closingUi.setValue (4098, false);
    wrapper->saveEditorSettings (closingUi, persistent);
    ASSERT_TRUE (wrapper->getSettingsFile()->save());

    const auto element = wrapper->getSettingsFile()->getXmlValue ("Fake-Processor-Settings");
    ASSERT_NE (element, nullptr);
    EXPECT_EQ (element->getTagName(), "UI-SETTINGS");
    EXPECT_EQ (element->getNumChildElements(), 2); // a listed id the UI does not hold is left out

    struct Recorder : PropertyContainer::Listener
    {
        void propertyChanged (int id, const Variant::Value&) override { ids.push_back (id); }
        std::vector<int> ids;
    } recorder;

    PropertyContainer openingUi;
    // Starts with values that differ from the saved ones, and the listener is added after them, so
    // both the final values and the recorded ids can come from the load alone.
    openingUi.setValue (4096, 0, false);
    openingUi.setValue (4098, true);
    openingUi.addListener (&recorder);
    wrapper->loadEditorSettings (openingUi, persistent);

    EXPECT_EQ (openingUi.getValue (4096, -1), 640);
    EXPECT_FALSE (openingUi.getValue (4098, true));
    EXPECT_EQ (recorder.ids, (std::vector<int> { 4096, 4098 }));
    openingUi.removeListener (&recorder);
}

TEST_F (SettingsFileTest, InstancesSharingTheFileKeepEachOthersChanges)
{
    auto first = std::make_shared<ManagedFakeProcessor>();
    auto second = std::make_shared<ManagedFakeProcessor>();
    // Both wrappers exist before anything is stored, so each has started without a file. Whatever
    // the other writers store later is newer than what the first one holds.
    auto firstWrapper = makeWrapper (first);
    auto secondWrapper = makeWrapper (second);

    // The second instance changes the processor settings and goes first ...
    second->setValue (ManagedFakeProcessor::latencySettingId, 2048, true);
    secondWrapper.reset();

    // ... meanwhile another host process stores its editor settings and a language ...
    {
        // No save() is called; the values have to be on disk once this object is destroyed at the
        // end of the block.
        PluginSettingsFile otherProcess (settingsFile(), -1);
        otherProcess.setValue ("Fake-Processor-Settings", "<UI-SETTINGS><Width val=\"800\"/></UI-SETTINGS>");
        otherProcess.setValue ("UI-Language", "fr");
    }

    // ... and the first instance, which changed nothing of those, goes last.
    firstWrapper.reset();

    // The first wrapper's copy is older than all three values. Had it written that copy as a
    // whole, 2048, 800 and fr would be gone; it may write its own changes alone.
    auto values = stored();
    EXPECT_TRUE (values["Fake-Processor-Processor-Settings"].contains ("2048"));
    EXPECT_TRUE (values["Fake-Processor-Settings"].contains ("800"));
    EXPECT_EQ (values["UI-Language"], "fr");

    // An instance that changes its editor settings writes those, and only those.
    auto third = makeWrapper (std::make_shared<ManagedFakeProcessor>());
    PropertyContainer ui;
    ui.setValue (4096, 0, false);
    const PropertyNameList persistent { { "Width", 4096 } };
    third->loadEditorSettings (ui, persistent);
    EXPECT_EQ (ui.getValue (4096, 0), 800);
    ui.setValue (4096, 1024, false);
    third->saveEditorSettings (ui, persistent);
    third.reset();

    values = stored();
    EXPECT_TRUE (values["Fake-Processor-Settings"].contains ("1024"));
    EXPECT_TRUE (values["Fake-Processor-Processor-Settings"].contains ("2048"));
    EXPECT_EQ (values["UI-Language"], "fr");
}

//==============================================================================
class LocalisationTest : public SettingsFileTest
{
protected:
    // Tests often drop the result, which destroys the wrapper at the end of the statement. That is
    // enough, since the constructor has already set the language and loaded the translation, and
    // neither goes away with the instance.
    std::unique_ptr<ProcessorWrapper> makeLocalisedWrapper() { return makeWrapper (std::make_shared<FakeProcessor>()); }
};

TEST_F (LocalisationTest, TheSystemLanguageSelectsTheInterfaceLanguage)
{
    const std::pair<const char*, editing::UILanguage> cases[] = {
        { "zh_TW.UTF-8", editing::UILanguage::traditionalChinese },
        { "zh_CN.UTF-8", editing::UILanguage::simplifiedChinese },
        { "de_AT.UTF-8", editing::UILanguage::german },
        { "ja_JP.UTF-8", editing::UILanguage::japanese }, // the locale's "ja" is the product's "jp"
        { "C", editing::UILanguage::english },
    };
    for (const auto& [locale, language] : cases)
    {
        SCOPED_TRACE (locale);
        // Set before the wrapper is made because its constructor reads the locale. No language is
        // stored between the cases, so each falls back to the system's again.
        const ScopedEnvironmentVariable system ("LC_ALL", locale);
        const auto wrapper = makeLocalisedWrapper();
        EXPECT_EQ (editing::getLanguageFromCode (getUILanguageCode()), language);
        EXPECT_TRUE (static_cast<bool> (translationHook()));
    }
}

TEST_F (LocalisationTest, TranslationsAreLookedForUnderTheProcessorNameThenTheProductNameThenTamsor)
{
    const ScopedEnvironmentVariable system ("LC_ALL", "de_DE.UTF-8");

    // Files are added from the last place searched to the first, and none is removed, so each new
    // text proves that its place goes before the ones already filled. A new wrapper is needed each
    // time, as the search belongs to its construction.
    writeTranslation (translationFor ("Tamsor", "de"), "Hallo von Tamsor");
    makeLocalisedWrapper();
    EXPECT_EQ (translate ("Hello"), "Hallo von Tamsor");

    writeTranslation (translationFor ("Fake Product", "de"), "Hallo vom Produkt");
    makeLocalisedWrapper();
    EXPECT_EQ (translate ("Hello"), "Hallo vom Produkt");

    writeTranslation (translationFor ("Fake Processor", "de"), "Hallo vom Prozessor");
    makeLocalisedWrapper();
    EXPECT_EQ (translate ("Hello"), "Hallo vom Prozessor");
    EXPECT_EQ (translate ("Not translated"), "Not translated");
}

TEST_F (LocalisationTest, AStoredLanguageOverridesTheSystemOne)
{
    // The system language has a translation here, so a fallback to it would show up as Hallo in
    // the last check.
    const ScopedEnvironmentVariable system ("LC_ALL", "de_DE.UTF-8");
    writeTranslation (translationFor ("Tamsor", "de"), "Hallo");
    writeSettings (settingsFile(), { { "UI-Language", "fr" } });

    makeLocalisedWrapper();

    // French is set, but there is no French translation: texts stay English.
    EXPECT_EQ (getUILanguageCode(), "fr");
    EXPECT_EQ (translate ("Hello"), "Hello");
}

TEST_F (LocalisationTest, AStoredLanguageThatIsNoInterfaceLanguageIsIgnored)
{
    const ScopedEnvironmentVariable system ("LC_ALL", "de_DE.UTF-8");
    writeTranslation (translationFor ("Tamsor", "de"), "Hallo");

    // Nothing stored may become part of a path.
    const auto outside = commonFolder().getChildFile ("evil.loc");
    writeTranslation (outside, "Pwned");
    writeSettings (settingsFile(), { { "UI-Language", "../../evil" } });

    makeLocalisedWrapper();
    EXPECT_EQ (getUILanguageCode(), "de");
    EXPECT_EQ (translate ("Hello"), "Hallo");
}

TEST_F (LocalisationTest, AnUnknownSystemLanguageLooksForNoTranslation)
{
    const ScopedEnvironmentVariable system ("LC_ALL", "ko_KR.UTF-8");
    // The file does exist under the system's own code. English texts therefore show that ko was
    // not used to form a name.
    writeTranslation (commonFolder().getChildFile ("Kelm Digital/Tamsor/Localization/Tamsor_ko.loc"), "Annyeong");

    makeLocalisedWrapper();
    EXPECT_EQ (getUILanguageCode(), "en");
    EXPECT_EQ (translate ("Hello"), "Hello");
}

TEST_F (LocalisationTest, AJapaneseSystemReadsTheJapaneseTranslationAndStoresNothing)
{
    const ScopedEnvironmentVariable system ("LANG", "ja_JP.UTF-8");
    // LC_ALL and LC_MESSAGES come before LANG, and an empty value counts as not set. Both are
    // emptied so that LANG decides, whatever the machine running the test has.
    const ScopedEnvironmentVariable noMessages ("LC_MESSAGES", "");
    const ScopedEnvironmentVariable noAll ("LC_ALL", "");
    writeTranslation (translationFor ("Tamsor", "jp"), "Konnichiwa");

    makeLocalisedWrapper().reset();
    EXPECT_EQ (getUILanguageCode(), "jp");
    EXPECT_EQ (translate ("Hello"), "Konnichiwa");
    EXPECT_FALSE (stored().containsKey ("UI-Language")); // nothing was chosen, so nothing is stored
}

TEST_F (LocalisationTest, TheLanguageChosenDuringTheInstancesLifeIsStoredForTheNextOne)
{
    auto wrapper = makeLocalisedWrapper();
    setUILanguageFromCode ("it");
    wrapper.reset();

    EXPECT_EQ (stored()["UI-Language"], "it");
    makeLocalisedWrapper();
    EXPECT_EQ (getUILanguageCode(), "it");
}

} // namespace
} // namespace kelm::test
