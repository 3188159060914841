/*
 * Tests a CabSelectionControls strip built on a processor's CabMicSettingsModel: its layout, the
 * items each cabinet and microphone box lists, how a choice reaches the model, and how model
 * notifications reselect the boxes. The fixture replaces the strip's showAlert with a recorder, so
 * refused files can be checked without a window. Tests that need the real file chooser or alert
 * window skip when no display exists. Changes made through the model or the strip are followed by
 * pumpMessages before any box is checked.
 */
#include "ui/CabSelectionControls.h"

#include "model/AppSettings.h"
#include "support/ProcessorFixture.h"
#include "support/WavFixtures.h"

#include <functional>

using namespace zarvo::test;
using CabIdentifier = CabMicSettingsModel::CabIdentifier;

namespace
{
// One recorded call to showAlert, holding the title and message exactly as passed.
struct Alert
{
    juce::String title, message;
};

// The first component below `root` (itself included) of type T that passes the test.
template <typename T>
T* findComponent (juce::Component& root, std::function<bool (T&)> test = [] (T&) { return true; })
{
    // Depth-first search: root is tested before its children, and children in getChildren order,
    // so the first match in that order wins. The default test accepts any component of type T.
    if (auto* c = dynamic_cast<T*> (&root); c != nullptr && test (*c))
        return c;
    for (auto* child : root.getChildren())
        if (auto* found = findComponent<T> (*child, test))
            return found;
    return nullptr;
}

// Each entry reads "id text", for example "999 Load Custom IR", so one comparison checks ids,
// texts and their order together.
juce::StringArray itemsOf (const juce::ComboBox& box)
{
    juce::StringArray items;
    for (int i = 0; i < box.getNumItems(); ++i)
        items.add (juce::String (box.getItemId (i)) + " " + box.getItemText (i));
    return items;
}

class CabSelectionControlsTest : public ProcessorFixture
{
protected:
    void SetUp() override
    {
        ProcessorFixture::SetUp();
        // The strip works on the fixture processor's own model, so model calls in the tests and
        // choices in the boxes meet in one place.
        strip = std::make_unique<CabSelectionControls> (&model());
        // Replaced before any test calls irFileChosen, so a refused file is recorded in alerts
        // instead of opening a window.
        strip->showAlert = [this] (const juce::String& title, const juce::String& message) { alerts.push_back ({ title, message }); };
    }

    void TearDown() override
    {
        // The strip goes first. Then any chooser or alert still open is cancelled, and messages
        // are pumped so their callbacks run before ProcessorFixture::TearDown removes the
        // processor and its model.
        strip.reset();
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        pumpMessages();
        ProcessorFixture::TearDown();
    }

    CabMicSettingsModel& model() { return processor->cabMicSettingsModel; }
    juce::ComboBox& cabBox (CabIdentifier cab = CabMicSettingsModel::cab1) { return strip->getCabBox (cab); }
    juce::ComboBox& micBox (CabIdentifier cab = CabMicSettingsModel::cab1) { return strip->getMicBox (cab); }

    // What a user's choice in a box does: the box's listener runs at once.
    void choose (juce::ComboBox& box, int id) { box.setSelectedId (id, juce::sendNotificationSync); }

    // True when JUCE reports at least one display; tests that open real windows skip otherwise.
    static bool haveDisplay() { return ! juce::Desktop::getInstance().getDisplays().displays.isEmpty(); }

    juce::FileChooserDialogBox* openDialog()
    {
        auto* manager = juce::ModalComponentManager::getInstance();
        // Null when nothing is modal, or when the first modal component is not a file chooser
        // dialog (an alert, for instance).
        return manager->getNumModalComponents() > 0 ? dynamic_cast<juce::FileChooserDialogBox*> (manager->getModalComponent (0))
                                                    : nullptr;
    }

    void clickDialogButton (juce::FileChooserDialogBox& dialog, const juce::String& text)
    {
        // The button is matched by its exact text. An ASSERT failure in this void helper ends only
        // the helper, not the calling test.
        auto* button = findComponent<juce::TextButton> (dialog, [&] (juce::TextButton& b) { return b.getButtonText() == text; });
        ASSERT_NE (button, nullptr) << text;
        button->triggerClick();
        // Pumping lets whatever the click posts be handled before the caller checks the model.
        pumpMessages (100);
    }

    std::unique_ptr<CabSelectionControls> strip;
    std::vector<Alert> alerts;
};
} // namespace

