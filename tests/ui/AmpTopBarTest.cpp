#include "model/UserPresetFile.h"
#include "support/DamagedPresetFiles.h"
#include "ui/EditorFixture.h"

#include <atomic>
#include <chrono>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
using namespace zarvo::test;

class AmpTopBarTest : public EditorFixture
{
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        openBar();
    }

    // Opens the editor and answers its boxes here; the bar's own way of showing them is kept in realBoxes.
    void openBar (MessageBoxAnswerConvention convention = MessageBoxAnswerConvention::firstButtonIsOne)
    {
        bar = &answeredHere (openEditor().getTopBar(), convention);
    }

    AmpTopBar& answeredHere (AmpTopBar& topBar, MessageBoxAnswerConvention convention = MessageBoxAnswerConvention::firstButtonIsOne)
    {
        realBoxes = topBar.showMessageBox;
        topBar.answerConvention = convention;
        topBar.showMessageBox = [this] (const juce::MessageBoxOptions& options, std::function<void (int)> answer) {
            shownBoxes.push_back (options);
            pendingAnswer = std::move (answer);
        };
        return topBar;
    }

    void answer (int result)
    {
        ASSERT_TRUE (pendingAnswer != nullptr);
        auto call = std::move (pendingAnswer);
        pendingAnswer = nullptr;
        call (result);
    }

    SoundSettings& model (int index) { return *processor->ampModelList.amps[(size_t) index]; }

    // The user presets of a model as its file holds them, read from disk by a new reader.
    juce::StringArray presetNamesOnDisk (int index)
    {
        juce::PropertiesFile file (model (index).userPresetFileOptions);
        juce::StringArray names;
        if (const auto stored = juce::parseXML (file.getValue (SoundSettings::userPresetsKey)))
            for (auto* preset : stored->getChildIterator())
                names.add (preset->getStringAttribute ("name"));
        return names;
    }

    // The user presets of a model's file, read anew, in order: "name drive, ..." (the drive each state sets).
    juce::String presetsOnDisk (int index)
    {
        const UserPresetFile file (model (index).userPresetFileOptions);
        juce::StringArray entries;
        for (const auto& preset : file.readPresets())
            entries.add (preset->name + " " + driveOf (*preset));
        return entries.joinIntoString (", ");
    }

    // The presets a bar lists, in order: "name, ...".
    static juce::String listed (AmpTopBar& topBar)
    {
        juce::StringArray items;
        for (int i = 0; i < topBar.presetComboBox->getNumItems(); ++i)
            items.add (topBar.presetComboBox->getItemText (i));
        return items.joinIntoString (", ");
    }

    static juce::String driveOf (const PresetSetting& preset)
    {
        if (preset.state != nullptr)
            for (auto* param : preset.state->getChildWithTagNameIterator ("PARAM"))
                if (param->getStringAttribute ("id") == ZarvoIds::drive)
                    return juce::String (param->getDoubleAttribute ("value"), 2);
        return "-";
    }

    void typeName (const juce::String& name)
    {
        bar->saveButton->triggerClick();
        pumpMessages (5);
        ASSERT_TRUE (bar->nameEditor->isVisible());
        bar->nameEditor->setText (name, false);
    }

    // The name editor hands Return and Escape to its listeners on the next turn of the message loop.
    void pressKey (int key)
    {
        bar->nameEditor->keyPressed (juce::KeyPress (key));
        pumpMessages (5);
    }

    void saveAs (const juce::String& name)
    {
        typeName (name);
        pressKey (juce::KeyPress::returnKey);
    }

    // Another instance (another plug-in instance, or the application) with the same models on the same preset
    // files; its editor is closed when it goes.
    struct SecondInstance
    {
        SecondInstance()
        {
            installFixtureModels (processor, { 3, 2, 4 });
            for (auto& m : processor.ampModelList.amps)
                m->userPresetFileOptions = SoundSettings::makeUserPresetFileOptions (m->name);
        }
        ~SecondInstance() { closeEditorOf (&processor); }

        // Its top bar, with the bar's own boxes.
        AmpTopBar& openBar() { return dynamic_cast<ZarvoAudioProcessorEditor&> (*processor.createEditorIfNeeded()).getTopBar(); }

        ZarvoAudioProcessor processor;
    };

    AmpTopBar* bar = nullptr;
    AmpTopBar::MessageBoxShower realBoxes;
    std::vector<juce::MessageBoxOptions> shownBoxes;
    std::function<void (int)> pendingAnswer;
};
} // namespace

