#include "ui/TunerUIComponent.h"

#include "engine/ZarvoAudioProcessor.h"
#include "model/EmbeddedResources.h"
#include "ui/AnimationProxies.h"

#include <cmath>
#include <cstdio>

namespace
{
void setUpLabel (juce::Label& label, const char* text, float fontHeight, juce::Justification justification)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (juce::Font (fontHeight));
    label.setJustificationType (justification);
}
} // namespace

TunerUIComponent::TunerUIComponent (ZarvoAudioProcessor& p)
    : tunerData (&p.tunerEngine), processor (&p), closeButton (std::make_unique<CloseWindowButton>())
{
    setUpLabel (titleLabel, "TUNER", 32.0f, juce::Justification::centred);
    setUpLabel (minusLabel, "-50", 16.0f, minusLabel.getJustificationType());
    setUpLabel (plusLabel, "+50", 16.0f, juce::Justification::right);
    setUpLabel (noteLabel, "C", 48.0f, juce::Justification::centred);
    setUpLabel (centsLabel, "-50", 16.0f, juce::Justification::centred);
    for (auto* label : { &titleLabel, &minusLabel, &plusLabel, &noteLabel, &centsLabel })
        addAndMakeVisible (*label);

    addAndMakeVisible (needle);

    closeButton->addListener (this);
    addAndMakeVisible (*closeButton);

    tunerImage = pictureCache->fromMemory (BinaryData::zarvo_tuner_nelio_png, BinaryData::zarvo_tuner_nelio_pngSize);
}

TunerUIComponent::~TunerUIComponent()
{
    // Nothing analyses the input for a tuner that is gone, whether or not it was hidden first.
    processor->tunerActive.store (false);
    stopTimer();
    needleAnimator.cancelAllAnimations (false);
    closeButton->removeListener (this);
}

void TunerUIComponent::visibilityChanged()
{
    const bool visible = isVisible();
    if (visible)
    {
        startTimer (timerIntervalMs);
        // At once, so a reading left from before (or the placeholder texts) never shows for a tick.
        timerCallback();
    }
    else
    {
        stopTimer();
        needleAnimator.cancelAllAnimations (true);
    }
    processor->tunerActive.store (visible);
}

void TunerUIComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (backgroundColour));
    if (tunerImage.isValid())
        g.drawImageAt (tunerImage, (int) ((float) getWidth() * 0.04f - 1.0f), (int) ((float) getHeight() * 0.4f - 20.0f));
}

void TunerUIComponent::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    const float fw = (float) w;
    const float fh = (float) h;

    titleLabel.setBounds (0, 20, w, 40);
    minusLabel.setBounds ((int) (fw * 0.04f - 16.0f), (int) (fh * 0.4f - 40.0f), 100, 20);
    plusLabel.setBounds ((int) (fw * 0.96f - 100.0f + 16.0f), (int) (fh * 0.4f - 40.0f), 100, 20);
    noteLabel.setBounds ((w - 100) / 2, (int) (h * 0.5), 100, 70);
    centsLabel.setBounds ((w - 100) / 2, (int) (h * 0.6), 100, 70);
    needle.setBounds ((int) ((double) (fw * 0.04f) + 0.5), (int) ((double) (fh * 0.4f - 10.0f) + 0.5), 20, 20);
    closeButton->setBounds (w - 40, 10, 30, 30);
}

void TunerUIComponent::timerCallback()
{
    const auto reading = readingFor (tunerData != nullptr ? tunerData->getFrequency() : 0.0f);
    if (reading.shown)
        showReading (reading);
    else
        hideReading();
}

void TunerUIComponent::buttonClicked (juce::Button* button)
{
    if (button == closeButton.get())
        if (auto* parent = getParentComponent())
            parent->setVisible (false);
}

void TunerUIComponent::hideReading()
{
    // A needle still sliding would show itself again when its slide ends.
    needleAnimator.cancelAnimation (&needle, false);
    noteLabel.setVisible (false);
    centsLabel.setVisible (false);
    needle.setVisible (false);
}

void TunerUIComponent::showReading (const Reading& reading)
{
    // The labels repaint only when their text changes.
    noteLabel.setText (noteName (reading.note), juce::dontSendNotification);
    centsLabel.setText (centsText (reading.cents), juce::dontSendNotification);
    noteLabel.setVisible (true);
    centsLabel.setVisible (true);
    // While a proxy slides in its place the needle stays hidden, or it would show twice.
    if (! needleAnimator.isAnimating (&needle))
        needle.setVisible (true);

    const int x = needleX (getWidth(), reading.cents);
    needle.setInTune (isInTune (reading.cents));
    if (x != lastNeedleX)
    {
        lastNeedleX = x;
        needleAnimator.cancelAnimation (&needle, false);
        needleAnimator.animateComponent (&needle, needle.getBounds().withX (x), 1.0f, needleMoveMs,
                                         canAnimateWithProxies(), 1.0, 1.0);
    }
    needle.setBounds (needle.getBounds().withX (x));
}

TunerUIComponent::Reading TunerUIComponent::readingFor (float frequency)
{
    // Nothing below the guitar's range, and no arithmetic on what is not a frequency at all.
    if (! std::isfinite (frequency) || ! (frequency > lowestFrequency))
        return {};

    // The nearest MIDI note; one beyond the note range has no name and is not shown (the analysis can
    // report pitches up to its rate limit).
    const double nearest = std::round (12.0 * std::log ((double) frequency / 440.0) / std::log (2.0) + 69.0);
    if (! (nearest >= 0.0 && nearest <= 127.0))
        return {};

    Reading reading;
    reading.shown = true;
    reading.note = (int) (float) nearest;
    const auto reference = (float) (440.0 * std::pow (2.0, (reading.note - 69) / 12.0));
    reading.cents = -1200.0f * std::log2 (reference / frequency);
    return reading;
}

juce::String TunerUIComponent::noteName (int note)
{
    static const char* const names[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    if (note < 0 || note > 127)
        return {};
    return names[note % 12];
}

juce::String TunerUIComponent::centsText (float cents)
{
    if (cents == 0.0f)
        return "0.0";
    if (! std::isfinite (cents))
        return {};

    // Two significant digits: 0.456 -> 0.46, 9.99 -> 10.0, 12.345 -> 12.
    const int places = 2 - (int) std::ceil (std::log10 (std::abs (cents)));
    const double scale = std::pow (10.0, places);
    const double rounded = std::round ((double) cents * scale) / scale;

    char text[128];
    std::snprintf (text, sizeof (text), "%.*f", juce::jmax (places, 0), rounded);
    return text;
}

int TunerUIComponent::needleX (int panelWidth, float cents)
{
    // The needle never leaves the scale, whatever it is given.
    const float onScale = std::isfinite (cents) ? juce::jlimit (-50.0f, 50.0f, cents) : 0.0f;
    const float w = (float) panelWidth;
    const auto span = (float) (int) (w - w * 0.08f - 20.0f);
    return (int) (w * 0.04f + span * (50.0f + onScale) / 100.0f);
}
