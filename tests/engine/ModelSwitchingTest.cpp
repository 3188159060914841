/*
 * Tests how the processor moves between amp models and their presets. It covers which model the
 * current index resolves to, which parameters a preset overwrites, when a preset's cabinet choices
 * apply, and when observers and editor jobs run. The fixture installs four fixture models before
 * each test and closes any editor before the processor is torn down. settingChanged tells
 * observers at once on the message thread but posts the notice from any other thread, so several
 * tests pump the message loop before checking. presetChanged applies the current model's current
 * preset.
 */
#include "support/ModelFixtures.h"
#include "support/ProcessorFixture.h"

#include "ui/ZarvoAudioProcessorEditor.h"

#include <thread>

namespace
{
using namespace zarvo::test;

// Counts notifications and records whether the latest one arrived on the message thread.
struct CountingObserver : SoundSettingsChangeNotification
{
    void soundSettingsChanged() override
    {
        ++calls;
        onMessageThread = juce::MessageManager::existsAndIsCurrentThread();
    }
    int calls = 0;
    bool onMessageThread = false;
};

class ModelSwitchingTest : public ProcessorFixture
{
protected:
    // Four models, so indexes 0 to 3 are valid and 4 is past the end.
    void SetUp() override
    {
        ProcessorFixture::SetUp();
        installFixtureModels (*processor, { 3, 2, 10, 4 });
    }

    void TearDown() override
    {
        closeEditor();
        ProcessorFixture::TearDown();
    }

    juce::AudioProcessorEditor* openEditor() { return processor->createEditorIfNeeded(); }

    void closeEditor() { closeEditorOf (processor.get()); }

    SoundSettings& model (int index) { return *processor->ampModelList.amps[(size_t) index]; }
};

const juce::String cabChoices = "<UserCabSettings>"
                                "<CabSetting currentMicIndex=\"2\" cabState=\"0\" userIRFile=\"\" currentCabIndex=\"1\" cabId=\"0\"/>"
                                "<CabSetting currentMicIndex=\"0\" cabState=\"2\" userIRFile=\"\" currentCabIndex=\"0\" cabId=\"1\"/>"
                                "</UserCabSettings>";
} // namespace

// Negative and past-the-end indexes resolve to model 0, not to null. Only an empty list gives
// null, and the two change calls are then made just to show they cope with no model.
TEST_F (ModelSwitchingTest, CurrentModelFollowsTheIndexOrFallsBackToTheFirst)
{
    const struct
    {
        int index;
        int expected;
    } cases[] = { { 0, 0 }, { 2, 2 }, { 3, 3 }, { -1, 0 }, { 4, 0 }, { 1000, 0 } };

    for (const auto& c : cases)
    {
        processor->ampModelList.currentAmpIndex = c.index;
        EXPECT_EQ (processor->getCurrentSoundSettings().get(), &model (c.expected)) << c.index;
    }

    processor->ampModelList.amps.clear();
    EXPECT_EQ (processor->getCurrentSoundSettings(), nullptr);
    processor->settingChanged();
    processor->presetChanged();
}

