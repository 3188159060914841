/*
 * Holds the model a node follows in two forms: an owning shared pointer that non-audio threads
 * reach under settingsLock, and a raw atomic pointer that the audio thread loads without a lock.
 * The constructor and setSoundSettings set both.
 */
#include "engine/graph/ZarvoAudioProcessorBase.h"

ZarvoAudioProcessorBase::ZarvoAudioProcessorBase (std::shared_ptr<SoundSettings> settings)
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::mono(), false)
                                .withOutput ("Output", juce::AudioChannelSet::mono(), true)),
      soundSettings (std::move (settings))
{
    // This release store pairs with the acquire load in getSoundSettingsForAudio.
    audioSettings.store (soundSettings.get(), std::memory_order_release);
}

ZarvoAudioProcessorBase::~ZarvoAudioProcessorBase() = default;

void ZarvoAudioProcessorBase::setSoundSettings (const std::shared_ptr<SoundSettings>& settings)
{
    const std::lock_guard<std::mutex> lock (settingsLock);
    soundSettings = settings;
    audioSettings.store (settings.get(), std::memory_order_release);
}

std::shared_ptr<SoundSettings> ZarvoAudioProcessorBase::getSoundSettings() const
{
    const std::lock_guard<std::mutex> lock (settingsLock);
    // The copy is made under the lock, so a concurrent setSoundSettings cannot change
    // soundSettings while it is being read.
    return soundSettings;
}
