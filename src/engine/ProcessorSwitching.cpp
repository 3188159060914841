// Amplifier-model and preset switching of the processor, the program-change job, and the small jobs that bring
// the editor up to date afterwards.

#include "engine/ZarvoAudioProcessor.h"

#include "engine/state/ParameterStateReplacement.h"
#include "model/XmlReading.h"
#include "model/ZarvoConstants.h"
#include "ui/ZarvoAudioProcessorEditor.h"

namespace
{
bool onMessageThread() { return juce::MessageManager::existsAndIsCurrentThread(); }
} // namespace

std::shared_ptr<SoundSettings> ZarvoAudioProcessor::getCurrentSoundSettings()
{
    const auto* model = ampModelList.current();
    return model != nullptr ? *model : nullptr;
}

void ZarvoAudioProcessor::beginSoundSwitch()
{
    // Before the first preparation nothing plays, and the change takes effect at once.
    if (! prepared.load())
        return;

    // The amplifier's mute first: the audio side lets the held values go only once it has faded out.
    engineChain.requestAmpMute();
    audioParameterValues.hold();
}

void ZarvoAudioProcessor::settingChanged()
{
    const auto model = getCurrentSoundSettings();
    if (model == nullptr)
        return;

    beginSoundSwitch();

    if (onMessageThread())
    {
        notifySoundSettingsObservers();
        handSoundSettingsToEngines (model, true);
        postEditorJob ([] (juce::AudioProcessorEditor& editor) { editor.repaint(); });
        return;
    }

    // A host restoring a state on a thread of its own: the audio side takes the model at once, while the
    // observers and the editor belong to the message thread and hear of it there.
    handSoundSettingsToEngines (model, true);
    runOnMessageThread ([] (ZarvoAudioProcessor& processor) {
        processor.notifySoundSettingsObservers();
        processor.postEditorJob ([] (juce::AudioProcessorEditor& editor) { editor.repaint(); });
    });
}

void ZarvoAudioProcessor::presetChanged()
{
    // A preset was chosen (by the user, a program change or construction): the saved presetNr is the model's.
    restoredPresetNr.forget();

    const auto model = getCurrentSoundSettings();
    if (model == nullptr)
        return;

    const int presetIndex = model->currentPresetIndex.load();
    if (presetIndex < 0 || presetIndex >= (int) model->presets.size())
        return;

    const auto preset = model->presets[(size_t) presetIndex];
    if (preset == nullptr || preset->state == nullptr)
        return;

    // A preset changes the sound as a program change does, and is heard the same way.
    beginSoundSwitch();

    // Applying a preset never changes input, output and the input switch: they belong to the player's rig,
    // not to the sound.
    const auto& state = *preset->state;
    if (state.getTagName().equalsIgnoreCase (ZarvoIds::stateType))
    {
        replaceParameterState (parameterTree, juce::ValueTree::fromXml (state),
                               { ZarvoIds::input, ZarvoIds::output, ZarvoIds::leftRightInputSwitch });
    }

    handSoundSettingsToEngines (model, false);

    // Replacing the tree ran parameter listeners, which could have changed the model's presets: the cabinet
    // choices are taken only while the preset index still names one.
    if (model->currentPresetIndex >= 0 && model->currentPresetIndex < (int) model->presets.size())
        cabMicSettingsModel.readUserCabSettings (XmlReading::firstChildElement (state));

    postEditorJob ([] (juce::AudioProcessorEditor& editor) {
        if (auto* zarvoEditor = dynamic_cast<ZarvoAudioProcessorEditor*> (&editor))
            zarvoEditor->updateTopBarLists();
    });
}

void ZarvoAudioProcessor::setPresetUiToNotSet()
{
    postEditorJob ([] (juce::AudioProcessorEditor& editor) {
        if (auto* zarvoEditor = dynamic_cast<ZarvoAudioProcessorEditor*> (&editor))
        {
            zarvoEditor->updateTopBarLists();
            zarvoEditor->showTopBarPresetNotSet();
        }
    });
}

void ZarvoAudioProcessor::chooseModel (int index)
{
    beginSoundSwitch();
    if (index >= 0 && index < (int) ampModelList.amps.size())
        ampModelList.currentAmpIndex = index;
    settingChanged();
    setPresetUiToNotSet();
}

void ZarvoAudioProcessor::changeProgram (int programNumber)
{
    // Called on the audio thread: the job runs on the message thread, picked up by the queue's timer.
    programChanges.post (programNumber);
}

void ZarvoAudioProcessor::runProgramChange (int programNumber)
{
    juce::Logger::writeToLog ("ProgramChange: " + juce::String (programNumber));

    const int modelIndex = programNumber / 10;
    const int presetIndex = programNumber % 10;
    if (modelIndex < 0 || modelIndex >= (int) ampModelList.amps.size())
        return;

    chooseModel (modelIndex);

    if (const auto model = getCurrentSoundSettings())
        if (presetIndex < (int) model->presets.size())
            model->currentPresetIndex = presetIndex;

    presetChanged();
}

void ZarvoAudioProcessor::notifySoundSettingsObservers()
{
    // A copy: an observer may remove itself (or another) while it is told.
    const auto observers = soundSettingsObservers;
    for (auto* observer : observers)
        if (std::find (soundSettingsObservers.begin(), soundSettingsObservers.end(), observer) != soundSettingsObservers.end())
            observer->soundSettingsChanged();
}

// The audio side of a switch: the amplifier graph's nodes (on a model change) and the cabinet simulation take
// the model. Each hands it to its audio thread without making that thread wait or free memory.
void ZarvoAudioProcessor::handSoundSettingsToEngines (const std::shared_ptr<SoundSettings>& model, bool includingGraph)
{
    if (includingGraph)
        engineChain.setAmpGraphSoundSettings (model);
    engineChain.cabSimEngine.setSoundSettings (model);
}

void ZarvoAudioProcessor::postEditorJob (EditorJob job)
{
    if (! onMessageThread())
    {
        // The editor may only be touched on the message thread, even to take a weak reference to it.
        runOnMessageThread ([job = std::move (job)] (ZarvoAudioProcessor& processor) { processor.postEditorJob (job); });
        return;
    }

    auto* editor = getActiveEditor();
    if (editor == nullptr)
        return;

    juce::Component::SafePointer<juce::AudioProcessorEditor> weakEditor (editor);
    juce::MessageManager::callAsync ([weakEditor, job = std::move (job)] {
        if (auto* stillThere = weakEditor.getComponent())
            job (*stillThere);
    });
}

void ZarvoAudioProcessor::runOnMessageThread (std::function<void (ZarvoAudioProcessor&)> work)
{
    if (onMessageThread())
    {
        work (*this);
        return;
    }

    juce::MessageManager::callAsync ([self = juce::WeakReference<ZarvoAudioProcessor> (this), work = std::move (work)] {
        if (auto* processor = self.get())
            work (*processor);
    });
}
