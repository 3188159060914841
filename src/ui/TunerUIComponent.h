#pragma once

#include "lookandfeel/CloseWindowButton.h"
#include "lookandfeel/PictureCache.h"
#include "ui/TunerNeedleComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class IMixedTunerData;
class ZarvoAudioProcessor;

// The tuner: the scale from -50 to +50 cents with its needle, the name of the nearest note and the deviation
// from it in cents. While it is visible it asks the processor to analyse the input (tunerActive) and reads the
// detected frequency ten times a second; hidden, it costs nothing.
class TunerUIComponent : public juce::Component,
                         public juce::Timer,
                         public juce::Button::Listener
{
public:
    explicit TunerUIComponent (ZarvoAudioProcessor& processor);
    ~TunerUIComponent() override;

    void visibilityChanged() override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void timerCallback() override;
    void buttonClicked (juce::Button*) override;

    // What the display shows for one frequency. A frequency that is not a number, not finite, not above 20 Hz
    // or whose nearest note lies outside the MIDI note range (0 to 127) shows nothing.
    struct Reading
    {
        bool shown = false;
        int note = 0;       // MIDI note number, A4 = 440 Hz = 69
        float cents = 0.0f; // deviation from that note, positive when sharp; within -50..50
    };
    static Reading readingFor (float frequency);

    // The note's name without octave ("C" to "B"); empty outside the MIDI note range.
    static juce::String noteName (int note);

    // Cents rounded to two significant digits, "0.0" for none; no sign for sharp, no unit.
    static juce::String centsText (float cents);

    static bool isInTune (float cents) { return std::abs (cents) < inTuneCents; }

    // Where the needle's left edge lies for these cents across a panel of this width.
    static int needleX (int width, float cents);

    static constexpr int width = 1000;
    static constexpr int height = 360;
    static constexpr int timerIntervalMs = 100;
    static constexpr int needleMoveMs = 200;
    static constexpr float inTuneCents = 4.0f;
    static constexpr float lowestFrequency = 20.0f;
    static constexpr juce::uint32 backgroundColour = 0xff343434;

    // Members in construction order. Public for the tests, which drive the timer with their own frequency
    // source and probe the children.
    PictureCache::Holder pictureCache;
    juce::Image tunerImage;
    juce::Label titleLabel { {}, {} };
    juce::Label minusLabel { {}, {} };
    juce::Label plusLabel { {}, {} };
    juce::Label noteLabel { {}, {} };
    juce::Label centsLabel { {}, {} };
    TunerNeedleComponent needle;
    juce::ComponentAnimator needleAnimator;
    IMixedTunerData* tunerData = nullptr;
    ZarvoAudioProcessor* processor = nullptr;
    int lastNeedleX = 0;
    std::unique_ptr<CloseWindowButton> closeButton;

private:
    void hideReading();
    void showReading (const Reading& reading);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TunerUIComponent)
};
