#pragma once

#include "engine/AmpModelList.h"
#include "engine/ConvertedOutputQueue.h"
#include "engine/IRSlotDescriptor.h"
#include "engine/LevelMeterSource.h"
#include "engine/StageClock.h"
#include "engine/StrippedSampler.h"
#include "engine/cabinet/CabSimEngine.h"
#include "engine/effects/PostAmpMonoEffectsEngine.h"
#include "engine/effects/PostAmpStereoEffectsEngine.h"
#include "engine/effects/PreAmpEffectsEngine.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <memory>

class CabMicSettingsModel;
class SoundSettings;
class ZarvoMonoAudioGraph;

// The mono 48 kHz road: internal buffer, rate converters, engines, amplifier graph and the input stage.
class EngineChain
{
public:
    EngineChain (juce::AudioProcessorValueTreeState* parameters,
                 AmpModelList* ampModelList,
                 CabMicSettingsModel* cabModel,
                 FFAU::LevelMeterSource* levelMeter);
    ~EngineChain();

    // Input gain on the current model's first decibel range; the lowest knob position silences.
    void processInputStage (juce::AudioBuffer<float>& buffer);

    // The 48 kHz stages in chain order, on one mono buffer of at most stageBlockSize samples.
    void processChain (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi);

    // One host block of the chosen input channel, in place: converted to 48 kHz and back when the host
    // rate needs it, with the stages run on pieces no longer than stageBlockSize.
    void processHostBlock (float* samples, int numSamples, juce::MidiBuffer& midi);

    // The same road with other 48 kHz stages in place of the chain's (tests run it with none).
    using Stages = void (*) (void* context, juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi);
    void processHostBlock (float* samples, int numSamples, juce::MidiBuffer& midi, Stages stages, void* context);

    // The internal block size for a host rate and block size (what one host block becomes at 48 kHz), the
    // longest piece the stages run on for it, and the preparation of the converters and the internal buffer.
    static int computeInternalBlockSize (double hostRate, int hostBlockSize);
    static int computeStageBlockSize (int internalSamples) noexcept;
    void prepareConversion (double hostRate, int hostBlockSize);

    // Prepares every 48 kHz stage for stageBlockSize samples (the reverb for the host rate) and hands
    // the current amplifier model to the stages that follow it. Called by preparation after the converters.
    void prepareStages (double hostRate);

    // The specification every 48 kHz stage is prepared with.
    juce::dsp::ProcessSpec getInternalSpec() const noexcept;

    bool convertsRate() const noexcept { return (int) (rateRatio * 1000.0) != 1000; }

    // Delay of the 48 kHz stages themselves (oversamplers and the like), in 48 kHz samples.
    double getStageLatency() const noexcept;

    // Host samples between an input sample and its output: the converters' constant delay plus the stages'.
    int getLatencySamples() const noexcept;

    // The amplifier graph: rebuilt with new nodes for stageBlockSize and given the current model
    // (preparation only); every node's model (message thread, on a model change); the nodes in chain
    // order (audio thread); and the oversamplers' delay in 48 kHz samples.
    void buildAmpGraph (int blockSize);
    void prepareAmpGraph();
    void setAmpGraphSoundSettings (const std::shared_ptr<SoundSettings>& model);
    void processAmpGraph (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi);
    void processAmpGraph (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, StageLap& lap);
    double getAmpGraphLatency() const noexcept;

    // Any thread: starts the amplifier node's mute (fade-out, silence, fade-in), when the graph has one.
    void requestAmpMute();

    // Any thread, lock-free, allocating nothing: how long after the input stops the output stays above
    // tailThresholdDb, for the settings as they are now and the loudest input that makes sense (see
    // loudestCabinetLevelDb). Follows the parameters, the responses loaded and the last preparation.
    double getTailSeconds() const noexcept;

    // The part of it after the 48 kHz chain's own stages: the repeats of the delay and the decay of the reverb
    // after it, for a signal that stops at `levelDb` where it enters the delay (what `delay` and `reverb`
    // describe; reverbOn false leaves the reverb out), until the output stays below `thresholdDb`.
    static double ringingSeconds (double levelDb, const DelayPedal::Repeats& delay, const ReverbPedal::Decay& reverb,
                                  bool reverbOn, double thresholdDb) noexcept;

