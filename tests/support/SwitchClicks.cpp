/*
 * Plays a fixed test tone through a processor, records the first two output channels, and measures
 * the switches thrown between blocks. play appends output, measure turns a stretch of it into
 * click, peak and silence figures, and expectNoClicks checks those figures against limits and
 * returns a table. The high-pass step vectors are cached and recomputed whenever the recording has
 * grown, so measure can follow any number of plays. A running sample counter keeps the tone
 * continuous across plays, whichever processor or bypass state each play uses.
 */
#include "support/SwitchClicks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <sstream>

namespace zarvo::test
{
namespace
{
// The steps of a recording after a second-order Butterworth high-pass at 5 kHz, in double precision.
std::vector<double> highPassSteps (const std::vector<float>& x, double rate)
{
    // These are bilinear-transform biquad coefficients with the cutoff prewarped by tan and Q =
    // 1/√2. For example, at 48 kHz, w = tan(π · 5000 / 48000) ≈ 0.339.
    const double w = std::tan (juce::MathConstants<double>::pi * 5000.0 / rate);
    const double q = 1.0 / std::sqrt (2.0);
    const double norm = 1.0 / (1.0 + w / q + w * w);
    const double b0 = norm, b1 = -2.0 * norm, b2 = norm;
    const double a1 = 2.0 * (w * w - 1.0) * norm, a2 = (1.0 - w / q + w * w) * norm;

    std::vector<double> steps (x.size(), 0.0);
    // The filter state starts at zero, so the filter starts from silence.
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (size_t i = 0; i < x.size(); ++i)
    {
        const double y = b0 * x[i] + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x[i];
        // steps[0] stays 0 because there is no earlier output to step from.
        if (i > 0)
            steps[i] = std::abs (y - y1);
        y2 = y1;
        y1 = y;
    }
    return steps;
}

// The peak of the sum of the five partials 1, 1/2, .. 1/5 in phase at the start.
constexpr double partialsPeak = 1.5828524;
} // namespace

SwitchClickRecorder::SwitchClickRecorder (double sampleRate, int blockSize) : rate (sampleRate), block (blockSize)
{
    // Reserving 60 seconds per channel only avoids early reallocations; longer recordings still
    // grow.
    left.reserve ((size_t) (rate * 60.0));
    right.reserve ((size_t) (rate * 60.0));
}

float SwitchClickRecorder::toneSample()
{
    // The counter runs from construction, so a tone split over several plays has no phase jump.
    const double t = (double) phase++ / rate;
    double x = 0.0;
    for (int k = 1; k <= 5; ++k)
        x += std::sin (juce::MathConstants<double>::twoPi * 110.0 * k * t) / k;
    // Dividing by the sum's peak and multiplying by the -12 dB gain (about 0.251) puts the tone's
    // peak near 0.251.
    return (float) (x * juce::Decibels::decibelsToGain (-12.0) / partialsPeak);
}

void SwitchClickRecorder::play (juce::AudioProcessor& processor, double seconds, bool bypassed)
{
    // At least two channels keep channel 1 readable. Only input channels receive the tone; the
    // rest stay cleared.
    const int channels = std::max ({ processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels(), 2 });
    const auto total = (size_t) std::llround (seconds * rate);
    juce::AudioBuffer<float> buffer (channels, block);
    juce::MidiBuffer midi;
    // Whole blocks are always played. For example, 1 s at 48 kHz in blocks of 512 plays 94 blocks,
    // 48128 samples.
    for (size_t done = 0; done < total; done += (size_t) block)
    {
        buffer.clear();
        for (int i = 0; i < block; ++i)
        {
            const float x = toneSample();
            for (int ch = 0; ch < processor.getTotalNumInputChannels(); ++ch)
                buffer.setSample (ch, i, x);
        }
        if (bypassed)
            processor.processBlockBypassed (buffer, midi);
        else
            processor.processBlock (buffer, midi);
        left.insert (left.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + block);
        right.insert (right.end(), buffer.getReadPointer (1), buffer.getReadPointer (1) + block);
    }
}

SwitchClickRecorder::Transition SwitchClickRecorder::measure (size_t at, double steadySeconds, double transitionSeconds)
{
    // The callers must have recorded at least `steady` samples before `at` and `transition +
    // steady` after it, because the lambdas below index without checks.
    if (stepsLeft.size() != left.size())
    {
        stepsLeft = highPassSteps (left, rate);
        stepsRight = highPassSteps (right, rate);
    }

    const auto steady = (size_t) (steadySeconds * rate);
    const auto transition = (size_t) (transitionSeconds * rate);
    const auto largestStep = [&] (size_t from, size_t length) {
        double m = 0.0;
        for (size_t i = from; i < from + length; ++i)
            m = std::max ({ m, stepsLeft[i], stepsRight[i] });
        return m;
    };
    const auto peak = [&] (size_t from, size_t length) {
        double m = 0.0;
        for (size_t i = from; i < from + length; ++i)
            m = std::max ({ m, (double) std::abs (left[i]), (double) std::abs (right[i]) });
        return m;
    };

    // The louder of the two steady stretches is the reference. For example, at 48 kHz, 0.5 s and
    // 0.3 s give the windows [at-24000, at), [at, at+14400) and [at+14400, at+38400).
    const double steadyStep = std::max (largestStep (at - steady, steady), largestStep (at + transition, steady));
    const double steadyPeak = std::max (peak (at - steady, steady), peak (at + transition, steady));

    Transition t;
    // A ratio of 1 reads 0 dB and a ratio of 2 about +6.02 dB; a ratio of 0 reads the -200 dB
    // floor.
    t.clickDb = juce::Decibels::gainToDecibels (largestStep (at, transition) / steadyStep, -200.0);
    t.peakDb = juce::Decibels::gainToDecibels (peak (at, transition) / steadyPeak, -200.0);

    size_t run = 0, longest = 0;
    for (size_t i = at; i < at + transition; ++i)
    {
        // A sample is quiet when both channels are below a thousandth of the steady peak, 60 dB
        // down. For example, a run of 9600 samples at 48 kHz is 200 ms.
        const bool quiet = std::max (std::abs (left[i]), std::abs (right[i])) < steadyPeak * 1.0e-3;
        run = quiet ? run + 1 : 0;
        longest = std::max (longest, run);
    }
    t.silenceMs = 1000.0 * (double) longest / rate;
    return t;
}

std::string expectNoClicks (SwitchClickRecorder& recorder, const std::vector<ThrownSwitch>& switches,
                            double steadySeconds, double transitionSeconds)
{
    std::ostringstream table;
    // All figures print with one decimal.
    table << std::fixed << std::setprecision (1);
    table << "| switch | there: click dB, peak dB | back: click dB, peak dB | silence ms |\n";
    for (const auto& s : switches)
    {
        const auto there = recorder.measure (s.there, steadySeconds, transitionSeconds);
        const auto back = recorder.measure (s.back, steadySeconds, transitionSeconds);
        table << "| " << s.name << " | " << there.clickDb << ", " << there.peakDb << " | " << back.clickDb << ", "
              << back.peakDb << " | ";
        // The silence column stays blank for switches that have no designed mute.
        if (s.designedMute)
            table << there.silenceMs << " / " << back.silenceMs;
        table << " |\n";

        for (const auto& [way, t] : { std::pair { "there", there }, std::pair { "back", back } })
        {
            // EXPECT rather than ASSERT lets every switch and direction be checked and reported in
            // one run.
            EXPECT_LE (t.clickDb, 6.0) << s.name << ", " << way;
            EXPECT_LE (t.peakDb, 1.0) << s.name << ", " << way;
            if (s.designedMute)
            {
                EXPECT_GE (t.silenceMs, 150.0) << s.name << ", " << way;
                EXPECT_LE (t.silenceMs, 215.0) << s.name << ", " << way;
            }
        }
    }
    return table.str();
}
} // namespace zarvo::test
