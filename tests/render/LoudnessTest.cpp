// The loudness and true-peak measurements against the figures the loudness standard gives: its K-weighting
// coefficients at 48 kHz, a 997 Hz tone at -20 dBFS on one channel reading -23.0 LUFS, and the two gates.

#include "Loudness.h"
#include "Measurements.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace zarvo::render;

namespace
{
constexpr double pi = 3.14159265358979323846;

// A tone of `frequency` on `channels` channels, one stretch after another at the given peak levels; a level
// below -190 dBFS is silence.
juce::AudioBuffer<float> tones (double sampleRate, int channels, double frequency,
                                std::initializer_list<std::pair<double, double>> stretches)
{
    double total = 0.0;
    for (const auto& s : stretches)
        total += s.second;
    juce::AudioBuffer<float> buffer (channels, (int) std::lround (total * sampleRate));
    int i = 0;
    for (const auto& [levelDb, seconds] : stretches)
    {
        const double amplitude = levelDb < -190.0 ? 0.0 : std::pow (10.0, levelDb / 20.0);
        const int end = std::min (buffer.getNumSamples(), i + (int) std::lround (seconds * sampleRate));
        for (; i < end; ++i)
            for (int ch = 0; ch < channels; ++ch)
                buffer.setSample (ch, i, (float) (amplitude * std::sin (2.0 * pi * frequency * i / sampleRate)));
    }
    return buffer;
}

double powerMean (std::initializer_list<double> lufs)
{
    double sum = 0.0;
    for (double l : lufs)
        sum += std::pow (10.0, l / 10.0);
    return 10.0 * std::log10 (sum / (double) lufs.size());
}
} // namespace

TEST (LoudnessTest, KWeightingIsTheStandardsFilterAt48kHz)
{
    const auto f = kWeightingFilters (48000.0);
    const double shelf[] = { 1.53512485958697, -2.69169618940638, 1.19839281085285, -1.69065929318241,
                             0.73248077421585 };
    const double highPass[] = { 1.0, -2.0, 1.0, -1.99004745483398, 0.99007225036621 };
    for (int stage = 0; stage < 2; ++stage)
    {
        const double* expected = stage == 0 ? shelf : highPass;
        const double got[] = { f[(size_t) stage].b0, f[(size_t) stage].b1, f[(size_t) stage].b2, f[(size_t) stage].a1,
                               f[(size_t) stage].a2 };
        for (int i = 0; i < 5; ++i)
            EXPECT_NEAR (got[i], expected[i], 1.0e-11) << "stage " << stage << ", coefficient " << i;
    }
}

// The standard's calibration: a 997 Hz sine at -20 dBFS on one channel reads -23.0 LUFS; on two channels
// it carries twice the power. The rate only changes how the filters are designed.
TEST (LoudnessTest, ToneAtMinus20DbfsReadsMinus23Lufs)
{
    struct Case
    {
        double rate;
        int channels;
        double expected;
    };
    for (const auto& c : { Case { 48000.0, 1, -23.0 }, Case { 44100.0, 1, -23.0 }, Case { 96000.0, 1, -23.0 },
                           Case { 48000.0, 2, -20.0 } })
    {
        SCOPED_TRACE (juce::String (c.rate) + " Hz, " + juce::String (c.channels) + " channels");
        const auto loudness = measureLoudness (tones (c.rate, c.channels, 997.0, { { -20.0, 5.0 } }), c.rate);
        EXPECT_NEAR (loudness.integratedLufs, c.expected, 0.05);
        EXPECT_NEAR (loudness.truePeakDb, -20.0, 0.01);
    }

    // Two channels that differ (one inverted) add their powers just the same.
    auto stereo = tones (48000.0, 2, 997.0, { { -20.0, 5.0 } });
    juce::FloatVectorOperations::negate (stereo.getWritePointer (1), stereo.getReadPointer (1), stereo.getNumSamples());
    EXPECT_NEAR (measureLoudness (stereo, 48000.0).integratedLufs, -20.0, 0.05);
}

