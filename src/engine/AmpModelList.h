#pragma once

#include "model/SoundSettings.h"

#include <atomic>
#include <memory>
#include <vector>

// The processor's amplifier models in list order. The list itself never changes after construction;
// only the current index moves (on the message thread), and the audio thread reads it once per block.
struct AmpModelList
{
    AmpModelList() = default;
    explicit AmpModelList (std::vector<std::shared_ptr<SoundSettings>> models) : amps (std::move (models)) {}

    std::atomic<bool> stateRestored { false }; // set by a state restore on the host's thread, read by the editor
    std::atomic<int> currentAmpIndex { 0 };
    std::vector<std::shared_ptr<SoundSettings>> amps;

    // The model at the current index when it is in range, else the first model, else none.
    const std::shared_ptr<SoundSettings>* current() const noexcept
    {
        const int index = currentAmpIndex.load (std::memory_order_acquire);
        if (index >= 0 && index < (int) amps.size())
            return &amps[(size_t) index];
        return amps.empty() ? nullptr : &amps.front();
    }
};
