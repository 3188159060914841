#pragma once

#include "model/FileSaving.h"

#include <juce_core/juce_core.h>

// The keys and values of one of the framework's XML properties files (what juce::PropertiesFile reads and writes
// with storeAsXML), read only when the whole document is well-formed and written to the byte as the framework
// writes it, through FileSaving. A file the framework wrote is read with the same keys and values as the
// framework reads it; a damaged one, which the framework would read in part, is not read at all. NUL bytes and
// white space after the document (what a write cut off by a crash leaves) do not count as damage. Only a plain
// file is opened.
struct PropertiesFileContents
{
    enum class State
    {
        missing,    // no file there: no values, and a save may create it
        readable,
        unreadable  // see Problem
    };

    // Why a file that is there was not read.
    enum class Problem
    {
        none,
        notAFile,     // a folder, a pipe or a device in its place
        notPermitted, // the user may not read it (or may not enter its folder)
        readError,    // the system failed to read it (see `error`)
        empty,        // no byte in it
        notWhole      // not one whole XML document, or no properties document
    };

    State state = State::missing;
    Problem problem = Problem::none;
    int error = 0; // the system's error number, where there is one
    juce::StringPairArray values { false };
    // Keys the file holds more than once, or whose value element holds more than one element: the values set
    // hold only one of what is there (the last, or the first element), as the framework reads it.
    juce::StringArray keysNotHeldWhole;
    // The bytes of a plain file that was read but is no whole properties document (empty, notWhole).
    juce::MemoryBlock bytesNotRead;

    bool isReadable() const noexcept { return state != State::unreadable; }

    // Why the file was not read, in the user's words, to follow "could not be read: " ("it is damaged, or it is not
    // a preset file", "this user may not read it"); `whatItShouldBe` names the kind of file ("a preset file").
    juce::String describeProblem (const juce::String& whatItShouldBe) const;

    static PropertiesFileContents read (const juce::File& file, bool ignoreCaseOfKeys = false);

    // Reads the whole of a plain file (nothing else is opened): Problem::none, or notAFile, notPermitted or
    // readError (a missing file too) with the system's error number in `error`.
    static Problem readPlainFile (const juce::File& file, juce::MemoryBlock& data, int& error);

    // The document the framework writes for these values.
    static juce::String toText (const juce::StringPairArray& values);

    // Writes the document for these values whole or not at all (see FileSaving), making its folder first.
    static FileSaveResult write (const juce::File& file, const juce::StringPairArray& values);

    // Makes the folder the file belongs in, and the folders that folder lies in, when they are missing. When one
    // cannot be made, the failure names the system's reason (noFolder), not the missing folder a save then meets.
    static FileSaveResult makeFolderFor (const juce::File& file);
};
