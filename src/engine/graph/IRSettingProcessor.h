#pragma once

#include "engine/AudioHandOver.h"
#include "engine/graph/IRProcessor.h"

#include <juce_dsp/juce_dsp.h>

#include <atomic>
#include <memory>
#include <vector>

// One of the amplifier's impulse-response slots ("ampIr", "gainIr", "masterIr"): plays the response chosen
// from the model's IRSettings of the slot's name, at that file's gain, after a one-time fade-in. A model
// without such a slot leaves the node passing its input unchanged.
class IRSettingProcessor : public IRProcessor
{
public:
    IRSettingProcessor (std::shared_ptr<SoundSettings> settings, const juce::String& slotName,
                        ConvolutionLoader& queue);
    ~IRSettingProcessor() override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    using juce::AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

    // Message thread: looks the slot up in the model, requests its file at the selected index and hands the
    // slot's resolved responses to the audio thread. A missing file is reported here, once per model change.
    void setSoundSettings (const std::shared_ptr<SoundSettings>& settings) override;

    // Message thread: the file at the selected index, or null. Writes one "WARNING: " line when the slot
    // exists but has no file there.
    std::shared_ptr<IRFile> getCurrentIrFile() const;

    // Message thread: requests the file at the selected index and takes its gain.
    void reloadImpulseResponse();

    const juce::String slotName;
    std::atomic<int> selectedIndex { 0 };
    std::atomic<float>* irSelectorParameter = nullptr;
    // The model's slot as the message thread sees it; the audio thread has its own copy in the hand-over.
    const IRSettings* irSetting = nullptr;
    // The index last loaded, kept by the audio thread.
    int loadedIndex = 0;
    // The default switch the bypass pointer reads: always 0, so the slot plays.
    std::atomic<float> bypassOff { 0.0f };
    std::atomic<float>* bypassParameter = &bypassOff;
    std::atomic<bool> fadeInStarted { false };
    juce::SmoothedValue<float> fadeIn;

protected:
    // Audio thread, once per block before any piece: takes a new model, follows the selector and starts the
    // fade-in. True when the slot has a response to play; false leaves the buffer to pass unchanged.
    bool beginBlock() noexcept;

    // Audio thread: the fade-in, then the response, on one piece.
    void processPiece (juce::dsp::AudioBlock<float> block) noexcept;

private:
    struct ResolvedFile
    {
        // An entry that exists and names a file; such an entry plays even when its response was not found.
        bool named = false;
        ResolvedImpulseResponse response;
        float gain = 0.0f;
    };

    // Everything the audio thread needs of the slot, made on the message thread for each model.
    struct SlotState
    {
        std::shared_ptr<SoundSettings> model; // keeps irSetting alive while the audio thread uses it
        const IRSettings* irSetting = nullptr;
        std::vector<ResolvedFile> files;
        int loadedIndex = 0;
    };

    static std::shared_ptr<IRFile> findIrFile (const IRSettings* slot, int index);
    void switchResponseOnAudioThread (const SlotState& state, int index) noexcept;

    AudioHandOver<SlotState> slotState;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IRSettingProcessor)
};

// A slot of the "blend" type: the response is mixed in over the upper half of a knob's travel (drive for
// "gainIr", master for "masterIr") and is absent over the lower half or without a knob.
class DryWetIRSettingProcesssor : public IRSettingProcessor
{
public:
    using IRSettingProcessor::IRSettingProcessor;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    using juce::AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

    // The wet proportion for the knob's current value: min(1, |2k - 1|) above the centre, else 0.
    float currentWetProportion() const noexcept;

    juce::dsp::DryWetMixer<float> dryWetMixer;
    std::atomic<float>* blendParameter = nullptr;
};
