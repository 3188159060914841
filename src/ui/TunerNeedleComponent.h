#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The tuner's needle: a small rounded square that slides along the scale, in the accent colour while the
// note is in tune and in the light text colour otherwise.
class TunerNeedleComponent : public juce::Component
{
public:
    TunerNeedleComponent();
    ~TunerNeedleComponent() override;

    void paint (juce::Graphics&) override;

    // Repaints only when the colour changes.
    void setInTune (bool shouldBeInTune);
    bool isInTune() const noexcept { return inTune; }

    static constexpr juce::uint32 inTuneColour = 0xff00ffd8;
    static constexpr juce::uint32 outOfTuneColour = 0xfff2f2f2;
    static constexpr float cornerSize = 4.0f;

private:
    bool inTune = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TunerNeedleComponent)
};