TEST_F (AmpTopBarTest, ListsShowTheModelsAndTheCurrentModelsPresets)
{
    EXPECT_EQ (bar->ampComboBox->getNumItems(), 3);
    EXPECT_EQ (bar->ampComboBox->getText(), "Fixture 0");
    EXPECT_EQ (bar->presetComboBox->getNumItems(), 3);
    EXPECT_EQ (bar->presetComboBox->getSelectedItemIndex(), 0);
    EXPECT_EQ (bar->ampLabel->getText(), "AMP");
    EXPECT_EQ (bar->presetLabel->getText(), "PRESET\n");
    EXPECT_EQ (bar->presetComboBox->getBounds(), juce::Rectangle<int> (1348, 33, 200, 39));
    EXPECT_EQ (bar->saveButton->getBounds(), juce::Rectangle<int> (1395, 81, 46, 16));
    EXPECT_EQ (&bar->saveButton->getLookAndFeel(), &bar->presetButtonLookAndFeel.get());
    EXPECT_FALSE (bar->nameEditor->isVisible());

    // A preset without a name has no item; the ones after it keep their places in the model's list.
    model (0).presets[1]->name = {};
    bar->updatePresetList();
    EXPECT_EQ (bar->presetComboBox->getNumItems(), 2);
    bar->presetComboBox->setSelectedItemIndex (1, juce::sendNotificationSync);
    EXPECT_EQ (model (0).currentPresetIndex, 2);
}

TEST_F (AmpTopBarTest, ChoosingAModelEmptiesThePresetChoiceUntilAPresetIsChosen)
{
    bar->ampComboBox->setSelectedItemIndex (2, juce::sendNotificationSync);
    EXPECT_EQ (processor->ampModelList.currentAmpIndex.load(), 2);
    pumpMessages (20);
    EXPECT_EQ (bar->presetComboBox->getNumItems(), 4);
    EXPECT_EQ (bar->presetComboBox->getSelectedId(), 0);
    EXPECT_EQ (bar->presetComboBox->getText(), "");

    bar->presetComboBox->setSelectedItemIndex (3, juce::sendNotificationSync);
    EXPECT_EQ (model (2).currentPresetIndex, 3);
    EXPECT_FLOAT_EQ (parameterOf (*processor, ZarvoIds::drive).convertFrom0to1 (parameterValue (*processor, ZarvoIds::drive)),
                     fixtureDrive (2, 3));
    pumpMessages (20);
    EXPECT_EQ (bar->presetComboBox->getSelectedItemIndex(), 3);
}

// While audio plays, a model chosen in the bar changes the sound only under the processor's hold of the sound
// switch: a thread that watches the current model sees the hold already in place whenever it sees a new model,
// so no block can be processed with the new model's input range and without the hold.
TEST_F (AmpTopBarTest, CrossThreadChoosingAModelHoldsTheSoundBeforeTheModelChanges)
{
    prepare (48000.0, 64);
    auto& values = processor->getAudioParameterValues();
    auto& index = processor->ampModelList.currentAmpIndex;

    std::atomic<bool> watching { false }, stop { false };
    std::atomic<int> changesSeen { 0 }, seenWithoutHold { 0 };
    std::thread watcher ([&] {
        int last = index.load();
        watching = true;
        while (! stop.load())
        {
            const int now = index.load();
            if (now == last)
                continue;
            if (! values.isHeld())
                ++seenWithoutHold;
            ++changesSeen;
            last = now;
        }
    });

    while (! watching.load())
        std::this_thread::yield();

    constexpr int choices = 50;
    for (int i = 0; i < choices; ++i)
    {
        values.release(); // no audio runs: the last choice's hold ends here, and each choice starts unheld
        bar->ampComboBox->setSelectedItemIndex (1 + i % 2, juce::sendNotificationSync);
        for (int wait = 0; wait < 5000 && changesSeen.load() <= i; ++wait)
            std::this_thread::sleep_for (std::chrono::microseconds (200));
    }
    stop = true;
    watcher.join();

    EXPECT_EQ (changesSeen.load(), choices);
    EXPECT_EQ (seenWithoutHold.load(), 0);
}

TEST_F (AmpTopBarTest, ARestoredStateShowsTheModelAndNoPreset)
{
    closeEditorOf (processor.get());
    restore ("<ZarvoV2021.1 AmpNr=\"1\"/>");
    auto& fresh = openEditor().getTopBar();
    EXPECT_EQ (fresh.ampComboBox->getText(), "Fixture 1");
    EXPECT_EQ (fresh.presetComboBox->getSelectedId(), 0);
    EXPECT_EQ (fresh.presetComboBox->getText(), "");

    // A restore with the editor open does the same at once.
    fresh.presetComboBox->setSelectedItemIndex (1, juce::dontSendNotification);
    restore ("<ZarvoV2021.1 AmpNr=\"2\"/>");
    EXPECT_EQ (fresh.ampComboBox->getText(), "Fixture 2");
    EXPECT_EQ (fresh.presetComboBox->getSelectedId(), 0);
}

