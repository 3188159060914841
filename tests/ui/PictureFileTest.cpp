/*
 * Checks PictureFile's loader and its PNG header reader against files written into a scratch
 * folder under the test home, recreated empty for each test and deleted afterwards. Good files
 * must decode to the same pixels as the framework's reading of the embedded copies. Bad files must
 * each load as a null image: missing paths, special files, and data that is oversized, truncated,
 * damaged or not PNG. Helpers build JPEG bytes and corrupt a PNG's compressed data while keeping
 * its chunk structure valid.
 */
#include "BinaryData.h"
#include "support/ComponentPixels.h"
#include "support/TestEnvironment.h"
#include "ui/PictureFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <zlib.h>

namespace
{
using namespace zarvo::test;

// Copies embedded resource bytes into a MemoryBlock; the size arrives as an int from the resource
// table.
juce::MemoryBlock embeddedBytes (const char* data, int size) { return { data, (size_t) size }; }

// A solid picture of the given size encoded as JPEG, giving a real picture file in a format other
// than PNG.
juce::MemoryBlock jpegOf (int width, int height)
{
    juce::Image image (juce::Image::RGB, width, height, true);
    juce::Graphics (image).fillAll (juce::Colours::darkred);
    juce::MemoryOutputStream out;
    juce::JPEGImageFormat().writeImageToStream (image, out);
    return out.getMemoryBlock();
}

// Flips bits in the middle of the first IDAT chunk's data and rewrites the chunk's CRC to match.
void damageFirstImageData (juce::MemoryBlock& png)
{
    auto* p = static_cast<juce::uint8*> (png.getData());
    // PNG chunks follow the 8-byte signature. Each chunk is a 4-byte big-endian length, a 4-byte
    // type, the data and a 4-byte CRC, so a chunk takes 12 bytes beyond its data.
    size_t pos = 8;
    while (pos + 12 <= png.getSize())
    {
        const size_t length = ((size_t) p[pos] << 24) | ((size_t) p[pos + 1] << 16) | ((size_t) p[pos + 2] << 8) | p[pos + 3];
        // Only an IDAT chunk longer than 64 bytes is used, so the 16 bytes flipped from its
        // midpoint stay within its data.
        if (std::memcmp (p + pos + 4, "IDAT", 4) == 0 && length > 64)
        {
            for (size_t i = length / 2; i < length / 2 + 16; ++i)
                p[pos + 8 + i] ^= 0x5a;
            // The CRC covers type and data, which start 4 bytes into the chunk and run length + 4
            // bytes, so the damaged chunk still passes its checksum.
            const auto crc = (juce::uint32) crc32 (0, p + pos + 4, (unsigned int) length + 4);
            const juce::uint8 bytes[] = { (juce::uint8) (crc >> 24), (juce::uint8) (crc >> 16), (juce::uint8) (crc >> 8), (juce::uint8) crc };
            std::memcpy (p + pos + 8 + length, bytes, 4);
            return;
        }
        // Skips to the next chunk; the failure below is reached only if no long enough IDAT chunk
        // is found.
        pos += length + 12;
    }
    ADD_FAILURE() << "no IDAT chunk";
}

class PictureFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = testHome().getChildFile ("picture-files");
        // Deleted first so leftovers from an earlier run cannot mix in.
        folder.deleteRecursively();
        ASSERT_TRUE (folder.createDirectory());
    }

    void TearDown() override { folder.deleteRecursively(); }

    juce::File write (const char* name, const juce::MemoryBlock& bytes)
    {
        auto file = folder.getChildFile (name);
        EXPECT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
        return file;
    }

    juce::File folder;
};

TEST_F (PictureFileTest, ReadsPngFilesAndLinksToThemPixelForPixel)
{
    const auto png = write ("led.png", embeddedBytes (BinaryData::input_led_png, BinaryData::input_led_pngSize));
    const auto opaque = write ("face.png", embeddedBytes (BinaryData::_6262_png, BinaryData::_6262_pngSize));
    const auto link = folder.getChildFile ("link.png");
    // A symbolic link to the first PNG, which must load like the file it points to.
    std::filesystem::create_symlink (png.getFullPathName().toStdString(), link.getFullPathName().toStdString());

    const struct
    {
        juce::File file;
        const char* embedded;
    } cases[] = { { png, "input_led_png" }, { opaque, "_6262_png" }, { link, "input_led_png" } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file.getFileName());
        const auto picture = PictureFile::load (c.file);
        ASSERT_TRUE (picture.isValid());
        // The same pixels as the framework's reader makes of the embedded copy.
        EXPECT_EQ (maxPixelDifference (picture.convertedToFormat (juce::Image::ARGB), embeddedPicture (c.embedded).convertedToFormat (juce::Image::ARGB)), 0);
    }
}

