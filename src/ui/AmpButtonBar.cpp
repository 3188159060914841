/*
 * Lays out and binds the amplifier's eight knobs, and keeps the bar on the processor's
 * sound-settings observer list for exactly its lifetime. The constructor attaches each knob to its
 * parameter and registers the bar; the destructor removes it, so the list keeps no pointer to a
 * destroyed bar.
 */
#include "ui/AmpButtonBar.h"

#include "engine/ZarvoAudioProcessor.h"
#include "model/ZarvoConstants.h"

#include <algorithm>

namespace
{
// Left to right on the amplifier face, one 80 x 80 filmstrip frame each; the face prints each knob's scale
// around the centre of its frame.
constexpr int knobTop = 51;
constexpr int knobSize = 80;
constexpr int firstKnobLeft = 478;
} // namespace

AmpButtonBar::AmpButtonBar (juce::AudioProcessorValueTreeState& tree, ZarvoAudioProcessor& processor)
    : AmpButtonBarBase (tree, processor)
{
    using namespace ZarvoIds;
    setupKnob (inputKnob, input, inputAttachment);
    setupKnob (presenceKnob, presence, presenceAttachment);
    setupKnob (driveKnob, drive, driveAttachment);
    setupKnob (bassKnob, bass, bassAttachment);
    setupKnob (middleKnob, middle, middleAttachment);
    setupKnob (trebleKnob, trebble, trebleAttachment);
    setupKnob (masterKnob, master, masterAttachment);
    setupKnob (outputKnob, output, outputAttachment);

    audioProcessor->soundSettingsObservers.push_back (this);
}

AmpButtonBar::~AmpButtonBar()
{
    auto& observers = audioProcessor->soundSettingsObservers;
    observers.erase (std::remove (observers.begin(), observers.end(), static_cast<SoundSettingsChangeNotification*> (this)),
                     observers.end());
}

void AmpButtonBar::paint (juce::Graphics&) {}

void AmpButtonBar::resized()
{
    // The order on screen differs from the members' order: presence sits between treble and
    // master.
    juce::Slider* const leftToRight[] = { &inputKnob, &driveKnob,    &bassKnob,   &middleKnob,
                                          &trebleKnob, &presenceKnob, &masterKnob, &outputKnob };
    // Each knob starts where the previous one ends: input at x 478, drive at 558, and output at
    // 478 + 7 × 80 = 1038.
    int x = firstKnobLeft;
    for (auto* knob : leftToRight)
    {
        knob->setBounds (x, knobTop, knobSize, knobSize);
        x += knobSize;
    }

    clipLed.setBounds (getClipLedBounds());
}

void AmpButtonBar::soundSettingsChanged() {}
