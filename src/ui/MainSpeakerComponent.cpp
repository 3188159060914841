#include "ui/MainSpeakerComponent.h"

#include "ui/PlaceholderPainting.h"

MainSpeakerComponent::MainSpeakerComponent (juce::AudioProcessorValueTreeState& tree) : valueTreeState (tree)
{
    setOpaque (true);
}

MainSpeakerComponent::~MainSpeakerComponent() = default;

void MainSpeakerComponent::paint (juce::Graphics& g)
{
    paintPlaceholder (g, getLocalBounds(), juce::Colour (0xff18242e), "MainSpeakerComponent");
}

void MainSpeakerComponent::resized() {}
