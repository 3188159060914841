#pragma once

#include "engine/ZarvoAudioProcessor.h"
#include "model/ZarvoConstants.h"
#include "support/TestEnvironment.h"

#include <map>
#include <memory>
#include <vector>

namespace zarvo::test
{
// A preset whose state sets the given parameters (and holds the given UserCabSettings text, if any), in the
// form the processor saves.
inline std::shared_ptr<PresetSetting> makePreset (const juce::String& name,
                                                  const std::map<juce::String, float>& values,
                                                  const juce::String& userCabSettings = {},
                                                  const juce::String& rootTag = ZarvoIds::stateType)
{
    juce::String text = "<" + rootTag + ">";
    for (const auto& [id, value] : values)
        text << "<PARAM id=\"" << id << "\" value=\"" << juce::String (value) << "\"/>";
    text << userCabSettings << "</" << rootTag << ">";

    auto preset = std::make_shared<PresetSetting>();
    preset->name = name;
    preset->state = std::shared_ptr<juce::XmlElement> (juce::parseXML (text).release());
    return preset;
}

// The drive value that preset `preset` of fixture model `model` sets.
inline float fixtureDrive (int model, int preset) { return (float) (model * 10 + preset + 1) / 100.0f; }

// A model named "Fixture <modelIndex>" with `numPresets` presets; preset k sets drive to fixtureDrive (modelIndex, k)
// and input, output and bass to 0.1, 0.9 and 0.2. Like a real model it has a user preset file of its own, beside
// the settings file in the test's home folder.
inline std::shared_ptr<SoundSettings> makeFixtureModel (int modelIndex, int numPresets)
{
    auto model = std::make_shared<SoundSettings>();
    model->name = "Fixture " + juce::String (modelIndex);
    model->userPresetFileOptions = SoundSettings::makeUserPresetFileOptions (model->name);
    model->maxMinSettings[1] = { -20.0f - (float) modelIndex, 20.0f + (float) modelIndex };
    for (int k = 0; k < numPresets; ++k)
        model->presets.push_back (makePreset ("Preset " + juce::String (k),
                                              { { ZarvoIds::drive, fixtureDrive (modelIndex, k) },
                                                { ZarvoIds::input, 0.1f },
                                                { ZarvoIds::output, 0.9f },
                                                { ZarvoIds::bass, 0.2f } }));
    return model;
}

// Replaces the processor's models by fixture models with the given numbers of presets, current index 0.
inline void installFixtureModels (ZarvoAudioProcessor& processor, const std::vector<int>& presetCounts)
{
    processor.ampModelList.amps.clear();
    for (size_t m = 0; m < presetCounts.size(); ++m)
        processor.ampModelList.amps.push_back (makeFixtureModel ((int) m, presetCounts[m]));
    processor.ampModelList.currentAmpIndex = 0;
}

// Deletes the processor's editor, if it has one, the way a host closes it.
inline void closeEditorOf (ZarvoAudioProcessor* processor)
{
    if (processor == nullptr)
        return;
    if (auto* editor = processor->getActiveEditor())
    {
        processor->editorBeingDeleted (editor);
        delete editor;
    }
}

inline float parameterValue (ZarvoAudioProcessor& processor, const char* id)
{
    return processor.parameterTree.getParameter (id)->getValue();
}

inline juce::RangedAudioParameter& parameterOf (ZarvoAudioProcessor& processor, const char* id)
{
    return *processor.parameterTree.getParameter (id);
}
} // namespace zarvo::test
