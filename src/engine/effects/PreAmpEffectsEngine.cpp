/*
 * Connects the three pre-amp pedals and their on switches to the parameter tree, prepares them
 * with their cross-fades, and runs each buffer through noise gate, compressor and overdrive in
 * that order. The buffer is cut into slices no longer than the prepared block size, and each slice
 * passes every pedal through `processSwitched` with that pedal's fade and on-state. `prepare` must
 * run before `process`; until then `process` leaves the buffer as it is.
 */
#include "engine/effects/PreAmpEffectsEngine.h"

#include "engine/effects/EffectsSupport.h"

PreAmpEffectsEngine::PreAmpEffectsEngine (juce::AudioProcessorValueTreeState* tree) : EffectsEngineBase (tree)
{
    overdrive.attachParameters (tree);
    noiseGate.attachParameters (tree);
    compressor.attachParameters (tree);
    compressorOnValue = audioParameterValue (tree, ZarvoIds::compressorOn);
    noiseGateOnValue = audioParameterValue (tree, ZarvoIds::ngOn);
    overdriveOnValue = audioParameterValue (tree, ZarvoIds::odOn);
}

void PreAmpEffectsEngine::prepare (const juce::dsp::ProcessSpec& spec)
{
    const int blockSize = (int) spec.maximumBlockSize;
    noiseGate.prepare (blockSize, (int) spec.sampleRate);
    compressor.prepare (spec);
    overdrive.prepare (blockSize, (int) spec.sampleRate);
    preparedBlockSize = blockSize;

    // A preparation starts the stream afresh: each pedal is at once where its switch is.
    const bool fx = effectsOn();
    // All three fades take the longer `fadeSeconds`, and `jumpTo` sets each one straight to its
    // switch state, with no fade.
    for (auto [fade, on] : { std::pair { &gateFade, fx && pedalSwitchOn (noiseGateOnValue) },
                             std::pair { &compressorFade, fx && pedalSwitchOn (compressorOnValue) },
                             std::pair { &overdriveFade, fx && pedalSwitchOn (overdriveOnValue) } })
    {
        fade->prepare (spec.sampleRate, blockSize, 1, fadeSeconds);
        fade->jumpTo (on);
    }
}

void PreAmpEffectsEngine::process (juce::AudioBuffer<float>& buffer)
{
    // This stays zero until `prepare` has run.
    if (preparedBlockSize <= 0)
        return;

    // The effects switch takes every pedal out with it; each pedal fades in and out on its own.
    const bool fx = effectsOn();
    // The switches are read once per host buffer, so every slice of that buffer sees the same
    // states.
    const bool gateOn = fx && pedalSwitchOn (noiseGateOnValue);
    const bool compressorOn = fx && pedalSwitchOn (compressorOnValue);
    const bool overdriveOn = fx && pedalSwitchOn (overdriveOnValue);

    using zarvo::effects::processSwitched;
    zarvo::effects::forEachSlice (buffer, preparedBlockSize, [&] (juce::AudioBuffer<float>& slice) {
        const juce::dsp::AudioBlock<float> block (slice);

        processSwitched (gateFade, block, gateOn, noiseGate);
        // While the gate's fade is fully off, its detector follows the slice, so it comes back in
        // at the current level.
        if (gateFade.isOff())
            noiseGate.followLevel (slice);

        processSwitched (compressorFade, block, compressorOn, compressor);
        if (compressorFade.isOff())
            compressor.keepWarm (slice);

        // The overdrive has no detector to keep following, so nothing runs for it while it is out.
        processSwitched (overdriveFade, block, overdriveOn, overdrive);
    });
}
