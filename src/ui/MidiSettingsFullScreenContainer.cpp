/*
 * Passes the veil's visibility to the mapping panel, which refreshes its table and starts its
 * timer whenever it is shown, and keeps the panel centred on each resize.
 */
#include "ui/MidiSettingsFullScreenContainer.h"

#include "engine/ZarvoAudioProcessor.h"
#include "ui/VeilLayout.h"

MidiSettingsFullScreenContainer::MidiSettingsFullScreenContainer (ZarvoAudioProcessor& processor)
    : midiSettingsComponent (processor.midiState)
{
    // Added hidden, so the panel's timer starts only once visibilityChanged shows it along with
    // the veil.
    addChildComponent (midiSettingsComponent);
}

MidiSettingsFullScreenContainer::~MidiSettingsFullScreenContainer() = default;

void MidiSettingsFullScreenContainer::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (veilColour));
}

void MidiSettingsFullScreenContainer::resized()
{
    midiSettingsComponent.setBounds (centredOnVeil (getLocalBounds(), panelWidth, panelHeight));
}

void MidiSettingsFullScreenContainer::mouseUp (const juce::MouseEvent& event)
{
    if (isOnVeilOutside (*this, midiSettingsComponent, event))
        setVisible (false);
}

void MidiSettingsFullScreenContainer::visibilityChanged()
{
    midiSettingsComponent.setVisible (isVisible());
}
