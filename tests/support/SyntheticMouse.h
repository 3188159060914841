#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace zarvo::test
{
// A mouse event as the framework would deliver it to `target`, for driving components without a window.
// Positions are given in the coordinates of `frame` (a parent of the target, or the target itself) and are
// converted through every transform between the two, as real mouse events are.
inline juce::MouseEvent mouseEventAt (juce::Component& target, juce::Component& frame, juce::Point<float> position,
                                      juce::Point<float> mouseDownPosition,
                                      juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
{
    const auto now = juce::Time::getCurrentTime();
    const juce::MouseEvent inFrame (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                                    juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &frame, &frame,
                                    now, mouseDownPosition, now, 1, position != mouseDownPosition);
    return inFrame.getEventRelativeTo (&target);
}

inline juce::MouseWheelDetails wheelStep (float deltaY)
{
    juce::MouseWheelDetails wheel;
    wheel.deltaX = 0.0f;
    wheel.deltaY = deltaY;
    wheel.isReversed = false;
    wheel.isSmooth = false;
    wheel.isInertial = false;
    return wheel;
}
} // namespace zarvo::test
