/*
 * Replaces malloc, free, calloc, realloc, posix_memalign, aligned_alloc and every global operator
 * new and delete with versions that count into thread-local counters and then call glibc's own
 * entry points. arm zeroes the calling thread's counters and starts counting, disarm stops it, and
 * the getters read that thread's totals. Because the counters are thread_local, allocations on
 * other threads never count, even while one thread is armed. Under an address or thread sanitizer
 * none of the replacements is compiled, so isAvailable returns false and the counts stay at zero.
 */
#include "support/AllocationCounter.h"

#include <cstddef>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
 #define ZARVO_COUNT_ALLOCATIONS 0
#elif defined(__has_feature)
 #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
  #define ZARVO_COUNT_ALLOCATIONS 0
 #endif
#endif
#ifndef ZARVO_COUNT_ALLOCATIONS
 // Counting is on unless a sanitizer check above has already set it to 0.
 #define ZARVO_COUNT_ALLOCATIONS 1
#endif

namespace
{
// Each thread has its own copy of this flag and of the counters below.
thread_local bool armed = false;
thread_local long allocationCount = 0;
thread_local long freeCount = 0;
thread_local long long byteCount = 0;

inline void countAllocation (size_t bytes)
{
    if (armed)
    {
        ++allocationCount;
        // Requested sizes are summed and never reduced by frees, so this only grows while armed.
        byteCount += (long long) bytes;
    }
}

inline void countFree (void* p)
{
    // free(nullptr) releases nothing, so it is not counted as a free.
    if (armed && p != nullptr)
        ++freeCount;
}
} // namespace

namespace zarvo::test
{
bool AllocationCounter::isAvailable() { return ZARVO_COUNT_ALLOCATIONS != 0; }

// Zeroes the counters before arming so that every armed span starts its counts from zero.
void AllocationCounter::arm()
{
    allocationCount = 0;
    freeCount = 0;
    byteCount = 0;
    armed = true;
}

void AllocationCounter::disarm() { armed = false; }
long AllocationCounter::allocations() { return allocationCount; }
long AllocationCounter::frees() { return freeCount; }
long long AllocationCounter::bytesAllocated() { return byteCount; }
} // namespace zarvo::test

#if ZARVO_COUNT_ALLOCATIONS
// glibc's own entry points, so that malloc and free themselves can be counted.
extern "C" void* __libc_malloc (size_t);
extern "C" void __libc_free (void*);
extern "C" void* __libc_calloc (size_t, size_t);
extern "C" void* __libc_realloc (void*, size_t);
extern "C" void* __libc_memalign (size_t, size_t);

extern "C" void* malloc (size_t size)
{
    countAllocation (size);
    return __libc_malloc (size);
}

extern "C" void free (void* p)
{
    countFree (p);
    __libc_free (p);
}

extern "C" void* calloc (size_t n, size_t size)
{
    countAllocation (n * size);
    return __libc_calloc (n, size);
}

extern "C" void* realloc (void* p, size_t size)
{
    // A realloc counts as one allocation of the new size, with no free counted for the old block.
    countAllocation (size);
    return __libc_realloc (p, size);
}

extern "C" int posix_memalign (void** out, size_t alignment, size_t size)
{
    countAllocation (size);
    *out = __libc_memalign (alignment, size);
    return *out != nullptr ? 0 : 12;
}

extern "C" void* aligned_alloc (size_t alignment, size_t size)
{
    countAllocation (size);
    return __libc_memalign (alignment, size);
}

// operator new and delete go through malloc and free above, and so are counted there.
void* operator new (size_t size)
{
    // A zero-size request becomes a 1-byte malloc, so new returns a non-null pointer and the
    // counter records 1 byte.
    if (void* p = malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
void* operator new[] (size_t size) { return operator new (size); }
// The nothrow forms return whatever malloc gives, null included, instead of throwing.
void* operator new (size_t size, const std::nothrow_t&) noexcept { return malloc (size == 0 ? 1 : size); }
void* operator new[] (size_t size, const std::nothrow_t&) noexcept { return malloc (size == 0 ? 1 : size); }
void operator delete (void* p) noexcept { free (p); }
void operator delete[] (void* p) noexcept { free (p); }
void operator delete (void* p, size_t) noexcept { free (p); }
void operator delete[] (void* p, size_t) noexcept { free (p); }

// Aligned new goes through the posix_memalign replacement above, so it is counted there, and
// aligned delete releases through free.
void* operator new (size_t size, std::align_val_t alignment)
{
    void* p = nullptr;
    if (posix_memalign (&p, (size_t) alignment, size == 0 ? 1 : size) != 0)
        throw std::bad_alloc();
    return p;
}
void* operator new[] (size_t size, std::align_val_t alignment) { return operator new (size, alignment); }
void operator delete (void* p, std::align_val_t) noexcept { free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { free (p); }
void operator delete (void* p, size_t, std::align_val_t) noexcept { free (p); }
void operator delete[] (void* p, size_t, std::align_val_t) noexcept { free (p); }
#endif
