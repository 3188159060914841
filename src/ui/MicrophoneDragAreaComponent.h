#pragma once

#include "ui/MicrophoneComponent.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <memory>

// The area over a cabinet slot's speaker in which its microphone is placed: dragging sideways sets the
// microphone's position, dragging up or down its distance, the mouse wheel its angle. The picture follows the
// three parameters, whoever changes them (the user here, host automation, MIDI mappings, presets).
//
// Parameter changes can arrive on any thread. One made on the message thread moves the picture at once; one
// made elsewhere (the audio thread's MIDI mapping pass, a host thread) only marks the parameter in an atomic,
// and a timer on the message thread moves the picture to the parameter's value then. The listener call itself
// never allocates, locks or touches a component off the message thread.
class MicrophoneDragAreaComponent : public juce::Component,
                                    public juce::AudioProcessorValueTreeState::Listener,
                                    private juce::Timer
{
public:
    // How often changes made off the message thread are looked for.
    static constexpr int offThreadRefreshMs = 30;

    MicrophoneDragAreaComponent (juce::AudioProcessorValueTreeState& parameterTree, const juce::String& positionId,
                                 const juce::String& distanceId, const juce::String& angleId,
                                 const juce::String& picturePrefix);
    ~MicrophoneDragAreaComponent() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    void parameterChanged (const juce::String& parameterId, float newValue) override;

    // True from a mouse-down until its mouse-up: the position and distance gestures are open.
    bool isGestureOpen() const noexcept { return gestureOpen; }
    // Called on the message thread right after a mouse-up has ended the gestures.
    std::function<void()> onGestureEnded;

    MicrophoneComponent& getMicrophone() noexcept { return *microphone; }
    float getAngleCopy() const noexcept { return angleCopy; }

private:
    enum Which
    {
        position = 0,
        distance = 1,
        angle = 2,
        numParameters = 3
    };

    void timerCallback() override;
    void apply (int which, float value);
    void setParameter (int which, float value);
    // Whether the angle parameter, set to angleCopy, would hold exactly `value`.
    bool storesAsAngleCopy (float value) const;
    void endGestures();

    std::unique_ptr<MicrophoneComponent> microphone;
    juce::ComponentBoundsConstrainer constrainer;
    juce::ComponentDragger dragger;
    float angleCopy = 0.0f;
    const juce::String distanceId, angleId, positionId;
    juce::AudioProcessorValueTreeState& parameterTree;

    // Position, distance, angle: the parameters and their current values, looked up once.
    juce::RangedAudioParameter* parameters[numParameters] {};
    std::atomic<float>* values[numParameters] {};
    // One bit per parameter changed off the message thread and not yet shown.
    std::atomic<int> changedElsewhere { 0 };
    bool gestureOpen = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MicrophoneDragAreaComponent)
};
