#pragma once

#include "lookandfeel/PictureCache.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

// The picture of one microphone on the cabinet view: fifteen pictures of it turned by the angle, one shown at a
// time, scaled by the distance about the capsule's front. It takes no mouse clicks, so the drag area below it
// gets them.
class MicrophoneComponent : public juce::Component
{
public:
    static constexpr int numPictures = 15;
    // Where the capsule's front lies in every picture: the point the distance scales about.
    static constexpr float scaleCentreX = 720.0f;
    static constexpr float scaleCentreY = 180.0f;

    // The pictures are the embedded resources named by the prefix, two digits 00 to 14 and "_png"; a picture
    // the resources do not have leaves its frame empty.
    explicit MicrophoneComponent (const juce::String& picturePrefix);
    ~MicrophoneComponent() override;

    // Shows the picture for an angle of 0..1 (frame (int) (angle * 14 + 0.5)), hiding the others.
    void showAnglePicture (float angle);
    // Scales the picture for a distance of 0..1: 70 % at 0, 120 % at 1.
    void setDistance (float newDistance);

    float getDistance() const noexcept { return distance; }
    const juce::String& getPicturePrefix() const noexcept { return prefix; }
    int getCurrentPicture() const noexcept { return currentPicture; }
    const juce::Drawable* getPicture (int index) const noexcept;

    static juce::String getPictureName (const juce::String& prefix, int index);
    static int pictureIndexForAngle (float angle) noexcept;
    static juce::AffineTransform scalingForDistance (float distance) noexcept;

    void paint (juce::Graphics&) override;
    void resized() override {}

private:
    void applyScaling();

    const juce::String prefix;
    PictureCache::Holder pictureCache;
    std::array<std::unique_ptr<juce::DrawableImage>, numPictures> pictures;
    int currentPicture = 0;
    float distance = 1.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MicrophoneComponent)
};
