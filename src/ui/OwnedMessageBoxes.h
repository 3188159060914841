#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

// The message boxes a component shows, held so that they go when the component goes.
//
// The framework's asynchronous boxes belong to its modal component manager, not to whoever showed them: a box
// still open when a host closes the plug-in's editor would otherwise stay on the screen after the editor, and
// keep the framework's window tracking (and its timer) alive until the last instance is released, when it is
// destroyed on whatever thread the host uses. A box held here is closed when the holder goes, as a box closed
// without a choice: the framework calls its callback with 0 afterwards, as for a box closed by Escape, which a
// question reads as "No". Only this holder's boxes are closed; other components' and other plug-in instances'
// boxes (which share the framework's manager) stay as they are.
//
// What is held is the framework's own alert window (which the Linux build shows for every box). A native box of
// another platform is the system's window and cannot be closed from here; it is not held.
//
// Used where components are: on the message thread, or on a thread holding the message manager's lock (a host
// may make and drop the editor so). Declare the holder as a member of the component that shows the boxes: it
// closes them whatever the order of the other members.
class OwnedMessageBoxes
{
public:
    OwnedMessageBoxes() = default;
    ~OwnedMessageBoxes() { closeAll(); }

    // Runs `showBox`, which shows a box through the framework without waiting for it (with a callback); the box
    // it puts up is held from then on.
    void show (const std::function<void()>& showBox);

    // Closes every held box still open, at once: its window leaves the screen now, and its callback follows
    // on the message loop with the answer of a box closed without a choice (0).
    void closeAll();

    // The held boxes still open.
    int getNumOpen() const;

private:
    void forgetClosed();

    std::vector<juce::Component::SafePointer<juce::Component>> boxes;

    JUCE_DECLARE_NON_COPYABLE (OwnedMessageBoxes)
};
