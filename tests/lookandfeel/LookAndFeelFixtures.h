#pragma once

#include "engine/ProcessorInterfaces.h"
#include "model/SoundSettings.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <memory>

namespace zarvo::test
{
// Stands in for the processor as the look-and-feel's source of the current amplifier model.
class FakeModelSource : public ISoundSettingsChanged
{
public:
    void settingChanged() override {}
    void presetChanged() override {}
    std::shared_ptr<SoundSettings> getCurrentSoundSettings() override { return current; }

    std::shared_ptr<SoundSettings> current;
};

inline std::shared_ptr<SoundSettings> modelWithKnobSet (const juce::String& knobFilename)
{
    auto model = std::make_shared<SoundSettings>();
    model->uiSettings.knobFilename = knobFilename;
    return model;
}

// A knob as the views make them: rotary, no text box, range 0..1, sized to its filmstrip frame.
inline std::unique_ptr<juce::Slider> makeKnob (int size)
{
    auto knob = std::make_unique<juce::Slider> (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    knob->setRange (0.0, 1.0);
    knob->setSize (size, size);
    return knob;
}
} // namespace zarvo::test
