#pragma once

#include "BinaryData.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <memory>
#include <string>

namespace zarvo::test
{
// An embedded picture by its resource identifier (such as "krvn_knob_0059_png"); null when there is none.
inline juce::Image embeddedPicture (const std::string& identifier)
{
    int size = 0;
    if (const char* data = BinaryData::getNamedResource (identifier.c_str(), size))
        return juce::ImageCache::getFromMemory (data, size);
    return {};
}

// What `area` of a component shows (the component and its children, on a transparent ground), in the
// component's own coordinates and at its own scale.
inline juce::Image snapshot (juce::Component& component, juce::Rectangle<int> area)
{
    return component.createComponentSnapshot (area, true, 1.0f).convertedToFormat (juce::Image::ARGB);
}

// The expected look of `area`: `ground` (in the same coordinates as the area, null for none) with `top` drawn
// unscaled at the area's top-left corner, the way the components draw their pictures.
inline juce::Image composed (const juce::Image& ground, juce::Rectangle<int> area, const juce::Image& top)
{
    juce::Image result (juce::Image::ARGB, area.getWidth(), area.getHeight(), true);
    juce::Graphics g (result);
    if (ground.isValid())
        g.drawImageAt (ground, -area.getX(), -area.getY());
    if (top.isValid())
        g.drawImageAt (top, 0, 0);
    return result;
}

// The largest difference of any channel of any pixel; images of different sizes differ by 256.
inline int maxPixelDifference (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return 256;
    const juce::Image::BitmapData pixelsA (a, juce::Image::BitmapData::readOnly), pixelsB (b, juce::Image::BitmapData::readOnly);
    int worst = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = pixelsA.getPixelColour (x, y), q = pixelsB.getPixelColour (x, y);
            worst = std::max ({ worst, std::abs (p.getAlpha() - q.getAlpha()), std::abs (p.getRed() - q.getRed()),
                                std::abs (p.getGreen() - q.getGreen()), std::abs (p.getBlue() - q.getBlue()) });
        }
    return worst;
}

inline bool isTransparent (const juce::Image& image)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() != 0)
                return false;
    return true;
}

// Counts the repaints a component asks for (its own and its children's), whether or not it is on screen:
// the framework hands every repaint request of a component to its cached image first. While installed, the
// component paints nothing; it is taken off again when the counter goes.
class RepaintCounter
{
public:
    explicit RepaintCounter (juce::Component& c) : component (c)
    {
        image = new CountingImage (requests);
        component.setCachedComponentImage (image); // the component owns it from here
        *requests = 0;                            // installing it asked for one repaint
    }

    ~RepaintCounter()
    {
        if (component.getCachedComponentImage() == image)
            component.setCachedComponentImage (nullptr);
    }

    int count() const noexcept { return *requests; }
    void reset() noexcept { *requests = 0; }

private:
    struct CountingImage : juce::CachedComponentImage
    {
        explicit CountingImage (std::shared_ptr<int> counter) : requests (std::move (counter)) {}
        void paint (juce::Graphics&) override {}
        bool invalidateAll() override { return count(); }
        bool invalidate (const juce::Rectangle<int>&) override { return count(); }
        void releaseResources() override {}
        bool count()
        {
            ++*requests;
            return false; // nothing further to do for the framework
        }
        std::shared_ptr<int> requests;
    };

    juce::Component& component;
    std::shared_ptr<int> requests = std::make_shared<int> (0);
    CountingImage* image = nullptr;

    JUCE_DECLARE_NON_COPYABLE (RepaintCounter)
};

// A left click at `position` (in `root`'s coordinates) delivered to the component the framework finds there,
// as the mouse would deliver it: mouse down, then up at the same place. Returns the component clicked.
inline juce::Component* clickAt (juce::Component& root, juce::Point<int> position)
{
    auto* target = root.getComponentAt (position);
    if (target == nullptr)
        return nullptr;

    const auto local = target->getLocalPoint (&root, position).toFloat();
    const auto now = juce::Time::getCurrentTime();
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const juce::MouseEvent down (source, local, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 1.0f, 0.0f,
                                 0.0f, 0.0f, 0.0f, target, target, now, local, now, 1, false);
    const juce::MouseEvent up (source, local, juce::ModifierKeys(), 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, target, target, now,
                               local, now, 1, false);
    target->mouseDown (down);
    target->mouseUp (up);
    return target;
}
} // namespace zarvo::test
