#pragma once

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <optional>
#include <unordered_map>

// The decoded pictures of the interface, shared by everything that draws them.
//
// The framework's own image cache does not suit a plug-in: it lives for the whole framework, drops unused
// pictures on a timer of its own, and when the last instance of the plug-in goes the framework deletes it on
// the host's thread with that timer still running, racing the timer thread while the host unloads the plug-in.
// This cache has no timer and no life of its own: whatever draws from it holds a `Holder`, the first holder
// makes the cache and the last one deletes it with its pictures. In the plug-in that is the editor's
// look-and-feels and components, so the pictures go when the editor closes.
//
// As with the framework's cache, a picture that nothing but the cache holds and that has not been asked for
// during `unusedLifetimeMs` is dropped. Here that is done while the cache is used (when a picture is added,
// and at most once every `sweepIntervalMs` when one is asked for), and the pictures that nothing else holds
// are also kept below `unusedBytesLimit` altogether, the least recently used going first, so a burst of
// pictures seen once (the microphone angles under the wheel) cannot pile up in memory.
class PictureCache
{
public:
    // What keeps the cache: every object that draws pictures holds one for as long as it lives. A holder made
    // for a single call shares the cache while anything else holds it, and otherwise decodes for that call.
    using Holder = juce::SharedResourcePointer<PictureCache>;

    static constexpr juce::uint32 unusedLifetimeMs = 5000;
    static constexpr juce::uint32 sweepIntervalMs = 1000;
    static constexpr size_t unusedBytesLimit = 32 * 1024 * 1024;

    PictureCache();
    // With other limits for unused pictures (the tests' short ones).
    PictureCache (juce::uint32 unusedLifetimeMs, size_t unusedBytesLimit);
    ~PictureCache();

    // The embedded picture at `data` (`size` bytes), decoded the first time it is asked for; a null image
    // when the data is not a picture. Embedded data never moves, so its address is its key. Once decoded, a
    // lookup allocates nothing.
    juce::Image fromMemory (const void* data, int size);

    // The picture kept under `key` (null when there is none), and keeping one under `key` (a null picture is
    // not kept). For pictures that come from elsewhere, such as files, under keys of the caller's choosing.
    juce::Image find (juce::int64 key);
    void add (const juce::Image& picture, juce::int64 key);

    // How many pictures the cache keeps, and how many bytes of them nothing else holds.
    int getNumPictures() const;
    size_t getUnusedBytes() const;

private:
    struct Entry
    {
        juce::Image picture;
        juce::uint32 lastUse = 0;
    };

    bool isUnused (const Entry&) const noexcept;
    // Drops what the limits ask for. The picture just added under `added` (if any) stays; it counts as unused,
    // since whoever asked for it usually lets go of it soon (a paint draws a knob frame and drops it).
    void dropUnused (juce::uint32 now, std::optional<juce::int64> added = {});

    const juce::uint32 lifetimeMs;
    const size_t bytesLimit;
    mutable juce::CriticalSection lock;
    std::unordered_map<juce::int64, Entry> pictures;
    juce::uint32 lastSweep = 0;

    JUCE_DECLARE_NON_COPYABLE (PictureCache)
};
