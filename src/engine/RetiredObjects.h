#pragma once

#include <atomic>

// A wait-free list of objects the audio thread has finished with, to be deleted on another thread. Objects are
// pushed one at a time at the head; the collector takes the whole list at once, so there is no ABA. `next` names
// the member each object links the list with.
namespace RetiredObjects
{
template <class T>
void push (std::atomic<T*>& head, T* object, T* T::*next) noexcept
{
    object->*next = head.load (std::memory_order_relaxed);
    while (! head.compare_exchange_weak (object->*next, object, std::memory_order_release, std::memory_order_relaxed))
    {
    }
}

template <class T>
void deleteAll (std::atomic<T*>& head, T* T::*next) noexcept
{
    auto* object = head.exchange (nullptr, std::memory_order_acquire);
    while (object != nullptr)
    {
        auto* following = object->*next;
        delete object;
        object = following;
    }
}
} // namespace RetiredObjects