TEST_F (CabSelectionControlsTest, TheStripLaysOutFourBoxesWithTheirCaptions)
{
    // The strip gives itself this size on construction, before any parent lays it out.
    EXPECT_EQ (strip->getBounds(), juce::Rectangle<int> (0, 0, 1600, 120));
    // For each slot: cabinet box at x, microphone box 290 to its right, both 240 by 30 at y 20.
    // For example, cab2's cabinet box is at 908 and its microphone box at 1198.
    const std::tuple<CabIdentifier, const char*, const char*, int> boxes[] = {
        { CabMicSettingsModel::cab1, "Left Speaker", "Left Microphone", 150 },
        { CabMicSettingsModel::cab2, "Right Speaker", "Right Microphone", 908 },
    };
    for (const auto& [cab, cabName, micName, x] : boxes)
    {
        EXPECT_EQ (cabBox (cab).getName(), cabName);
        EXPECT_EQ (micBox (cab).getName(), micName);
        EXPECT_EQ (cabBox (cab).getBounds(), juce::Rectangle<int> (x, 20, 240, 30));
        EXPECT_EQ (micBox (cab).getBounds(), juce::Rectangle<int> (x + 290, 20, 240, 30));
        for (auto* box : { &cabBox (cab), &micBox (cab) })
        {
            EXPECT_FALSE (box->isTextEditable());
            EXPECT_EQ (box->getJustificationType(), juce::Justification (juce::Justification::centred));
            // Both boxes of both slots use this look and feel, not the default one.
            EXPECT_NE (dynamic_cast<ComboBoxPopUpOpsitionUpwardsLnF*> (&box->getLookAndFeel()), nullptr);
        }
    }

    // Captions are collected in child order. Each sits directly above its box, at y 0 and 20 high,
    // with the box's x and width.
    juce::StringArray captions;
    for (auto* child : strip->getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            captions.add (label->getText() + " " + label->getBounds().toString());
    EXPECT_EQ (captions.joinIntoString (", "),
               "SPEAKER 1 150 0 240 20, MIC 1 440 0 240 20, SPEAKER 2 908 0 240 20, MIC 2 1198 0 240 20");
}

TEST_F (CabSelectionControlsTest, TheCabinetBoxListsTheUserFileOnlyWhenThereIsOne)
{
    juce::StringArray expected;
    // Built-in cabinets take ids 1 to n in model order. Load Custom IR (999) and Bypass (1000)
    // always come last, and no user-file item is listed yet.
    for (size_t i = 0; i < model().cabs.size(); ++i)
        expected.add (juce::String ((int) i + 1) + " " + model().cabs[i]->name);
    expected.add ("999 Load Custom IR");
    expected.add ("1000 Bypass");
    EXPECT_EQ (itemsOf (cabBox()), expected);
    EXPECT_EQ (cabBox().getSelectedId(), 1);

    // The file is given to the model directly rather than through the strip, so the box changes
    // only through the model's notification.
    const auto file = writeTempFile (makeWav (delta (480), 48000.0, 24), "My Cab 4x12.wav");
    model().setUserIrFile (CabMicSettingsModel::cab1, file.getFullPathName());
    pumpMessages();
    // The user file appears as id 998, named by its file name, just before Load Custom IR and
    // Bypass.
    expected.insert (expected.size() - 2, "998 My Cab 4x12.wav");
    EXPECT_EQ (itemsOf (cabBox()), expected);
    EXPECT_EQ (cabBox().getSelectedId(), CabSelectionControls::userIrItemId);
    EXPECT_EQ (cabBox().getText(), "My Cab 4x12.wav");
    // Like bypass, a user IR leaves no microphone to choose, so the microphone box is disabled.
    EXPECT_FALSE (micBox().isEnabled());

    // The file stays listed after the slot goes back to a built-in cabinet, and brings it back without a
    // chooser; the other slot never lists it.
    choose (cabBox(), 2);
    pumpMessages();
    // Id 2 selects cabinet index 1: built-in item ids are index + 1.
    EXPECT_EQ (model().getCabState (CabMicSettingsModel::cab1), CabMicSettingsModel::builtInCab);
    EXPECT_EQ (model().getCurrentCabIndex (CabMicSettingsModel::cab1), 1);
    EXPECT_TRUE (micBox().isEnabled());
    EXPECT_EQ (itemsOf (cabBox()), expected);
    choose (cabBox(), CabSelectionControls::userIrItemId);
    pumpMessages();
    EXPECT_EQ (model().getCabState (CabMicSettingsModel::cab1), CabMicSettingsModel::userIr);
    // Picking 998 switches back to the remembered file directly; no chooser is created.
    EXPECT_EQ (strip->getFileChooser(), nullptr);
    // Only cab1 has a user file, so cab2's box lists no 998 item.
    EXPECT_EQ (itemsOf (cabBox (CabMicSettingsModel::cab2)).joinIntoString ("|").contains ("998"), false);

    // The microphone box lists the first cabinet's microphones.
    juce::StringArray mics;
    for (size_t i = 0; i < model().cabs.front()->mics.size(); ++i)
        mics.add (juce::String ((int) i + 1) + " " + model().cabs.front()->mics[i]->name);
    EXPECT_EQ (itemsOf (micBox()), mics);
}

TEST_F (CabSelectionControlsTest, EachCabinetItemDoesWhatItSays)
{
    // The test works only on cab2, and its last checks show that cab1 was never changed.
    const auto slot = CabMicSettingsModel::cab2;
    choose (cabBox (slot), CabSelectionControls::bypassItemId);
    pumpMessages();
    EXPECT_EQ (model().getCabState (slot), CabMicSettingsModel::bypass);
    EXPECT_EQ (cabBox (slot).getSelectedId(), CabSelectionControls::bypassItemId);
    EXPECT_FALSE (micBox (slot).isEnabled());

    // No user file yet: the item is absent, and the model ignores it anyway.
    strip->cabSelected (slot, CabSelectionControls::userIrItemId);
    pumpMessages();
    EXPECT_EQ (model().getCabState (slot), CabMicSettingsModel::bypass);

    // The last built-in id equals cabs.size(), which maps to index size − 1.
    choose (cabBox (slot), (int) model().cabs.size());
    pumpMessages();
    EXPECT_EQ (model().getCabState (slot), CabMicSettingsModel::builtInCab);
    EXPECT_EQ (model().getCurrentCabIndex (slot), (int) model().cabs.size() - 1);
    EXPECT_TRUE (micBox (slot).isEnabled());

    strip->cabSelected (slot, 0); // nothing selected selects nothing
    pumpMessages();
    EXPECT_EQ (model().getCurrentCabIndex (slot), (int) model().cabs.size() - 1);

    // Microphone ids follow the same rule: id 3 selects index 2.
    choose (micBox (slot), 3);
    pumpMessages();
    EXPECT_EQ (model().getCurrentMicIndex (slot), 2);

    // The first slot was never touched.
    EXPECT_EQ (model().getCabState (CabMicSettingsModel::cab1), CabMicSettingsModel::builtInCab);
    EXPECT_EQ (cabBox().getSelectedId(), 1);
}

TEST_F (CabSelectionControlsTest, ARestoredStateReselectsTheBoxesWithoutTouchingTheModel)
{
    // The state round-trips through the model's XML with the first slot's indices edited. The
    // model's notifications then reselect the boxes: cabinet index 1 shows as id 2 and microphone
    // index 3 as id 4.
    auto state = model().writeUserCabSettings();
    auto* first = state->getChildElement (0);
    first->setAttribute ("currentCabIndex", 1);
    first->setAttribute ("currentMicIndex", 3);
    model().readUserCabSettings (state.get());
    pumpMessages();
    EXPECT_EQ (cabBox().getSelectedId(), 2);
    EXPECT_EQ (micBox().getSelectedId(), 4);
    // The model still holds the restored index, so reselecting the box did not write a choice back
    // into the model.
    EXPECT_EQ (model().getCurrentMicIndex (CabMicSettingsModel::cab1), 3);

    // Indices from outside the setup select no item rather than another one.
    model().slots[0].currentCabIndex = 99;
    model().slots[0].currentMicIndex = 42;
    model().notifyObservers (CabMicSettingsModel::cab1, CabMicSettingsModel::CabModelChangeNotification::cabChanged);
    model().notifyObservers (CabMicSettingsModel::cab1, CabMicSettingsModel::CabModelChangeNotification::micChanged);
    pumpMessages();
    EXPECT_EQ (cabBox().getSelectedId(), 0);
    EXPECT_EQ (micBox().getSelectedId(), 0);

    // A user state without a file lists no file and selects nothing.
    model().slots[0].cabState = CabMicSettingsModel::userIr;
    model().notifyObservers (CabMicSettingsModel::cab1, CabMicSettingsModel::CabModelChangeNotification::userIrChanged);
    pumpMessages();
    EXPECT_EQ (cabBox().getSelectedId(), 0);
    EXPECT_EQ (cabBox().indexOfItemId (CabSelectionControls::userIrItemId), -1);
}

TEST_F (CabSelectionControlsTest, AChosenFileIsCheckedFromItsHeader)
{
    // Used both as an accepted case and as the source of the truncated header, its first 30 bytes.
    const auto good = makeWav (delta (480, 0, 0.5f), 48000.0, 24);
    juce::MemoryBlock text;
    text.append ("this is a text file\n", 20);

    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
        bool accepted;
    };
    // Accepted: 16 or 24 bits at 44.1, 48 or 96 kHz, matching the alert's text. Refused: other bit
    // depths, other rates, bytes that are not a WAV, a cut header, and an empty file.
    const Case cases[] = {
        { "16-bit 44100.wav", makeWav (delta (441), 44100.0, 16), true },
        { "24-bit 48000.wav", good, true },
        { "24-bit 96000.wav", makeWav (delta (960), 96000.0, 24), true },
        { "32-bit float.wav", makeWav (delta (480), 48000.0, 32), false },
        { "8-bit.wav", makeWav (delta (480), 48000.0, 8), false },
        { "88200.wav", makeWav (delta (882), 88200.0, 16), false },
        { "192000.wav", makeWav (delta (1920), 192000.0, 24), false },
        { "text.wav", text, false },
        { "truncated header.wav", juce::MemoryBlock (good.getData(), 30), false },
        { "empty.wav", {}, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each case starts from a built-in cabinet with no alerts recorded. A refusal then shows
        // as a switch to bypass, and earlier cases' alerts do not count.
        model().setCabIndex (CabMicSettingsModel::cab1, 1);
        pumpMessages();
        alerts.clear();

        auto file = writeTempFile (c.bytes, c.name);
        if (c.bytes.isEmpty())
            ASSERT_TRUE (file.create()); // writing nothing leaves no file
        // Called directly, with the path the chooser would answer.
        strip->irFileChosen (CabMicSettingsModel::cab1, file.getFullPathName());
        pumpMessages();

        if (c.accepted)
        {
            EXPECT_TRUE (alerts.empty());
            EXPECT_EQ (model().getCabState (CabMicSettingsModel::cab1), CabMicSettingsModel::userIr);
            EXPECT_EQ (model().getUserIrFile (CabMicSettingsModel::cab1), file.getFullPathName());
            EXPECT_EQ (cabBox().getText(), file.getFileName());
        }
        else
        {
            // Exactly one alert per refused file. A refused file bypasses the slot rather than
            // keeping the cabinet it had.
            ASSERT_EQ (alerts.size(), 1u);
            EXPECT_EQ (alerts[0].title, "Not supported file format");
            EXPECT_EQ (alerts[0].message, "Supported file format: Wav file, 16/24 bits, 44.1khz, 48khz, 96khz.");
            EXPECT_EQ (model().getCabState (CabMicSettingsModel::cab1), CabMicSettingsModel::bypass);
            EXPECT_EQ (cabBox().getSelectedId(), CabSelectionControls::bypassItemId);
        }

        // Taken or not, the next chooser starts at this file.
        EXPECT_EQ (CabSelectionControls::getChooserStartLocation(), file);
    }
}

TEST_F (CabSelectionControlsTest, NoAnswerOrAVanishedFileBypassesSilentlyAndIsNotRemembered)
{
    // Captured first, to show that neither answer below moves where the next chooser starts.
    const auto before = CabSelectionControls::getChooserStartLocation();
    // The two answers: an empty path, as when the user gives none, and a path in the test home
    // that was never written.
    for (const auto& path : { juce::String(), testHome().getChildFile ("gone.wav").getFullPathName() })
    {
        model().setCabIndex (CabMicSettingsModel::cab2, 2);
        pumpMessages();
        strip->irFileChosen (CabMicSettingsModel::cab2, path);
        pumpMessages();
        // Both answers bypass the slot, and neither raises an alert.
        EXPECT_EQ (model().getCabState (CabMicSettingsModel::cab2), CabMicSettingsModel::bypass) << path;
        EXPECT_EQ (cabBox (CabMicSettingsModel::cab2).getText(), "Bypass") << path;
    }
    EXPECT_TRUE (alerts.empty());
    EXPECT_EQ (CabSelectionControls::getChooserStartLocation(), before);
}

TEST (CabSelectionControlsMusicFolder, OnlyTheUsersMusicFolderAndItsSubfoldersCount)
{
    // liesInMusicFolder takes the folder as an argument, so this table needs no real home folder.
    // Paths at any depth below Music count. Documents/Music, a sibling named Musical, a file named
    // Music.wav, another volume or user, and a path climbing out with .. do not.
    const juce::File music ("/Users/someone/Music");
    const std::pair<const char*, bool> table[] = {
        { "/Users/someone/Music/cab.wav", true },
        { "/Users/someone/Music/IRs/my_awesome_cab.wav", true },
        { "/Users/someone/Music/a/b/c/deep.wav", true },
        { "/Users/someone/Documents/Music/cab.wav", false },
        { "/Users/someone/Musical/cab.wav", false },
        { "/Users/someone/Music.wav", false },
        { "/Volumes/Music/cab.wav", false },
        { "/Users/other/Music/cab.wav", false },
        { "/Users/someone/Music/../Documents/cab.wav", false },
    };
    for (const auto& [path, inside] : table)
        EXPECT_EQ (CabSelectionControls::liesInMusicFolder (juce::File (path), music), inside) << path;

    // With no Music folder at all, nothing lies in it.
    EXPECT_FALSE (CabSelectionControls::liesInMusicFolder (juce::File ("/cab.wav"), juce::File()));
}

TEST_F (CabSelectionControlsTest, TheChooserStartsAtTheLastFileAndCancellingBypasses)
{
    if (! haveDisplay())
        GTEST_SKIP() << "the file chooser needs a display";

    // A refused file still becomes the chooser's start location. Its alert is the one counted at
    // the end. Setting a built-in cabinet afterwards makes the later switch to bypass visible.
    const auto refused = writeTempFile (makeWav (delta (882), 88200.0, 16), "refused.wav");
    strip->irFileChosen (CabMicSettingsModel::cab1, refused.getFullPathName());
    model().setCabIndex (CabMicSettingsModel::cab1, 1);
    pumpMessages();

    // Choosing Load Custom IR opens the chooser as a modal dialog. Until it answers, the box keeps
    // showing that item.
    choose (cabBox(), CabSelectionControls::loadCustomIrItemId);
    auto* dialog = openDialog();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getName(), "Please select the IR file.");
    EXPECT_EQ (cabBox().getText(), "Load Custom IR"); // until the chooser answers
    auto* browser = findComponent<juce::FileBrowserComponent> (*dialog);
    ASSERT_NE (browser, nullptr);
    // The browser preselects the file last given to the strip, even though it was refused.
    EXPECT_EQ (browser->getSelectedFile (0), refused);

    // Cancelling counts as no answer: the slot is bypassed and no second alert appears.
    clickDialogButton (*dialog, "Cancel");
    EXPECT_EQ (openDialog(), nullptr);
    EXPECT_EQ (model().getCabState (CabMicSettingsModel::cab1), CabMicSettingsModel::bypass);
    EXPECT_EQ (cabBox().getText(), "Bypass");
    EXPECT_TRUE (alerts.size() == 1); // the refused file's, nothing more
}

