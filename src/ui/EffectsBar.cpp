#include "ui/EffectsBar.h"

#include "ui/PlaceholderPainting.h"

EffectsBar::EffectsBar (juce::AudioProcessorValueTreeState& tree) : valueTreeState (tree)
{
    setOpaque (true);
}

EffectsBar::~EffectsBar() = default;

void EffectsBar::paint (juce::Graphics& g)
{
    paintPlaceholder (g, getLocalBounds(), juce::Colour (0xff1d3324), "EffectsBar");
}

void EffectsBar::resized() {}
