#pragma once

#include "engine/dsp/ZarvoFilters.h"

#include <memory>

// The filter between the first and the second pre-amplifier stage of the tube model. Each amplifier
// model picks one variant by its input type; its single knob is the model's input-filter drive (0..1).
// A filter is designed once, before it reaches the audio thread, and then only processes.
class InputFilter
{
public:
    virtual ~InputFilter() = default;

    // Takes the knob value (clamped to 0..1: the shelf fits run away above 1) and redesigns the filter.
    virtual void setValue (double x) = 0;

    // One sample in place, at the oversampled stage rate.
    virtual void processSample (double& sample) noexcept = 0;

    // Clears the running state (the design stays); allocates nothing.
    virtual void reset() noexcept {}

    // Which of the variants this is, so that the tube model can call its processSample directly (inlined in its
    // loop) instead of through the virtual call for every sample.
    enum class Variant
    {
        guitarKit,
        fender,
        shelf
    };
    virtual Variant variant() const noexcept = 0;

    static double clampKnob (double x) noexcept { return x >= 0.0 ? (x <= 1.0 ? x : 1.0) : 0.0; }

    double frequency = 8.0; // Hz of the last design
    double value = 1.0;     // knob value or derived gain
    int sampleRate = 44100; // set by the creator before the first setValue
};

// A one-pole high-pass whose cutoff falls from 4000 Hz (knob 0) to 600 Hz (knob 1).
class InputFilterGuitarKit final : public InputFilter
{
public:
    InputFilterGuitarKit() { frequency = 10.0; }

    void setValue (double x) override;

    void processSample (double& sample) noexcept override { sample = highPass.process (sample + 1e-23); }
    void reset() noexcept override { highPass.reset(); }
    Variant variant() const noexcept override { return Variant::guitarKit; }

    static double cutoffFor (double x) noexcept { return (1.0 - x) * (1.0 - x) * 3400.0 + 600.0; }

    ZarvoFilters::OnePole highPass;
};

// A plain gain, the square of the knob.
class InputFilterFender final : public InputFilter
{
public:
    void setValue (double x) override { value = clampKnob (x) * clampKnob (x); }
    void processSample (double& sample) noexcept override { sample *= value; }
    Variant variant() const noexcept override { return Variant::fender; }
};

// The two low-shelf variants: frequency and gain follow fitted curves of v = 10·x².
class InputFilterShelf : public InputFilter
{
public:
    void setValue (double x) override;
    void processSample (double& sample) noexcept final { shelf.process (sample); }
    void reset() noexcept final { shelf.reset(); }
    Variant variant() const noexcept final { return Variant::shelf; }

    virtual double shelfFrequency (double v) const noexcept = 0;
    virtual double shelfGainDb (double v) const noexcept = 0;

    ZarvoFilters::LowShelf<ZarvoFilters::DirectFormII> shelf;
    static constexpr double shelfSlope = 0.5;
};

class InputFilterMarshall : public InputFilterShelf
{
public:
    double shelfFrequency (double v) const noexcept override;
    double shelfGainDb (double v) const noexcept override;
};

class InputFilterMesa : public InputFilterShelf
{
public:
    double shelfFrequency (double v) const noexcept override;
    double shelfGainDb (double v) const noexcept override;
};

// The variant for an amplifier model's input type: 1 Fender, 2 Marshall, 3 Mesa, anything else GuitarKit.
// Sets the rate and designs it for the knob value. Allocates: never call on the audio thread.
std::unique_ptr<InputFilter> makeInputFilter (int inputType, int sampleRate, double knobValue);
