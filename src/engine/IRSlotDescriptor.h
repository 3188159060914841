#pragma once

#include "model/ZarvoConstants.h"

#include <juce_core/juce_core.h>

#include <array>

// One of the amplifier graph's impulse-response slots: which of the model's impulse-response settings its
// node follows and which parameters, if any, select, bypass or blend it.
struct IRSlotDescriptor
{
    juce::String slotName;
    int slotIndex = 0;
    juce::String selectorParameterId;
    juce::String bypassParameterId;
    juce::String blendParameterId;
};

// The graph's three slots in graph order. No slot has a selector or bypass switch; the gain and master
// responses are blended by the drive and master knobs.
inline std::array<IRSlotDescriptor, 3> makeAmpIRSlotTable()
{
    return { { { "ampIr", 0, {}, {}, {} },
               { "gainIr", 1, {}, {}, ZarvoIds::drive },
               { "masterIr", 2, {}, {}, ZarvoIds::master } } };
}
