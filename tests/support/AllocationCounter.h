#pragma once

namespace zarvo::test
{
// Counts heap allocations and frees made by the calling thread while armed. Other threads (the
// convolution loader, the message thread) are not counted, so a test can arm it around the audio
// thread's work alone. Unavailable under sanitizers, which own malloc themselves.
class AllocationCounter
{
public:
    static bool isAvailable();
    static void arm();
    static void disarm();
    static long allocations();
    static long frees();
    // Bytes asked for by those allocations (frees not subtracted): an upper bound of what they hold.
    static long long bytesAllocated();
};

class ScopedAllocationCount
{
public:
    ScopedAllocationCount() { AllocationCounter::arm(); }
    ~ScopedAllocationCount() { AllocationCounter::disarm(); }
};
} // namespace zarvo::test
