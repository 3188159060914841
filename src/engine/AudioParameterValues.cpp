#include "engine/AudioParameterValues.h"

AudioParameterValues::AudioParameterValues (juce::AudioProcessorValueTreeState& parameterTree) : tree (parameterTree)
{
    const auto& parameters = tree.processor.getParameters();
    numEntries = parameters.size();
    entries.reset (new Entry[(size_t) numEntries]);

    for (int i = 0; i < numEntries; ++i)
    {
        auto& entry = entries[(size_t) i];
        entry.parameter = dynamic_cast<juce::RangedAudioParameter*> (parameters[i]);
        if (entry.parameter == nullptr)
            continue;
        entry.source = tree.getRawParameterValue (entry.parameter->paramID);
        entry.value.store (entry.source != nullptr ? entry.source->load() : 0.0f);
        entry.parameter->addListener (this);
    }
}

AudioParameterValues::~AudioParameterValues()
{
    for (int i = 0; i < numEntries; ++i)
        if (auto* parameter = entries[(size_t) i].parameter)
            parameter->removeListener (this);
}

std::atomic<float>* AudioParameterValues::get (const juce::String& id) const noexcept
{
    for (int i = 0; i < numEntries; ++i)
        if (auto* parameter = entries[(size_t) i].parameter; parameter != nullptr && parameter->paramID == id)
            return &entries[(size_t) i].value;
    return nullptr;
}

void AudioParameterValues::parameterValueChanged (int parameterIndex, float)
{
    if (! juce::isPositiveAndBelow (parameterIndex, numEntries))
        return;

    // The framework calls this before the tree has taken the value into its own copy: the value is worked
    // out the way the tree works it out, so both hold the same number.
    auto& entry = entries[(size_t) parameterIndex];
    if (entry.parameter != nullptr && ! held.load() && ! holdRestarted.load())
        entry.value.store (entry.parameter->convertFrom0to1 (entry.parameter->getValue()));
}

void AudioParameterValues::hold() noexcept
{
    holdRestarted.store (true);
    held.store (true);
}

bool AudioParameterValues::advance (int numSamples, int holdSamples) noexcept
{
    if (holdRestarted.exchange (false))
    {
        // A hold that came in while the last one was being released is taken up again here.
        heldSamples = 0;
        held.store (true);
    }

    if (! held.load())
        return false;

    heldSamples += numSamples;
    if (heldSamples < holdSamples || holdRestarted.load())
        return true;

    held.store (false);
    // A hold that came in just now keeps the values from before it (its change is already under way, and the
    // listener passes nothing through while it stands); the next block takes it up.
    if (holdRestarted.load())
    {
        held.store (true);
        return true;
    }
    copyAll();
    return false;
}

void AudioParameterValues::release() noexcept
{
    held.store (false);
    copyAll();
}

void AudioParameterValues::copyAll() noexcept
{
    for (int i = 0; i < numEntries; ++i)
        if (auto* source = entries[(size_t) i].source)
            entries[(size_t) i].value.store (source->load());
}

std::atomic<float>* audioParameterValue (juce::AudioProcessorValueTreeState* tree, const juce::String& id)
{
    if (tree == nullptr)
        return nullptr;
    if (auto* source = dynamic_cast<AudioParameterSource*> (&tree->processor))
        return source->getAudioParameterValues().get (id);
    return tree->getRawParameterValue (id);
}