TEST_F (CabSelectionControlsTest, AFileChosenInTheChooserBecomesTheSlotsImpulseResponse)
{
    if (! haveDisplay())
        GTEST_SKIP() << "the file chooser needs a display";

    const auto file = writeTempFile (makeWav (delta (480), 48000.0, 24), "chosen.wav");
    // The chooser starts on the last IR file kept in AppSettings, so Open accepts it without
    // browsing.
    AppSettings::getInstance()->setLastIRFile (file);

    choose (cabBox (CabMicSettingsModel::cab2), CabSelectionControls::loadCustomIrItemId);
    auto* dialog = openDialog();
    ASSERT_NE (dialog, nullptr);
    clickDialogButton (*dialog, "Open");
    EXPECT_EQ (model().getCabState (CabMicSettingsModel::cab2), CabMicSettingsModel::userIr);
    EXPECT_EQ (model().getUserIrFile (CabMicSettingsModel::cab2), file.getFullPathName());
    EXPECT_EQ (cabBox (CabMicSettingsModel::cab2).getText(), "chosen.wav");
    EXPECT_TRUE (alerts.empty());
}

TEST_F (CabSelectionControlsTest, AChooserClosedByTheApplicationOrWithTheStripLeavesTheSlotAsItWas)
{
    if (! haveDisplay())
        GTEST_SKIP() << "the file chooser needs a display";

    // Cabinet index 2, shown as id 3, is the state that each closing below must leave alone.
    model().setCabIndex (CabMicSettingsModel::cab1, 2);
    pumpMessages();

    // Quitting closes every modal window: that is no answer from the user.
    choose (cabBox(), CabSelectionControls::loadCustomIrItemId);
    ASSERT_NE (openDialog(), nullptr);
    // This stands in for quitting. The true result shows there was a modal component to cancel.
    EXPECT_TRUE (juce::ModalComponentManager::getInstance()->cancelAllModalComponents());
    pumpMessages (100);
    EXPECT_EQ (openDialog(), nullptr);
    EXPECT_EQ (model().getCabState (CabMicSettingsModel::cab1), CabMicSettingsModel::builtInCab);
    EXPECT_EQ (model().getCurrentCabIndex (CabMicSettingsModel::cab1), 2);
    EXPECT_EQ (cabBox().getSelectedId(), 3);

    // A chooser opened for one slot and then for the other: the first slot keeps its state and shows it.
    choose (cabBox(), CabSelectionControls::loadCustomIrItemId);
    // A second chooser, for cab2, opens while cab1's is open. Cab1's box goes back to showing its
    // cabinet, and the model is unchanged.
    strip->openIRFileSelection (CabMicSettingsModel::cab2);
    pumpMessages (100);
    EXPECT_EQ (cabBox().getSelectedId(), 3);
    EXPECT_EQ (model().getCabState (CabMicSettingsModel::cab1), CabMicSettingsModel::builtInCab);

    // The editor closes while the chooser is open: its answer never reaches the strip that is gone.
    ASSERT_NE (openDialog(), nullptr);
    // Destroying the strip while cab2's chooser is open closes the chooser. Cab2 keeps its
    // cabinet, and no alert is raised.
    strip.reset();
    pumpMessages (100);
    EXPECT_EQ (openDialog(), nullptr);
    EXPECT_EQ (model().getCabState (CabMicSettingsModel::cab2), CabMicSettingsModel::builtInCab);
    EXPECT_TRUE (alerts.empty());
}

