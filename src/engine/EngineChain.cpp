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
    inputValue = parameters->getRawParameterValue (input);
    driveValue = parameters->getRawParameterValue (drive);
    middleValue = parameters->getRawParameterValue (middle);
    trebbleValue = parameters->getRawParameterValue (trebble);
    bassValue = parameters->getRawParameterValue (bass);
    presenceValue = parameters->getRawParameterValue (presence);
    masterValue = parameters->getRawParameterValue (master);
    outputValue = parameters->getRawParameterValue (output);
    inputSwitchValue = parameters->getRawParameterValue (leftRightInputSwitch);

    levelMeter = meter;
    nodes.ensureStorageAllocated (9);
    internalBuffer.setSize (1, initialInternalBufferSize);
}

EngineChain::~EngineChain() = default;

void EngineChain::processInputStage (juce::AudioBuffer<float>& buffer)
{
    const auto* model = ampModelList->current();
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
}

double EngineChain::getStageLatency() const noexcept
{
    return getAmpGraphLatency();
}
