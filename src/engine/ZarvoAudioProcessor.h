#pragma once

#include "engine/AmpModelList.h"
#include "engine/AudioParameterValues.h"
#include "engine/EngineChain.h"
#include "engine/HostBypass.h"
#include "engine/LevelMeterSource.h"
#include "engine/MixedTunerEngine.h"
#include "engine/MuteSequence.h"
#include "engine/ProcessorInterfaces.h"
#include "engine/midi/MidiState.h"
#include "engine/midi/ProgramChangeQueue.h"
#include "engine/state/EditorSizeMemory.h"
#include "engine/state/RestoredPresetNumber.h"
#include "model/CabMicSettingsModel.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

class ZarvoAudioProcessor : public juce::AudioProcessor,
                            public ISoundSettingsChanged,
                            public ConvolutionQueueInterface,
                            public MidiProgramChangeHandlerInterface,
                            public AudioParameterSource
{
public:
    ZarvoAudioProcessor();
    ~ZarvoAudioProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    // A host's bypass: the selected input delayed by the reported latency on every output (HostBypass).
    void processBlockBypassed (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlockBypassed;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int) override;
    const juce::String getProgramName (int) override;
    void changeProgramName (int, const juce::String&) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    ConvolutionLoader& getConvolutionQueue() override;
    void changeProgram (int programNumber) override;
    void settingChanged() override;
    void presetChanged() override;
    std::shared_ptr<SoundSettings> getCurrentSoundSettings() override;
    void setPresetUiToNotSet();

    // A model chosen (the top bar, a program change): the sound switch's hold begins first, then the model
    // becomes current (when the index is within the list), then settingChanged and setPresetUiToNotSet. With the
    // hold in place before the index moves, no block is processed with the new model's input range unheld.
    void chooseModel (int index);

    // A change of sound (preset, model or state) is about to be made, on whichever thread makes it: the
    // amplifier fades out and goes silent with the sound from before, and the audio side takes the new
    // parameters and model only once that sound can no longer be heard. Called first by every such change.
    void beginSoundSwitch();

    AudioParameterValues& getAudioParameterValues() override { return audioParameterValues; }

    // The program-change job: runs on the message thread for every program change the audio thread found.
    void runProgramChange (int programNumber);
    // Message thread: runs the jobs of the program changes still queued now rather than at the next timer tick.
    void runPendingProgramChanges() { programChanges.runPending(); }

    // The size a new editor opens at: the one its predecessor last had, else the restored lastSize, else
    // 1200 x 675; always within 800 x 450 .. 1600 x 900 at 16:9. Safe on any thread.
    int getLastEditorWidth();
    int getLastEditorHeight();
    // The editor reports its size at every resize (message thread); the state writer saves it as lastSize.
    void rememberEditorSize (int width, int height) noexcept { editorSizeMemory.rememberEditorSize (width, height); }
    // The user chose a model or saved a preset (message thread): the saved presetNr is the current model's
    // own again, not the one a restored state carried. Choosing a preset (presetChanged) does the same.
    void forgetRestoredPresetNr() noexcept { restoredPresetNr.forget(); }

    static BusesProperties makeBusesProperties();

    // The start banner written once per constructed processor.
    static juce::String getStartBanner();

    // Members in construction order: several refer to the ones before them.
    CabMicSettingsModel cabMicSettingsModel;
    ConvolutionLoader convolutionQueue;
    juce::StringArray mappableParameterIds;
    juce::AudioProcessorValueTreeState parameterTree;
    // The parameter values the audio side hears (held across a change of sound).
    AudioParameterValues audioParameterValues { parameterTree };
    std::atomic<int> muteState { 2 };
    AmpModelList ampModelList;
    FFAU::LevelMeterSource levelMeterSource;
    int sampleRate = 0;
    int blockSize = 0;
    std::atomic<bool> tunerActive { false };
    // Set by the first complete preparation: from then on a change of sound may be heard.
    std::atomic<bool> prepared { false };
    std::atomic<int> muteSamplesLeft { 0 };
    // The output mute's fades (audio thread, and preparation).
    MuteSequence::Fades muteFades;
    EngineChain engineChain;
    MixedTunerEngine tunerEngine;
    MidiState midiState;
    EditorSizeMemory editorSizeMemory;
    RestoredPresetNumber restoredPresetNr;
    // Observers of model changes; they add and remove themselves on the message thread.
    std::vector<SoundSettingsChangeNotification*> soundSettingsObservers;
    // What a host's bypass plays, and the fade between it and the processed output.
    HostBypass hostBypass;

    static std::atomic<int> instanceCount;

    // How long after a change of sound begins the audio side keeps the values from before: past the
    // amplifier's fade-out, and long enough into its silence for the tails of the cabinet and the
    // amplifier's responses to have died away, so that whatever else changes is not heard either.
    static constexpr double soundSwitchHoldSeconds = 0.1;

    static constexpr int muteIdle = 0;
    static constexpr int muteRequested = 1;
    static constexpr int muteMuting = 2;

private:
    void rememberRestoredEditorSize (juce::XmlElement& document);
    void processOrBypass (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, bool bypassed);
    void processPiece (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, bool bypassed);
    void applyOutputMute (juce::AudioBuffer<float>& buffer);
    // The MIDI of a long block's later pieces (its messages all go with the first piece).
    juce::MidiBuffer noMidi;

    // Model and preset switching (ProcessorSwitching.cpp).
    void handSoundSettingsToEngines (const std::shared_ptr<SoundSettings>& model, bool includingGraph);
    void notifySoundSettingsObservers();
    using EditorJob = std::function<void (juce::AudioProcessorEditor&)>;
    void postEditorJob (EditorJob job);
    // Runs `work` now when called on the message thread, else posts it there; it is skipped when the
    // processor is gone by then.
    void runOnMessageThread (std::function<void (ZarvoAudioProcessor&)> work);

    // Program changes waiting for the message thread; its timer also frees old mapping lists. Declared last
    // so that it stops before anything it touches is destroyed.
    ProgramChangeQueue programChanges;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ZarvoAudioProcessor)

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZarvoAudioProcessor)
};
