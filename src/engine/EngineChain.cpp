#include "engine/EngineChain.h"

#include "engine/graph/ZarvoMonoAudioGraph.h"
#include "model/ZarvoConstants.h"

EngineChain::EngineChain (juce::AudioProcessorValueTreeState* params,
                          AmpModelList* models,
                          CabMicSettingsModel* cab,
                          FFAU::LevelMeterSource* meter)
    : ampModelList (models), parameters (params), graph (std::make_unique<ZarvoMonoAudioGraph>()), cabModel (cab),
      cabSimEngine (params, cab)
{
    using namespace ZarvoIds;
    inputValue = audioParameterValue (parameters, input);
    driveValue = audioParameterValue (parameters, drive);
    middleValue = audioParameterValue (parameters, middle);
    trebbleValue = audioParameterValue (parameters, trebble);
    bassValue = audioParameterValue (parameters, bass);
    presenceValue = audioParameterValue (parameters, presence);
    masterValue = audioParameterValue (parameters, master);
    outputValue = audioParameterValue (parameters, output);
    // The input channel belongs to the player's rig, not to a sound: the host's bypass plays it too, and
    // follows it at once, so no change of sound holds it.
    inputSwitchValue = parameters->getRawParameterValue (leftRightInputSwitch);

    levelMeter = meter;
    nodes.ensureStorageAllocated (9);
    internalBuffer.setSize (1, initialInternalBufferSize);
}

EngineChain::~EngineChain() = default;

void EngineChain::processInputStage (juce::AudioBuffer<float>& buffer)
{
    if (! changesHeld || heardModel == nullptr)
        heardModel = ampModelList->current();
    const auto* model = heardModel;
    if (model == nullptr || *model == nullptr)
        return;

    const auto range = (*model)->maxMinSettings[0];
    const float v = inputValue->load (std::memory_order_relaxed);
    const float dB = v * (range.max - range.min) + range.min;
    const float gain = dB > range.min ? std::pow (10.0f, dB * 0.05f) : 0.0f;
    buffer.applyGain (gain);
}

void EngineChain::processChain (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    StageLap lap (stageClock);
    processInputStage (buffer);
    levelMeter->measureBlock (buffer);
    lap (StageClock::inputStage);
    preAmpEngine.process (buffer);
    lap (StageClock::preAmpPedals);
    processAmpGraph (buffer, midi, lap);
    cabSimEngine.holdOutputRange (changesHeld);
    cabSimEngine.process (buffer);
    lap (StageClock::cabinet);
    postAmpMonoEngine.process (buffer);
    lap (StageClock::chorusAndDelay);
}

void EngineChain::prepareStages (double hostRate)
{
    // In chain order: the pre-amplifier pedals, the post-amplifier pedals, the reverb (at the host rate),
    // the cabinet simulation, the amplifier graph; then the current model for the graph's nodes and the
    // cabinet. Every 48 kHz stage takes getInternalSpec().
    preAmpEngine.prepare (getInternalSpec());
    postAmpMonoEngine.prepare (getInternalSpec());
    postAmpStereoEngine.prepare (hostRate);
    cabSimEngine.prepare (getInternalSpec());
    prepareAmpGraph();

    const auto* model = ampModelList->current();
    cabSimEngine.setSoundSettings (model != nullptr ? *model : nullptr);

    // After the latency the output still has the rest of the converters' filters to play out.
    double convertersSeconds = 0.0;
    if (convertsRate() && upConverter != nullptr && downConverter != nullptr && hostRate > 0.0)
        convertersSeconds = (upConverter->inpsize() / 2) / hostRate + (downConverter->inpsize() / 2) / internalRate;
    outputDelaySeconds.store (hostRate > 0.0 ? getLatencySamples() / hostRate + convertersSeconds : 0.0,
                              std::memory_order_relaxed);
    stagesPrepared.store (true, std::memory_order_release);
}

double EngineChain::getStageLatency() const noexcept
{
    return getAmpGraphLatency();
}
