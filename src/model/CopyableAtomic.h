#pragma once

#include <atomic>

// A std::atomic that a copy of the record holding it takes over as it is at that moment, so that a record with
// one field shared between threads stays copyable as a whole. Copying is one load and one store: a copy made
// while another thread writes gets the value from before or after that write, never a torn one.
template <typename T>
struct CopyableAtomic : std::atomic<T>
{
    CopyableAtomic() noexcept : std::atomic<T> (T {}) {}
    CopyableAtomic (T value) noexcept : std::atomic<T> (value) {}
    CopyableAtomic (const CopyableAtomic& other) noexcept : std::atomic<T> (other.load()) {}

    CopyableAtomic& operator= (const CopyableAtomic& other) noexcept
    {
        this->store (other.load());
        return *this;
    }

    using std::atomic<T>::operator=;
};
