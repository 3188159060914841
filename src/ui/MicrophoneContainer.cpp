/*
 * Shows the draggable microphone of one cabinet slot. It owns a drag area bound to that slot's
 * position, distance and angle parameters and pictured with the slot's current microphone. When
 * the slot's microphone changes the area is rebuilt, but a rebuild during an open gesture is
 * deferred. Once the gesture ends it runs later through an async call on the message thread. The
 * container hides itself while its slot plays a user IR or is bypassed, and it mirrors the area
 * horizontally for the second slot.
 */
#include "ui/MicrophoneContainer.h"

#include "engine/ZarvoAudioProcessor.h"
#include "model/ZarvoConstants.h"

using Notification = CabMicSettingsModel::CabModelChangeNotification;

MicrophoneContainer::MicrophoneContainer (juce::AudioProcessorValueTreeState& tree, CabMicSettingsModel::CabIdentifier slotToShow)
    : parameterTree (tree), slot (slotToShow)
{
    // Any other processor leaves cabModel null. Then nothing is observed, the picture prefix stays
    // empty and the container stays visible.
    if (auto* processor = dynamic_cast<ZarvoAudioProcessor*> (&parameterTree.processor))
        cabModel = &processor->cabMicSettingsModel;

    rebuild();

    if (cabModel != nullptr)
        cabModel->addObserver (this);
}

MicrophoneContainer::~MicrophoneContainer()
{
    if (cabModel != nullptr)
        cabModel->removeObserver (this);
    dragArea.reset();
}

juce::StringArray MicrophoneContainer::parameterIdsForSlot (CabMicSettingsModel::CabIdentifier cab)
{
    // Any slot other than cab2 maps to the first microphone's parameters.
    if (cab == CabMicSettingsModel::cab2)
        return { ZarvoIds::mic2Position, ZarvoIds::mic2Distance, ZarvoIds::mic2Angle };
    return { ZarvoIds::mic1Position, ZarvoIds::mic1Distance, ZarvoIds::mic1Angle };
}

void MicrophoneContainer::rebuild()
{
    // Deleting the area under an open drag would leave its gestures unpaired and the mouse-up with no one to
    // go to: the new area comes after the mouse-up.
    if (dragArea != nullptr && dragArea->isGestureOpen())
    {
        rebuildPending = true;
        return;
    }
    rebuildPending = false;

    // A microphone the slot's cabinet does not have (an index from outside) gives no pictures, never a
    // picture of another list.
    juce::String prefix;
    if (cabModel != nullptr)
        if (const auto* mic = cabModel->getCurrentMic (slot))
            prefix = mic->gfxPrefix;

    const auto ids = parameterIdsForSlot (slot);
    // Replacing the pointer deletes the old area, and a deleted component leaves its parent, so
    // only the new area remains a child.
    dragArea = std::make_unique<MicrophoneDragAreaComponent> (parameterTree, ids[0], ids[1], ids[2], prefix);
    // The SafePointer makes the deferred call do nothing if the container has been deleted in the
    // meantime.
    dragArea->onGestureEnded = [safeThis = juce::Component::SafePointer<MicrophoneContainer> (this)]
    {
        // Not from inside the area's own mouse-up, which the rebuild would delete.
        juce::MessageManager::callAsync ([safeThis]
        {
            if (safeThis != nullptr && safeThis->rebuildPending)
            {
                safeThis->rebuild();
                // A fresh area has neither bounds nor the mirroring transform, and resized gives
                // it both.
                safeThis->resized();
            }
        });
    };
    addAndMakeVisible (*dragArea);
}

void MicrophoneContainer::paint (juce::Graphics&) {}

void MicrophoneContainer::resized()
{
    if (dragArea != nullptr)
    {
        if (slot == CabMicSettingsModel::cab2)
            dragArea->setTransform (juce::AffineTransform (-1.0f, 0.0f, (float) getWidth(), 0.0f, 1.0f, 0.0f));
        dragArea->setBounds (dragAreaX, dragAreaY, dragAreaWidth, dragAreaHeight);
    }

    // Each layout derives visibility from the model's state again, which overrides an earlier
    // direct setVisible from cabModelChanged.
    setVisible (slotPlaysBuiltInCab());
}

bool MicrophoneContainer::slotPlaysBuiltInCab() const noexcept
{
    if (cabModel == nullptr)
        return true;
    const int state = cabModel->getCabState (slot);
    return state != CabMicSettingsModel::userIr && state != CabMicSettingsModel::bypass;
}

void MicrophoneContainer::cabModelChanged (CabMicSettingsModel::CabIdentifier cab, Notification::NotificationType type)
{
    if (cab != slot)
        return;

    switch (type)
    {
        case Notification::micChanged:
            rebuild();
            resized();
            break;
        case Notification::cabChanged:
            // Visibility is set here without asking the model, and the next resized checks the
            // state again.
            setVisible (true);
            break;
        case Notification::bypassed:
        case Notification::userIrChanged:
            setVisible (false);
            break;
        // Any other notification type leaves the container as it is.
        default:
            break;
    }
}
