// The interface's picture cache: decodes a picture once for everything that draws it, lives exactly as long as
// something holds it, and lets go of pictures nothing else uses, without a timer.

#include "lookandfeel/AmpLookAndFeel.h"
#include "lookandfeel/PictureCache.h"
#include "model/EmbeddedResources.h"
#include "support/ImageProbes.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace zarvo::test;

namespace
{
struct Embedded
{
    const char* data;
    int size;
};

// Small embedded pictures, all of one size (so a byte limit counts them alike).
const Embedded ledOn { BinaryData::pedalledon_png, BinaryData::pedalledon_pngSize };
const Embedded toggleOn { BinaryData::_3way_on_1_png, BinaryData::_3way_on_1_pngSize };
const Embedded toggleOff { BinaryData::_3way_off_1_png, BinaryData::_3way_off_1_pngSize };
const Embedded fader { BinaryData::mixfader_png, BinaryData::mixfader_pngSize };

juce::Image from (PictureCache& cache, const Embedded& picture) { return cache.fromMemory (picture.data, picture.size); }

size_t bytesOf (const juce::Image& picture) { return (size_t) picture.getWidth() * (size_t) picture.getHeight() * 4; }

// Waits until the millisecond counter has moved on by more than `ms`.
void letTimePass (juce::uint32 ms)
{
    const auto start = juce::Time::getMillisecondCounter();
    while (juce::Time::getMillisecondCounter() - start <= ms)
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
}
} // namespace

TEST (PictureCache, DecodesAPictureOnceAndGivesItsPixelsToEveryCaller)
{
    PictureCache cache;
    const auto first = from (cache, ledOn);
    ASSERT_TRUE (first.isValid());
    EXPECT_EQ (from (cache, ledOn).getPixelData(), first.getPixelData());
    EXPECT_EQ (cache.getNumPictures(), 1);

    // The same pixels as decoding the picture on its own.
    const auto alone = juce::ImageFileFormat::loadFrom (ledOn.data, (size_t) ledOn.size);
    EXPECT_EQ (countDifferentPixels (first, alone), 0);

    // Data that is no picture gives a null image and keeps nothing.
    static const char notAPicture[] = "not a picture";
    EXPECT_TRUE (cache.fromMemory (notAPicture, (int) sizeof (notAPicture)).isNull());
    cache.add (juce::Image(), 42);
    EXPECT_TRUE (cache.find (42).isNull());
    EXPECT_EQ (cache.getNumPictures(), 1);
}

TEST (PictureCache, IsSharedByItsHoldersAndGoesWithTheLastOne)
{
    ASSERT_EQ (PictureCache::Holder().getReferenceCount(), 1) << "something else of the test program holds the cache";
    juce::Image kept;
    {
        PictureCache::Holder first;
        {
            PictureCache::Holder second;
            EXPECT_EQ (&first.get(), &second.get());
            kept = from (*second, ledOn);
        }
        // The first holder still keeps the cache and its picture.
        EXPECT_EQ (first->getNumPictures(), 1);
        EXPECT_EQ (from (*first, ledOn).getPixelData(), kept.getPixelData());
    }

    // Nothing holds the cache: a new holder starts an empty one, and a picture taken before stays whole.
    PictureCache::Holder later;
    EXPECT_EQ (later->getNumPictures(), 0);
    EXPECT_TRUE (kept.isValid());
    EXPECT_EQ (kept.getReferenceCount(), 1);
}

TEST (PictureCache, TheLookAndFeelsAndTheEditorsPartsKeepTheCacheWhileTheyLive)
{
    ASSERT_EQ (PictureCache::Holder().getReferenceCount(), 1) << "something else of the test program holds the cache";
    {
        AmpLookAndFeel lookAndFeel;
        PictureCache::Holder probe;
        // The look-and-feel decoded its slider thumb into the cache it holds.
        EXPECT_EQ (probe->getNumPictures(), 1);
        EXPECT_EQ (probe.getReferenceCount(), 2);
    }
    PictureCache::Holder afterwards;
    EXPECT_EQ (afterwards->getNumPictures(), 0);
}

TEST (PictureCache, APictureNothingElseHoldsGoesOnceItWasUnusedForItsLifetime)
{
    PictureCache cache (50, 1u << 30);
    const auto held = from (cache, ledOn);
    from (cache, toggleOn); // not held by anyone but the cache

    // Within the lifetime nothing goes.
    from (cache, toggleOff);
    EXPECT_EQ (cache.getNumPictures(), 3);

    letTimePass (60);
    from (cache, fader); // adding a picture sweeps the cache
    EXPECT_TRUE (cache.find ((juce::int64) (juce::pointer_sized_int) ledOn.data).isValid()) << "still held";
    EXPECT_TRUE (cache.find ((juce::int64) (juce::pointer_sized_int) toggleOn.data).isNull());
    EXPECT_TRUE (cache.find ((juce::int64) (juce::pointer_sized_int) toggleOff.data).isNull());
    EXPECT_TRUE (cache.find ((juce::int64) (juce::pointer_sized_int) fader.data).isValid()) << "just added";
    EXPECT_EQ (cache.getNumPictures(), 2);
}

TEST (PictureCache, PicturesNothingElseHoldsStayWithinTheByteLimitTheLeastRecentlyUsedGoingFirst)
{
    // Three frames of one knob set, all of one size.
    const auto frame = [] (const char* name) {
        Embedded e { nullptr, 0 };
        e.data = BinaryData::getNamedResource (name, e.size);
        return e;
    };
    const auto a = frame ("krvn_knob_0000_png"), b = frame ("krvn_knob_0001_png"), c = frame ("krvn_knob_0002_png");
    ASSERT_TRUE (a.data != nullptr && b.data != nullptr && c.data != nullptr);
    const auto one = bytesOf (juce::ImageFileFormat::loadFrom (a.data, (size_t) a.size));
    PictureCache cache (60 * 1000, 2 * one);

    const auto held = from (cache, ledOn); // held pictures do not count against the limit
    from (cache, a);
    letTimePass (2);
    from (cache, b);
    EXPECT_EQ (cache.getUnusedBytes(), 2 * one);

    // Using a again leaves b the least recently used: the third frame takes its place.
    letTimePass (2);
    from (cache, a);
    letTimePass (2);
    from (cache, c);
    EXPECT_EQ (cache.getUnusedBytes(), 2 * one);
    const auto kept = [&cache] (const Embedded& e) { return cache.find ((juce::int64) (juce::pointer_sized_int) e.data).isValid(); };
    EXPECT_TRUE (kept (ledOn));
    EXPECT_TRUE (kept (a));
    EXPECT_FALSE (kept (b));
    EXPECT_TRUE (kept (c));
}

TEST (PictureCache, CrossThreadLookupsFromSeveralThreadsShareOnePicture)
{
    PictureCache cache;
    std::vector<juce::ImagePixelData*> seen (4, nullptr);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < seen.size(); ++t)
        threads.emplace_back ([&cache, &seen, t] {
            for (int i = 0; i < 50; ++i)
                seen[t] = from (cache, fader).getPixelData();
        });
    for (auto& thread : threads)
        thread.join();

    const auto kept = from (cache, fader);
    for (auto* pixels : seen)
        EXPECT_EQ (pixels, kept.getPixelData());
    EXPECT_EQ (cache.getNumPictures(), 1);
}
