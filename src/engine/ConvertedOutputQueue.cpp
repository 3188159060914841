/*
 * Keeps waiting samples packed at the buffer's front: prepare seeds it with leading zeros, and pop
 * takes the oldest and shifts the rest down.
 */
#include "engine/ConvertedOutputQueue.h"

#include <algorithm>
#include <cstring>

void ConvertedOutputQueue::prepare (int capacity, int leadingZeros)
{
    data.assign ((size_t) std::max (capacity, leadingZeros), 0.0f);
    fill = leadingZeros;
    shortfalls = 0;
}

void ConvertedOutputQueue::pop (float* dest, int count) noexcept
{
    const int available = std::min (count, fill);
    std::memcpy (dest, data.data(), sizeof (float) * (size_t) available);
    if (available < count)
    {
        // Missing samples become zeros, so dest always gets count samples.
        std::memset (dest + available, 0, sizeof (float) * (size_t) (count - available));
        shortfalls += count - available;
    }

    fill -= available;
    std::memmove (data.data(), data.data() + available, sizeof (float) * (size_t) fill);
}