TEST_F (ModelSwitchingTest, APresetKeepsInputOutputAndTheInputSwitch)
{
    // The preset sets every parameter, the kept ones included.
    std::map<juce::String, float> everything;
    // Every parameter with an id goes into the preset at 0, apart from the two values set next.
    for (auto* parameter : processor->getParameters())
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter))
            everything[withId->paramID] = 0.0f;
    everything[ZarvoIds::drive] = 0.33f;
    everything[ZarvoIds::micsCrossfader] = 0.71f;
    model (0).presets[0] = makePreset ("All", everything);

    setParameter (ZarvoIds::input, 0.8f);
    setParameter (ZarvoIds::output, 0.3f);
    setParameter (ZarvoIds::leftRightInputSwitch, 1.0f);
    setParameter (ZarvoIds::fx, 1.0f);
    setParameter (ZarvoIds::cabOn, 1.0f);
    processor->presetChanged();

    EXPECT_FLOAT_EQ (parameterValue (*processor, ZarvoIds::input), 0.8f);
    EXPECT_FLOAT_EQ (parameterValue (*processor, ZarvoIds::output), 0.3f);
    EXPECT_FLOAT_EQ (parameterValue (*processor, ZarvoIds::leftRightInputSwitch), 1.0f);
    EXPECT_FLOAT_EQ (parameterValue (*processor, ZarvoIds::drive), 0.33f);
    EXPECT_FLOAT_EQ (parameterValue (*processor, ZarvoIds::micsCrossfader), 0.71f);
    // fx and cabOn are not kept: the preset's 0 replaces the 1 set above.
    EXPECT_FLOAT_EQ (parameterValue (*processor, ZarvoIds::fx), 0.0f);
    EXPECT_FLOAT_EQ (parameterValue (*processor, ZarvoIds::cabOn), 0.0f);
}

// Model 0's preset 1 sets drive and bass but does not mention middle, so middle keeps 0.87.
TEST_F (ModelSwitchingTest, AParameterThePresetLacksKeepsItsValue)
{
    setParameter (ZarvoIds::middle, 0.87f);
    model (0).currentPresetIndex = 1;
    processor->presetChanged();
    EXPECT_FLOAT_EQ (parameterValue (*processor, ZarvoIds::drive), fixtureDrive (0, 1));
    EXPECT_FLOAT_EQ (parameterValue (*processor, ZarvoIds::bass), 0.2f);
    EXPECT_FLOAT_EQ (parameterValue (*processor, ZarvoIds::middle), 0.87f);
}

// A preset without cabinet choices leaves cab1 at index 2. Once cabChoices is added, cab1 gets
// cabinet 1 with mic 2 and cab2 gets the bypass state.
TEST_F (ModelSwitchingTest, CabinetChoicesComeWithThePresetOnlyWhenItHasThem)
{
    auto& cab = processor->cabMicSettingsModel;
    if (cab.getNumCabs() < 2)
        GTEST_SKIP() << "needs the built-in cabinets";

    cab.setCabIndex (CabMicSettingsModel::cab1, 2);
    processor->presetChanged(); // the fixture presets carry no cabinet choices
    EXPECT_EQ (cab.getCurrentCabIndex (CabMicSettingsModel::cab1), 2);

    model (0).presets[0] = makePreset ("With cab", { { ZarvoIds::drive, 0.4f } }, cabChoices);
    processor->presetChanged();
    EXPECT_EQ (cab.getCurrentCabIndex (CabMicSettingsModel::cab1), 1);
    EXPECT_EQ (cab.getCurrentMicIndex (CabMicSettingsModel::cab1), 2);
    EXPECT_EQ (cab.getCabState (CabMicSettingsModel::cab2), CabMicSettingsModel::bypass);
}

// With a foreign root name, drive keeps 0.5 while the cabinet choices still apply.
TEST_F (ModelSwitchingTest, APresetOfAnotherRootNameLeavesTheParametersButAppliesTheCabinet)
{
    auto& cab = processor->cabMicSettingsModel;
    if (cab.getNumCabs() < 2)
        GTEST_SKIP() << "needs the built-in cabinets";

    setParameter (ZarvoIds::drive, 0.5f);
    model (0).presets[0] = makePreset ("Foreign", { { ZarvoIds::drive, 0.9f } }, cabChoices, "SomethingElse");
    processor->presetChanged();
    EXPECT_FLOAT_EQ (parameterValue (*processor, ZarvoIds::drive), 0.5f);
    EXPECT_EQ (cab.getCurrentCabIndex (CabMicSettingsModel::cab1), 1);
}

