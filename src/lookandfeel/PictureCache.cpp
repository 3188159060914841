/*
 * Keeps decoded pictures in a map under one lock, each with the time it was last used. fromMemory
 * uses the data's address as the key and decodes only on a miss. find and add record the use time
 * and call dropUnused. dropUnused erases pictures that nothing else holds once they have been idle
 * longer than the lifetime, then drops the least recently used of them while their bytes exceed
 * the limit.
 */
#include "lookandfeel/PictureCache.h"

namespace
{
// The memory a picture takes, counted as four bytes a pixel.
size_t bytesOf (const juce::Image& picture)
{
    return (size_t) picture.getWidth() * (size_t) picture.getHeight() * 4;
}
} // namespace

PictureCache::PictureCache() : PictureCache (unusedLifetimeMs, unusedBytesLimit) {}

PictureCache::PictureCache (juce::uint32 lifetime, size_t limit) : lifetimeMs (lifetime), bytesLimit (limit) {}

PictureCache::~PictureCache() = default;

juce::Image PictureCache::fromMemory (const void* data, int size)
{
    const auto key = (juce::int64) (juce::pointer_sized_int) data;
    if (auto picture = find (key); picture.isValid())
        return picture;

    // Decoded outside the lock; should another thread have added the same picture meanwhile, theirs is kept.
    const auto picture = juce::ImageFileFormat::loadFrom (data, (size_t) juce::jmax (0, size));
    add (picture, key);
    // Returns whichever copy the map kept; after a failed decode add keeps nothing, so this gives
    // a null image.
    return find (key);
}

juce::Image PictureCache::find (juce::int64 key)
{
    const juce::ScopedLock sl (lock);
    const auto now = juce::Time::getMillisecondCounter();
    juce::Image picture;
    if (const auto found = pictures.find (key); found != pictures.end())
    {
        found->second.lastUse = now;
        picture = found->second.picture;
    }

    // A lookup sweeps only once an interval has passed since the last sweep, so frequent paints
    // skip the scan.
    if (now - lastSweep >= sweepIntervalMs)
        dropUnused (now);
    return picture;
}

void PictureCache::add (const juce::Image& picture, juce::int64 key)
{
    if (! picture.isValid())
        return;

    const juce::ScopedLock sl (lock);
    const auto now = juce::Time::getMillisecondCounter();
    // An existing entry under the key is left as it is, so a picture another thread added first
    // wins.
    pictures.try_emplace (key, Entry { picture, now });
    dropUnused (now, key);
}

int PictureCache::getNumPictures() const
{
    const juce::ScopedLock sl (lock);
    return (int) pictures.size();
}

size_t PictureCache::getUnusedBytes() const
{
    const juce::ScopedLock sl (lock);
    size_t bytes = 0;
    for (const auto& [key, entry] : pictures)
        if (isUnused (entry))
            bytes += bytesOf (entry.picture);
    return bytes;
}

bool PictureCache::isUnused (const Entry& entry) const noexcept
{
    // The cache's own copy is the only reference.
    return entry.picture.getReferenceCount() <= 1;
}

void PictureCache::dropUnused (juce::uint32 now, std::optional<juce::int64> added)
{
    lastSweep = now;
    const auto mayDrop = [&] (const auto& item) { return item.first != added && isUnused (item.second); };

    // Unsigned differences: the millisecond counter may wrap.
    size_t unusedBytes = 0;
    for (auto it = pictures.begin(); it != pictures.end();)
    {
        if (mayDrop (*it) && now - it->second.lastUse > lifetimeMs)
        {
            it = pictures.erase (it);
            continue;
        }
        // The added picture always counts: with a 32 MiB limit, 30 MiB unused and a 4 MiB frame
        // added, older unused pictures go until the total is at most 32 MiB or none is left to
        // drop.
        if (it->first == added || isUnused (it->second))
            unusedBytes += bytesOf (it->second.picture);
        ++it;
    }

    while (unusedBytes > bytesLimit)
    {
        auto oldest = pictures.end();
        for (auto it = pictures.begin(); it != pictures.end(); ++it)
            if (mayDrop (*it) && (oldest == pictures.end() || now - it->second.lastUse > now - oldest->second.lastUse))
                oldest = it;

        // Nothing droppable is left, so the total cannot shrink; stop instead of looping.
        if (oldest == pictures.end())
            break;
        unusedBytes -= bytesOf (oldest->second.picture);
        pictures.erase (oldest);
    }
}
