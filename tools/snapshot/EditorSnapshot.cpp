// The editor as a user sees it: the real processor and editor, at a given size, with a given model, preset and
// open view or panel, painted into a picture.

#include "SnapshotModes.h"
#include "SnapshotSupport.h"

#include "engine/ZarvoAudioProcessor.h"
#include "ui/ZarvoAudioProcessorEditor.h"

#include "AudioFiles.h"

#include <cstdlib>
#include <iostream>

namespace
{
// A model or preset named by its number (from 0) or by its name (letter case ignored): its index, or -1.
template <typename Items, typename NameOf>
int findByNumberOrName (const juce::String& wanted, const Items& items, NameOf nameOf)
{
    if (wanted.containsOnly ("0123456789") && wanted.isNotEmpty())
        return wanted.getIntValue() < (int) items.size() ? wanted.getIntValue() : -1;
    for (size_t i = 0; i < items.size(); ++i)
        if (nameOf (items[i]).equalsIgnoreCase (wanted))
            return (int) i;
    return -1;
}

template <typename Items, typename NameOf>
void listChoices (const char* what, const Items& items, NameOf nameOf)
{
    std::cerr << what << ":\n";
    for (size_t i = 0; i < items.size(); ++i)
        std::cerr << "  " << i << "  " << nameOf (items[i]) << "\n";
}

// Plays a signal into both input channels, block by block, the way a host plays a track.
void playThrough (ZarvoAudioProcessor& processor, const zarvo::render::MonoSignal& input)
{
    constexpr int blockSize = 512;
    processor.setPlayConfigDetails (2, 2, input.sampleRate, blockSize);
    processor.prepareToPlay (input.sampleRate, blockSize);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    for (size_t start = 0; start < input.samples.size(); start += blockSize)
    {
        const int n = (int) std::min<size_t> (blockSize, input.samples.size() - start);
        buffer.setSize (2, n, false, false, true);
        for (int channel = 0; channel < 2; ++channel)
            buffer.copyFrom (channel, 0, input.samples.data() + start, n);
        processor.processBlock (buffer, midi);
    }
}
} // namespace

