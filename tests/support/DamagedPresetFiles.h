#pragma once

#include "model/FileSaving.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

namespace zarvo::test
{
struct PresetFileDamage
{
    juce::String what;
    std::function<void()> make;
    // Why the file cannot be read, as the user is told it: "... cannot be read (<cause>) and is left untouched".
    juce::String cause = "it is damaged, or it is not a preset file";
};

// Ways a user preset file holding at least two presets is found unreadable: by a slip of a hand edit, a cut, a
// hand merge of two files, or something else in its place. The framework's parser reads several of them in part.
inline std::vector<PresetFileDamage> damagedPresetFiles (const juce::File& file)
{
    const auto edit = [file] (std::function<juce::String (juce::String)> change) {
        return [file, change] {
            const auto text = change (file.loadFileAsString());
            ASSERT_TRUE (FileSaving::replaceContents (file, text.toRawUTF8(), text.getNumBytesAsUTF8()).succeeded());
        };
    };
    const juce::String twoLists = "it holds two lists of presets, as a hand merge of two files leaves them: join them into one";
    // The position of the second preset's start tag.
    const auto secondPreset = [] (const juce::String& text) { return text.indexOf (text.indexOf ("<Preset ") + 1, "<Preset "); };

    return {
        { "cut after the first preset", edit ([secondPreset] (juce::String text) { return text.substring (0, secondPreset (text)); }) },
        { "cut inside the second preset", edit ([secondPreset] (juce::String text) {
              const auto at = secondPreset (text);
              return text.substring (0, at + (text.indexOf (at, "</Preset>") - at) / 2);
          }) },
        { "cut before the file's last end tag", edit ([] (juce::String text) { return text.substring (0, text.lastIndexOf ("</PROPERTIES>")); }) },
        { "a '>' missing from an end tag", edit ([] (juce::String text) {
              const auto at = text.indexOf ("</Preset>");
              return text.substring (0, at + 8) + text.substring (at + 9);
          }) },
        { "a closing tag missing", edit ([] (juce::String text) { return text.replaceFirstOccurrenceOf ("</Preset>", ""); }) },
        { "garbage after the document", edit ([] (juce::String text) { return text + "garbage"; }) },
        // Unlike an empty file, or a document followed by them, which hold nothing to lose.
        { "only NUL bytes", [file] {
              const char nuls[16] {};
              ASSERT_TRUE (FileSaving::replaceContents (file, nuls, sizeof (nuls)).succeeded());
          } },
        { "not XML", edit ([] (juce::String) { return juce::String ("garbage <<<"); }) },
        { "a \"Presets\" value that is no XML", edit ([] (juce::String) {
              return juce::String ("<?xml version=\"1.0\"?><PROPERTIES><VALUE name=\"Presets\" val=\"not xml at all\"/></PROPERTIES>");
          }) },
        { "a cut \"Presets\" value", edit ([] (juce::String) {
              return juce::String ("<?xml version=\"1.0\"?><PROPERTIES><VALUE name=\"Presets\" "
                                   "val=\"&lt;Presets&gt;&lt;Preset name=&quot;x&quot;&gt;\"/></PROPERTIES>");
          }) },
        // A hand merge: the framework reads one of the two, and a save would write that one over both.
        { "two \"Presets\" values", edit ([] (juce::String text) {
              const auto start = text.indexOf ("<VALUE name=\"Presets\"");
              const auto end = text.indexOf (start, "</VALUE>") + 8;
              return text.substring (0, end) + text.substring (start, end).replace ("name=\"Keep", "name=\"Merged") + text.substring (end);
          }), twoLists },
        { "two lists in one \"Presets\" value", edit ([] (juce::String text) {
              const auto start = text.indexOf ("<Presets>");
              const auto end = text.indexOf (start, "</Presets>") + 10;
              return text.substring (0, end) + text.substring (start, end).replace ("name=\"Keep", "name=\"Merged") + text.substring (end);
          }), twoLists },
        { "a folder", [file] {
              file.deleteFile();
              file.getChildFile ("inside").create();
          }, "there is no plain file but something else in its place" },
    };
}
} // namespace zarvo::test
