#pragma once

#include <array>
#include <atomic>
#include <memory>

// Hands objects built on another thread to the audio thread without locks, allocation or freeing on the
// audio side. The building thread publishes; the audio thread takes the newest object at the start of a
// block and retires the one it used before; the building thread frees retired objects the next time it
// publishes (or when the hand-over is destroyed, with audio stopped). An object published but never taken
// is freed by the next publish.
template <class T>
class AudioHandOver
{
public:
    AudioHandOver() = default;
    ~AudioHandOver()
    {
        collectGarbage();
        delete pending.exchange (nullptr);
        delete current;
    }

    // Any thread but the audio thread.
    void publish (std::unique_ptr<T> next)
    {
        collectGarbage();
        delete pending.exchange (next.release(), std::memory_order_acq_rel);
    }

    // Any thread but the audio thread: frees the objects the audio thread has let go of.
    void collectGarbage()
    {
        for (auto& slot : retired)
            delete slot.exchange (nullptr, std::memory_order_acq_rel);
    }

    // Audio thread: the newly published object, now current, or null when there is none (or, rarely, when
    // the retired objects have not been collected yet; it is then taken at a later block).
    T* takeNew() noexcept
    {
        if (pending.load (std::memory_order_acquire) == nullptr)
            return nullptr;

        for (auto& slot : retired)
        {
            if (slot.load (std::memory_order_acquire) != nullptr)
                continue;

            T* next = pending.exchange (nullptr, std::memory_order_acq_rel);
            if (next == nullptr)
                return nullptr;
            slot.store (current, std::memory_order_release);
            current = next;
            return next;
        }
        return nullptr;
    }

    // Audio thread (or any thread while audio is stopped).
    T* getCurrent() const noexcept { return current; }

    bool hasPending() const noexcept { return pending.load (std::memory_order_acquire) != nullptr; }

private:
    std::atomic<T*> pending { nullptr };
    std::array<std::atomic<T*>, 4> retired {};
    T* current = nullptr;

    AudioHandOver (const AudioHandOver&) = delete;
    AudioHandOver& operator= (const AudioHandOver&) = delete;
};