// The alert about a refused file goes with the strip that showed it, at once; another strip's alert stays.
TEST_F (CabSelectionControlsTest, ARefusedFilesAlertGoesWithItsStripAndNoOtherAlert)
{
    if (! haveDisplay())
        GTEST_SKIP() << "the alert needs a display";

    // These new strips keep their own showAlert, unlike the fixture's strip, so an 8-bit file
    // raises a real alert window.
    const auto refused = writeTempFile (makeWav (delta (480), 48000.0, 8), "8-bit.wav");
    // Each strip's alert is taken as whatever is modal right after the refusal. The SafePointer
    // turns null once that window is deleted.
    const auto showAlertIn = [&] (CabSelectionControls& shower) {
        shower.irFileChosen (CabMicSettingsModel::cab1, refused.getFullPathName());
        auto* alert = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
        EXPECT_NE (alert, nullptr);
        if (alert != nullptr)
            EXPECT_EQ (alert->getName(), CabSelectionControls::formatAlertTitle);
        return juce::Component::SafePointer<juce::AlertWindow> (alert);
    };

    auto first = std::make_unique<CabSelectionControls> (&model());
    auto second = std::make_unique<CabSelectionControls> (&model());
    const auto firstAlert = showAlertIn (*first);
    const auto secondAlert = showAlertIn (*second);
    // Each strip raised its own window.
    ASSERT_TRUE (firstAlert != nullptr && secondAlert != nullptr && firstAlert != secondAlert);

    // Destroying the second strip deletes its alert at once, without pumping messages, while the
    // first strip's alert stays modal.
    second.reset();
    EXPECT_EQ (secondAlert, nullptr);
    ASSERT_NE (firstAlert, nullptr);
    EXPECT_TRUE (firstAlert->isCurrentlyModal (false));

    first.reset();
    EXPECT_EQ (firstAlert, nullptr);
    // Once both strips are gone no modal component remains, and the model keeps the bypass that
    // the refusal set.
    pumpMessages (20);
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
    EXPECT_EQ (model().getCabState (CabMicSettingsModel::cab1), CabMicSettingsModel::bypass);
}
