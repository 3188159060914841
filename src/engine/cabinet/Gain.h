#pragma once

#include "engine/DspBase.h"

#include <juce_dsp/juce_dsp.h>

#include <atomic>
#include <cmath>

// A level stage driven by one parameter. In decibel mode (1) the 0..1 value is mapped onto a decibel range
// that the message thread may replace while audio runs; the two ends travel together as one atomic value,
// so a block never sees one old and one new end. Any other mode takes the value as the linear gain.
template <typename SampleType>
class Gain : public ZarvoDspBase<SampleType>
{
public:
    struct DbRange
    {
        float minDb;
        float maxDb;
    };

    static constexpr int decibelMode = 1;

    Gain() { gain.setRampDurationSeconds (0.0); }
    ~Gain() override = default;

    void prepare (const juce::dsp::ProcessSpec& spec)
    {
        gain.prepare (spec);
        gain.setRampDurationSeconds (0.0);
        gain.reset();
    }

    void setRange (float minDb, float maxDb) noexcept { range.store ({ minDb, maxDb }, std::memory_order_release); }
    DbRange getRange() const noexcept { return range.load (std::memory_order_acquire); }

    // The gain for the parameter's current value on the newest range (or on a given one); silence below
    // -100 dB and for a value that is no number.
    SampleType currentGain() const noexcept { return gainOn (getRange()); }

    SampleType gainOn (DbRange r) const noexcept
    {
        const float v = value != nullptr ? value->load (std::memory_order_relaxed) : 0.0f;
        if (mode != decibelMode)
            return std::isfinite (v) ? (SampleType) v : SampleType (0);

        const float dB = v * (r.maxDb - r.minDb) + r.minDb - offsetDb;
        return dB > -100.0f ? (SampleType) std::pow (10.0f, dB * 0.05f) : SampleType (0);
    }

    // Audio thread. With `rangeHeld` set the stage keeps the range it played last (a change of sound is held).
    void process (juce::dsp::AudioBlock<SampleType> block, bool rangeHeld = false) noexcept
    {
        if (! rangeHeld || ! heardRangeTaken)
        {
            heardRange = getRange();
            heardRangeTaken = true;
        }
        gain.setGainLinear (gainOn (heardRange));
        gain.process (juce::dsp::ProcessContextReplacing<SampleType> (block));
    }

    juce::dsp::Gain<SampleType> gain;
    std::atomic<float>* value = nullptr;
    int mode = decibelMode;
    std::atomic<DbRange> range { DbRange { -36.0f, -12.0f } };
    float offsetDb = 0.0f;
    DbRange heardRange { -36.0f, -12.0f };
    bool heardRangeTaken = false;

    static_assert (std::atomic<DbRange>::is_always_lock_free, "the range must hand over without a lock");
};