// A restored state's presetNr is not applied but saved back, until the user chooses in the top bar.
TEST_F (AmpTopBarTest, ChoosingAModelOrPresetOrSavingOneEndsTheRestoredPresetNumber)
{
    const auto savedPresetNr = [this] { return documentOf (saveState())->getStringAttribute ("presetNr"); };
    const struct
    {
        const char* what;
        std::function<void()> choose;
        const char* expected;
    } cases[] = {
        { "a model", [this] { bar->ampComboBox->setSelectedItemIndex (2, juce::sendNotificationSync); }, "0" },
        { "a preset", [this] { bar->presetComboBox->setSelectedItemIndex (2, juce::sendNotificationSync); }, "2" },
        { "a saved preset", [this] { saveAs ("Mine"); }, "3" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        installFixtureModels (*processor, { 3, 2, 4 });
        for (auto& m : processor->ampModelList.amps)
            m->userPresetFileOptions = SoundSettings::makeUserPresetFileOptions (m->name);
        restore ("<ZarvoV2021.1 AmpNr=\"0\" presetNr=\"1\"/>");
        pumpMessages (10);
        EXPECT_EQ (model (0).currentPresetIndex, 0);
        EXPECT_EQ (savedPresetNr(), "1");

        c.choose();
        pumpMessages (10);
        EXPECT_EQ (savedPresetNr(), c.expected);
    }
}

TEST_F (AmpTopBarTest, SaveShowsTheNameEditorThenSavesUnderTheNameOrUntitled)
{
    const float driveBefore = parameterValue (*processor, ZarvoIds::drive);
    bar->saveButton->triggerClick();
    pumpMessages (5);
    EXPECT_TRUE (bar->nameEditor->isVisible());
    EXPECT_TRUE (presetNamesOnDisk (0).isEmpty());

    // SAVE again with nothing typed.
    bar->saveButton->triggerClick();
    pumpMessages (5);
    EXPECT_FALSE (bar->nameEditor->isVisible());
    EXPECT_EQ (presetNamesOnDisk (0), juce::StringArray ("Untitled"));

    // Return saves the typed name; the preset choice shows it, last, and the sound is unchanged.
    saveAs ("Crunchy");
    EXPECT_FALSE (bar->nameEditor->isVisible());
    EXPECT_EQ (bar->nameEditor->getText(), "");
    EXPECT_EQ (presetNamesOnDisk (0), juce::StringArray ("Untitled", "Crunchy"));
    EXPECT_EQ (bar->presetComboBox->getNumItems(), 5);
    EXPECT_EQ (bar->presetComboBox->getSelectedItemIndex(), 4);
    EXPECT_EQ (bar->presetComboBox->getText(), "Crunchy");
    EXPECT_EQ (parameterValue (*processor, ZarvoIds::drive), driveBefore);

    // The same name again: both kept.
    saveAs ("Crunchy");
    EXPECT_EQ (presetNamesOnDisk (0), juce::StringArray ("Untitled", "Crunchy", "Crunchy"));

    // The saved state is the sound: the parameters and exactly one cabinet element.
    const auto& saved = *model (0).presets.back()->state;
    EXPECT_EQ (saved.getTagName(), ZarvoIds::stateType);
    int cabElements = 0;
    for (auto* child : saved.getChildIterator())
        cabElements += child->getTagName().equalsIgnoreCase ("UserCabSettings") ? 1 : 0;
    EXPECT_EQ (cabElements, 1);

    // Escape hides and empties the editor and saves nothing.
    typeName ("Never");
    pressKey (juce::KeyPress::escapeKey);
    EXPECT_FALSE (bar->nameEditor->isVisible());
    EXPECT_EQ (bar->nameEditor->getText(), "");
    EXPECT_EQ (presetNamesOnDisk (0).size(), 3);
    EXPECT_TRUE (shownBoxes.empty());
}

TEST_F (AmpTopBarTest, DeleteAsksAndRemovesTheUserPresetOnlyOnYes)
{
    saveAs ("Keep");
    saveAs ("Gone");
    ASSERT_EQ (model (0).currentPresetIndex, 4);
    const float driveBefore = parameterValue (*processor, ZarvoIds::drive);

    bar->deleteButton->triggerClick();
    pumpMessages (5);
    ASSERT_EQ (shownBoxes.size(), 1u);
    EXPECT_EQ (shownBoxes[0].getTitle(), "Are you sure?");
    EXPECT_EQ (shownBoxes[0].getMessage(), "Do you want to delete Gone preset?");
    EXPECT_EQ (shownBoxes[0].getIconType(), juce::MessageBoxIconType::QuestionIcon);
    ASSERT_EQ (shownBoxes[0].getNumButtons(), 2);
    EXPECT_EQ (shownBoxes[0].getButtonText (0), "Yes");
    EXPECT_EQ (shownBoxes[0].getButtonText (1), "No");

    answer (0);
    EXPECT_EQ (presetNamesOnDisk (0), juce::StringArray ("Keep", "Gone"));
    EXPECT_EQ (model (0).presets.size(), 5u);

    bar->deleteButton->triggerClick();
    pumpMessages (5);
    answer (1);
    EXPECT_EQ (presetNamesOnDisk (0), juce::StringArray ("Keep"));
    EXPECT_EQ (model (0).presets.size(), 4u);
    EXPECT_EQ (model (0).currentPresetIndex, 0);
    EXPECT_EQ (bar->presetComboBox->getSelectedItemIndex(), 0);
    EXPECT_EQ (parameterValue (*processor, ZarvoIds::drive), driveBefore);
}

TEST_F (AmpTopBarTest, DeleteOnAFactoryPresetDoesNothing)
{
    model (0).currentPresetIndex = 1;
    bar->deleteButton->triggerClick();
    pumpMessages (5);
    EXPECT_TRUE (shownBoxes.empty());
    EXPECT_EQ (model (0).presets.size(), 3u);
}

TEST_F (AmpTopBarTest, TheAnswerDeletesThePresetItNamedAfterAProgramChange)
{
    saveAs ("Named");
    saveAs ("Other");
    model (0).currentPresetIndex = 3; // "Named"
    bar->deleteButton->triggerClick();
    pumpMessages (5);
    ASSERT_EQ (shownBoxes.back().getMessage(), "Do you want to delete Named preset?");

    // While the question is open a program change moves to the user preset "Other".
    processor->runProgramChange (4);
    pumpMessages (20);
    ASSERT_EQ (model (0).currentPresetIndex, 4);

    answer (1);
    EXPECT_EQ (presetNamesOnDisk (0), juce::StringArray ("Other"));
    // "Other" is still the current preset.
    EXPECT_EQ (model (0).presets[(size_t) model (0).currentPresetIndex]->name, "Other");
    EXPECT_EQ (bar->presetComboBox->getText(), "Other");

    // A model change meanwhile: the question's preset goes from its own model.
    saveAs ("Fresh");
    bar->deleteButton->triggerClick();
    pumpMessages (5);
    processor->runProgramChange (10);
    pumpMessages (20);
    answer (1);
    EXPECT_EQ (presetNamesOnDisk (0), juce::StringArray ("Other"));
    EXPECT_EQ (processor->ampModelList.currentAmpIndex.load(), 1);
}

TEST_F (AmpTopBarTest, AnAnswerAfterTheEditorClosedReachesNothing)
{
    saveAs ("Stays");
    bar->deleteButton->triggerClick();
    pumpMessages (5);
    ASSERT_TRUE (pendingAnswer != nullptr);
    closeEditorOf (processor.get());
    answer (1);
    EXPECT_EQ (presetNamesOnDisk (0), juce::StringArray ("Stays"));
    EXPECT_EQ (model (0).presets.size(), 4u);
}

// The answers each kind of box gives for "Yes", "No", a box closed without a choice, and values no button gives.
TEST (MessageBoxAnswer, OnlyTheFirstButtonsAnswerIsYesInEachConvention)
{
    using C = MessageBoxAnswerConvention;
    struct Case
    {
        C convention;
        int result;
        bool yes;
    };
    const Case cases[] = {
        // The framework's Yes/No box on every platform, and its own alert window (escape and a quit close it as 0).
        { C::firstButtonIsOne, 1, true },  { C::firstButtonIsOne, 0, false }, { C::firstButtonIsOne, 2, false },
        { C::firstButtonIsOne, -1, false },
        // Native boxes shown from options (Windows, macOS): "Yes" 0, "No" 1, a cancelled Windows dialog 2.
        { C::buttonIndexFromZero, 0, true }, { C::buttonIndexFromZero, 1, false }, { C::buttonIndexFromZero, 2, false },
        { C::buttonIndexFromZero, -1, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (isFirstButtonAnswer (c.result, c.convention), c.yes) << (int) c.convention << " answered " << c.result;
}

TEST_F (AmpTopBarTest, InEachAnswerConventionOnlyYesDeletesAndNeverAfterTheEditorClosed)
{
    struct Convention
    {
        MessageBoxAnswerConvention convention;
        int yes, no, closed;
    };
    const Convention conventions[] = { { MessageBoxAnswerConvention::firstButtonIsOne, 1, 0, 0 },
                                       { MessageBoxAnswerConvention::buttonIndexFromZero, 0, 1, 2 } };

    for (const auto& c : conventions)
    {
        SCOPED_TRACE ((int) c.convention);
        closeEditorOf (processor.get());
        openBar (c.convention);
        saveAs ("Target");
        const auto before = presetNamesOnDisk (0);

        for (int answerGiven : { c.no, c.closed })
        {
            bar->deleteButton->triggerClick();
            pumpMessages (5);
            answer (answerGiven);
            EXPECT_EQ (presetNamesOnDisk (0), before) << "answered " << answerGiven;
            EXPECT_EQ (bar->presetComboBox->getText(), "Target");
        }

        // "Yes" after the editor closed reaches nothing.
        bar->deleteButton->triggerClick();
        pumpMessages (5);
        closeEditorOf (processor.get());
        answer (c.yes);
        EXPECT_EQ (presetNamesOnDisk (0), before);

        openBar (c.convention);
        bar->deleteButton->triggerClick();
        pumpMessages (5);
        answer (c.yes);
        EXPECT_EQ (presetNamesOnDisk (0).size(), before.size() - 1);
        EXPECT_EQ (model (0).currentPresetIndex, 0);
    }
}

// The bar's own question box, answered as a user does: only "Yes" deletes.
TEST_F (AmpTopBarTest, TheRealQuestionDeletesOnYesOnly)
{
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        GTEST_SKIP() << "the question box needs a display";

    bar->showMessageBox = realBoxes;
    saveAs ("Target");
    const auto question = [this] {
        bar->deleteButton->triggerClick();
        pumpMessages (5);
        auto* box = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
        EXPECT_NE (box, nullptr);
        if (box != nullptr)
        {
            EXPECT_EQ (box->getName(), "Are you sure?");
            EXPECT_EQ (box->getNumButtons(), 2);
        }
        return box;
    };

    const std::pair<const char*, std::function<void (juce::AlertWindow&)>> noAnswers[] = {
        { "No", [] (juce::AlertWindow& box) { box.triggerButtonClick ("No"); } },
        { "Escape", [] (juce::AlertWindow& box) { static_cast<juce::Component&> (box).keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)); } },
        { "closed by a quit", [] (juce::AlertWindow&) { juce::ModalComponentManager::getInstance()->cancelAllModalComponents(); } },
    };
    for (const auto& [what, give] : noAnswers)
    {
        SCOPED_TRACE (what);
        auto* box = question();
        ASSERT_NE (box, nullptr);
        give (*box);
        pumpMessages (20);
        EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
        EXPECT_EQ (presetNamesOnDisk (0), juce::StringArray ("Target"));
    }

    auto* box = question();
    ASSERT_NE (box, nullptr);
    box->triggerButtonClick ("Yes");
    pumpMessages (20);
    EXPECT_TRUE (presetNamesOnDisk (0).isEmpty());
    EXPECT_EQ (model (0).presets.size(), 3u);
}

// A box still open when its editor closes goes with it at once, as a box closed without a choice: the question
// deletes nothing, and the question another instance shows stays open and still answers.
TEST_F (AmpTopBarTest, AnOpenBoxGoesWithItsEditorAsClosedAndAnotherInstancesBoxStays)
{
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        GTEST_SKIP() << "the boxes need a display";

    SecondInstance second;

    bar->showMessageBox = realBoxes;
    saveAs ("Kept");
    auto* barA = bar;
    bar = &second.openBar(); // its own boxes
    saveAs ("Theirs");
    auto* barB = bar;
    bar = barA;
    const auto presetsOfA = model (0).presets;
    const int windowsBefore = juce::TopLevelWindow::getNumTopLevelWindows();

    const auto ask = [] (AmpTopBar& topBar) {
        topBar.deleteButton->triggerClick();
        pumpMessages (5);
        auto* box = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
        EXPECT_NE (box, nullptr);
        if (box != nullptr)
            EXPECT_EQ (box->getName(), "Are you sure?");
        return juce::Component::SafePointer<juce::AlertWindow> (box);
    };
    auto questionB = ask (*barB);
    const auto questionA = ask (*barA);
    ASSERT_TRUE (questionA != nullptr && questionB != nullptr && questionA != questionB);
    EXPECT_EQ (juce::TopLevelWindow::getNumTopLevelWindows(), windowsBefore + 2);

    // Gone with the editor before the message loop turns; its answer then comes as a closed box's.
    closeEditorOf (processor.get());
    EXPECT_EQ (questionA, nullptr);
    ASSERT_NE (questionB, nullptr);
    EXPECT_TRUE (questionB->isCurrentlyModal (false));
    pumpMessages (50);
    EXPECT_EQ (presetNamesOnDisk (0), juce::StringArray ({ "Kept", "Theirs" }));
    EXPECT_EQ (model (0).presets, presetsOfA);

    // The other instance's question still answers; asked again, it goes with its own editor.
    questionB->triggerButtonClick ("No");
    pumpMessages (20);
    EXPECT_EQ (presetNamesOnDisk (0), juce::StringArray ({ "Kept", "Theirs" }));
    questionB = ask (*barB);
    ASSERT_NE (questionB, nullptr);
    closeEditorOf (&second.processor);
    EXPECT_EQ (questionB, nullptr);
    pumpMessages (50);
    EXPECT_EQ (presetNamesOnDisk (0), juce::StringArray ({ "Kept", "Theirs" }));
    EXPECT_EQ (juce::TopLevelWindow::getNumTopLevelWindows(), windowsBefore);

    // The alert about a preset file that cannot be written goes the same way.
    openBar();
    bar->showMessageBox = realBoxes; // the new bar's own
    const auto file = model (0).userPresetFileOptions.getDefaultFile();
    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes) && file.deleteFile() && file.createDirectory());
    saveAs ("Lost");
    const juce::Component::SafePointer<juce::AlertWindow> alert (dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent()));
    ASSERT_NE (alert, nullptr);
    EXPECT_EQ (alert->getName(), "Presets not saved");
    closeEditorOf (processor.get());
    EXPECT_EQ (alert, nullptr);
    pumpMessages (20);
    EXPECT_EQ (juce::TopLevelWindow::getNumTopLevelWindows(), windowsBefore);
    ASSERT_TRUE (file.deleteRecursively() && file.replaceWithData (bytes.getData(), bytes.getSize()));
    EXPECT_EQ (presetNamesOnDisk (0), juce::StringArray ({ "Kept", "Theirs" }));
}

