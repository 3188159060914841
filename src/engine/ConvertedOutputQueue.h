#pragma once

#include <vector>

// Host-rate samples that came back from the 48 kHz road and wait for their block. The converters hand
// back a few samples more or fewer than a block brought in; the queue starts with the road's latency in
// zeros, so each block takes out exactly as many samples as it put in and the delay stays constant.
class ConvertedOutputQueue
{
public:
    // Allocates; call at preparation only.
    void prepare (int capacity, int leadingZeros);

    float* writePointer() noexcept { return data.data() + fill; }
    int freeSpace() const noexcept { return (int) data.size() - fill; }
    void commit (int count) noexcept { fill += count; }

    // Moves the oldest count samples to dest; a shortfall (never with the latency set at preparation) is
    // delivered as zeros and counted.
    void pop (float* dest, int count) noexcept;

    int size() const noexcept { return fill; }
    int capacity() const noexcept { return (int) data.size(); }
    int getShortfalls() const noexcept { return shortfalls; }

private:
    std::vector<float> data;
    int fill = 0;
    int shortfalls = 0;
};
