/*
 * Fills in a new parameter document so that kept parameters, and parameters it lacks, keep their
 * current values, then gives it to the tree's replaceState.
 */
#include "engine/state/ParameterStateReplacement.h"

namespace
{
const juce::Identifier idProperty ("id");
const juce::Identifier valueProperty ("value");

double currentValue (juce::AudioProcessorValueTreeState& parameterTree, const juce::String& id)
{
    const auto* value = parameterTree.getRawParameterValue (id);
    // An identifier the tree does not know reads as 0.
    return value != nullptr ? (double) value->load() : 0.0;
}
} // namespace

void replaceParameterState (juce::AudioProcessorValueTreeState& parameterTree,
                            juce::ValueTree newState,
                            std::initializer_list<const char*> keptIds)
{
    for (const auto* id : keptIds)
    {
        auto entry = newState.getChildWithProperty (idProperty, juce::String (id));
        // A kept identifier with no entry is skipped here; the second loop appends it with its
        // current value.
        if (entry.isValid())
            entry.setProperty (valueProperty, currentValue (parameterTree, id), nullptr);
    }

    // The framework takes any child with an id as that parameter's entry, whatever its type.
    for (auto* parameter : parameterTree.processor.getParameters())
    {
        const auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter);
        if (withId == nullptr || newState.getChildWithProperty (idProperty, withId->paramID).isValid())
            continue;

        // The new entry holds the current value, so replaceState leaves that parameter where it
        // is.
        juce::ValueTree entry ("PARAM");
        entry.setProperty (idProperty, withId->paramID, nullptr);
        entry.setProperty (valueProperty, currentValue (parameterTree, withId->paramID), nullptr);
        newState.appendChild (entry, nullptr);
    }

    parameterTree.replaceState (newState);
}