// Two instances on one settings folder (two plug-in instances, or the plug-in and the application): SAVE and
// DELETE change only the preset they are about, in the file as it is then; each instance shows the other's
// presets once it lists them again (editor opened, model changed, preset choice opened).
TEST_F (AmpTopBarTest, TwoInstancesSaveAndDeleteWithoutErasingEachOthersPresets)
{
    SecondInstance instance;
    auto& second = instance.processor;
    auto& barA = *bar;
    auto& barB = answeredHere (instance.openBar());
    const auto saveIn = [this] (AmpTopBar& topBar, ZarvoAudioProcessor& p, const juce::String& name, float drive) {
        auto* parameter = p.parameterTree.getParameter (ZarvoIds::drive);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (drive));
        bar = &topBar;
        saveAs (name);
    };
    const auto withFactory = [] (const juce::String& users) { return "Preset 0, Preset 1, Preset 2, " + users; };

    saveIn (barA, *processor, "Lead", 0.4f);
    saveIn (barB, second, "Rhythm", 0.6f);
    EXPECT_EQ (presetsOnDisk (0), "Lead 0.40, Rhythm 0.60");
    EXPECT_EQ (listed (barB), withFactory ("Lead, Rhythm"));
    EXPECT_EQ (barB.presetComboBox->getText(), "Rhythm");

    // A's editor opened again lists B's preset; B deletes A's preset after listing it.
    closeEditorOf (processor.get());
    auto& reopenedA = answeredHere (openEditor().getTopBar());
    EXPECT_EQ (listed (reopenedA), withFactory ("Lead, Rhythm"));
    barB.presetComboBox->setSelectedId (4, juce::sendNotificationSync); // "Lead"
    ASSERT_EQ (barB.presetComboBox->getText(), "Lead");
    barB.deleteButton->triggerClick();
    pumpMessages (5);
    answer (1);
    EXPECT_EQ (presetsOnDisk (0), "Rhythm 0.60");

    // A saves again with "Lead" still listed: it stays deleted, and B's preset stays.
    saveIn (reopenedA, *processor, "Solo", 0.8f);
    EXPECT_EQ (presetsOnDisk (0), "Rhythm 0.60, Solo 0.80");
    EXPECT_EQ (listed (reopenedA), withFactory ("Rhythm, Solo"));
    EXPECT_EQ (reopenedA.presetComboBox->getText(), "Solo");

    // B lists A's new preset after a model change and back.
    barB.ampComboBox->setSelectedId (2, juce::sendNotificationSync);
    pumpMessages (20);
    barB.ampComboBox->setSelectedId (1, juce::sendNotificationSync);
    pumpMessages (20);
    EXPECT_EQ (listed (barB), withFactory ("Rhythm, Solo"));

    // A file that cannot be read is left as it is: neither SAVE nor DELETE writes over it, and the lists stay.
    const auto file = model (0).userPresetFileOptions.getDefaultFile();
    ASSERT_TRUE (file.replaceWithText ("<?xml version=\"1.0\"?><PROPERTIES><VALUE name=\"Presets\" val=\"&lt;Presets&gt;&lt;Pre"));
    const auto bytes = file.loadFileAsString();
    shownBoxes.clear();
    saveIn (reopenedA, *processor, "Lost", 0.1f);
    barB.presetComboBox->setSelectedId (4, juce::sendNotificationSync); // "Rhythm"
    barB.deleteButton->triggerClick();
    pumpMessages (5);
    answer (1);
    EXPECT_EQ (file.loadFileAsString(), bytes);
    juce::StringArray titles;
    for (const auto& box : shownBoxes)
        titles.add (box.getTitle());
    // A's save says the file cannot be read (so A is not told again when its list is built); B's list, built when
    // it chose the preset, says so once; then B's question, and the alert for its delete.
    EXPECT_EQ (titles.joinIntoString (" | "), "Presets not saved | Presets not read | Are you sure? | Presets not saved");
    for (const auto& box : shownBoxes)
        if (box.getTitle() != "Are you sure?")
            EXPECT_TRUE (box.getMessage().contains (file.getFullPathName() + " cannot be read")) << box.getMessage();
    EXPECT_EQ (listed (reopenedA), withFactory ("Rhythm, Solo"));
    EXPECT_EQ (listed (barB), withFactory ("Rhythm, Solo"));
}

