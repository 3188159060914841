/*
 * Each variant's setValue clamps the knob, derives its frequency and gain and redesigns its filter
 * from them. makeInputFilter picks the variant for an input type, sets its rate and only then
 * designs it, because every design reads sampleRate.
 */
#include "engine/amp/InputFilters.h"

#include <cmath>

void InputFilterGuitarKit::setValue (double x)
{
    value = clampKnob (x);
    // For example, knob 0.5 gives (1 − 0.5)² · 3400 + 600 = 1450 Hz.
    frequency = cutoffFor (value);
    highPass.setHighPass (frequency, sampleRate);
}

void InputFilterShelf::setValue (double x)
{
    x = clampKnob (x);
    // This maps knob 0..1 to v 0..10; for example, knob 0.5 gives v = 2.5.
    const double v = 10.0 * x * x;
    frequency = shelfFrequency (v);
    // `value` holds the shelf gain in dB here, not the knob.
    value = shelfGainDb (v);
    shelf.setup (sampleRate, frequency, value, shelfSlope);
}

double InputFilterMesa::shelfFrequency (double v) const noexcept
{
    return -9.19313961905175 * v + v * v * (std::pow (209.054691904321, v) * 1.09965224877834e-21)
           + 166.996875220576 / (0.0362499002619686 + v) + 0.00214917755903875 * std::pow (v, 6.0)
           + 393.178403183687;
}

double InputFilterMesa::shelfGainDb (double v) const noexcept
{
    return (3.67302525738676 * v - 36.7316847846717)
           / (std::pow (1.08197967906607 * v, 0.530518300496681) + 0.612194197731186);
}

double InputFilterMarshall::shelfFrequency (double v) const noexcept
{
    return 1549.7708267355 * v / std::exp (std::pow (v, std::pow (0.0183815986072618, v) * 1002.99272966155 + 1.25096632097358))
           + std::pow (0.0178004541663901, std::sqrt (v)) * 14100.0610855761 + 899.938927087152;
}

double InputFilterMarshall::shelfGainDb (double v) const noexcept
{
    return -64.0000102624155 / std::exp (std::pow (0.936511286733256 * v, 0.389489311829953))
           + std::pow (1.10075302780872, v);
}

std::unique_ptr<InputFilter> makeInputFilter (int inputType, int sampleRate, double knobValue)
{
    std::unique_ptr<InputFilter> filter;
    switch (inputType)
    {
        case 1: filter = std::make_unique<InputFilterFender>(); break;
        case 2: filter = std::make_unique<InputFilterMarshall>(); break;
        case 3: filter = std::make_unique<InputFilterMesa>(); break;
        default: filter = std::make_unique<InputFilterGuitarKit>(); break;
    }
    // If this followed setValue, the first design would use the default 44100 Hz instead of the
    // stage rate.
    filter->sampleRate = sampleRate;
    filter->setValue (knobValue);
    return filter;
}
