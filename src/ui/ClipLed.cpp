#include "ui/ClipLed.h"

#include "BinaryData.h"

ClipLed::ClipLed()
{
    startTimer (checkIntervalMs);
}

ClipLed::~ClipLed()
{
    stopTimer();
}

void ClipLed::setMeterSource (FFAU::LevelMeterSource* source)
{
    meterSource = source;
}

bool ClipLed::isClip (float peak) noexcept
{
    static const float threshold = juce::Decibels::decibelsToGain (clipThresholdDecibels);
    return peak > threshold;
}

void ClipLed::paint (juce::Graphics& g)
{
    g.drawImage (pictureCache->fromMemory (BinaryData::input_led_png, BinaryData::input_led_pngSize),
                 getLocalBounds().toFloat(), juce::RectanglePlacement::centred);
}

void ClipLed::timerCallback()
{
    auto* source = meterSource.get();
    if (source == nullptr || ! source->checkNewDataFlag() || source->getNumChannels() < 1)
        return;

    // Taken and reset in one step: a block the audio thread measures meanwhile counts at the next look.
    if (isClip (source->takeMaxLevel (0)))
        flash();

    source->resetNewDataFlag();
}

void ClipLed::flash()
{
    ++flashCount;
    fadeAnimator.cancelAnimation (this, false);
    setAlpha (1.0f);
    setVisible (true);

    // The proxy is a snapshot of the lit LED that the animator fades in its place; only a LED on screen has
    // anything to fade.
    if (isShowing())
        fadeAnimator.animateComponent (this, getBounds(), 0.0f, fadeOutMs, true, 1.0, 1.0);

    setVisible (false);
}