// Opening the preset choice lists the presets anew; a choice that showed no preset still shows none.
TEST_F (AmpTopBarTest, OpeningThePresetChoiceListsWhatOtherInstancesSaved)
{
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        GTEST_SKIP() << "the preset menu needs a display";

    saveAs ("Mine");
    SoundSettings other;
    other.userPresetFileOptions = model (0).userPresetFileOptions;
    ASSERT_TRUE (other.reloadUserPresets());
    ASSERT_TRUE (other.saveNewUserPreset ("Theirs", std::make_shared<juce::XmlElement> (*model (0).presets[0]->state)));

    EXPECT_EQ (bar->presetComboBox->getNumItems(), 4);
    bar->presetComboBox->showPopup();
    pumpMessages (5);
    bar->presetComboBox->hidePopup();
    EXPECT_EQ (bar->presetComboBox->getNumItems(), 5);
    EXPECT_EQ (bar->presetComboBox->getItemText (4), "Theirs");
    EXPECT_EQ (bar->presetComboBox->getText(), "Mine");

    bar->showPresetNotSet();
    ASSERT_EQ (other.presets.back()->name, "Theirs");
    other.currentPresetIndex = (int) other.presets.size() - 1;
    ASSERT_TRUE (other.deleteCurrentPreset());
    bar->presetComboBox->showPopup();
    pumpMessages (5);
    bar->presetComboBox->hidePopup();
    EXPECT_EQ (bar->presetComboBox->getNumItems(), 4);
    EXPECT_EQ (bar->presetComboBox->getSelectedId(), 0);
    EXPECT_EQ (bar->presetComboBox->getText(), "");
}

