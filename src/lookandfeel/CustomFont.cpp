#include "lookandfeel/CustomFont.h"

#include "model/EmbeddedResources.h"

const juce::Font& getCustomFont()
{
    // A function-local static is initialised exactly once, also when two threads ask at the same moment.
    static const juce::Font font (juce::Typeface::createSystemTypefaceFor (BinaryData::WorkSansRegular_ttf,
                                                                           (size_t) BinaryData::WorkSansRegular_ttfSize));
    return font;
}