TEST_F (PictureFileTest, RefusesWhatIsNoSaneRegularPictureFileWithoutWaiting)
{
    const auto pngBytes = embeddedBytes (BinaryData::input_led_png, BinaryData::input_led_pngSize);

    const auto fifo = folder.getChildFile ("pipe.png");
    // A named pipe: reading it would block until a writer appears, so the loader must refuse it
    // without reading.
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);

    // A valid picture's start, then padding beyond the size limit (sparse: costs no disk).
    const auto huge = write ("huge.png", pngBytes);
    // One byte over the loader's limit.
    std::filesystem::resize_file (huge.getFullPathName().toStdString(), (std::uintmax_t) PictureFile::maxFileBytes + 1);

    // A small file whose header declares a picture far too large to decode on the message thread.
    auto bombBytes = pngBytes;
    // Width and height start 16 bytes in: after the 8-byte signature and the IHDR chunk's length
    // and type.
    auto* ihdr = static_cast<juce::uint8*> (bombBytes.getData()) + 16;
    const juce::uint8 size[] = { 0, 0, 0x4e, 0x20, 0, 0, 0x4e, 0x20 }; // 20000 x 20000
    std::memcpy (ihdr, size, sizeof (size));
    const auto bomb = write ("bomb.png", bombBytes);

    auto truncatedBytes = pngBytes;
    truncatedBytes.setSize (100);

    // Damage inside the compressed pixels, with the chunk's checksum made to match, so only the decoder sees it.
    auto damagedBytes = embeddedBytes (BinaryData::_6262_png, BinaryData::_6262_pngSize);
    damageFirstImageData (damagedBytes);

    // Every entry must be refused: a missing path, a folder, the pipe, an endless device, then
    // files that are too large, declare too large a picture, end early, fail to decompress, or are
    // not PNG, including an empty one.
    const juce::File files[] = {
        folder.getChildFile ("missing.png"),
        folder,
        fifo,
        juce::File ("/dev/zero"),
        huge,
        bomb,
        write ("truncated.png", truncatedBytes),
        write ("damaged.png", damagedBytes),
        write ("face.jpg", jpegOf (160, 90)),
        write ("text.png", juce::MemoryBlock ("just some text", 14)),
        write ("empty.png", {}),
        write ("gif.gif", juce::MemoryBlock ("GIF89a\x10\x00\x10\x00", 10)),
    };

    for (const auto& file : files)
    {
        SCOPED_TRACE (file.getFullPathName());
        EXPECT_TRUE (PictureFile::load (file).isNull());
    }
}

TEST (PictureFileHeader, ReadsTheDeclaredSizeOfAPngOnly)
{
    const auto png = embeddedBytes (BinaryData::PEDALBOARD_BIG_2022_png, BinaryData::PEDALBOARD_BIG_2022_pngSize);
    // 1600 by 460 is read from the header alone.
    EXPECT_EQ (PictureFile::readDeclaredSize (png.getData(), png.getSize()), juce::Point<int> (1600, 460));
    // 23 bytes is one short of the 24 needed to reach the end of the declared height (16 + 8).
    EXPECT_FALSE (PictureFile::readDeclaredSize (png.getData(), 23).has_value());

    const auto jpeg = jpegOf (321, 123);
    // JPEG and GIF data, and a null pointer with size 0, all yield no size.
    EXPECT_FALSE (PictureFile::readDeclaredSize (jpeg.getData(), jpeg.getSize()).has_value());
    EXPECT_FALSE (PictureFile::readDeclaredSize ("GIF89a\x10\x00\x10\x00", 10).has_value());
    EXPECT_FALSE (PictureFile::readDeclaredSize (nullptr, 0).has_value());
}
} // namespace
