#pragma once

#include <atomic>
#include <cstdint>
#include <limits>
#include <optional>

// The presetNr a restored state carried. A restore does not apply it (each model keeps its own preset index),
// but the saved state gives it back, so that a host which restores a state and saves it again gets the same
// bytes, until the user or a program change chooses a model or a preset: from then on the saved number is the
// current model's own again. A host saves on a thread of its own while the message thread may choose: one
// atomic holds it.
class RestoredPresetNumber
{
public:
    // A restore brought this number (none when its state had no presetNr).
    void remember (std::optional<int> number) noexcept { value.store (number.has_value() ? (std::int64_t) *number : none); }

    // The user or a program change chose a model or a preset.
    void forget() noexcept { value.store (none); }

    std::optional<int> get() const noexcept
    {
        const auto number = value.load();
        if (number == none)
            return std::nullopt;
        return (int) number;
    }

private:
    static constexpr std::int64_t none = std::numeric_limits<std::int64_t>::min();
    std::atomic<std::int64_t> value { none };
};