TEST_F (AmpTopBarTest, AFileThatCannotBeWrittenIsShownAndTheListStaysAsTheFileHoldsIt)
{
    saveAs ("OnDisk");
    const auto file = model (0).userPresetFileOptions.getDefaultFile();
    // A folder where the file should be: nothing can be written there.
    ASSERT_TRUE (file.deleteFile());
    ASSERT_TRUE (file.createDirectory());

    saveAs ("Lost");
    ASSERT_EQ (shownBoxes.size(), 1u);
    EXPECT_EQ (shownBoxes[0].getIconType(), juce::MessageBoxIconType::WarningIcon);
    EXPECT_TRUE (shownBoxes[0].getMessage().contains (file.getFullPathName()));
    EXPECT_EQ (model (0).presets.size(), 4u);
    EXPECT_EQ (model (0).currentPresetIndex, 3);
    EXPECT_EQ (bar->presetComboBox->getNumItems(), 4);

    bar->deleteButton->triggerClick();
    pumpMessages (5);
    answer (1);
    ASSERT_EQ (shownBoxes.size(), 3u);
    EXPECT_TRUE (shownBoxes[2].getMessage().contains (file.getFullPathName()));
    EXPECT_EQ (model (0).presets.size(), 4u);
    EXPECT_EQ (model (0).presets.back()->name, "OnDisk");
    file.deleteRecursively();
}

