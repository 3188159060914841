#include "ui/MainAmpComponent.h"

#include "engine/ZarvoAudioProcessor.h"
#include "ui/PlaceholderPainting.h"

MainAmpComponent::MainAmpComponent (juce::AudioProcessorValueTreeState& tree, ZarvoAudioProcessor& processor)
    : valueTreeState (tree), audioProcessor (&processor)
{
    setOpaque (true);
}

MainAmpComponent::~MainAmpComponent() = default;

void MainAmpComponent::paint (juce::Graphics& g)
{
    paintPlaceholder (g, getLocalBounds(), juce::Colour (0xff2b2018), "MainAmpComponent");
}

void MainAmpComponent::resized() {}
