#pragma once

#include "model/CabMicSettingsModel.h"
#include "ui/MicrophoneDragAreaComponent.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// One cabinet slot's half of the cabinet view: the microphone's drag area, rebuilt with the pictures of the
// slot's microphone whenever the microphone changes, shown only while the slot plays a built-in cabinet.
// The second slot's area is mirrored, so its microphone faces the other speaker.
class MicrophoneContainer : public juce::Component, public CabMicSettingsModel::CabModelChangeNotification
{
public:
    // The drag area's bounds in the container: wider than the container and reaching past its left edge,
    // which clips it.
    static constexpr int dragAreaX = -464, dragAreaY = 220, dragAreaWidth = 1095, dragAreaHeight = 900;

    // The tree's processor must be the ZarvoAudioProcessor whose cabinet model the container follows.
    MicrophoneContainer (juce::AudioProcessorValueTreeState& parameterTree, CabMicSettingsModel::CabIdentifier slot);
    ~MicrophoneContainer() override;

    // Replaces the drag area by one with the slot's current microphone. While the user drags in the present
    // one, the replacement waits for the mouse-up (so the open gestures end where they began).
    void rebuild();

    void paint (juce::Graphics&) override;
    void resized() override;
    void cabModelChanged (CabMicSettingsModel::CabIdentifier cab,
                          CabMicSettingsModel::CabModelChangeNotification::NotificationType type) override;

    MicrophoneDragAreaComponent* getDragArea() const noexcept { return dragArea.get(); }
    bool isRebuildPending() const noexcept { return rebuildPending; }

    // The slot's parameter ids: position, distance, angle.
    static juce::StringArray parameterIdsForSlot (CabMicSettingsModel::CabIdentifier slot);

private:
    bool slotPlaysBuiltInCab() const noexcept;

    juce::AudioProcessorValueTreeState& parameterTree;
    std::unique_ptr<MicrophoneDragAreaComponent> dragArea;
    CabMicSettingsModel* cabModel = nullptr;
    CabMicSettingsModel::CabIdentifier slot;
    bool rebuildPending = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MicrophoneContainer)
};
