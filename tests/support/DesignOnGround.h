#pragma once

#include "support/ComponentPixels.h"

#include <juce_graphics/juce_graphics.h>

namespace zarvo::test
{
// Pictures of the editor at a size a host imposes: the design somewhere on a flat ground. The framework's resize
// corner sits at the editor's own bottom-right corner, on the ground or on the design: its square is left out.
constexpr int resizeCornerSize = 18;

// The smallest rectangle holding every pixel of `picture` that is not exactly `ground` (the resize corner aside).
inline juce::Rectangle<int> areaOffGround (const juce::Image& picture, juce::Colour ground)
{
    const auto corner = picture.getBounds().removeFromBottom (resizeCornerSize).removeFromRight (resizeCornerSize);
    const juce::Image::BitmapData pixels (picture, juce::Image::BitmapData::readOnly);
    int left = picture.getWidth(), top = picture.getHeight(), right = 0, bottom = 0;
    for (int y = 0; y < picture.getHeight(); ++y)
        for (int x = 0; x < picture.getWidth(); ++x)
            if (! corner.contains (x, y) && pixels.getPixelColour (x, y).getARGB() != ground.getARGB())
            {
                left = std::min (left, x), top = std::min (top, y);
                right = std::max (right, x + 1), bottom = std::max (bottom, y + 1);
            }
    return right > left ? juce::Rectangle<int>::leftTopRightBottom (left, top, right, bottom) : juce::Rectangle<int>();
}

// The largest difference of any channel between two pictures of the design, the squares at their bottom-right
// corners (where the resize corner sits in one of them) left out.
inline int differenceBesideCorner (const juce::Image& a, const juce::Image& b)
{
    auto masked = [] (const juce::Image& image) {
        auto copy = image.convertedToFormat (juce::Image::ARGB).createCopy();
        juce::Graphics g (copy);
        g.setColour (juce::Colours::magenta);
        g.fillRect (copy.getBounds().removeFromBottom (resizeCornerSize).removeFromRight (resizeCornerSize));
        return copy;
    };
    return maxPixelDifference (masked (a), masked (b));
}

// How many pixels are not fully opaque.
inline int countNotOpaque (const juce::Image& picture)
{
    const juce::Image::BitmapData pixels (picture, juce::Image::BitmapData::readOnly);
    int count = 0;
    for (int y = 0; y < picture.getHeight(); ++y)
        for (int x = 0; x < picture.getWidth(); ++x)
            count += pixels.getPixelColour (x, y).getAlpha() != 255 ? 1 : 0;
    return count;
}
} // namespace zarvo::test
