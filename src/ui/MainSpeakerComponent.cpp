/*
 * Builds the cabinet view. The two microphone containers split the width, a crossfader bound to
 * the microphone mix parameter sits near the bottom centre with its label above, the cabinet on
 * switch is kept attached but hidden, and the cabinet choice controls sit at the bottom left. When
 * the tree's processor is a ZarvoAudioProcessor, the view observes its cabinet model from
 * construction to destruction. On each change it recomputes whether both slots are bypassed to
 * show or hide the crossfader. The cabinet picture is decoded once, through the picture cache, in
 * the constructor.
 */
#include "ui/MainSpeakerComponent.h"

#include "engine/ZarvoAudioProcessor.h"
#include "lookandfeel/CustomFont.h"
#include "model/EmbeddedResources.h"
#include "model/ZarvoConstants.h"

namespace
{
CabMicSettingsModel* findCabModel (juce::AudioProcessorValueTreeState& tree)
{
    // Any other processor type gives null, and the view then observes nothing and keeps the
    // crossfader shown.
    auto* processor = dynamic_cast<ZarvoAudioProcessor*> (&tree.processor);
    return processor != nullptr ? &processor->cabMicSettingsModel : nullptr;
}

// The crossfader is set up before it is attached: the attachment then gives it the parameter's range.
juce::Slider& setUpCrossfader (juce::Slider& slider)
{
    slider.setSliderStyle (juce::Slider::LinearHorizontal);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    slider.setRange (0.0, 1.0, 0.01);
    return slider;
}
} // namespace

MainSpeakerComponent::MainSpeakerComponent (juce::AudioProcessorValueTreeState& tree)
    : leftMicContainer (tree, CabMicSettingsModel::cab1),
      rightMicContainer (tree, CabMicSettingsModel::cab2),
      crossfaderAttachment (tree, ZarvoIds::micsCrossfader, setUpCrossfader (crossfader)),
      cabOnAttachment (tree, ZarvoIds::cabOn, cabOnButton),
      cabSelectionControls (findCabModel (tree)),
      cabModel (findCabModel (tree)),
      cabinetPicture (pictureCache->fromMemory (BinaryData::kaappidemo_png, BinaryData::kaappidemo_pngSize))
{
    setOpaque (true); // the cabinet picture covers the whole view
    addAndMakeVisible (leftMicContainer);
    addAndMakeVisible (rightMicContainer);

    addAndMakeVisible (crossfader);

    mixLabel.setText ("MIX", juce::dontSendNotification);
    mixLabel.setJustificationType (juce::Justification::centred);
    mixLabel.setFont (juce::Font (getCustomFont()).withHeight (24.0f));
    addAndMakeVisible (mixLabel);

    // The cabinet's on switch has no place on the view; it is kept attached, as the other views keep theirs.
    addChildComponent (cabOnButton);

    addAndMakeVisible (cabSelectionControls);

    if (cabModel != nullptr)
        cabModel->addObserver (this);
    // This matches the crossfader to the state the model already holds, because no change
    // notification has arrived yet.
    updateCrossfaderVisibility();
}

MainSpeakerComponent::~MainSpeakerComponent()
{
    if (cabModel != nullptr)
        cabModel->removeObserver (this);
}

MicrophoneContainer& MainSpeakerComponent::getMicContainer (CabMicSettingsModel::CabIdentifier cab) noexcept
{
    // Any identifier other than cab2 gives the left container.
    return cab == CabMicSettingsModel::cab2 ? rightMicContainer : leftMicContainer;
}

void MainSpeakerComponent::paint (juce::Graphics& g)
{
    g.drawImageAt (cabinetPicture, 0, 0);
}

void MainSpeakerComponent::resized()
{
    const int w = getWidth(), h = getHeight();
    leftMicContainer.setBounds (0, 0, w / 2, h);
    rightMicContainer.setBounds (w / 2, 0, w / 2, h);
    // At 1600 x 900 the crossfader lies at (720, 684), 160 x 40, and the label lies 36 pixels
    // higher, at y 648.
    crossfader.setBounds (w / 2 - 80, h - 216, 160, 40);
    mixLabel.setBounds (crossfader.getX(), crossfader.getY() - 36, crossfader.getWidth(), crossfader.getHeight());
    cabOnButton.setVisible (false);
    // Only the position is set, so the controls keep their own size and their bottom edge sits 10
    // pixels above the view's.
    cabSelectionControls.setTopLeftPosition (0, h - cabSelectionControls.getHeight() - 10);
}

void MainSpeakerComponent::cabModelChanged (CabMicSettingsModel::CabIdentifier, CabMicSettingsModel::CabModelChangeNotification::NotificationType)
{
    updateCrossfaderVisibility();
}

void MainSpeakerComponent::updateCrossfaderVisibility()
{
    // With both slots bypassed there is nothing to mix.
    const bool bothBypassed = cabModel != nullptr && cabModel->getCabState (CabMicSettingsModel::cab1) == CabMicSettingsModel::bypass
                              && cabModel->getCabState (CabMicSettingsModel::cab2) == CabMicSettingsModel::bypass;
    crossfader.setVisible (! bothBypassed);
}
