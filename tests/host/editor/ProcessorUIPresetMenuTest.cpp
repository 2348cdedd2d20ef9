// The editor base's preset menu, preset export and import, clipboard and preferences page.

#include "host/editor/ProcessorUI.h"

#include "tests/support/DisplayErrors.h"
#include "tests/support/PresetByteForms.h"
#include "tests/support/SettingsObservers.h"
#include "tests/support/host/EditorTestSupport.h"
#include "tests/support/host/WrapperTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace kelm::test
{
namespace
{

/** The managed FakeProcessor of the host tests (persistent "Latency" 8192 and "Label" 8193)
    with a settings page of one row, as the products have. */
class ProcessorWithSettings : public ManagedFakeProcessor
{
public:
    void buildSettingsPage (std::list<std::shared_ptr<BasePropertyRepresentation>>& page) override
    {
        // Appends to the list it is given; the preferences tests find this row last, after the
        // UI's own three.
        page.push_back (std::make_shared<HeaderRepresentation> ("Processing"));
    }
};

/** The menu as one line per entry; sub-menus are indented by two blanks. */
void describe (const juce::PopupMenu& menu, std::vector<std::string>& lines, const std::string& indent = {})
{
    // Walks one level of the menu and calls itself for each sub-menu with a deeper indent. Item
    // ids are written for ordinary entries only, so separators, headers and sub-menus are compared
    // by their form and text alone.
    for (juce::PopupMenu::MenuItemIterator iterator (menu); iterator.next();)
    {
        const auto& item = iterator.getItem();
        const auto text = item.text.toStdString();
        if (item.isSeparator)
            lines.push_back (indent + "---");
        else if (item.isSectionHeader)
            lines.push_back (indent + "[" + text + "]");
        else if (item.subMenu != nullptr)
        {
            lines.push_back (indent + text + ":");
            describe (*item.subMenu, lines, indent + "  ");
        }
        else
            lines.push_back (indent + std::to_string (item.itemID) + " " + text + (item.isEnabled ? "" : " (disabled)")
                             + (item.isTicked ? " (ticked)" : ""));
    }
}

std::vector<std::string> describe (const juce::PopupMenu& menu)
{
    // Starts the recursion at the top level with an empty indent.
    std::vector<std::string> lines;
    describe (menu, lines);
    return lines;
}

class ProcessorUIPresetMenuTest : public WrapperTest
{
protected:
    ProcessorUIPresetMenuTest()
    {
        // Two factory presets, a user preset and a user preset in a sub-folder.
        writePreset (factoryFolder().getChildFile ("Bright.xml"), 6.0f);
        writePreset (factoryFolder().getChildFile ("Dark.xml"), -20.0f);
        writePreset (userFolder().getChildFile ("Mine.xml"), -7.5f);
        writePreset (userFolder().getChildFile ("Warm").getChildFile ("Soft.xml"), -3.0f);

        // Created after the files are written, so the presets are on disk whenever the processor
        // first looks for them. The UI takes a raw pointer to the processor and therefore comes
        // second.
        processor = std::make_unique<ProcessorWithSettings>();
        ui = std::make_unique<TestUI> (processor.get());
    }

    ~ProcessorUIPresetMenuTest() override
    {
        // The UI holds a raw pointer to the processor, so it has to go first. Both are gone before
        // the base fixture is torn down.
        ui.reset();
        processor.reset();
    }

    juce::File factoryFolder() const { return presetFolder (folders.getCommonDataFolder()); }
    juce::File userFolder() const { return presetFolder (folders.getUserDataFolder()); }

    static juce::File presetFolder (const std::filesystem::path& dataFolder)
    {
        return juce::File (dataFolder.string()).getChildFile ("Kelm Digital/Fake Processor/Presets");
    }

    /** A preset of FakeProcessor whose "Gain" is gainDb and whose other values are defaults. */
    static juce::String presetText (float gainDb)
    {
        // A throwaway processor, so that writing a preset never alters the one under test.
        ManagedFakeProcessor source;
        source.setParameterValue (FakeProcessor::gainIndex, gainDb, nullptr, false);
        return source.createPresetXml ({})->toString();
    }

    static void writePreset (const juce::File& file, float gainDb)
    {
        // Creates the folder on demand, which is how the sub-folder "Warm" comes into being. The
        // function has to return void because ASSERT_TRUE leaves it with a plain return; a failed
        // write is recorded, but the caller carries on.
        file.getParentDirectory().createDirectory();
        ASSERT_TRUE (file.replaceWithText (presetText (gainDb)));
    }

    float gain() const { return processor->getParameterValue (FakeProcessor::gainIndex); }

    std::unique_ptr<ProcessorWithSettings> processor;
    std::unique_ptr<TestUI> ui;
};

//==============================================================================
TEST_F (ProcessorUIPresetMenuTest, MenuListsThePresetFoldersThenImportAndExport)
{
    ui->rebuildPresetMenu();

    // A preset's id is 8448 plus its index in the processor's list: Reset 0, Bright 1, Dark 2,
    // Mine 3, Soft 4. The menu's order differs from the list's, as Reset stands after the factory
    // files and the sub-folder before the loose file, so ids cannot be read off the position.
    // Paste is disabled because the test's clipboard is still empty.
    const std::vector<std::string> expected {
        "[Factory presets]",
        "8449 Bright",
        "8450 Dark",
        "8448 Reset",
        "[User presets]",
        "Warm:",
        "  8452 Soft",
        "8451 Mine",
        "[Import & export]",
        "8208 Save user preset file...",
        "8209 Load user preset file...",
        "---",
        "8210 Copy to clipboard",
        "8211 Paste from clipboard (disabled)",
    };
    EXPECT_EQ (describe (ui->getPresetMenu()), expected);

    // Each item's id is its entry in the preset list.
    EXPECT_EQ (processor->getPresetName (1), "Bright");
    EXPECT_EQ (processor->getPresetName (4), "Soft");
}

TEST_F (ProcessorUIPresetMenuTest, PasteIsEnabledWhileTheClipboardHoldsText)
{
    // Not a preset at all: the entry depends only on there being text, and the content is judged
    // when it is pasted.
    ui->clipboard = "anything";
    ui->rebuildPresetMenu();
    EXPECT_EQ (describe (ui->getPresetMenu()).back(), "8211 Paste from clipboard");
}

TEST_F (ProcessorUIPresetMenuTest, RebuildingFindsNewPresetFiles)
{
    ui->rebuildPresetMenu();
    writePreset (userFolder().getChildFile ("Newer.xml"), 1.0f);
    ui->rebuildPresetMenu();

    const auto lines = describe (ui->getPresetMenu());
    // Index 4 belonged to Soft before the rebuild, so Newer has taken over id 8452. An id is
    // therefore good only for the menu built last.
    EXPECT_NE (std::find (lines.begin(), lines.end(), "8452 Newer"), lines.end());
}

TEST_F (ProcessorUIPresetMenuTest, ChoosingAPresetSelectsItWithAnUndoSnapshot)
{
    ui->rebuildPresetMenu();
    // Counted after the rebuild, so the difference below comes from the choice alone.
    const auto undoStates = processor->getNumUndoStates();

    // Index 3 is Mine, written with a gain of -7.5.
    ui->handlePresetMenuResult (audio::ProcessorUI::firstPresetItemId + 3);

    EXPECT_EQ (processor->getCurrentPresetIndex(), 3);
    EXPECT_EQ (processor->getCurrentPresetName(), "Mine");
    EXPECT_FLOAT_EQ (gain(), -7.5f);
    EXPECT_EQ (processor->getNumUndoStates(), undoStates + 1);

    // Returns to the gain from before the choice, the default 0.
    processor->undo();
    EXPECT_FLOAT_EQ (gain(), 0.0f);
}

TEST_F (ProcessorUIPresetMenuTest, DismissedMenuDoesNothing)
{
    // -1 is neither the default nor the gain of one of the preset files, so loading or resetting
    // anything would show.
    processor->setParameterValue (FakeProcessor::gainIndex, -1.0f, nullptr, false);
    const auto undoStates = processor->getNumUndoStates();

    // JUCE reports 0 when a menu is dismissed without a choice. 8300 lies between the command ids,
    // which end at 8211, and the first preset id, 8448.
    ui->handlePresetMenuResult (0);
    ui->handlePresetMenuResult (8300); // no item of this menu

    EXPECT_FLOAT_EQ (gain(), -1.0f);
    EXPECT_EQ (processor->getNumUndoStates(), undoStates);
}

//==============================================================================
/** A test editor that shows the real language notice. */
class NoticeUI : public TestUI
{
public:
    using TestUI::TestUI;

    // The qualified name calls the base class's version directly, whatever TestUI does with that
    // function.
    void showRealNotice() { ProcessorUI::showLanguageChangedNotice ("Language changed", "Restart to use it."); }
};

bool isShownNotice (juce::Component& window)
{
    return dynamic_cast<juce::AlertWindow*> (&window) != nullptr && window.isVisible();
}

/** The notices shown in the desktop's windows (a notice stands inside its editor), each handed
    to the visitor. */
int forEachShownNotice (const std::function<void (juce::Component&)>& visit = {})
{
    int count = 0;
    // Held in a std::function because the lambda has to call itself by name. It is captured by
    // reference, which is fine as long as it is called only within this function.
    std::function<void (juce::Component&)> search = [&] (juce::Component& component)
    {
        if (isShownNotice (component))
        {
            ++count;
            // Calling an empty std::function throws, and the default argument is an empty one.
            if (visit)
                visit (component);
        }
        for (auto* child : component.getChildren())
            search (*child);
    };
    // The search starts from each desktop window, so an editor has to be on the desktop for its
    // notice to be found.
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        search (*desktop.getComponent (i));
    return count;
}

// A host may close the editor while the preset menu, a file chooser or the language notice is
// open: each goes with the UI at once, and nothing of theirs acts afterwards. The framework would
// otherwise delete them later, possibly at module shutdown, when that is no longer safe.
TEST_F (ProcessorUIPresetMenuTest, MenuFileChooserAndNoticeGoWithTheUI)
{
    ignoreDisplayErrors(); // they go on the desktop
    const auto isFileChooser = [] (juce::Component& window)
    { return dynamic_cast<juce::FileChooserDialogBox*> (&window) != nullptr; };
    // One processor serves all the cases, so each round is compared with the same starting values.
    const auto valuesBefore = parameterValues (*processor);

    // One way to open something and one way to count it. countOpen takes no editor, since it is
    // called again after the editor has been deleted.
    struct Case
    {
        const char* name;
        std::function<void (NoticeUI&)> open;
        std::function<int()> countOpen;
    };
    // An empty path makes export and import ask with a file chooser; the later tests pass a full
    // path and skip it.
    const Case cases[] = {
        { "preset menu", [] (NoticeUI& editor) { editor.showPresetMenu (&editor); }, [] { return countDesktopWindows ("menu"); } },
        { "export chooser", [] (NoticeUI& editor) { editor.exportPresetFile ({}); },
          [&] { return countDesktopWindowsWhere (isFileChooser); } },
        { "import chooser", [] (NoticeUI& editor) { editor.importPresetFile ({}); },
          [&] { return countDesktopWindowsWhere (isFileChooser); } },
        { "language notice", [] (NoticeUI& editor) { editor.showRealNotice(); }, [] { return forEachShownNotice(); } },
    };

    for (const auto& testCase : cases)
    {
        SCOPED_TRACE (testCase.name);
        auto editor = std::make_unique<NoticeUI> (processor.get());
        editor->setSize (400, 300);
        editor->addToDesktop (0);
        testCase.open (*editor);
        ASSERT_EQ (testCase.countOpen(), 1);

        // The count has to be 0 straight after this, before any message is delivered. Only then is
        // the queue run, so that a late callback would get its chance to touch the processor or to
        // leave a modal component behind.
        editor.reset();

        EXPECT_EQ (testCase.countOpen(), 0);
        deliverQueuedMessages();
        EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
        EXPECT_EQ (parameterValues (*processor), valuesBefore);
    }
}

// "OK" closes the notice; a second notice replaces the first.
TEST_F (ProcessorUIPresetMenuTest, LanguageNoticeClosesWithOk)
{
    ignoreDisplayErrors();
    NoticeUI editor (processor.get());
    editor.setSize (400, 300);
    editor.addToDesktop (0);

    editor.showRealNotice();
    // The second call has to replace the first notice, so the search below finds one and not two.
    editor.showRealNotice();
    juce::Button* ok = nullptr;
    // The visitor checks the notice's parent and keeps its button for the click further down. If
    // no notice is shown it never runs, and ok stays null.
    const auto shown = forEachShownNotice (
        [&ok, &editor] (juce::Component& notice)
        {
            EXPECT_EQ (notice.getParentComponent(), &editor); // inside the editor, not over the host
            for (auto* child : notice.getChildren())
                if (auto* button = dynamic_cast<juce::Button*> (child))
                    ok = button;
        });
    ASSERT_EQ (shown, 1);
    ASSERT_NE (ok, nullptr);
    EXPECT_EQ (ok->getButtonText(), "OK");

    // triggerClick only posts the click, so the notice closes once the queued messages are
    // delivered.
    ok->triggerClick();
    deliverQueuedMessages();
    EXPECT_EQ (forEachShownNotice(), 0);
}

TEST_F (ProcessorUIPresetMenuTest, ExportStoresTheFileAndMakesItsNameTheCurrentPreset)
{
    // Listens from before the export, so the expected list also proves that the name was announced
    // exactly once.
    NameEvents names (*processor);
    processor->setParameterValue (FakeProcessor::gainIndex, -9.0f, nullptr, false);
    const auto file = userFolder().getChildFile ("My Room.xml");

    // The preset takes the file's name without its extension.
    ui->exportPresetFile (file.getFullPathName());

    ASSERT_TRUE (file.existsAsFile());
    const auto stored = ProcessorSettingsManager::readPresetFile (file);
    ASSERT_NE (stored, nullptr);
    EXPECT_EQ (processor->getCurrentPresetName(), "My Room");
    EXPECT_EQ (names.names, std::vector<juce::String> { "My Room" });

    // The menu was rebuilt with the new preset.
    const auto lines = describe (ui->getPresetMenu());
    // My Room follows Mine in the list at index 4, hence 8448 + 4 = 8452.
    EXPECT_NE (std::find (lines.begin(), lines.end(), "8452 My Room"), lines.end());

    // The file holds the settings.
    processor->setParameterValue (FakeProcessor::gainIndex, 0.0f, nullptr, false);
    // The gain was set to 0 just before, so -9 can only come from the stored document.
    ASSERT_TRUE (processor->applyPresetXml (*stored));
    EXPECT_FLOAT_EQ (gain(), -9.0f);
}

TEST_F (ProcessorUIPresetMenuTest, ExportThatCannotNameAPresetOrFailsChangesNothing)
{
    NameEvents names (*processor);
    // An ordinary file standing where a folder is needed, so nothing can be created below it.
    const auto blocker = userFolder().getChildFile ("plain.txt");
    ASSERT_TRUE (blocker.replaceWithText ("not a folder"));

    // Each path fails for a reason of its own. For "..xml", taking off the extension leaves just a
    // point as the name.
    const juce::String paths[] = {
        userFolder().getChildFile ("a|b.xml").getFullPathName(), // not a preset name
        userFolder().getChildFile ("..xml").getFullPathName(),   // only points
        blocker.getChildFile ("Inside.xml").getFullPathName(),   // cannot be written
        "relative/Preset.xml",                                   // not a full path
    };
    for (const auto& path : paths)
        ui->exportPresetFile (path);

    EXPECT_FALSE (userFolder().getChildFile ("a|b.xml").exists());
    EXPECT_FALSE (userFolder().getChildFile ("..xml").exists());
    // Neither a name event nor a new current name, not even for the path that fails only when it
    // is written.
    EXPECT_TRUE (names.names.empty());
    EXPECT_EQ (processor->getCurrentPresetName(), "Reset");
}

TEST_F (ProcessorUIPresetMenuTest, ImportLoadsTheFileAfterAnUndoSnapshot)
{
    // Placed in the root of the test's folders, outside both preset folders, so import has to
    // accept a file that the menu does not list.
    const auto file = folders.getRoot().string() + "/Imported Hall.xml";
    writePreset (juce::File (file), -15.0f);
    processor->setParameterValue (FakeProcessor::gainIndex, -2.0f, nullptr, false);
    const auto undoStates = processor->getNumUndoStates();

    ui->importPresetFile (file);

    EXPECT_FLOAT_EQ (gain(), -15.0f);
    EXPECT_EQ (processor->getCurrentPresetName(), "Imported Hall");
    EXPECT_EQ (processor->getNumUndoStates(), undoStates + 1);

    // Back to -2 and not to the default 0: the snapshot holds the edit made just before the
    // import.
    processor->undo();
    EXPECT_FLOAT_EQ (gain(), -2.0f);
}

TEST_F (ProcessorUIPresetMenuTest, ImportOfABrokenFileChangesNothingButKeepsItsSnapshot)
{
    const auto file = juce::File (folders.getRoot().string()).getChildFile ("Broken.xml");
    // The XML breaks off inside an attribute, so parsing has to fail.
    ASSERT_TRUE (file.replaceWithText ("<Preset><ParameterSettings processor-id="));
    processor->setParameterValue (FakeProcessor::gainIndex, -2.0f, nullptr, false);
    const auto undoStates = processor->getNumUndoStates();

    ui->importPresetFile (file.getFullPathName());
    ui->importPresetFile (file.getSiblingFile ("Missing.xml").getFullPathName());

    EXPECT_FLOAT_EQ (gain(), -2.0f);
    EXPECT_EQ (processor->getCurrentPresetName(), "Reset");
    // One snapshot for the broken file and one for the missing file: it is taken before the
    // outcome of reading is known.
    EXPECT_EQ (processor->getNumUndoStates(), undoStates + 2);
}

//==============================================================================
TEST_F (ProcessorUIPresetMenuTest, CopyPutsTheNamedPresetDocumentOnTheClipboard)
{
    processor->setParameterValue (FakeProcessor::gainIndex, -4.5f, nullptr, false);
    processor->setCurrentPresetName ("Evening");

    ui->handlePresetMenuResult (audio::ProcessorUI::copyToClipboardItemId);

    const juce::String text (ui->clipboard);
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
    // With every CR LF pair removed, a remaining LF would be a bare line end.
    EXPECT_FALSE (text.replace ("\r\n", "").containsChar ('\n')); // CR LF line ends only
    const auto document = juce::parseXML (text);
    ASSERT_NE (document, nullptr);
    EXPECT_TRUE (document->hasTagName ("Preset"));
    const auto* settings = document->getChildByName ("ParameterSettings");
    ASSERT_NE (settings, nullptr);
    // The name set above travels inside the document, not only the parameter values.
    EXPECT_EQ (settings->getStringAttribute ("preset-name"), "Evening");
}

TEST_F (ProcessorUIPresetMenuTest, CopyThenPasteInAnotherInstanceAppliesTheSameSettings)
{
    processor->setParameterValue (FakeProcessor::gainIndex, -4.5f, nullptr, false);
    processor->setParameterValue (FakeProcessor::amountIndex, 12.25f, nullptr, false);
    processor->setParameterValue (FakeProcessor::modeIndex, 2.0f, nullptr, false);
    ui->copyPresetToClipboard();

    ProcessorWithSettings other;
    TestUI otherUI (&other);
    // Each TestUI has a clipboard of its own, so the text is carried over by hand.
    otherUI.clipboard = ui->clipboard;
    const auto undoStates = other.getNumUndoStates();

    otherUI.handlePresetMenuResult (audio::ProcessorUI::pasteFromClipboardItemId);

    EXPECT_EQ (parameterValues (other), parameterValues (*processor));
    // Pasting replaces every setting, so it can be undone.
    EXPECT_EQ (other.getNumUndoStates(), undoStates + 1);
    other.undo();
    // The second processor was never edited, so its undo leads to the default gain.
    EXPECT_FLOAT_EQ (other.getParameterValue (FakeProcessor::gainIndex), 0.0f);
}

TEST_F (ProcessorUIPresetMenuTest, PastedTextThatIsNoPresetOfThisProcessorChangesNothing)
{
    auto foreign = presetText (-30.0f);
    foreign = foreign.replace (FakeProcessor::processorId().toString().c_str(), "11111111-2222-3333-4444555566667777");
    // Guards the test itself: if the id had not been found, the text would still be a valid preset
    // and the case would mean nothing.
    ASSERT_TRUE (foreign.contains ("11111111-2222-3333-4444555566667777"));

    // The last text is well-formed XML with a document type that declares an entity; it has to be
    // refused like the others.
    const juce::String texts[] = {
        foreign,                                                              // another processor's document
        presetText (-30.0f).replace ("processor-id=\"", "processor-id=\"zz"), // unreadable id
        "<Preset/>",                                                          // no ParameterSettings
        "just some words",                                                    // not XML
        "<?xml version=\"1.0\"?><!DOCTYPE Preset [<!ENTITY a \"aaaa\">]><Preset>&a;</Preset>",
    };

    // A gain of -12.5 differs from the default 0 and from the -30 inside the texts, so both a
    // reset and a partial load would be noticed.
    processor->setParameterValue (FakeProcessor::gainIndex, -12.5f, nullptr, false);
    processor->setParameterValue (FakeProcessor::enabledIndex, 0.0f, nullptr, false);
    processor->setParameterValue (FakeProcessor::amountIndex, 12.34f, nullptr, false);
    const auto before = parameterValues (*processor);

    for (const auto& text : texts)
    {
        SCOPED_TRACE (text.toStdString());
        ui->clipboard = text.toStdString();
        ui->pastePresetFromClipboard();
        EXPECT_EQ (parameterValues (*processor), before);
    }
}

TEST_F (ProcessorUIPresetMenuTest, PasteSkipsALeadingByteOrderMark)
{
    // U+FEFF becomes the bytes EF BB BF in the UTF-8 clipboard text, in front of the XML
    // declaration.
    ui->clipboard = (juce::String::charToString (0xfeff) + presetText (-11.0f)).toStdString();
    ui->pastePresetFromClipboard();
    EXPECT_FLOAT_EQ (gain(), -11.0f);
}

TEST_F (ProcessorUIPresetMenuTest, PasteJudgesTheClipboardsBytesAsAPresetFileIsJudged)
{
    for (const auto& form : presetByteForms())
    {
        SCOPED_TRACE (form.what);
        // Set again in each round, so that a -11 pasted by an earlier form cannot pass for a
        // success of this one.
        processor->setParameterValue (FakeProcessor::gainIndex, -3.0f, nullptr, false);
        ui->clipboard = form.bytesOf (presetText (-11.0f).toStdString());
        ui->pastePresetFromClipboard();
        // form.read tells whether this byte form has to be accepted; a refused form leaves the -3
        // in place.
        EXPECT_FLOAT_EQ (gain(), form.read ? -11.0f : -3.0f);
    }
}

TEST_F (ProcessorUIPresetMenuTest, EmptyClipboardPastesNothing)
{
    const auto undoStates = processor->getNumUndoStates();
    ui->clipboard = {};
    ui->pastePresetFromClipboard();
    // Unlike the import of a broken file, an empty clipboard does not even leave a snapshot.
    EXPECT_EQ (processor->getNumUndoStates(), undoStates);
}

/** An editor that uses the desktop's clipboard. */
class ClipboardUI : public audio::ProcessorUI
{
public:
    using audio::ProcessorUI::ProcessorUI;
    void updateControls() override {}
};

TEST_F (ProcessorUIPresetMenuTest, SystemClipboardCarriesThePresetBetweenEditors)
{
    // The clipboard needs a display; without one the test is skipped rather than failed.
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        GTEST_SKIP() << "no display, so no clipboard";

    processor->setParameterValue (FakeProcessor::gainIndex, -8.0f, nullptr, false);
    ClipboardUI source (processor.get());
    source.copyPresetToClipboard();
    ASSERT_TRUE (juce::SystemClipboard::getTextFromClipboard().contains ("ParameterSettings"));

    ProcessorWithSettings other;
    ClipboardUI target (&other);
    // The target has been given nothing by hand, so the enabled entry shows that it read the
    // desktop's clipboard itself.
    target.rebuildPresetMenu();
    EXPECT_EQ (describe (target.getPresetMenu()).back(), "8211 Paste from clipboard");
    target.pastePresetFromClipboard();
    EXPECT_FLOAT_EQ (other.getParameterValue (FakeProcessor::gainIndex), -8.0f);
}

//==============================================================================
TEST_F (ProcessorUIPresetMenuTest, PreferencesPageShowsTheUIAndProcessorRowsBelowTheHeader)
{
    // Has to exist before showPreferences is called, because without a toolkit no page is created.
    // It records each page that it hands out.
    const ScopedRecordingToolkit toolkit;
    ui->setSize (500, 400);

    ui->showPreferences();

    ASSERT_EQ (toolkit->pages.size(), 1u);
    auto* page = toolkit->pages[0];
    EXPECT_EQ (ui->getPreferencesPage(), page);
    EXPECT_EQ (page->getName(), "Preferences");
    EXPECT_EQ (page->container, static_cast<PropertyContainer*> (ui.get()));
    EXPECT_EQ (page->mode, 0);
    EXPECT_TRUE (page->autoSizeDisabled);
    EXPECT_EQ (page->getParentComponent(), ui.get());
    EXPECT_TRUE (page->isVisible());
    // The header takes the top 40 pixels: 400 - 40 = 360 remain here, and 450 - 40 = 410 after the
    // resize below.
    EXPECT_EQ (page->getBounds(), juce::Rectangle<int> (0, 40, 500, 360));
    EXPECT_GE (page->layoutCount, 1);

    // The UI's rows (header, language, tooltips), then the processor's page.
    ASSERT_EQ (page->rows.size(), 4u);
    EXPECT_EQ (page->rows[0]->getName(), "User Interface Settings");
    EXPECT_EQ (page->rows[1]->getPropertyId(), audio::ProcessorUI::languagePropertyId);
    EXPECT_EQ (page->rows[2]->getPropertyId(), audio::ProcessorUI::enableTooltipsPropertyId);
    EXPECT_EQ (page->rows[3]->getName(), "Processing");

    // The page follows the UI's size.
    ui->setSize (600, 450);
    EXPECT_EQ (page->getBounds(), juce::Rectangle<int> (0, 40, 600, 410));
}

TEST_F (ProcessorUIPresetMenuTest, PreferencesEditTheProcessorsPersistentSettingsThroughTheUI)
{
    const ScopedRecordingToolkit toolkit;
    processor->setValue (ManagedFakeProcessor::latencySettingId, 512, false);

    ui->showPreferences();

    // The UI's container holds the processor's own value for the page.
    EXPECT_EQ (ui->getProperty (ManagedFakeProcessor::latencySettingId),
               processor->getProperty (ManagedFakeProcessor::latencySettingId));

    // What the page applies to the UI's container reaches the processor.
    ui->setValue (ManagedFakeProcessor::latencySettingId, 2048, true);
    // The fallback -1 would show if the setting were missing, and 512 if the edit had stayed in
    // the UI.
    EXPECT_EQ (processor->getValue (ManagedFakeProcessor::latencySettingId, -1), 2048);
}

TEST_F (ProcessorUIPresetMenuTest, OpeningThePreferencesAgainReusesThePage)
{
    const ScopedRecordingToolkit toolkit;
    ui->showPreferences();
    auto* page = toolkit->pages.at (0);
    page->setVisible (false); // OK or Cancel hid it

    ui->showPreferences();

    EXPECT_EQ (toolkit->pages.size(), 1u);
    EXPECT_EQ (ui->getPreferencesPage(), page);
    // The page is emptied once before it is filled again; without that, the four rows would become
    // eight.
    EXPECT_EQ (page->clearCount, 1);
    EXPECT_EQ (page->rows.size(), 4u);
    EXPECT_TRUE (page->isVisible());
}

TEST_F (ProcessorUIPresetMenuTest, NoPreferencesWithoutToolkit)
{
    // No toolkit is installed in this test, so the call has to return quietly without a page.
    ui->showPreferences();
    EXPECT_EQ (ui->getPreferencesPage(), nullptr);
}

TEST_F (ProcessorUIPresetMenuTest, ProcessorWithoutSettingsManagerHasNoMenuAndNoPreferences)
{
    const ScopedRecordingToolkit toolkit;
    // The plain FakeProcessor, without the settings management that presets and preferences rely
    // on.
    FakeProcessor plain;
    TestUI plainUI (&plain);
    // A valid preset with a gain of -5, so a paste that went through would show in the gain
    // checked below.
    plainUI.clipboard = presetText (-5.0f).toStdString();

    plainUI.rebuildPresetMenu();
    EXPECT_EQ (plainUI.getPresetMenu().getNumItems(), 0);

    // The four commands and the first preset id. The menu is empty, but the handler can still be
    // called with them and has to ignore each one.
    for (const int id : { 8208, 8209, 8210, 8211, 8448 })
        plainUI.handlePresetMenuResult (id);
    plainUI.exportPresetFile (userFolder().getChildFile ("Plain.xml").getFullPathName());
    plainUI.showPreferences();

    EXPECT_FALSE (userFolder().getChildFile ("Plain.xml").exists());
    EXPECT_FLOAT_EQ (plain.getParameterValue (FakeProcessor::gainIndex), 0.0f);
    EXPECT_EQ (plainUI.getPreferencesPage(), nullptr);
    EXPECT_TRUE (toolkit->pages.empty());
}

} // namespace
} // namespace kelm::test
