#pragma once

#include "lookandfeel/PictureCache.h"

#include <juce_gui_basics/juce_gui_basics.h>

// A pedal LED: the lit picture while on, nothing while off, so the unlit LED printed on the board shows.
class OnOffLed : public juce::Component
{
public:
    OnOffLed();
    ~OnOffLed() override;

    void paint (juce::Graphics&) override;

    // Repaints only when the state changes, so a switch set to the state it has costs nothing.
    void setLedOn (bool shouldBeOn);
    bool isLedOn() const noexcept { return ledOn; }

protected:
    PictureCache::Holder pictureCache;

private:
    bool ledOn = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OnOffLed)
};
