/*
 * Test helpers that paint into fresh ARGB images without a window, decode embedded pictures, and
 * measure images by exact pixel comparison, the bounds of visible pixels, the highest alpha and
 * colour uniformity. paintComponent goes through paintInto. Every measure reads pixels one at a
 * time through getPixelAt, so it compares colours whatever the image's pixel format, at one call
 * per pixel.
 */
#include "support/ImageProbes.h"

#include "model/EmbeddedResources.h"

namespace zarvo::test
{
juce::Image paintInto (int width, int height, const std::function<void (juce::Graphics&)>& draw, juce::Colour background)
{
    // Each side is at least 1, so a component of size zero still gets a valid 1×1 image. The image
    // starts cleared, so a transparent background needs no fill.
    juce::Image image (juce::Image::ARGB, juce::jmax (1, width), juce::jmax (1, height), true);
    juce::Graphics g (image);
    if (! background.isTransparent())
        g.fillAll (background);
    draw (g);
    return image;
}

juce::Image paintComponent (juce::Component& component, juce::Colour background)
{
    return paintInto (component.getWidth(), component.getHeight(),
                      [&] (juce::Graphics& g) { component.paintEntireComponent (g, true); }, background);
}

juce::Image decodePicture (const void* data, int size)
{
    if (data == nullptr || size <= 0)
        return {};
    return juce::ImageFileFormat::loadFrom (data, (size_t) size);
}

juce::Image decodeNamedPicture (const char* identifier)
{
    int size = 0;
    const auto* data = BinaryData::getNamedResource (identifier, size);
    return decodePicture (data, size);
}

int countDifferentPixels (const juce::Image& a, const juce::Image& b)
{
    // Returning -1 for a size mismatch keeps it apart from 0, which means identical pixels.
    if (a.getBounds() != b.getBounds())
        return -1;

    int different = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y).getARGB() != b.getPixelAt (x, y).getARGB())
                ++different;
    return different;
}

juce::Image cropped (const juce::Image& image, juce::Rectangle<int> area)
{
    return image.getClippedImage (area).createCopy();
}

juce::Rectangle<int> boundsOfPixels (const juce::Image& image, int minimumAlpha)
{
    // The start values lie past every column and row, so right stays -1 when no pixel qualifies.
    // One qualifying pixel at (3, 5) gives {3, 5, 1, 1}.
    int left = image.getWidth(), top = image.getHeight(), right = -1, bottom = -1;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() >= minimumAlpha)
            {
                left = juce::jmin (left, x);
                right = juce::jmax (right, x);
                top = juce::jmin (top, y);
                bottom = juce::jmax (bottom, y);
            }
    if (right < 0)
        return {};
    return { left, top, right - left + 1, bottom - top + 1 };
}

int maximumAlpha (const juce::Image& image, juce::Rectangle<int> area)
{
    // An empty area means the whole image. Any other area is clipped to the image, so an area
    // entirely outside it leaves no pixels and gives 0.
    area = area.isEmpty() ? image.getBounds() : area.getIntersection (image.getBounds());
    int highest = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            highest = juce::jmax (highest, (int) image.getPixelAt (x, y).getAlpha());
    return highest;
}

bool isUniform (const juce::Image& image, juce::Colour colour, juce::Rectangle<int> area, int tolerance)
{
    // The tolerance applies to each channel on its own: with 2, a red of 200 accepts 198 to 202.
    // An area outside the image leaves nothing to check, so the result is true.
    const auto near = [tolerance] (juce::uint8 a, juce::uint8 b) { return std::abs ((int) a - (int) b) <= tolerance; };

    area = area.isEmpty() ? image.getBounds() : area.getIntersection (image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            if (! (near (c.getAlpha(), colour.getAlpha()) && near (c.getRed(), colour.getRed())
                   && near (c.getGreen(), colour.getGreen()) && near (c.getBlue(), colour.getBlue())))
                return false;
        }
    return true;
}
} // namespace zarvo::test
