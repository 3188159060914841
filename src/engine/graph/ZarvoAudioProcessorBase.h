#pragma once

#include "model/SoundSettings.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>
#include <mutex>

// Base of the amplifier graph's nine nodes: a mono-in, mono-out framework processor that follows one
// amplifier model. Nodes have no parameters, state, editor or programs of their own; they read the host's
// knobs through raw value pointers the graph builder gives them.
//
// The model pointer is set on the message thread while the audio thread may be running: the owning copy
// is guarded by a lock that only non-audio threads take, and the audio thread reads a plain pointer
// published next to it. The models themselves live as long as the processor's model list.
class ZarvoAudioProcessorBase : public juce::AudioProcessor
{
public:
    explicit ZarvoAudioProcessorBase (std::shared_ptr<SoundSettings> settings);
    ~ZarvoAudioProcessorBase() override;

    const juce::String getName() const override { return {}; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 0; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    // Hands the node the amplifier model to follow. Overrides store it through this base version.
    virtual void setSoundSettings (const std::shared_ptr<SoundSettings>& settings);

    // The model the node follows (non-audio threads).
    std::shared_ptr<SoundSettings> getSoundSettings() const;

    // The same model for the audio thread: no lock, no reference count.
    SoundSettings* getSoundSettingsForAudio() const noexcept { return audioSettings.load (std::memory_order_acquire); }

    // Audio thread: a change of sound is held, and the node keeps what it plays from the model it had (the
    // graph points this at the engine chain's flag; a node on its own is never held).
    bool newSettingsHeld() const noexcept { return heldFlag != nullptr && *heldFlag; }
    const bool* heldFlag = nullptr;

protected:
    mutable std::mutex settingsLock;
    std::shared_ptr<SoundSettings> soundSettings;
    std::atomic<SoundSettings*> audioSettings { nullptr };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZarvoAudioProcessorBase)
};
