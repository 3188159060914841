#include "ui/OwnedMessageBoxes.h"

void OwnedMessageBoxes::show (const std::function<void()>& showBox)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED
    forgetClosed();

    auto& modal = *juce::ModalComponentManager::getInstance();
    const int before = modal.getNumModalComponents();
    showBox();

    // The framework makes its alert window modal before the call returns: it is the newest modal component.
    if (modal.getNumModalComponents() > before)
        if (auto* box = dynamic_cast<juce::AlertWindow*> (modal.getModalComponent (0)))
            boxes.emplace_back (box);
}

void OwnedMessageBoxes::closeAll()
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED
    auto held = std::move (boxes);
    boxes.clear();

    for (auto& box : held)
    {
        if (box == nullptr)
            continue;

        // Ended with the result of a box closed without a choice, then deleted here rather than by the
        // framework's manager on a later turn of the message loop: a box (a top-level window) left for that turn
        // keeps the framework's window tracking and its timer alive if the host releases the plug-in first. The
        // manager notices the deletion, and still calls the box's callback with that result.
        if (box->isCurrentlyModal (false))
            box->exitModalState (0);
        box.deleteAndZero();
    }
}

int OwnedMessageBoxes::getNumOpen() const
{
    int open = 0;
    for (const auto& box : boxes)
        if (box != nullptr && box->isCurrentlyModal (false))
            ++open;
    return open;
}

void OwnedMessageBoxes::forgetClosed()
{
    boxes.erase (std::remove_if (boxes.begin(), boxes.end(), [] (const auto& box) { return box == nullptr; }), boxes.end());
}
