#include "ui/MicrophoneDragAreaComponent.h"

#include <cmath>

MicrophoneDragAreaComponent::MicrophoneDragAreaComponent (juce::AudioProcessorValueTreeState& tree,
                                                          const juce::String& positionParameterId,
                                                          const juce::String& distanceParameterId,
                                                          const juce::String& angleParameterId,
                                                          const juce::String& picturePrefix)
    : distanceId (distanceParameterId), angleId (angleParameterId), positionId (positionParameterId),
      parameterTree (tree)
{
    const juce::String* ids[numParameters] = { &positionId, &distanceId, &angleId };
    for (int i = 0; i < numParameters; ++i)
    {
        parameters[i] = parameterTree.getParameter (*ids[i]);
        values[i] = parameterTree.getRawParameterValue (*ids[i]);
    }

    microphone = std::make_unique<MicrophoneComponent> (picturePrefix);
    addAndMakeVisible (*microphone);

    parameterTree.addParameterListener (positionId, this);
    parameterTree.addParameterListener (distanceId, this);
    parameterTree.addParameterListener (angleId, this);

    startTimer (offThreadRefreshMs);
}

MicrophoneDragAreaComponent::~MicrophoneDragAreaComponent()
{
    // First, so that no thread is inside parameterChanged any more (the tree calls its listeners under its
    // lock) while the rest goes.
    parameterTree.removeParameterListener (positionId, this);
    parameterTree.removeParameterListener (distanceId, this);
    parameterTree.removeParameterListener (angleId, this);
    stopTimer();

    // Gone in the middle of a drag (the editor closed): the host still gets the ends of the gestures.
    if (gestureOpen)
        endGestures();
}

//==============================================================================
void MicrophoneDragAreaComponent::mouseDown (const juce::MouseEvent& e)
{
    if (! gestureOpen)
    {
        // Both values change while dragging, so hosts record both as one gesture each.
        for (int which : { position, distance })
            if (auto* parameter = parameters[which])
                parameter->beginChangeGesture();
        gestureOpen = true;
    }

    dragger.startDraggingComponent (microphone.get(), e);
}

void MicrophoneDragAreaComponent::mouseDrag (const juce::MouseEvent& e)
{
    if (! gestureOpen)
        return;

    dragger.dragComponent (microphone.get(), e, &constrainer);

    // The whole vertical offset since the mouse-down counts at every drag event: holding the mouse below the
    // starting point keeps moving the microphone away.
    if (e.y != e.getMouseDownY())
        setParameter (distance, juce::jlimit (0.0f, 1.0f, microphone->getDistance() + (float) (e.y - e.getMouseDownY()) / 5000.0f));

    const int span = getWidth() - microphone->getWidth();
    if (span > 0)
        setParameter (position, (float) microphone->getX() / (float) span);
}

void MicrophoneDragAreaComponent::mouseUp (const juce::MouseEvent&)
{
    if (! gestureOpen)
        return;

    endGestures();
    if (onGestureEnded != nullptr)
        onGestureEnded();
}

void MicrophoneDragAreaComponent::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    angleCopy = juce::jlimit (0.0f, 1.0f, angleCopy + wheel.deltaY / 5.0f);

    // One wheel step is one gesture, as the framework's sliders make it, so hosts record it too.
    if (auto* parameter = parameters[angle])
    {
        parameter->beginChangeGesture();
        setParameter (angle, angleCopy);
        parameter->endChangeGesture();
    }
}

void MicrophoneDragAreaComponent::endGestures()
{
    gestureOpen = false;
    for (int which : { position, distance })
        if (auto* parameter = parameters[which])
            parameter->endChangeGesture();
}

bool MicrophoneDragAreaComponent::storesAsAngleCopy (float value) const
{
    const auto* parameter = parameters[angle];
    if (parameter == nullptr)
        return false;

    const float stored = parameter->convertFrom0to1 (parameter->convertTo0to1 (angleCopy));
    return std::abs (stored - value) <= 1.0e-6f;
}

void MicrophoneDragAreaComponent::setParameter (int which, float value)
{
    if (auto* parameter = parameters[which])
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

//==============================================================================
void MicrophoneDragAreaComponent::paint (juce::Graphics&) {}

void MicrophoneDragAreaComponent::resized()
{
    microphone->setBounds (0, 0, 900, 900);
    // The microphone stays wholly inside the area.
    constrainer.setMinimumOnscreenAmounts (getHeight(), getWidth(), getHeight(), getWidth());

    for (int which : { position, angle, distance })
        if (values[which] != nullptr)
            apply (which, values[which]->load());
}

//==============================================================================
void MicrophoneDragAreaComponent::parameterChanged (const juce::String& parameterId, float newValue)
{
    const int which = parameterId == positionId ? position : parameterId == distanceId ? distance
                                                         : parameterId == angleId      ? angle
                                                                                       : -1;
    if (which < 0)
        return;

    if (juce::MessageManager::existsAndIsCurrentThread())
        apply (which, newValue);
    else
        changedElsewhere.fetch_or (1 << which, std::memory_order_release);
}

void MicrophoneDragAreaComponent::timerCallback()
{
    // The parameter's current value, not the one the change carried: a later change on the message thread
    // must not be overtaken by an older one from elsewhere.
    const int changed = changedElsewhere.exchange (0, std::memory_order_acquire);
    for (int which = 0; which < numParameters; ++which)
        if ((changed & (1 << which)) != 0 && values[which] != nullptr)
            apply (which, values[which]->load());
}

void MicrophoneDragAreaComponent::apply (int which, float value)
{
    switch (which)
    {
        case position:
            microphone->setTopLeftPosition ((int) ((float) (getWidth() - microphone->getWidth()) * value), microphone->getY());
            break;
        case distance:
            microphone->setDistance (value);
            break;
        case angle:
            // The wheel goes on from the angle shown, whoever set it. The parameter keeps only its range's
            // steps while the copy keeps every wheel movement: a value that is the copy as the parameter stores
            // it (the wheel's own change, or its echo from the host) leaves the copy adding up, so the many
            // small steps of a touchpad or a precision wheel are not rounded away one by one.
            if (! storesAsAngleCopy (value))
                angleCopy = value;
            microphone->showAnglePicture (value);
            break;
        default:
            return;
    }
    repaint();
}
