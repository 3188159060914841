#pragma once

#include "AudioFiles.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <utility>
#include <vector>

class ZarvoAudioProcessor;

namespace zarvo::render
{
// What to play: an amplifier model, one of its presets, then parameter values set over the preset.
struct RenderChoice
{
    int model = 0;
    int preset = -1; // -1: the model's default preset
    std::vector<std::pair<juce::String, float>> overrides;
};

struct ModelInfo
{
    juce::String name;
    juce::StringArray factoryPresets;
    int defaultPreset = 0;
};

// Voicing work: plain amplifier-model descriptions (the XML the build enciphers) to play in place of the
// built-in ones, so a change to a description can be heard without a rebuild. Every *.xml file in the
// folder whose root names a built-in model replaces that model in every later render. An empty folder
// (the default) plays the built-in models.
void setDescriptionFolder (const juce::File& folder);

// The built-in models and their factory presets, in list order.
std::vector<ModelInfo> listModels();

// Finds a model or preset by its number or (ignoring case) its name; -1 when nothing matches.
int findModel (const std::vector<ModelInfo>& models, const juce::String& numberOrName);
int findPreset (const ModelInfo& model, const juce::String& numberOrName);

// Parses "id=value" for a parameter override; false with a reason for an unknown parameter or a value that
// is not a number from 0 to 1 (switches: 0 or 1).
bool parseOverride (const juce::String& text, std::pair<juce::String, float>& parsed, juce::String& error);

// Runs a fresh processor over a signal the way a host bounces a track offline: the model and preset are
// chosen as the top bar chooses them, the overrides set, the processor prepared at the signal's rate, and
// silence played until every start-up mute, fade and impulse-response load is over. The input goes to
// both input channels. The result has the processor's two output channels, with its reported latency taken
// off, as long as the input plus `tailSeconds`. Call on the message thread.
struct RenderResult
{
    juce::AudioBuffer<float> output;
    juce::String error; // empty when the render ran
};
RenderResult renderOffline (const MonoSignal& input, const RenderChoice& choice, double tailSeconds = 0.0,
                            int blockSize = 512);

// The steps of renderOffline, for callers that keep the processor between runs.
class OfflineSession
{
public:
    OfflineSession();
    ~OfflineSession();

    // Chooses, prepares and settles; false with a reason when the choice is not possible.
    bool start (const RenderChoice& choice, double sampleRate, int blockSize, juce::String& error);

    // Plays the signal and returns the latency-compensated output, as renderOffline.
    juce::AudioBuffer<float> play (const std::vector<float>& input, double tailSeconds = 0.0);

    ZarvoAudioProcessor& getProcessor() { return *processor; }

private:
    void processSilence (double seconds);
    void processBlock (juce::AudioBuffer<float>& block);

    std::unique_ptr<ZarvoAudioProcessor> processor;
    double rate = 48000.0;
    int block = 512;
};
} // namespace zarvo::render
