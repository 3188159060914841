#pragma once

#include "engine/convolution/UserImpulseResponseFile.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace zarvo::test
{
// A file system that stopped answering, as a stalled network share does: every read of a path that starts
// with stalledPrefix waits until release() (or, so that a failing test never hangs, a minute); other paths are
// read from disk. Shared with the reading threads, which may outlive the test's own objects.
class StalledFileSystem : public std::enable_shared_from_this<StalledFileSystem>
{
public:
    static constexpr const char* stalledPrefix = "/stalled-share/";

    static std::shared_ptr<StalledFileSystem> create() { return std::shared_ptr<StalledFileSystem> (new StalledFileSystem()); }

    // The reader to hand to the cabinet: it keeps this file system alive while a read waits.
    std::function<UserImpulseResponseFile (const juce::String&)> reader()
    {
        return [self = shared_from_this()] (const juce::String& path) { return self->read (path); };
    }

    UserImpulseResponseFile read (const juce::String& path)
    {
        if (! path.startsWith (stalledPrefix))
            return UserImpulseResponseFile::read (path);

        ++waiting;
        std::unique_lock<std::mutex> lock (mutex);
        released.wait_for (lock, std::chrono::minutes (1), [this] { return isReleased; });
        --waiting;
        ++answered;
        UserImpulseResponseFile refused;
        refused.reason = "stalled";
        return refused;
    }

    void release()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            isReleased = true;
        }
        released.notify_all();
    }

    // Waits (at most five seconds) until `count` reads are waiting; true when they are.
    bool waitForWaiting (int count) const
    {
        for (int i = 0; i < 5000 && waiting.load() < count; ++i)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        return waiting.load() >= count;
    }

    std::atomic<int> waiting { 0 };
    std::atomic<int> answered { 0 };

private:
    StalledFileSystem() = default;

    std::mutex mutex;
    std::condition_variable released;
    bool isReleased = false;
};
} // namespace zarvo::test
