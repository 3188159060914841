#pragma once

#include "engine/DspBase.h"
#include "engine/cabinet/ImpulseResponseLookup.h"
#include "engine/convolution/DryConvolutionMixer.h"
#include "engine/convolution/ZarvoConvolution.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <memory>

struct MicSetup;

// One built-in microphone in front of a cabinet: five impulse responses recorded at positions across the
// speaker, of which the two around the microphone's position play and are blended, followed by the distance
// and angle mixers (run by the owner, after process).
class CabSim : public ZarvoDspBase<float>, public juce::AudioProcessorListener
{
public:
    static constexpr int numPositions = 5;

    ~CabSim() override = default;

    // The pair of neighbouring position responses for a position in 0..1 and the share of the upper one:
    // lower = min(3, floor(4p)), weight = 4p - lower. The blend moves continuously with p: at the quarter
    // points the new pair starts exactly where the old one ended.
    struct PositionBlend
    {
        int lower;
        float weight;
    };
    static PositionBlend blendFor (float position) noexcept;

    // Message thread, at construction: five new position convolutions on the processor's queue, and the
    // position parameter's value and index. The gesture callbacks follow that index when the block is
    // registered as a listener of the processor; the system itself has no reader of the flag.
    void attachPositionParameter (juce::AudioProcessorValueTreeState* tree, const juce::String& parameterId);

    // Message thread: the microphone's five responses as pending changes, in reverse order (position
    // convolution k gets irFiles[4 - k]). A response that cannot be found leaves that position's response.
    void loadImpulseResponses (const MicSetup& mic, const ImpulseResponseLookup& lookup);

    // Preparation: the position convolutions, the mixer and work buffer, the distance and angle mixers.
    void prepare (const juce::dsp::ProcessSpec& spec);

    // Audio thread: the position blend in place, at most the prepared block size.
    void process (juce::dsp::AudioBlock<float> block) noexcept;

    // Audio thread: the two position responses the current position plays are the newest ones asked for, and
    // each has finished its crossfade to them (the others are taken up when the position reaches them).
    bool responsesInPlace() const noexcept;

    // Audio thread or preparation: every convolution and mixer of the microphone, distance and angle included,
    // forgets what it heard, so the microphone starts clean when it plays again after a pause.
    void reset() noexcept;

    // The position value limited to 0..1 (0 when it is not a number).
    float currentPosition() const noexcept;

    // Any thread, lock-free: how long the microphone goes on sounding after its input stops (the longest of
    // its position responses, then the distance and angle responses).
    ResponseTail getTail() const noexcept;

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int parameterIndex) override;
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int parameterIndex) override;

    std::array<std::unique_ptr<ZarvoConvolution>, numPositions> positionConvolutions;
    juce::dsp::DryWetMixer<float> positionMixer;
    std::atomic<float>* positionValue = nullptr;
    juce::AudioBuffer<float> scratchBuffer;
    ZarvoConvolution* lastLowerConvolution = nullptr;
    ZarvoConvolution* lastUpperConvolution = nullptr;
    int positionParameterIndex = -1;
    std::atomic<bool> gestureActive { false };
    DryConvolutionMixer distanceMixer;
    DryConvolutionMixer angleMixer;
};
