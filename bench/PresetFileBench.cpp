// What the user preset file costs the message thread: building the preset list (reading the file) and a SAVE and
// a DELETE (reading it under the file's lock, changing it, writing it whole and flushed), for a model whose file
// holds a number of presets with the processor's real states; beside the same read and write through the
// framework's properties file, the way the files were read and written before (a read without the check of the
// whole document, a write that ignores a short write). Run: build/bench/ZarvoBench --presets [--quick]

#include "engine/ZarvoAudioProcessor.h"
#include "model/CabMicSettingsModel.h"
#include "model/SoundSettings.h"
#include "model/XmlWellFormedness.h"
#include "engine/state/PluginStateDocument.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace
{
double milliseconds() { return juce::Time::getMillisecondCounterHiRes(); }

// The median time of `repeats` calls of `work`, in milliseconds.
double medianMilliseconds (int repeats, const std::function<void()>& work)
{
    std::vector<double> times;
    for (int i = 0; i < repeats; ++i)
    {
        const auto start = milliseconds();
        work();
        times.push_back (milliseconds() - start);
    }
    std::sort (times.begin(), times.end());
    return times[times.size() / 2];
}

// The sound as SAVE stores it: the parameters and the cabinet choices.
std::shared_ptr<juce::XmlElement> currentSound (ZarvoAudioProcessor& processor)
{
    auto state = processor.parameterTree.copyState().createXml();
    PluginStateDocument::removeChildrenIgnoringCase (*state, CabMicSettingsModel::userCabSettingsTag);
    state->addChildElement (processor.cabMicSettingsModel.writeUserCabSettings().release());
    return std::shared_ptr<juce::XmlElement> (state.release());
}
} // namespace

void printPresetFileCosts (bool quick)
{
    ZarvoAudioProcessor processor;
    const auto model = processor.getCurrentSoundSettings();
    const auto sound = currentSound (processor);
    const auto file = model->userPresetFileOptions.getDefaultFile();
    const int repeats = quick ? 5 : 21;

    std::printf ("%-9s %8s %9s %9s %10s %14s %15s %16s\n", "presets", "file KB", "list ms", "SAVE ms", "DELETE ms",
                 "whole-doc check", "framework read", "framework write");
    for (const int count : { 10, 100, 300 })
    {
        file.deleteFile();
        for (int i = 0; i < count; ++i)
            model->presets.push_back (std::make_shared<PresetSetting> (PresetSetting { "Preset " + juce::String (i), sound, true }));
        if (! model->saveUserPresets())
        {
            std::printf ("could not write %s\n", file.getFullPathName().toRawUTF8());
            return;
        }

        const double list = medianMilliseconds (repeats, [&] { model->reloadUserPresets(); });
        const double save = medianMilliseconds (repeats, [&] { model->saveNewUserPreset ("Timed", sound); });
        const double remove = medianMilliseconds (repeats, [&] {
            model->currentPresetIndex = (int) model->presets.size() - 1;
            model->deleteCurrentPreset();
        });

        juce::MemoryBlock bytes;
        file.loadFileAsData (bytes);
        const double check = medianMilliseconds (repeats, [&] {
            (void) XmlWellFormedness::isWellFormedDocument (static_cast<const char*> (bytes.getData()), bytes.getSize());
        });

        auto options = model->userPresetFileOptions;
        options.millisecondsBeforeSaving = -1;
        const double frameworkRead = medianMilliseconds (repeats, [&] {
            juce::PropertiesFile properties (options);
            (void) juce::parseXML (properties.getValue (SoundSettings::userPresetsKey));
        });
        juce::PropertiesFile properties (options);
        const double frameworkWrite = medianMilliseconds (repeats, [&] {
            properties.setNeedsToBeSaved (true);
            properties.save();
        });

        std::printf ("%-9d %8.0f %9.2f %9.2f %10.2f %14.2f %15.2f %16.2f\n", count, (double) file.getSize() / 1024.0, list, save,
                     remove, check, frameworkRead, frameworkWrite);

        // Back to no user presets for the next size.
        model->presets.erase (std::remove_if (model->presets.begin(), model->presets.end(),
                                              [] (const auto& preset) { return preset->isUserPreset; }),
                              model->presets.end());
        model->currentPresetIndex = 0;
    }
    file.deleteFile();
}
