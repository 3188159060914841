/*
 * A dark veil that covers the editor and hosts the tuner panel at its centre. The tuner's
 * visibility follows the veil's visibility.
 */
#include "ui/TunerFullScreenContainer.h"

#include "ui/VeilLayout.h"

TunerFullScreenContainer::TunerFullScreenContainer (ZarvoAudioProcessor& processor) : tunerUIComponent (processor)
{
    // The tuner is added hidden; it shows only through visibilityChanged.
    addChildComponent (tunerUIComponent);
}

TunerFullScreenContainer::~TunerFullScreenContainer() = default;

void TunerFullScreenContainer::mouseUp (const juce::MouseEvent& event)
{
    if (isOnVeilOutside (*this, tunerUIComponent, event))
        setVisible (false);
}

void TunerFullScreenContainer::visibilityChanged()
{
    // The tuner's own visibilityChanged starts or stops its readings.
    tunerUIComponent.setVisible (isVisible());
}

void TunerFullScreenContainer::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (veilColour));
}

void TunerFullScreenContainer::resized()
{
    tunerUIComponent.setBounds (centredOnVeil (getLocalBounds(), TunerUIComponent::width, TunerUIComponent::height));
}
