/*
 * Writes finished images out as PNG files, and paints one component tree into a shared graphics
 * context at an offset so that several components can be composed on one image.
 */
#include "SnapshotSupport.h"

#include <iostream>

namespace snapshot
{
bool writePng (const juce::Image& image, const juce::File& file)
{
    if (! image.isValid())
    {
        std::cerr << "Nothing to write to " << file.getFullPathName() << std::endl;
        return false;
    }

    // A JUCE FileOutputStream appends to an existing file, so the old file goes first.
    file.deleteFile();
    juce::FileOutputStream stream (file);
    juce::PNGImageFormat png;
    if (stream.failedToOpen() || ! png.writeImageToStream (image, stream))
    {
        std::cerr << "Cannot write " << file.getFullPathName() << std::endl;
        return false;
    }
    return true;
}

void paintAt (juce::Graphics& g, juce::Component& component, int x, int y)
{
    // Restores the origin and clip on return, so successive calls each start from the caller's
    // context.
    juce::Graphics::ScopedSaveState state (g);
    g.setOrigin (x, y);
    g.reduceClipRegion (component.getLocalBounds());
    component.paintEntireComponent (g, true);
}
} // namespace snapshot
