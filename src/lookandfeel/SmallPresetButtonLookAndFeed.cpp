/*
 * Returns a height-12 copy; the shared embedded font keeps its own height.
 */
#include "lookandfeel/SmallPresetButtonLookAndFeed.h"

#include "lookandfeel/CustomFont.h"

juce::Font SmallPresetButtonLookAndFeed::getTextButtonFont (juce::TextButton&, int)
{
    return getCustomFont().withHeight (12.0f);
}
