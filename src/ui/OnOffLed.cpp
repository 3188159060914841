/*
 * Paints the lit LED picture, taken from the picture cache, at the component's top-left only while
 * the LED is on.
 */
#include "ui/OnOffLed.h"

#include "BinaryData.h"

OnOffLed::OnOffLed() = default;

OnOffLed::~OnOffLed() = default;

void OnOffLed::paint (juce::Graphics& g)
{
    if (ledOn)
        g.drawImageAt (pictureCache->fromMemory (BinaryData::pedalledon_png, BinaryData::pedalledon_pngSize), 0, 0);
}

void OnOffLed::setLedOn (bool shouldBeOn)
{
    if (shouldBeOn == ledOn)
        return;

    ledOn = shouldBeOn;
    repaint();
}
