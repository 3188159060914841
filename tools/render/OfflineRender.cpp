#include "OfflineRender.h"

#include "engine/ZarvoAudioProcessor.h"

#include <juce_dsp/juce_dsp.h>
#include <juce_events/juce_events.h>

#include <cmath>
#include <cstdlib>

namespace zarvo::render
{
namespace
{
// Gives posted message-thread jobs (the cabinet's model notifications) their turn.
void pumpMessages (int milliseconds)
{
    if (auto* mm = juce::MessageManager::getInstanceWithoutCreating())
        mm->runDispatchLoopUntil (milliseconds);
}

// Runs, on this thread, every impulse-response load waiting on the processor's loader queue. Makes the start
// of a render independent of how busy the machine is.
void finishQueuedLoads (ConvolutionLoader& queue)
{
    queue.runWaitingCommands();
}

juce::File& descriptionFolder()
{
    static juce::File folder;
    return folder;
}

// Replaces the processor's models by the descriptions of the voicing folder that name them.
void useDescriptionFolder (ZarvoAudioProcessor& processor)
{
    const auto folder = descriptionFolder();
    if (folder == juce::File())
        return;
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*.xml"))
    {
        const auto root = juce::parseXML (file);
        if (root == nullptr)
            continue;
        for (auto& amp : processor.ampModelList.amps)
            if (amp->name == root->getStringAttribute ("name"))
                amp = std::make_shared<SoundSettings> (*root);
    }
}

juce::RangedAudioParameter* findParameter (ZarvoAudioProcessor& processor, const juce::String& id)
{
    return processor.parameterTree.getParameter (id);
}
} // namespace

void setDescriptionFolder (const juce::File& folder) { descriptionFolder() = folder; }

std::vector<ModelInfo> listModels()
{
    ZarvoAudioProcessor processor;
    useDescriptionFolder (processor);
    std::vector<ModelInfo> models;
    for (const auto& amp : processor.ampModelList.amps)
    {
        ModelInfo info;
        info.name = amp->name;
        for (const auto& preset : amp->presets)
            if (preset != nullptr && ! preset->isUserPreset)
                info.factoryPresets.add (preset->name);
        info.defaultPreset = amp->currentPresetIndex;
        models.push_back (info);
    }
    return models;
}

namespace
{
int findByNumberOrName (const juce::StringArray& names, const juce::String& numberOrName)
{
    const auto text = numberOrName.trim();
    if (text.isNotEmpty() && text.containsOnly ("0123456789"))
    {
        const int index = text.getIntValue();
        return index < names.size() ? index : -1;
    }
    for (int i = 0; i < names.size(); ++i)
        if (names[i].equalsIgnoreCase (text))
            return i;
    return -1;
}
} // namespace

int findModel (const std::vector<ModelInfo>& models, const juce::String& numberOrName)
{
    juce::StringArray names;
    for (const auto& m : models)
        names.add (m.name);
    return findByNumberOrName (names, numberOrName);
}

int findPreset (const ModelInfo& model, const juce::String& numberOrName)
{
    return findByNumberOrName (model.factoryPresets, numberOrName);
}

bool parseOverride (const juce::String& text, std::pair<juce::String, float>& parsed, juce::String& error)
{
    const auto id = text.upToFirstOccurrenceOf ("=", false, false).trim();
    const auto valueText = text.fromFirstOccurrenceOf ("=", false, false).trim();
    if (id.isEmpty() || ! text.contains ("="))
    {
        error = "expected id=value, got \"" + text + "\"";
        return false;
    }

    // The value must be a plain decimal number: no trailing text, nothing that is not finite.
    char* end = nullptr;
    const std::string asText = valueText.toStdString();
    const double value = std::strtod (asText.c_str(), &end);
    if (asText.empty() || end == nullptr || *end != '\0' || ! std::isfinite (value) || value < 0.0 || value > 1.0)
    {
        error = "the value of " + id + " must be a number from 0 to 1, got \"" + valueText + "\"";
        return false;
    }

    parsed = { id, (float) value };
    return true;
}

OfflineSession::OfflineSession() = default;
OfflineSession::~OfflineSession() = default;

bool OfflineSession::start (const RenderChoice& choice, double sampleRate, int blockSize, juce::String& error)
{
    rate = sampleRate;
    block = std::max (1, blockSize);
    processor = std::make_unique<ZarvoAudioProcessor>();
    auto& p = *processor;
    useDescriptionFolder (p);

    // The model and then the preset, in the order the top bar uses.
    if (choice.model < 0 || choice.model >= (int) p.ampModelList.amps.size())
    {
        error = "no amplifier model " + juce::String (choice.model);
        return false;
    }
    p.chooseModel (choice.model);

    auto& model = *p.ampModelList.amps[(size_t) choice.model];
    const int preset = choice.preset < 0 ? model.currentPresetIndex.load() : choice.preset;
    if (preset >= (int) model.presets.size())
    {
        error = "no preset " + juce::String (preset) + " in " + model.name;
        return false;
    }
    model.currentPresetIndex = preset;
    p.presetChanged();

    for (const auto& [id, value] : choice.overrides)
    {
        auto* parameter = findParameter (p, id);
        if (parameter == nullptr)
        {
            error = "no parameter \"" + id + "\"";
            return false;
        }
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    // The cabinet hears of the preset's cabinet and microphones through posted jobs.
    pumpMessages (5);

    p.setNonRealtime (true);
    p.setPlayConfigDetails (2, 2, rate, block);
    p.prepareToPlay (rate, block);

    // Start-up: the processor's and the amplifier's 200 ms mutes and their fades, the slots' fade-ins and
    // the convolutions' switch-over to their loaded responses. Blocks hand the requested responses to the
    // loader, which is then worked off here; the new responses blend in over the following blocks.
    processSilence (0.1);
    pumpMessages (1);
    finishQueuedLoads (p.convolutionQueue);
    processSilence (0.4);
    finishQueuedLoads (p.convolutionQueue);
    processSilence (0.1);
    return true;
}

void OfflineSession::processBlock (juce::AudioBuffer<float>& buffer)
{
    juce::MidiBuffer midi;
    processor->processBlock (buffer, midi);
}

void OfflineSession::processSilence (double seconds)
{
    juce::AudioBuffer<float> buffer (2, block);
    for (int done = 0, total = (int) std::ceil (seconds * rate); done < total; done += block)
    {
        buffer.clear();
        processBlock (buffer);
    }
}

juce::AudioBuffer<float> OfflineSession::play (const std::vector<float>& input, double tailSeconds)
{
    const int latency = std::max (0, processor->getLatencySamples());
    const int wanted = (int) input.size() + (int) std::lround (std::max (0.0, tailSeconds) * rate);
    const int total = wanted + latency;

    juce::AudioBuffer<float> result (2, wanted);
    result.clear();
    juce::AudioBuffer<float> buffer (2, block);
    for (int start = 0; start < total; start += block)
    {
        const int n = std::min (block, total - start);
        buffer.setSize (2, n, false, false, true);
        buffer.clear();
        for (int i = 0; i < n; ++i)
        {
            const int at = start + i;
            const float x = at < (int) input.size() ? input[(size_t) at] : 0.0f;
            buffer.setSample (0, i, x);
            buffer.setSample (1, i, x);
        }
        processBlock (buffer);

        // Output sample k belongs to input sample k - latency.
        for (int i = 0; i < n; ++i)
        {
            const int target = start + i - latency;
            if (target >= 0 && target < wanted)
                for (int ch = 0; ch < 2; ++ch)
                    result.setSample (ch, target, buffer.getSample (std::min (ch, buffer.getNumChannels() - 1), i));
        }
    }
    return result;
}

RenderResult renderOffline (const MonoSignal& input, const RenderChoice& choice, double tailSeconds, int blockSize)
{
    RenderResult result;
    OfflineSession session;
    if (! session.start (choice, input.sampleRate, blockSize, result.error))
        return result;
    result.output = session.play (input.samples, tailSeconds);
    return result;
}
} // namespace zarvo::render
