#pragma once

#include <juce_graphics/juce_graphics.h>

#include <optional>

// Reading a picture that a model description names by file path. The path comes from outside the program, so
// the file is read only when it is a regular file of sane size, and only as a PNG picture of sane dimensions: a
// missing file, a folder, a device or pipe (which could block the message thread), a file over maxFileBytes,
// anything but PNG, a PNG larger than maxSide on a side and a PNG that does not decode all give no picture.
namespace PictureFile
{
constexpr juce::int64 maxFileBytes = 32 * 1024 * 1024;
constexpr int maxSide = 4096;

// The picture, through the picture cache (a picture read once is reused while the cache keeps it);
// a null image when the file is refused or does not decode.
juce::Image load (const juce::File& file);

// The pixel size a PNG header declares, or nothing for data that does not begin as a PNG. Lets a picture be
// refused before its decoder allocates for it.
std::optional<juce::Point<int>> readDeclaredSize (const void* data, size_t size);

// Decodes PNG data that may be damaged: anything the decoder reports as broken gives a null image. (On Linux the
// framework's own PNG reader is built on the system's libpng, whose error path it does not handle: a damaged
// file would crash it. There the decoding goes through libpng's own checked interface.)
juce::Image decodePng (const void* data, size_t size);
} // namespace PictureFile