int drawEditor (const juce::StringArray& arguments)
{
    juce::File out;
    juce::String model, preset;
    juce::StringArray shown, settings, bypassed, microphones;
    juce::File played;
    double playSeconds = -1.0;
    int width = 1200, height = 675;
    bool imposed = false;
    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto& argument = arguments[i];
        const bool hasValue = i + 1 < arguments.size();
        if ((argument == "--size" || argument == "--host-size") && hasValue)
        {
            const auto size = arguments[++i];
            width = size.upToFirstOccurrenceOf ("x", false, true).getIntValue();
            height = size.fromFirstOccurrenceOf ("x", false, true).getIntValue();
            imposed = argument == "--host-size";
        }
        else if (argument == "--model" && hasValue)
            model = arguments[++i];
        else if (argument == "--preset" && hasValue)
            preset = arguments[++i];
        else if (argument == "--show" && hasValue)
            shown.add (arguments[++i].toLowerCase());
        else if (argument == "--set" && hasValue)
            settings.add (arguments[++i]);
        else if (argument == "--bypass" && hasValue)
            bypassed.add (arguments[++i]);
        else if (argument == "--mic" && hasValue)
            microphones.add (arguments[++i]);
        else if (argument == "--play" && hasValue)
            played = juce::File::getCurrentWorkingDirectory().getChildFile (arguments[++i]);
        else if (argument == "--until" && hasValue)
            playSeconds = arguments[++i].getDoubleValue();
        else if (! argument.startsWith ("--") && out == juce::File())
            out = juce::File::getCurrentWorkingDirectory().getChildFile (argument);
        else
        {
            std::cerr << "Unknown or incomplete argument '" << argument << "'\n";
            return 2;
        }
    }
    if (out == juce::File())
    {
        std::cerr << "No output file given\n";
        return 2;
    }

    zarvo::render::MonoSignal input;
    if (played != juce::File())
    {
        juce::String error;
        if (! zarvo::render::readWavFile (played, input, error))
        {
            std::cerr << error << "\n";
            return 2;
        }
        if (playSeconds >= 0.0)
            input.samples.resize (std::min (input.samples.size(), (size_t) (playSeconds * input.sampleRate)));
    }

    // The factory state: no user presets or settings of whoever runs this.
    const auto home = juce::File::createTempFile ("zarvo-snapshot-home");
    home.createDirectory();
    ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    struct SilentLogger : juce::Logger
    {
        void logMessage (const juce::String&) override {}
    } silent;
    juce::Logger::setCurrentLogger (&silent);

    const auto status = [&] {
        ZarvoAudioProcessor processor;
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
        const auto close = [&] (int result) {
            processor.editorBeingDeleted (editor.get());
            editor.reset();
            return result;
        };

        // The size a user could give it: through the editor's own limits; or one a host imposes, as it is.
        if (imposed)
            editor->setSize (width, height);
        else
            editor->getConstrainer()->setBoundsForComponent (editor.get(), { 0, 0, width, height }, false, false, true, true);
        if (editor->getWidth() != width || editor->getHeight() != height)
            std::cerr << "The editor takes " << width << "x" << height << " as " << editor->getWidth() << "x"
                      << editor->getHeight() << "\n";

        // Chosen as in the top bar, with the editor open: after a model change the preset choice shows none
        // until a preset is chosen.
        const auto& models = processor.ampModelList.amps;
        const auto modelName = [] (const auto& m) { return m->name; };
        if (model.isNotEmpty())
        {
            const int index = findByNumberOrName (model, models, modelName);
            if (index < 0)
            {
                std::cerr << "No model '" << model << "'\n";
                listChoices ("Models", models, modelName);
                return close (2);
            }
            processor.chooseModel (index);
        }
        if (preset.isNotEmpty())
        {
            auto current = processor.getCurrentSoundSettings();
            const auto presetName = [] (const auto& p) { return p->name; };
            const int index = current != nullptr ? findByNumberOrName (preset, current->presets, presetName) : -1;
            if (index < 0)
            {
                std::cerr << "No preset '" << preset << "'\n";
                if (current != nullptr)
                    listChoices ("Presets", current->presets, presetName);
                return close (2);
            }
            current->currentPresetIndex = index;
            processor.presetChanged();
        }
        // Parameters set as a host sets them, over the preset's values.
        for (const auto& setting : settings)
        {
            auto* parameter = processor.parameterTree.getParameter (setting.upToFirstOccurrenceOf ("=", false, false));
            if (parameter == nullptr || ! setting.contains ("="))
            {
                std::cerr << "No parameter in '" << setting << "' (ID=VALUE, such as cab_mic_1_position=0.3)\n";
                return close (2);
            }
            parameter->setValueNotifyingHost (
                parameter->convertTo0to1 (setting.fromFirstOccurrenceOf ("=", false, false).getFloatValue()));
        }

        // Cabinet slots (1 or 2) bypassed or given another microphone, as the selection strip does.
        auto& cabModel = processor.cabMicSettingsModel;
        const auto slotOf = [] (const juce::String& text) {
            const int slot = text.upToFirstOccurrenceOf ("=", false, false).getIntValue();
            return slot == 1 || slot == 2 ? slot - 1 : -1;
        };
        for (const auto& slot : bypassed)
        {
            if (slotOf (slot) < 0)
            {
                std::cerr << "No cabinet slot '" << slot << "' (1 or 2)\n";
                return close (2);
            }
            cabModel.setBypassed ((CabMicSettingsModel::CabIdentifier) slotOf (slot));
        }
        for (const auto& microphone : microphones)
        {
            if (slotOf (microphone) < 0 || ! microphone.contains ("="))
            {
                std::cerr << "No cabinet slot in '" << microphone << "' (SLOT=MICROPHONE, such as 2=1)\n";
                return close (2);
            }
            cabModel.setCurrentMicIndex ((CabMicSettingsModel::CabIdentifier) slotOf (microphone),
                                         microphone.fromFirstOccurrenceOf ("=", false, false).getIntValue());
        }

        // The processor's refresh jobs and the cabinet model's notifications arrive on the message loop.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

        auto& main = dynamic_cast<ZarvoAudioProcessorEditor&> (*editor).getMainComponent();
        for (const auto& view : shown)
        {
            juce::Button* button = view == "cab" ? &main.cabButton
                                 : view == "pedalboard" ? &main.pedalboardButton
                                 : view == "tuner" ? &main.tunerButton
                                 : view == "midi" ? &main.midiButton
                                                  : nullptr;
            if (button == nullptr)
            {
                std::cerr << "No view or panel '" << view << "' (cab, pedalboard, tuner, midi)\n";
                return close (2);
            }
            main.buttonClicked (button);
            main.animator.cancelAllAnimations (true);
        }
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

        if (! input.samples.empty())
        {
            // Played as a host plays a track, with the views and panels open: the tuner hears it. Then the
            // interface's timers run and its slides end.
            playThrough (processor, input);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (400);
        }

        const auto picture = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
        return close (snapshot::writePng (picture, out) ? 0 : 1);
    }();

    juce::Logger::setCurrentLogger (nullptr);
    home.deleteRecursively();
    return status;
}
