/*
 * Draws the amplifier view. At each paint it reads the current sound settings' background picture
 * name from the processor, resolves that name to an image only when it differs from the name last
 * painted, and draws the image at the origin. The knob bar is the only child and is placed from
 * its own fixed constants.
 */
#include "ui/MainAmpComponent.h"

#include "engine/ZarvoAudioProcessor.h"
#include "model/EmbeddedResources.h"
#include "ui/PictureFile.h"

MainAmpComponent::MainAmpComponent (juce::AudioProcessorValueTreeState& tree, ZarvoAudioProcessor& processor)
    : valueTreeState (tree), buttonBar (tree, processor), audioProcessor (&processor)
{
    addAndMakeVisible (buttonBar);
}

MainAmpComponent::~MainAmpComponent() = default;

juce::Image MainAmpComponent::findModelPicture (juce::String name)
{
    if (name.isEmpty())
        return {};

    if (name.startsWith ("memory:"))
    {
        int size = 0;
        if (const char* data = getResourceForUrl (name, size))
            return PictureCache::Holder()->fromMemory (data, size);
        return {};
    }

    // A path that names no place of its own (relative to whatever folder the host runs in) is no picture.
    if (! juce::File::isAbsolutePath (name))
        return {};

    return PictureFile::load (juce::File (name));
}

void MainAmpComponent::paint (juce::Graphics& g)
{
    const auto model = audioProcessor->getCurrentSoundSettings();
    const auto name = model != nullptr ? model->uiSettings.mainBackgroundImageFileName : juce::String();
    // With no model the name is empty, and an empty name resolves to a null image, so the picture
    // is cleared on the next paint.
    if (name != pictureName)
    {
        pictureName = name;
        picture = findModelPicture (name);
    }

    if (picture.isValid())
        g.drawImageAt (picture, 0, 0);
}

void MainAmpComponent::resized()
{
    buttonBar.setBounds (AmpButtonBar::barX, AmpButtonBar::barY, AmpButtonBar::barWidth, AmpButtonBar::barHeight);
}
