/*
 * Loads a PNG picture from a file path for the interface. load first looks the file up in the
 * picture cache by its 64-bit hash, then reads the bytes through the bounded regular-file read,
 * checks the size the PNG header declares with readDeclaredSize, and only then decodes with
 * decodePng. A decoded picture is added to the cache under the same hash.
 */
#include "ui/PictureFile.h"

#include "engine/convolution/UserImpulseResponseFile.h"
#include "lookandfeel/PictureCache.h"

#if JUCE_LINUX
 #include <png.h>
#endif


namespace
{
// Widened to 64 bits so a value with its top bit set stays positive.
juce::int64 bigEndian32 (const juce::uint8* p)
{
    return ((juce::int64) p[0] << 24) | ((juce::int64) p[1] << 16) | ((juce::int64) p[2] << 8) | (juce::int64) p[3];
}

} // namespace

namespace PictureFile
{
std::optional<juce::Point<int>> readDeclaredSize (const void* data, size_t size)
{
    // The IHDR chunk comes right after this signature: its type sits at byte 12, its width at 16
    // and its height at 20, so 24 bytes is the least that holds both sides.
    static const juce::uint8 signature[] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
    const auto* p = static_cast<const juce::uint8*> (data);
    if (p == nullptr || size < 24 || std::memcmp (p, signature, sizeof (signature)) != 0 || std::memcmp (p + 12, "IHDR", 4) != 0)
        return {};

    // A side above the int range becomes the int maximum (0x80000000 gives 2147483647), which load
    // then refuses as larger than maxSide.
    const auto clamp = [] (juce::int64 v) { return (int) juce::jmin (v, (juce::int64) std::numeric_limits<int>::max()); };
    return juce::Point<int> (clamp (bigEndian32 (p + 16)), clamp (bigEndian32 (p + 20)));
}

juce::Image decodePng (const void* data, size_t size)
{
#if JUCE_LINUX
    png_image png {};
    png.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory (&png, data, size) == 0)
        return {};

    if (png.width == 0 || png.height == 0 || png.width > (png_uint_32) maxSide || png.height > (png_uint_32) maxSide)
    {
        // The reader started, so it must be freed on this early return.
        png_image_free (&png);
        return {};
    }

    // Straight alpha in the framework's pixel byte order; premultiplied below, as the framework keeps it.
    png.format = PNG_FORMAT_BGRA;
    juce::Image picture (juce::Image::ARGB, (int) png.width, (int) png.height, false, juce::SoftwareImageType());
    {
        const juce::Image::BitmapData pixels (picture, juce::Image::BitmapData::writeOnly);
        // The BGRA format writes four bytes per pixel, so any other stride would misplace the
        // pixels.
        if (pixels.pixelStride != 4 || png_image_finish_read (&png, nullptr, pixels.data, pixels.lineStride, nullptr) == 0)
            return {}; // finishing frees the reader whether or not it succeeds

        for (int y = 0; y < pixels.height; ++y)
        {
            auto* pixel = reinterpret_cast<juce::PixelARGB*> (pixels.getLinePointer (y));
            for (int x = 0; x < pixels.width; ++x)
                pixel[x].premultiply();
        }
    }
    return picture;
#else
    juce::MemoryInputStream in (data, size, false);
    return juce::PNGImageFormat().decodeImage (in);
#endif
}

juce::Image load (const juce::File& file)
{
    const PictureCache::Holder cache;
    const auto hash = file.hashCode64();
    auto picture = cache->find (hash);
    if (picture.isValid())
        return picture;

    // The same checked read as a user's impulse-response file: a regular file, opened without waiting.
    juce::MemoryBlock data;
    // A non-empty result reports why the file was refused.
    if (UserImpulseResponseFile::readRegularFile (file.getFullPathName(), maxFileBytes, data).isNotEmpty())
        return {};

    const auto declared = readDeclaredSize (data.getData(), data.getSize());
    // A picture that is too large is refused here, before the decoder allocates anything for it.
    if (! declared.has_value() || declared->x <= 0 || declared->y <= 0 || declared->x > maxSide || declared->y > maxSide)
        return {};

    picture = decodePng (data.getData(), data.getSize());
    // Only a decoded picture is cached, so a refused file is read again at the next call.
    if (picture.isValid())
        cache->add (picture, hash);
    return picture;
}
} // namespace PictureFile
