#include "engine/cabinet/CabSimEngine.h"

#include "model/SoundSettings.h"
#include "model/ZarvoConstants.h"

CabSimEngine::CabSimEngine (juce::AudioProcessorValueTreeState* tree, CabMicSettingsModel* model, ImpulseResponseLookup lookup)
    : ZarvoAudioEngineBase (tree), microphones (std::move (lookup))
{
    microphones.attachParameters (tree);
    microphones.observe (model);

    for (int slot = 0; slot < DualMicrophoneProcessor::numSlots; ++slot)
    {
        microphones.loadMicrophone (slot);
        if (model != nullptr && model->getUserIrFile ((CabMicSettingsModel::CabIdentifier) slot).isNotEmpty())
            microphones.loadUserFile (slot);
    }

    if (tree != nullptr)
        cabOnValue = audioParameterValue (tree, ZarvoIds::cabOn);

    outputGain.attachParameters (tree);
    if (tree != nullptr)
        outputGain.value = audioParameterValue (tree, ZarvoIds::output);
    outputGain.mode = Gain<float>::decibelMode;
}

void CabSimEngine::prepare (const juce::dsp::ProcessSpec& spec)
{
    microphones.prepare (spec);
    outputGain.prepare (spec);
    preparedBlockSize = (int) spec.maximumBlockSize;
    // A preparation starts the stream afresh: the cabinet is at once where its switch is.
    cabinetFade.prepare (spec.sampleRate, preparedBlockSize, 1);
    cabinetFade.jumpTo (cabinetOn());
}

void CabSimEngine::setSoundSettings (std::shared_ptr<SoundSettings> model)
{
    if (model != nullptr)
    {
        const auto range = model->maxMinSettings[1];
        outputGain.setRange (range.min, range.max);
    }
    std::atomic_store (&currentModel, std::move (model));
}

std::shared_ptr<SoundSettings> CabSimEngine::getSoundSettings() const
{
    return std::atomic_load (&currentModel);
}

void CabSimEngine::process (juce::AudioBuffer<float>& buffer) noexcept
{
    process (juce::dsp::AudioBlock<float> (buffer).getSubsetChannelBlock (0, buffer.getNumChannels() > 0 ? 1u : 0u));
}

void CabSimEngine::process (juce::dsp::AudioBlock<float> block) noexcept
{
    // Like the rest of the road, the cabinet passes the signal untouched until it has been prepared.
    const auto total = block.getNumSamples();
    if (total == 0 || block.getNumChannels() == 0 || preparedBlockSize <= 0)
        return;

    const bool on = cabinetOn();
    const auto piece = (size_t) preparedBlockSize;

    for (size_t start = 0; start < total; start += piece)
    {
        auto part = block.getSubBlock (start, juce::jmin (piece, total - start));
        cabinetFade.process (part, on, [this] (juce::dsp::AudioBlock<float> b) { microphones.process (b); });
        outputGain.process (part, outputRangeHeld);
    }

    // Wholly out, the microphones are not run; their responses would otherwise ring on, when the cabinet
    // comes back, with what they heard before it went (up to a whole user response long ago). Cleared once,
    // they come back from silence, as the reverb does.
    if (! cabinetFade.isOff())
        microphonesRestarted = false;
    else if (! microphonesRestarted)
    {
        microphones.restart();
        microphonesRestarted = true;
    }
}
