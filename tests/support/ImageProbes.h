#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace zarvo::test
{
// Paints a component and its children into a new ARGB image of the component's size, without a window,
// over the given background (transparent by default).
juce::Image paintComponent (juce::Component& component, juce::Colour background = juce::Colours::transparentBlack);

// Runs a drawing call into a new ARGB image of the given size over the background.
juce::Image paintInto (int width, int height, const std::function<void (juce::Graphics&)>& draw,
                       juce::Colour background = juce::Colours::transparentBlack);

// Decodes an embedded picture on its own (not through the framework's image cache), for comparisons.
juce::Image decodePicture (const void* data, int size);

// Decodes the embedded picture with this identifier; an invalid image when there is none.
juce::Image decodeNamedPicture (const char* identifier);

// The number of pixels whose colour differs between two images of the same size (compared exactly, whatever
// the pixel formats), or -1 when the sizes differ.
int countDifferentPixels (const juce::Image& a, const juce::Image& b);

// The image's part at `area`, as an image of its own.
juce::Image cropped (const juce::Image& image, juce::Rectangle<int> area);

// The smallest rectangle that holds every pixel of at least the given alpha; empty when there is none.
juce::Rectangle<int> boundsOfPixels (const juce::Image& image, int minimumAlpha = 1);

// The highest alpha inside the area (the whole image by default).
int maximumAlpha (const juce::Image& image, juce::Rectangle<int> area = {});

// Whether every pixel of the area (the whole image by default) has this colour, each channel within the
// tolerance (exactly by default).
bool isUniform (const juce::Image& image, juce::Colour colour, juce::Rectangle<int> area = {}, int tolerance = 0);
} // namespace zarvo::test