// A preset file found damaged is said once when the list is built, SAVE and DELETE say that it cannot be read,
// and it stays to the byte.
TEST_F (AmpTopBarTest, ADamagedPresetFileIsSaidOnceWhenListedAndLeftToTheByteBySaveAndDelete)
{
    const auto file = model (0).userPresetFileOptions.getDefaultFile();
    const auto titles = [this] {
        juce::StringArray list;
        for (const auto& box : shownBoxes)
            list.add (box.getTitle());
        return list.joinIntoString (" | ");
    };
    // As a string: the framework's comparison of two empty blocks passes null to memcmp.
    const auto bytesOf = [&file] {
        juce::MemoryBlock data;
        file.loadFileAsData (data);
        return data.isEmpty() ? std::string() : std::string (static_cast<const char*> (data.getData()), data.getSize());
    };

    for (const auto& damage : damagedPresetFiles (file))
    {
        SCOPED_TRACE (damage.what);
        file.deleteRecursively();
        saveAs ("Keep A");
        saveAs ("Keep B");
        saveAs ("Keep C");
        ASSERT_TRUE (shownBoxes.empty());
        damage.make();
        const auto before = bytesOf();
        const bool folder = file.isDirectory();

        // Built twice (the model chosen again, the editor opened again): said the first time only.
        bar->updatePresetList();
        bar->updatePresetList();
        ASSERT_EQ (titles(), "Presets not read");
        EXPECT_EQ (shownBoxes[0].getMessage(), "The user presets of " + model (0).name + " are not listed: " + file.getFullPathName()
                                                   + " cannot be read (" + damage.cause + ") and is left "
                                                     "untouched. SAVE and DELETE leave it alone until it can be read.");

        saveAs ("New");
        bar->presetComboBox->setSelectedId (6, juce::sendNotificationSync); // "Keep C"
        ASSERT_EQ (bar->presetComboBox->getText(), "Keep C");
        bar->deleteButton->triggerClick();
        pumpMessages (5);
        answer (1);
        EXPECT_EQ (titles(), "Presets not read | Presets not saved | Are you sure? | Presets not saved");
        EXPECT_TRUE (shownBoxes[1].getMessage().contains (file.getFullPathName() + " cannot be read"));
        EXPECT_TRUE (shownBoxes[3].getMessage().contains (file.getFullPathName() + " cannot be read"));
        EXPECT_EQ (listed (*bar), "Preset 0, Preset 1, Preset 2, Keep A, Keep B, Keep C");

        EXPECT_EQ (file.isDirectory(), folder);
        if (! folder)
            EXPECT_EQ (bytesOf(), before);
        shownBoxes.clear();
    }
}

