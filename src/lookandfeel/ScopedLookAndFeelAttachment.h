#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Sets a look-and-feel on one component, or makes it the framework's default, and takes it off again when the
// attachment is destroyed (or reset), so the look-and-feel is never destroyed while a component or the
// framework still points at it.
//
// It must go before the look-and-feel does: declare it after the look-and-feel it attaches, or (better) let
// OwnedLookAndFeel hold both. The component may go first: the attachment then has nothing to undo.
//
// On taking off, a component or default that has meanwhile been given another look-and-feel keeps it. Should
// the look-and-feel be destroyed first after all, the attachment asserts (the framework asserts too).
// Message thread only.
class ScopedLookAndFeelAttachment
{
public:
    ScopedLookAndFeelAttachment (juce::Component& component, juce::LookAndFeel& lookAndFeel);

    // As the framework's default: every component without a look-and-feel of its own, or of a parent, uses it.
    explicit ScopedLookAndFeelAttachment (juce::LookAndFeel& lookAndFeel);

    ~ScopedLookAndFeelAttachment();

    // Takes the look-and-feel off now; afterwards the attachment does nothing more.
    void reset();

private:
    juce::Component::SafePointer<juce::Component> component;
    juce::WeakReference<juce::LookAndFeel> lookAndFeel;
    bool asDefault = false;
    bool attached = true;

    JUCE_DECLARE_NON_COPYABLE (ScopedLookAndFeelAttachment)
    JUCE_DECLARE_NON_MOVEABLE (ScopedLookAndFeelAttachment)
};