// Two halves: a quiet half more than 10 LU below the loud one is left out by the relative gate, a half
// within 10 LU counts with its power, and a half below -70 LUFS is left out by the absolute gate even
// where the relative gate would keep it. Nothing above the gates reads -200. The three blocks that straddle
// the change count as partly loud, which moves a gated reading by up to 0.07 LU (the tolerance of the
// standard's test signals is 0.1 LU).
TEST (LoudnessTest, GatesLeaveOutQuietBlocks)
{
    const double rate = 48000.0;
    struct Case
    {
        const char* what;
        double loudDb, quietDb, expected;
    };
    for (const auto& c : { Case { "relative gate", -20.0, -40.0, -23.0 },
                           Case { "within both gates", -20.0, -26.0, powerMean ({ -23.0, -29.0 }) },
                           Case { "absolute gate", -62.0, -69.0, -65.0 },
                           Case { "silence", -200.0, -200.0, -200.0 },
                           Case { "below the absolute gate", -68.0, -200.0, -200.0 } })
    {
        SCOPED_TRACE (c.what);
        const auto loudness = measureLoudness (tones (rate, 1, 997.0, { { c.loudDb, 10.0 }, { c.quietDb, 10.0 } }), rate);
        EXPECT_NEAR (loudness.integratedLufs, c.expected, 0.1);
    }

    // Without the gates the quiet halves would have counted.
    EXPECT_LT (powerMean ({ -23.0, -43.0 }), -25.5);
    EXPECT_LT (powerMean ({ -65.0, -72.0 }), -67.0);

    // Shorter than one 400 ms block: no block to measure.
    EXPECT_EQ (measureLoudness (tones (rate, 1, 997.0, { { -20.0, 0.39 } }), rate).integratedLufs, -200.0);
    // A measured span inside the buffer: the loud half alone.
    const auto halves = tones (rate, 1, 997.0, { { -20.0, 5.0 }, { -30.0, 5.0 } });
    EXPECT_NEAR (measureLoudness (halves, rate, (int) (5 * rate), (int) (5 * rate)).integratedLufs, -33.0, 0.02);
}

// The true peak finds what lies between the samples: a sine at a quarter of the rate sampled 45 degrees
// off its crests has every sample 3 dB below its peak, and sines across the band read their peak whatever
// their phase against the samples.
TEST (LoudnessTest, TruePeakFindsThePeakBetweenSamples)
{
    // Faded in and out over 20 ms: a tone that starts at once overshoots between its first samples.
    auto fadedSine = [] (double rate, double frequency, double phase) {
        std::vector<float> x ((size_t) rate / 2);
        const double fade = 0.02 * rate;
        for (size_t i = 0; i < x.size(); ++i)
        {
            const double edge = std::min (1.0, std::min ((double) i, (double) (x.size() - 1 - i)) / fade);
            x[i] = (float) ((0.5 - 0.5 * std::cos (pi * edge)) * 0.5
                            * std::sin (2.0 * pi * frequency * (double) i / rate + phase));
        }
        return x;
    };

    for (const double rate : { 44100.0, 48000.0 })
    {
        SCOPED_TRACE (rate);
        auto x = fadedSine (rate, rate / 4.0, pi / 4.0);
        float* channels[] = { x.data() };
        const juce::AudioBuffer<float> buffer (channels, 1, (int) x.size());
        EXPECT_NEAR (measureLevels (buffer).peakDb, toDb (0.5) - 3.01, 0.01);
        EXPECT_NEAR (truePeak (x.data(), (int) x.size()), toDb (0.5), 0.01);
        EXPECT_NEAR (measureLoudness (buffer, rate).truePeakDb, toDb (0.5), 0.01);

        for (const double frequency : { 997.0, 4100.0, 9300.0, 15700.0 })
            for (const double phase : { 0.3, 1.1, 2.5 })
            {
                SCOPED_TRACE (juce::String (frequency) + " Hz, phase " + juce::String (phase));
                const auto tone = fadedSine (rate, frequency, phase);
                EXPECT_NEAR (truePeak (tone.data(), (int) tone.size()), toDb (0.5), 0.02);
            }
    }

    // A lone full-scale sample: the points around it are lower, so it is its own true peak; silence reads -200.
    std::vector<float> click (1000, 0.0f);
    click[500] = -1.0f;
    EXPECT_NEAR (truePeak (click.data(), (int) click.size()), 0.0, 1.0e-9);
    EXPECT_EQ (truePeak (click.data(), 400), -200.0);
}
