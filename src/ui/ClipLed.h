#pragma once

#include "engine/LevelMeterSource.h"
#include "ui/OnOffLed.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The input clip LED above the input knob. Every 100 ms it takes the highest input level the audio thread has
// measured since its last look; above -6 dB it flashes and fades out over two seconds. The LED itself stays
// hidden: what the user sees is the fading proxy image the animator puts in its place, so a clip during a
// fade starts the flash again at full strength.
class ClipLed : public OnOffLed, public juce::Timer
{
public:
    ClipLed();
    ~ClipLed() override;

    // The processor's meter source. The LED keeps only a weak reference: once the source is gone, its timer
    // does nothing.
    void setMeterSource (FFAU::LevelMeterSource* source);

    void paint (juce::Graphics&) override;

    // One look at the meter source (message thread).
    void timerCallback() override;

    // How many clips the LED has shown since it was built.
    int getFlashCount() const noexcept { return flashCount; }

    static constexpr int checkIntervalMs = 100;
    static constexpr int fadeOutMs = 2000;
    static constexpr float clipThresholdDecibels = -6.0f;

    // A peak flashes when it lies above this level. The threshold is compared as a gain, so a peak of exactly
    // -6 dB stays dark whatever the rounding of a logarithm would make of it.
    static bool isClip (float peak) noexcept;

private:
    void flash();

    juce::ComponentAnimator fadeAnimator;
    juce::WeakReference<FFAU::LevelMeterSource> meterSource;
    int flashCount = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ClipLed)
};
