#pragma once

#include "model/FileSaving.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

// Writes the processor's state to a file as the options menu's "Save current state..." does: whole or not at all.
FileSaveResult saveProcessorState (juce::AudioProcessor& processor, const juce::File& file);

// Gives the processor the state a file holds, as "Load a saved state..." does, when the file holds a whole state
// this program saved: the framework's wrapping ("VC2!", the text's length, the text) of one whole XML document
// whose root is the processor's state. Anything else is not handed to the processor: the framework's unwrapping
// reads a document cut short in part, and the processor takes any document for a restore (one with no model of
// its own still ends the current preset). Returns why it was not loaded (for example "it is cut short"); empty
// when it was.
juce::String loadProcessorState (juce::AudioProcessor& processor, const juce::File& file);

// The standalone window's "Options" menu, item for item as the framework's wrapper has it, and what its two state
// file items do. A state saved to a file is written whole or not at all (the wrapper's own save goes through the
// framework's stream, which reports a write the disk cut short as done and renames the cut file over the one the
// user chose). A file that holds no state to load (cut short, empty, something else) changes nothing, is said in
// the wrapper's words with the reason, and is not remembered as the last state file. The window's own items (the
// audio settings, the reset) are left to the window.
class StandaloneOptionsMenu
{
public:
    enum Item
    {
        audioSettings = 1,
        saveState,
        loadState,
        resetState
    };

    static juce::PopupMenu build();

    // The processor is asked for each time (a reset replaces it); the settings keep "lastStateFile" (may be null).
    StandaloneOptionsMenu (std::function<juce::AudioProcessor*()> processorToUse, juce::PropertySet* settingsToUse);

    // Carries out the item when it is about a state file (true); any other item is the window's (false).
    bool handle (int item);

    // Where the choosers start: the last state file, else the documents folder.
    juce::File getLastFile() const;

    // Asks for a file, to save to or to open, starting at `start`, and calls `chosen` with it (with no file when
    // the user cancelled). By default the framework's file chooser; the tests answer themselves.
    using FileAsker = std::function<void (bool toSave, const juce::File& start, std::function<void (const juce::File&)> chosen)>;
    FileAsker askForFile;

    // Shows a failure (a title and a message). By default the framework's alert window.
    std::function<void (const juce::String& title, const juce::String& message)> showFailure;

    static constexpr const char* lastFileKey = "lastStateFile";

private:
    void saveStateTo (const juce::File& file);
    void loadStateFrom (const juce::File& file);

    std::function<juce::AudioProcessor*()> processor;
    juce::PropertySet* settings = nullptr;
    std::unique_ptr<juce::FileChooser> chooser;

    JUCE_DECLARE_NON_COPYABLE (StandaloneOptionsMenu)
};
