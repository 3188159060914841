#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <string>
#include <vector>

// What the embedded resource table must hold, family by family, and small helpers over the table.
namespace zarvo::test
{
// The identifier hash: 32-bit, hash * 31 + byte, each byte taken as a signed 8-bit value.
int identifierHash (const char* text);

// The identifier rule: "." becomes "_", anything but ASCII letters, digits and "_" goes, and a leading
// digit gets a "_" in front.
juce::String identifierForFileName (const juce::String& fileName);

// Index of a file name in the program's table, or -1.
int indexOfFileName (const char* fileName);

enum class Content
{
    encipheredDocument,
    plainXml,
    trueTypeFont,
    wave,
    png
};

// Mono 24-bit PCM WAV of one rate; the frame count is one of frameCounts. count files have this shape
// (-1: any number).
struct WaveShape
{
    double sampleRate;
    std::vector<juce::int64> frameCounts;
    int count;
};

struct ResourceFamily
{
    std::string name;
    int count;
    Content content;
    // Exact membership by file name.
    std::function<bool (const juce::String&)> contains;
    // PNG families: the picture size of a member.
    std::function<juce::Rectangle<int> (const juce::String&)> pictureSize;
    // WAV families: the shapes the members have.
    std::vector<WaveShape> waveShapes;
    // The exact byte count of every member, when fixed (-1: not fixed).
    int fileSize = -1;
};

// The 441 resources by family.
const std::vector<ResourceFamily>& resourceFamilies();

// The family a file name belongs to (nullptr: none).
const ResourceFamily* familyOf (const juce::String& fileName);

// Index in the table of the first entry of the family with this name, or -1.
int firstIndexOfFamily (const std::string& familyName);
} // namespace zarvo::test
