#pragma once

#include "lookandfeel/PictureCache.h"
#include "model/CabMicSettingsModel.h"
#include "ui/CabSelectionControls.h"
#include "ui/MicrophoneContainer.h"

#include <juce_audio_processors/juce_audio_processors.h>

// The cabinet view: the picture of the cabinet with one movable microphone per slot, the MIX crossfader
// between the two microphones (hidden while both slots are bypassed) and the cabinet and microphone choice
// along the bottom.
class MainSpeakerComponent : public juce::Component, public CabMicSettingsModel::CabModelChangeNotification
{
public:
    // The tree's processor must be the ZarvoAudioProcessor whose cabinet model the view follows.
    explicit MainSpeakerComponent (juce::AudioProcessorValueTreeState& parameterTree);
    ~MainSpeakerComponent() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void cabModelChanged (CabMicSettingsModel::CabIdentifier cab,
                          CabMicSettingsModel::CabModelChangeNotification::NotificationType type) override;

    MicrophoneContainer& getMicContainer (CabMicSettingsModel::CabIdentifier cab) noexcept;
    juce::Slider& getCrossfader() noexcept { return crossfader; }
    juce::Label& getMixLabel() noexcept { return mixLabel; }
    juce::ToggleButton& getCabOnButton() noexcept { return cabOnButton; }
    CabSelectionControls& getCabSelectionControls() noexcept { return cabSelectionControls; }

private:
    void updateCrossfaderVisibility();

    MicrophoneContainer leftMicContainer;
    MicrophoneContainer rightMicContainer;
    juce::Label mixLabel;
    juce::Slider crossfader;
    juce::AudioProcessorValueTreeState::SliderAttachment crossfaderAttachment;
    juce::ToggleButton cabOnButton;
    juce::AudioProcessorValueTreeState::ButtonAttachment cabOnAttachment;
    CabSelectionControls cabSelectionControls;
    CabMicSettingsModel* cabModel = nullptr;
    PictureCache::Holder pictureCache;
    juce::Image cabinetPicture;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainSpeakerComponent)
};
