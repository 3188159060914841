#include "ui/MicrophoneComponent.h"

#include "model/EmbeddedResources.h"

namespace
{
// The picture of a frame, decoded through the picture cache, which every microphone holds (so showing a frame
// again soon after, or in the other slot, decodes nothing); an invalid image when the resources have no such
// picture.
juce::Image loadPicture (const juce::String& prefix, int index)
{
    int size = 0;
    const auto name = MicrophoneComponent::getPictureName (prefix, index);
    if (const auto* data = BinaryData::getNamedResource (name.toRawUTF8(), size); data != nullptr && size > 0)
        return PictureCache::Holder()->fromMemory (data, size);
    return {};
}
} // namespace

MicrophoneComponent::MicrophoneComponent (const juce::String& picturePrefix) : prefix (picturePrefix)
{
    setInterceptsMouseClicks (false, false);

    // Only the shown frame holds its decoded picture (a frame is 900 x 900 pixels); the others are empty
    // until they are shown.
    for (int i = 0; i < numPictures; ++i)
    {
        auto& picture = pictures[(size_t) i];
        picture = std::make_unique<juce::DrawableImage>();
        picture->setInterceptsMouseClicks (false, false);
        addChildComponent (*picture);
    }

    pictures[0]->setImage (loadPicture (prefix, 0));
    pictures[0]->setVisible (true);
    applyScaling();
}

MicrophoneComponent::~MicrophoneComponent() = default;

juce::String MicrophoneComponent::getPictureName (const juce::String& prefix, int index)
{
    return prefix + juce::String (index).paddedLeft ('0', 2) + "_png";
}

int MicrophoneComponent::pictureIndexForAngle (float angle) noexcept
{
    // A value from outside (or not a number) never picks a frame outside the list.
    if (! (angle >= 0.0f))
        return 0;
    return juce::jmin ((int) (angle * 14.0f + 0.5f), numPictures - 1);
}

juce::AffineTransform MicrophoneComponent::scalingForDistance (float d) noexcept
{
    const float s = 0.7f + 0.5f * d;
    return juce::AffineTransform::scale (s, s, scaleCentreX, scaleCentreY);
}

const juce::Drawable* MicrophoneComponent::getPicture (int index) const noexcept
{
    return index >= 0 && index < numPictures ? pictures[(size_t) index].get() : nullptr;
}

void MicrophoneComponent::showAnglePicture (float angle)
{
    const int index = pictureIndexForAngle (angle);
    if (index != currentPicture)
    {
        auto& old = *pictures[(size_t) currentPicture];
        old.setVisible (false);
        old.setTransform ({});
        old.setImage (juce::Image());

        pictures[(size_t) index]->setImage (loadPicture (prefix, index));
        currentPicture = index;
    }

    for (int i = 0; i < numPictures; ++i)
        pictures[(size_t) i]->setVisible (i == currentPicture);
    applyScaling();
}

void MicrophoneComponent::setDistance (float newDistance)
{
    distance = newDistance;
    applyScaling();
}

void MicrophoneComponent::applyScaling()
{
    // The scaling lives on the shown picture; setting it here rather than while painting keeps a paint from
    // asking for another one.
    pictures[(size_t) currentPicture]->setTransform (scalingForDistance (distance));
}

void MicrophoneComponent::paint (juce::Graphics&) {}