// Indexes 12, 10 and -1 all lie outside model 2's presets, so drive stays at 0.5.
TEST_F (ModelSwitchingTest, APresetIndexOutsideThePresetsChangesNothing)
{
    setParameter (ZarvoIds::drive, 0.5f);
    for (int index : { 12, 10, -1 })
    {
        model (2).currentPresetIndex = index;
        processor->ampModelList.currentAmpIndex = 2;
        processor->presetChanged();
        EXPECT_FLOAT_EQ (parameterValue (*processor, ZarvoIds::drive), 0.5f) << index;
    }
}

// An out-of-range model index falls back to model 0 here too, so its preset 2 is applied.
TEST_F (ModelSwitchingTest, AnIndexOutsideTheModelsWorksOnTheFirstModel)
{
    for (int index : { -1, 4 })
    {
        model (0).currentPresetIndex = 2;
        processor->ampModelList.currentAmpIndex = index;
        processor->presetChanged();
        EXPECT_FLOAT_EQ (parameterValue (*processor, ZarvoIds::drive), fixtureDrive (0, 2)) << index;
    }
}

// On the message thread settingChanged tells every observer once, and presetChanged tells none. A
// call from another thread only posts the notice, so the count stays the same until the loop runs
// it.
TEST_F (ModelSwitchingTest, CrossThreadObserversHearOfModelChangesOnlyOnTheMessageThread)
{
    CountingObserver first, second;
    processor->soundSettingsObservers = { &first, &second };

    processor->ampModelList.currentAmpIndex = 1;
    processor->settingChanged();
    EXPECT_EQ (first.calls, 1);
    EXPECT_EQ (second.calls, 1);

    processor->presetChanged();
    EXPECT_EQ (first.calls, 1);

    // From another thread (a host restoring a state) they are told later, on the message thread.
    std::thread other ([this] { processor->settingChanged(); });
    other.join();
    EXPECT_EQ (first.calls, 1);
    EXPECT_TRUE (pumpUntil ([&first] { return first.calls == 2; }));
    EXPECT_TRUE (first.onMessageThread);

    // Nothing is told once the processor is gone.
    std::thread late ([this] { processor->settingChanged(); });
    late.join();
    // Destroyed while the second posted notice is still waiting; pumping afterwards must leave the
    // count at 2.
    processor.reset();
    pumpMessages (30);
    EXPECT_EQ (first.calls, 2);
}

// With no models nothing resolves, so no observer is called.
TEST_F (ModelSwitchingTest, NoModelMeansNoObserverCall)
{
    CountingObserver observer;
    processor->soundSettingsObservers = { &observer };
    processor->ampModelList.amps.clear();
    processor->settingChanged();
    EXPECT_EQ (observer.calls, 0);
}

// The jobs are posted while the editor exists, and the editor is closed before the loop runs them.
TEST_F (ModelSwitchingTest, EditorJobsFindTheEditorGoneAndDoNothing)
{
    openEditor();
    processor->ampModelList.currentAmpIndex = 2;
    processor->settingChanged();
    processor->setPresetUiToNotSet();
    processor->presetChanged();
    closeEditor();
    pumpMessages (30);

    // And with the editor still there, the same jobs run.
    openEditor();
    processor->settingChanged();
    processor->setPresetUiToNotSet();
    processor->presetChanged();
    pumpMessages (30);
    EXPECT_NE (processor->getActiveEditor(), nullptr);
}

// The top bar's path calls settingChanged and setPresetUiToNotSet but not presetChanged, so drive
// keeps 0.66.
TEST_F (ModelSwitchingTest, SwitchingFromATopBarKeepsTheParameters)
{
    setParameter (ZarvoIds::drive, 0.66f);
    processor->ampModelList.currentAmpIndex = 3;
    processor->settingChanged();
    processor->setPresetUiToNotSet();
    pumpMessages (20);
    EXPECT_FLOAT_EQ (parameterValue (*processor, ZarvoIds::drive), 0.66f);
}
