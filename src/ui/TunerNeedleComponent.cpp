/*
 * Paints the tuner needle as a rounded square whose colour depends on the in-tune flag.
 */
#include "ui/TunerNeedleComponent.h"

TunerNeedleComponent::TunerNeedleComponent() = default;

TunerNeedleComponent::~TunerNeedleComponent() = default;

void TunerNeedleComponent::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (inTune ? inTuneColour : outOfTuneColour));
    g.setOpacity (1.0f);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), cornerSize);
}

void TunerNeedleComponent::setInTune (bool shouldBeInTune)
{
    // An unchanged state returns here, so the timer's updates don't repaint the needle.
    if (inTune == shouldBeInTune)
        return;

    inTune = shouldBeInTune;
    repaint();
}