// A restored state need not match a preset, so the choice shows none; a SAVE that fails changes nothing, and the
// choice still shows none rather than the model's current preset, which is not what plays.
TEST_F (AmpTopBarTest, AFailedSaveAfterARestoreStillShowsNoPreset)
{
    restore ("<ZarvoV2021.1 AmpNr=\"0\" presetNr=\"1\"/>");
    pumpMessages (10);
    ASSERT_EQ (bar->presetComboBox->getSelectedId(), 0);

    // The end tag lost its '>', as a hand edit does: the file cannot be read.
    const auto file = model (0).userPresetFileOptions.getDefaultFile();
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    ASSERT_TRUE (file.replaceWithText ("<?xml version=\"1.0\"?><PROPERTIES><VALUE name=\"Presets\" val=\"&lt;Presets&gt;&lt;/Presets\"/></PROPERTIES>"));
    saveAs ("Lost");
    ASSERT_EQ (shownBoxes.size(), 1u);
    EXPECT_EQ (shownBoxes[0].getTitle(), "Presets not saved");
    EXPECT_EQ (bar->presetComboBox->getSelectedId(), 0);
    EXPECT_EQ (bar->presetComboBox->getText(), "");

    // With a preset chosen, the failed SAVE leaves that one shown.
    bar->presetComboBox->setSelectedItemIndex (2, juce::sendNotificationSync);
    pumpMessages (10);
    saveAs ("Lost again");
    EXPECT_EQ (bar->presetComboBox->getSelectedItemIndex(), 2);
    file.deleteFile();
}

// A preset file kept in another folder through a link: SAVE writes the link's target and the link stays. Made
// read-only there, SAVE shows the alert with that reason, and the file stays to the byte.
TEST_F (AmpTopBarTest, ALinkedPresetFileIsSavedThroughTheLinkAndAReadOnlyOneIsRefusedWithTheAlert)
{
    const auto file = model (0).userPresetFileOptions.getDefaultFile();
    const auto synced = testHome().getChildFile ("synced folder");
    synced.deleteRecursively();
    ASSERT_TRUE (synced.createDirectory());
    const auto target = synced.getChildFile ("my presets.xml");
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    ASSERT_EQ (::symlink (target.getFullPathName().toRawUTF8(), file.getFullPathName().toRawUTF8()), 0);

    saveAs ("Synced");
    EXPECT_TRUE (shownBoxes.empty());
    EXPECT_TRUE (file.isSymbolicLink());
    EXPECT_EQ (presetsOnDisk (0), "Synced " + driveOf (*model (0).presets.back()));
    EXPECT_TRUE (target.loadFileAsString().contains ("name=\"Synced\""));

    ASSERT_EQ (::chmod (target.getFullPathName().toRawUTF8(), 0444), 0);
    juce::MemoryBlock before, after;
    target.loadFileAsData (before);
    saveAs ("Refused");
    ASSERT_EQ (shownBoxes.size(), 1u);
    EXPECT_EQ (shownBoxes[0].getTitle(), "Presets not saved");
    EXPECT_EQ (shownBoxes[0].getMessage(), "The presets of " + model (0).name + " were not saved: " + file.getFullPathName()
                                               + " could not be written: the file or its folder is read-only. They are as they "
                                                 "were before.");
    EXPECT_EQ (listed (*bar), "Preset 0, Preset 1, Preset 2, Synced");
    target.loadFileAsData (after);
    EXPECT_EQ (after, before);
    EXPECT_TRUE (file.isSymbolicLink());

    ::chmod (target.getFullPathName().toRawUTF8(), 0644);
    file.deleteFile();
    synced.deleteRecursively();
}

// Opening the preset choice when the file has gone bad meanwhile: the box saying so shows instead of the menu,
// which would cover it; the next opening shows the menu, with the presets as they were listed.
TEST_F (AmpTopBarTest, OpeningThePresetChoiceOnAFileGoneBadShowsTheBoxInsteadOfTheMenu)
{
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        GTEST_SKIP() << "the preset menu needs a display";

    saveAs ("Mine");
    const auto file = model (0).userPresetFileOptions.getDefaultFile();
    const auto text = file.loadFileAsString();
    ASSERT_TRUE (file.replaceWithText (text.replaceFirstOccurrenceOf ("</Preset>", "</Preset")));

    bar->presetComboBox->showPopup();
    pumpMessages (5);
    EXPECT_FALSE (bar->presetComboBox->isPopupActive());
    ASSERT_EQ (shownBoxes.size(), 1u);
    EXPECT_EQ (shownBoxes[0].getTitle(), "Presets not read");

    bar->presetComboBox->showPopup();
    pumpMessages (5);
    EXPECT_TRUE (bar->presetComboBox->isPopupActive());
    bar->presetComboBox->hidePopup();
    EXPECT_EQ (shownBoxes.size(), 1u);
    EXPECT_EQ (listed (*bar), "Preset 0, Preset 1, Preset 2, Mine");
    file.deleteFile();
}
