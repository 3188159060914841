/*
 * Blends one microphone's five position impulse responses by the position parameter. blendFor maps
 * the clamped position to a neighbouring pair and the upper one's weight. process runs the lower
 * response on a copy of the block and the upper one in place, then mixes them, with the copy as
 * the dry side. The pair last played is remembered, so a change of pair resets responses that left
 * it and the mixer's smoothing. attachPositionParameter creates the convolutions, so it must come
 * before loadImpulseResponses, prepare and process use them.
 */
#include "engine/cabinet/CabSim.h"

#include "model/CabMicSettingsModel.h"


CabSim::PositionBlend CabSim::blendFor (float position) noexcept
{
    // A NaN fails the comparison and becomes 0, so the position is always within 0..1.
    const float p = position >= 0.0f ? juce::jmin (position, 1.0f) : 0.0f;
    const float scaled = 4.0f * p;
    // Example: p = 0.6 gives scaled 2.4, lower 2, weight 0.4; p = 1 gives floor 4, limited to 3,
    // so the upper response is index 4 at weight 1.
    const int lower = juce::jmin (numPositions - 2, (int) std::floor (scaled));
    return { lower, juce::jlimit (0.0f, 1.0f, scaled - (float) lower) };
}

float CabSim::currentPosition() const noexcept
{
    const float p = positionValue != nullptr ? positionValue->load (std::memory_order_relaxed) : 0.0f;
    return p >= 0.0f ? juce::jmin (p, 1.0f) : 0.0f;
}

void CabSim::attachPositionParameter (juce::AudioProcessorValueTreeState* tree, const juce::String& parameterId)
{
    auto* queue = findConvolutionQueue (tree);
    for (auto& convolution : positionConvolutions)
        convolution = std::make_unique<ZarvoConvolution> (queue);
    // The remembered pair pointed into the convolutions just replaced, so it is cleared with them.
    lastLowerConvolution = lastUpperConvolution = nullptr;

    parameters = tree;
    if (tree == nullptr)
        return;

    // Nothing reads the gesture flag, so the block does not register with the processor: an engine built on
    // its own (tests, tools) may then outlive the processor whose parameters it read.
    positionValue = audioParameterValue (tree, parameterId);
    if (auto* parameter = tree->getParameter (parameterId))
        positionParameterIndex = parameter->getParameterIndex();
}

ResponseTail CabSim::getTail() const noexcept
{
    // The position responses play side by side, so only the longest tail counts; distance and
    // angle follow in series and add theirs.
    ResponseTail positions;
    for (const auto& convolution : positionConvolutions)
        if (convolution != nullptr)
            positions = ResponseTail::longest (positions, convolution->convolution.getResponseTail());

    auto tail = positions;
    for (const auto* mixer : { &distanceMixer, &angleMixer })
        if (mixer->convolution != nullptr)
            tail = ResponseTail::inSeries (tail, mixer->convolution->convolution.getResponseTail());
    return tail;
}

void CabSim::loadImpulseResponses (const MicSetup& mic, const ImpulseResponseLookup& lookup)
{
    for (int k = 0; k < numPositions; ++k)
    {
        auto& convolution = positionConvolutions[(size_t) k];
        if (convolution == nullptr)
            continue;

        // Reverse order: convolution 0 takes the last file of the microphone.
        const auto& name = mic.irFiles[(size_t) (numPositions - 1 - k)];
        int size = 0;
        const char* data = lookup ? lookup (name, size) : nullptr;
        // Read and checked here; bytes that do not read as a WAV file are left to the convolution's own reader.
        if (data != nullptr && size > 0)
        {
            // Data not taken as a WAV response is handed over raw as a pending change.
            if (! convolution->setPendingWavResponse (data, size))
                convolution->setPendingChange (data, size);
        }
        else
            juce::Logger::writeToLog ("WARNING: No ir file found for url " + name);
    }
}

void CabSim::prepare (const juce::dsp::ProcessSpec& spec)
{
    for (auto& convolution : positionConvolutions)
        if (convolution != nullptr)
            convolution->prepare (spec);
    lastLowerConvolution = lastUpperConvolution = nullptr;

    positionMixer.setMixingRule (juce::dsp::DryWetMixingRule::linear);
    // The mixer starts at the current weight, so its smoothing does not begin from a different
    // one.
    positionMixer.setWetMixProportion (blendFor (currentPosition()).weight);
    positionMixer.prepare (spec);

    scratchBuffer.setSize ((int) spec.numChannels, (int) spec.maximumBlockSize);
    distanceMixer.prepare (spec);
    angleMixer.prepare (spec);
}

void CabSim::process (juce::dsp::AudioBlock<float> block) noexcept
{
    // The convolutions are created together in attachPositionParameter, so a missing first one
    // means none exist and the block passes through unchanged.
    if (positionConvolutions[0] == nullptr)
        return;

    const auto blend = blendFor (currentPosition());
    auto* lower = positionConvolutions[(size_t) blend.lower].get();
    auto* upper = positionConvolutions[(size_t) blend.lower + 1].get();

    const bool pairChanged = lower != lastLowerConvolution || upper != lastUpperConvolution;
    if (pairChanged)
    {
        // A response that leaves the pair drops its tail, so it starts clean when it is used again.
        for (auto* last : { lastLowerConvolution, lastUpperConvolution })
            if (last != nullptr && last != lower && last != upper)
                last->reset();
        lastLowerConvolution = lower;
        lastUpperConvolution = upper;
    }

    // The work buffer was sized in prepare, so the block must not exceed the prepared channel
    // count or block size.
    auto scratch = juce::dsp::AudioBlock<float> (scratchBuffer).getSubsetChannelBlock (0, block.getNumChannels())
                                                                  .getSubBlock (0, block.getNumSamples());
    scratch.copyFrom (block);

    // The lower response's output becomes the mixer's dry side and the upper's stays in the block
    // as wet, so the weight is the upper response's share.
    lower->process (scratch);
    upper->process (block);

    // The old pair ended at the response the new pair starts from, so the weight jumps with the pair instead
    // of gliding from the old pair's end to the new pair's start.
    positionMixer.setWetMixProportion (blend.weight);
    if (pairChanged)
        positionMixer.reset();

    positionMixer.pushDrySamples (scratch);
    positionMixer.mixWetSamples (block);
}

bool CabSim::responsesInPlace() const noexcept
{
    // Without convolutions there is nothing to wait for.
    if (positionConvolutions[0] == nullptr)
        return true;
    const auto blend = blendFor (currentPosition());
    for (int k : { blend.lower, blend.lower + 1 })
        if (! positionConvolutions[(size_t) k]->isResponseInPlace())
            return false;
    return true;
}

void CabSim::reset() noexcept
{
    for (auto& convolution : positionConvolutions)
        if (convolution != nullptr)
            convolution->reset();
    lastLowerConvolution = lastUpperConvolution = nullptr;

    positionMixer.setWetMixProportion (blendFor (currentPosition()).weight);
    positionMixer.reset();
    distanceMixer.reset();
    angleMixer.reset();
}

void CabSim::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int parameterIndex)
{
    // Matched by the index stored in attachPositionParameter; while it is still -1 no parameter
    // matches.
    if (parameterIndex == positionParameterIndex)
        gestureActive = true;
}

void CabSim::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int parameterIndex)
{
    if (parameterIndex == positionParameterIndex)
        gestureActive = false;
}
