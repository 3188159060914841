#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>
#include <vector>

// The parameter values the audio side hears: one copy of each parameter's raw value, which follows the
// parameter as it changes (on whichever thread changes it), except while a change of sound is held.
//
// A preset, a model or a state restore changes many parameters and the amplifier's model at once, while the
// guitar rings. Such a change first holds the values (hold), then changes whatever it changes; the audio side
// goes on hearing the sound from before until the amplifier has faded it out and has been silent a while,
// then catches up with every parameter at once (the audio thread counts that time and calls release). The
// stages read these copies through raw value pointers, as they would read the parameter tree's.
class AudioParameterValues : private juce::AudioProcessorParameter::Listener
{
public:
    explicit AudioParameterValues (juce::AudioProcessorValueTreeState& tree);
    ~AudioParameterValues() override;

    // The copy of the parameter with this identifier, or null when the tree has no such parameter.
    std::atomic<float>* get (const juce::String& id) const noexcept;

    // Any thread, before a change of sound touches anything: the audio side keeps the values it has, and the
    // audio thread's count towards release starts (again) at its next block.
    void hold() noexcept;

    bool isHeld() const noexcept { return held.load(); }

    // Audio thread, once per block of `numSamples` samples: while held, counts towards `holdSamples` after
    // the latest hold and then releases. True while the values are held.
    bool advance (int numSamples, int holdSamples) noexcept;

    // Audio thread, or any thread while audio is stopped: follows every parameter again and catches up with
    // all of them at once.
    void release() noexcept;

private:
    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int, bool) override {}
    void copyAll() noexcept;

    struct Entry
    {
        juce::RangedAudioParameter* parameter = nullptr;
        std::atomic<float>* source = nullptr; // the tree's raw value
        std::atomic<float> value { 0.0f };
    };

    juce::AudioProcessorValueTreeState& tree;
    std::unique_ptr<Entry[]> entries;
    int numEntries = 0;
    std::atomic<bool> held { false };
    std::atomic<bool> holdRestarted { false };
    int heldSamples = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioParameterValues)
};

// Implemented by a processor that keeps such copies for its audio side.
class AudioParameterSource
{
public:
    virtual ~AudioParameterSource() = default;
    virtual AudioParameterValues& getAudioParameterValues() = 0;
};

// The value a stage reads for a parameter: the copy its processor keeps for the audio side when the tree
// belongs to a processor that keeps them, else the tree's raw value (null when there is no such parameter).
std::atomic<float>* audioParameterValue (juce::AudioProcessorValueTreeState* tree, const juce::String& id);