    // The output counts as silent below this.
    static constexpr double tailThresholdDb = -80.0;
    // The loudest the signal leaving the cabinet stage gets, over its output level's gain, for the loudest input
    // that makes sense: full-scale noise and tones, and the reference guitar normalised to full scale, through
    // every model with the input, amplifier and tone knobs and the overdrive's level at full measured up to
    // 13.1 dB with the cabinet and 18.6 dB without it.
    static constexpr double loudestCabinetLevelDb = 14.0;
    static constexpr double loudestAmplifierLevelDb = 20.0;
    // The amplifier node's own filters, beyond its impulse responses.
    static constexpr double amplifierRingSeconds = 0.01;

    // Audio thread, set by the processor for each block: a change of sound is held, and the stages keep the
    // model data they had (the input range, the nodes' settings, the cabinet's output range).
    bool changesHeld = false;

    AmpModelList* ampModelList = nullptr;
    juce::AudioProcessorValueTreeState* parameters = nullptr;
    std::unique_ptr<ZarvoMonoAudioGraph> graph;
    juce::AudioBuffer<float> internalBuffer;
    std::shared_ptr<StrippedSampler> upConverter;
    std::shared_ptr<StrippedSampler> downConverter;
    double rateRatio = 1.0;
    int internalBlockSize = 0;
    // The longest piece the 48 kHz stages are prepared for and run on: the internal block size, bounded.
    // Hosts announce large maxima (8192 and more) and then send small blocks; stages prepared for the
    // announced size would hold memory and, in the convolutions, pay per call for that size. Bounded, their
    // memory and cost no longer follow what the host announces or the rate ratio.
    int stageBlockSize = 0;
    juce::ReferenceCountedArray<juce::AudioProcessorGraph::Node> nodes;
    CabMicSettingsModel* cabModel = nullptr;
    PreAmpEffectsEngine preAmpEngine { parameters };
    PostAmpMonoEffectsEngine postAmpMonoEngine { parameters };
    PostAmpStereoEffectsEngine postAmpStereoEngine { parameters };
    CabSimEngine cabSimEngine;

    std::array<IRSlotDescriptor, 3> irSlots = makeAmpIRSlotTable();

    std::atomic<float>* inputValue = nullptr;
    std::atomic<float>* driveValue = nullptr;
    std::atomic<float>* middleValue = nullptr;
    std::atomic<float>* trebbleValue = nullptr;
    std::atomic<float>* bassValue = nullptr;
    std::atomic<float>* presenceValue = nullptr;
    std::atomic<float>* masterValue = nullptr;
    std::atomic<float>* outputValue = nullptr;
    std::atomic<float>* inputSwitchValue = nullptr;

    FFAU::LevelMeterSource* levelMeter = nullptr;
    juce::AudioProcessorGraph::Node::Ptr inputNode;
    juce::AudioProcessorGraph::Node::Ptr outputNode;

    // The converted road: output waiting for its host block, the converters' constant delay in host samples,
    // and the longest host piece converted at once (the announced block size).
    ConvertedOutputQueue convertedOutput;
    int conversionLatency = 0;
    int hostPieceLimit = 0;
    // The host rate and block size of the last preparation of the converters.
    int preparedRate = 0;
    int preparedBlockSize = 0;
    juce::MidiBuffer noMidi;

    // The benchmark's clock for single calls; null in use.
    StageClock* stageClock = nullptr;

    // Where the amplifier graph's responses report how long they sound (the graph's nodes are replaced by
    // every preparation; these stay): the low and high response of each tone band, then the three slots.
    std::array<AtomicResponseTail, 11> ampResponseTails;
    // Set by preparation: the reported latency and what the converters' filters add after it, in seconds; and
    // that the stages have been prepared (before that, nothing sounds).
    std::atomic<double> outputDelaySeconds { 0.0 };
    std::atomic<bool> stagesPrepared { false };

    static constexpr int initialInternalBufferSize = 64768;
    static constexpr int maxStageBlockSize = 512;
    static constexpr double internalRate = 48000.0;

private:
    juce::MidiBuffer& emptyMidi() noexcept;
    // The model whose input range the input stage applies (audio thread): the current one, except while a
    // change of sound is held.
    const std::shared_ptr<SoundSettings>* heardModel = nullptr;
    ConvolutionLoader& getAmpConvolutionQueue();
    std::unique_ptr<ConvolutionLoader> fallbackQueue;

    void processInPlace (float* samples, int numSamples, juce::MidiBuffer& midi, Stages stages, void* context);
    void processConvertedPiece (float* samples, int numSamples, juce::MidiBuffer& midi, Stages stages, void* context);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EngineChain)
};
