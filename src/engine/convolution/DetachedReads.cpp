#include "engine/convolution/DetachedReads.h"

#include <mutex>
#include <thread>

#if JUCE_LINUX || JUCE_MAC || JUCE_BSD
 #include <dlfcn.h>
#endif

namespace
{
std::atomic<int> runningThreads { 0 };

// A thread left waiting in a file system call returns into this program's code whenever the call ends. A
// host may unload a plug-in's library once its last instance is gone: marking the library as never to be
// unloaded keeps that return safe. (A plain executable is never unloaded; the call then changes nothing.)
void keepCodeLoaded()
{
#if JUCE_LINUX || JUCE_MAC || JUCE_BSD
    static std::once_flag once;
    std::call_once (once, []
    {
        Dl_info info {};
        if (::dladdr (reinterpret_cast<void*> (&keepCodeLoaded), &info) != 0 && info.dli_fname != nullptr)
            ::dlopen (info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE); // the handle is kept on purpose
    });
#endif
}
} // namespace

struct DetachedReads::Job
{
    std::function<void()> work;
    std::function<void()> deliver;
    // Set on the message thread (or by the owner's destruction): the result is dropped.
    std::atomic<bool> abandoned { false };
    std::atomic<bool> delivered { false };
    std::atomic<bool> threadEnded { false };
};

// What a job needs of its owner after the owner may be gone: whether it still exists, and a lock that keeps
// it existing while a result is delivered.
struct DetachedReads::Owner
{
    std::mutex mutex;
    bool alive = true;
};

DetachedReads::DetachedReads() : owner (std::make_shared<Owner>()) {}

DetachedReads::~DetachedReads()
{
    const std::lock_guard<std::mutex> lock (owner->mutex);
    owner->alive = false;
    for (auto& [key, job] : jobs)
    {
        job->abandoned = true;
        if (! job->threadEnded.load())
            keepCodeLoaded();
    }
}

bool DetachedReads::start (int key, std::function<void()> work, std::function<void()> deliver)
{
    abandon (key);

    if (runningThreads.fetch_add (1) >= maxThreads)
    {
        --runningThreads;
        return false;
    }

    auto job = std::make_shared<Job>();
    job->work = std::move (work);
    job->deliver = std::move (deliver);

    try
    {
        std::thread ([job, shared = owner]
        {
            try
            {
                job->work();
            }
            catch (...)
            {
                // The delivery finds the result as the work left it (a refusal by default).
            }
            job->work = nullptr;
            job->threadEnded = true;
            --runningThreads;

            if (job->abandoned.load())
                return;

            // Without a message loop (the process is shutting down) the job is dropped here.
            juce::MessageManager::callAsync ([job, shared]
            {
                const std::lock_guard<std::mutex> lock (shared->mutex);
                if (! shared->alive || job->abandoned.load())
                    return;
                job->delivered = true;
                auto deliverNow = std::move (job->deliver);
                deliverNow();
            });
        }).detach();
    }
    catch (...)
    {
        --runningThreads;
        return false;
    }

    jobs[key] = std::move (job);
    return true;
}

void DetachedReads::abandon (int key)
{
    const auto it = jobs.find (key);
    if (it == jobs.end())
        return;

    it->second->abandoned = true;
    if (! it->second->threadEnded.load())
        keepCodeLoaded();
    jobs.erase (it);
}

bool DetachedReads::isRunning (int key) const
{
    const auto it = jobs.find (key);
    return it != jobs.end() && ! it->second->delivered.load() && ! it->second->abandoned.load();
}

int DetachedReads::threadsRunning() noexcept
{
    return runningThreads.load();
}
