#include "ui/ZarvoAudioProcessorEditor.h"

#include "engine/ZarvoAudioProcessor.h"

ZarvoAudioProcessorEditor::ZarvoAudioProcessorEditor (ZarvoAudioProcessor& p)
    : juce::GenericAudioProcessorEditor (p), zarvoProcessor (p)
{
    setSize (800, 600);
}

ZarvoAudioProcessorEditor::~ZarvoAudioProcessorEditor() = default;
