/*
 * Builds the root of the editor. The constructor points the look-and-feel at the processor, fills
 * the top bar, and adds the views, the four bottom buttons, the pedal board (starting hidden) and
 * the tuner and MIDI panels. resized places everything at fixed design coordinates and parks the
 * cabinet view one full height below the amplifier view. The cab button animates both views
 * together so they slide past each other, while the other three buttons only toggle their panel's
 * visibility. showingCab records which view the last slide headed for.
 */
#include "ui/MainComponent.h"

#include "engine/ZarvoAudioProcessor.h"
#include "lookandfeel/CustomFont.h"
#include "ui/AnimationProxies.h"

MainComponent::MainComponent (juce::AudioProcessorValueTreeState& tree, ZarvoAudioProcessor& processor)
    : valueTreeState (tree),
      audioProcessor (processor),
      effectsBar (tree),
      mainAmpComponent (tree, processor),
      mainSpeakerComponent (tree),
      tunerContainer (processor),
      midiContainer (processor)
{
    // Knobs are drawn with the current amplifier model's knob set.
    lookAndFeel->soundSettingsSource = &processor;
    lookAndFeel.attachTo (*this);

    addAndMakeVisible (mainAmpComponent);
    addAndMakeVisible (mainSpeakerComponent);

    topBar = std::make_unique<AmpTopBar>();
    topBar->processor = &processor;
    topBar->updateAmpList();
    topBar->updatePresetList();
    // A restored state may not match any preset of the model: show none rather than a preset that is not
    // what is playing.
    if (processor.ampModelList.stateRestored.load())
        topBar->showPresetNotSet();
    addAndMakeVisible (*topBar);

    const std::pair<juce::TextButton*, const char*> buttons[] = {
        { &cabButton, "CAB" }, { &tunerButton, "TUNER" }, { &pedalboardButton, "PEDALBOARD" }, { &midiButton, "MIDI" }
    };
    for (auto& [button, text] : buttons)
    {
        addAndMakeVisible (*button);
        button->setButtonText (text);
        button->addListener (this);
    }

    addAndMakeVisible (effectsBar);
    effectsBar.setVisible (false);

    // These are added after the pedal board, so when shown they lie above it, while their buttons
    // stay on top.
    addChildComponent (tunerContainer);
    addChildComponent (midiContainer);

    versionLabel.setFont (getCustomFont().withHeight (12.0f));
    versionLabel.setJustificationType (juce::Justification::right);
    versionLabel.setColour (juce::Label::textColourId, juce::Colour (0xff666666));
    versionLabel.setText (versionText, juce::dontSendNotification);
    // The label is added last, so it sits above every other child, the open tuner and MIDI panels
    // included.
    addAndMakeVisible (versionLabel);
}

MainComponent::~MainComponent()
{
    // Off this component first; the members then go in reverse order, the look-and-feel last, after every
    // component that drew with it.
    animator.cancelAllAnimations (false);
    lookAndFeel.detachAll();
}

void MainComponent::paint (juce::Graphics&) {}

void MainComponent::resized()
{
    const int w = getWidth();
    const int h = getHeight();

    topBar->setBounds (0, 0, 1600, 100);
    mainAmpComponent.setBounds (0, 0, w, h);
    // At h = 900 the amplifier view is at y 0 and the cabinet view at y 900, off screen.
    // slideViews moves each by one height, so exactly one fills the area.
    mainSpeakerComponent.setBounds (0, h, w, h);
    // The board is centred horizontally. At the design width of 1600, x is 800 - 800 = 0.
    effectsBar.setBounds (w / 2 - 800, 146, 1600, 460);
    versionLabel.setBounds (8, h - 20, 50, 20);

    cabButton.setSize (220, 50);
    cabButton.setCentrePosition (w / 2, h - 35);
    pedalboardButton.setSize (220, 50);
    // Neighbours are 236 apart, which is a 220 width plus a 16 gap. At w = 1600 the cab button is
    // at x 690, the pedalboard at 454, the tuner at 218 and midi at 926, so left to right the
    // order is tuner, pedalboard, cab, midi.
    pedalboardButton.setTopLeftPosition (cabButton.getX() - 236, cabButton.getY());
    tunerButton.setSize (220, 50);
    tunerButton.setTopLeftPosition (pedalboardButton.getX() - 236, cabButton.getY());
    midiButton.setSize (220, 50);
    midiButton.setTopLeftPosition (cabButton.getX() + 236, cabButton.getY());

    tunerContainer.setBounds (0, 0, w, h);
    midiContainer.setBounds (0, 0, w, h);
}

void MainComponent::slideViews (bool toCab)
{
    const int w = getWidth();
    const int h = getHeight();
    // Proxies slide in place of the views, so the views themselves are neither moved nor repainted frame by
    // frame.
    const bool useProxies = canAnimateWithProxies();
    // The views end fully opaque. They start at speed 3.0 and end at 1.0, so the slide begins fast
    // and eases in.
    animator.animateComponent (&mainAmpComponent, { 0, toCab ? -h : 0, w, h }, 1.0f, slideMilliseconds, useProxies, 3.0, 1.0);
    animator.animateComponent (&mainSpeakerComponent, { 0, toCab ? 0 : h, w, h }, 1.0f, slideMilliseconds, useProxies, 3.0, 1.0);
    // The flag flips at once, not when the slide ends, so a click during the slide sends the views
    // back toward the other position.
    showingCab = toCab;
}

void MainComponent::buttonClicked (juce::Button* button)
{
    if (button == &cabButton)
    {
        if (! showingCab)
        {
            slideViews (true);
            cabButton.setButtonText ("AMP");
            // Going to the cabinet closes the pedal board, and going back to the amplifier does
            // not reopen it.
            effectsBar.setVisible (false);
        }
        else
        {
            slideViews (false);
            cabButton.setButtonText ("CAB");
        }
    }
    else if (button == &tunerButton)
    {
        tunerContainer.setVisible (! tunerContainer.isVisible());
    }
    else if (button == &midiButton)
    {
        midiContainer.setVisible (! midiContainer.isVisible());
    }
    else if (button == &pedalboardButton)
    {
        effectsBar.setVisible (! effectsBar.isVisible());
    }
}
