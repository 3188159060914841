#pragma once

#include "model/FileSaving.h"

#include <juce_core/juce_core.h>

// The keys and values of one of the framework's XML properties files (what juce::PropertiesFile reads and writes
// with storeAsXML), read only when the whole document is well-formed and written to the byte as the framework
// writes it, through FileSaving. A file the framework wrote is read with the same keys and values as the
// framework reads it; a damaged one, which the framework would read in part, is not read at all.
struct PropertiesFileContents
{
    enum class State
    {
        missing,    // no file there: no values, and a save may create it
        readable,
        unreadable  // not a plain file, not readable, not one whole XML document, or no properties document
    };

    State state = State::missing;
    juce::StringPairArray values { false };

    bool isReadable() const noexcept { return state != State::unreadable; }

    static PropertiesFileContents read (const juce::File& file, bool ignoreCaseOfKeys = false);

    // The document the framework writes for these values.
    static juce::String toText (const juce::StringPairArray& values);

    static FileSaveResult write (const juce::File& file, const juce::StringPairArray& values);
};
