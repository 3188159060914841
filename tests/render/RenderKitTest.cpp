// The offline render kit: the synthesised guitar, WAV files, the measurements and the argument checks of the
// render tool.

#include "AudioFiles.h"
#include "Measurements.h"
#include "OfflineRender.h"
#include "ReferenceGuitar.h"
#include "support/TestEnvironment.h"
#include "support/WavFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace zarvo::render;

namespace
{
constexpr double pi = 3.14159265358979323846;

// Largest absolute sample in dB; a silent or empty vector gives log10 (0), which is minus
// infinity.
double peakDb (const std::vector<float>& x)
{
    float peak = 0.0f;
    for (float v : x)
        peak = std::max (peak, std::abs (v));
    return 20.0 * std::log10 (peak);
}

// The strongest frequency of x[start, start + length) between lo and hi, by a fine scan of the transform.
double strongestFrequency (const std::vector<float>& x, size_t start, size_t length, double rate, double lo, double hi)
{
    // Starting bestPower at -1 lets the first scanned frequency win at once; if lo exceeds hi the
    // loop never runs and 0 is returned.
    double best = 0.0, bestPower = -1.0;
    // Steps of 0.25 Hz. For the low E (77.46 to 87.35 Hz) that is about 40 frequencies, each
    // summed over 12000 samples.
    for (double f = lo; f <= hi; f += 0.25)
    {
        double re = 0.0, im = 0.0;
        for (size_t i = 0; i < length; ++i)
        {
            // A Hann window over the span lowers the leakage from the other partials into the
            // scanned frequency.
            const double w = 0.5 - 0.5 * std::cos (2.0 * pi * (double) i / (double) length);
            re += w * x[start + i] * std::cos (2.0 * pi * f * (double) i / rate);
            im += w * x[start + i] * std::sin (2.0 * pi * f * (double) i / rate);
        }
        // The strict comparison keeps the lower frequency when two powers tie.
        if (re * re + im * im > bestPower)
        {
            bestPower = re * re + im * im;
            best = f;
        }
    }
    return best;
}
} // namespace

TEST (ReferenceGuitarTest, PhrasesHaveTheirLengthAndPeakAtEveryRate)
{
    struct Case
    {
        GuitarPhrase phrase;
        double rate;
        double seconds;
    };
    // One full phrase and the excerpt at three rates, so the length and the peak are checked
    // against rate-independent figures.
    for (const auto& c : { Case { GuitarPhrase::full, 48000.0, 14.5 }, Case { GuitarPhrase::excerpt, 48000.0, 3.5 },
                           Case { GuitarPhrase::excerpt, 44100.0, 3.5 }, Case { GuitarPhrase::excerpt, 96000.0, 3.5 } })
    {
        SCOPED_TRACE (c.rate);
        const auto x = synthesiseGuitar (c.phrase, c.rate);
        // The length is the rounded product of seconds and rate, e.g. 3.5 × 44100 = 154350
        // samples.
        EXPECT_EQ (x.size(), (size_t) std::lround (c.seconds * c.rate));
        EXPECT_NEAR (peakDb (x), guitarPeakDb, 1.0e-4);
        for (float v : x)
            ASSERT_TRUE (std::isfinite (v));
    }
}

TEST (ReferenceGuitarTest, IsDeterministic)
{
    const auto a = synthesiseGuitar (GuitarPhrase::excerpt);
    const auto b = synthesiseGuitar (GuitarPhrase::excerpt);
    ASSERT_EQ (a.size(), b.size());
    // A byte comparison is stricter than float equality: it also tells -0.0 from 0.0 and matches
    // NaN bit patterns.
    EXPECT_EQ (std::memcmp (a.data(), b.data(), a.size() * sizeof (float)), 0);
}

// The excerpt opens with single notes two octaves apart on E: each plays in tune.
TEST (ReferenceGuitarTest, SingleNotesPlayInTune)
{
    const double rate = 48000.0;
    const auto x = synthesiseGuitar (GuitarPhrase::excerpt, rate);
    struct Note
    {
        double start, frequency;
    };
    // Notes start 0.3 s apart and each frequency doubles the one before: 82.407, 164.814, 329.628
    // and 659.255 Hz.
    for (const auto& n : { Note { 0.0, 82.407 }, Note { 0.3, 164.814 }, Note { 0.6, 329.628 }, Note { 0.9, 659.255 } })
    {
        SCOPED_TRACE (n.frequency);
        // 0.25 s from 20 ms after the pluck; the pickup's high-pass leaves the low E's octave stronger, so
        // look around the fundamental only.
        const auto found = strongestFrequency (x, (size_t) ((n.start + 0.02) * rate), (size_t) (0.25 * rate), rate,
                                               n.frequency * 0.94, n.frequency * 1.06);
        // The tolerance is 0.4 % of the note, about 7 cents, e.g. ±0.33 Hz at 82.407 Hz.
        EXPECT_NEAR (found, n.frequency, n.frequency * 0.004);
    }
}

// Like the recorded reference: most energy between 100 Hz and 800 Hz, little above 6.4 kHz, a crest factor
// of a plucked instrument, and sound over all of its length.
TEST (ReferenceGuitarTest, LevelsAndSpectrumResembleARecordedGuitar)
{
    const double rate = 48000.0;
    auto x = synthesiseGuitar (GuitarPhrase::full, rate);
    float* channels[] = { x.data() };
    const juce::AudioBuffer<float> buffer (channels, 1, (int) x.size());
    const auto levels = measureLevels (buffer);
    // Crest factor (peak over RMS) must lie between 14 and 21 dB.
    EXPECT_GT (levels.crestDb(), 14.0);
    EXPECT_LT (levels.crestDb(), 21.0);

    const auto balance = measureSpectralBalance (buffer, rate, 100.0, 6400.0);
    EXPECT_LT (balance.lowShareDb, -10.0);
    EXPECT_LT (balance.highShareDb, -35.0);

    // Only whole seconds are checked, and the last whole one is skipped: 14.5 s gives 14 whole
    // seconds, so seconds 0 to 12 are measured.
    for (size_t second = 0; second + 1 < x.size() / (size_t) rate; ++second)
    {
        const auto one = measureLevels (buffer, (int) (second * (size_t) rate), (int) rate);
        EXPECT_GT (one.rmsDb, -45.0) << "second " << second;
    }
}

TEST (MeasurementsTest, ThdOfKnownTones)
{
    const double rate = 48000.0;
    struct Case
    {
        double second, third, expected;
    };
    // Harmonic amplitudes are relative to the fundamental, so the expected THD is 100·√(h2² +
    // h3²), e.g. 0.03 and 0.04 give 5 %.
    for (const auto& c : { Case { 0.0, 0.0, 0.0 }, Case { 0.1, 0.0, 10.0 }, Case { 0.03, 0.04, 5.0 }, Case { 0.5, 0.0, 50.0 } })
    {
        std::vector<float> x (48000);
        for (size_t i = 0; i < x.size(); ++i)
        {
            const double t = (double) i / rate;
            // The 0.1 offset adds a DC term; the expected figures ignore it, so thdPercent must
            // leave DC out.
            x[i] = (float) (0.5 * std::sin (2.0 * pi * 220.0 * t) + 0.5 * c.second * std::sin (2.0 * pi * 440.0 * t + 0.3)
                            + 0.5 * c.third * std::sin (2.0 * pi * 660.0 * t + 1.1) + 0.1);
        }
        // 24000 samples at 48 kHz are 0.5 s, exactly 110 cycles of 220 Hz.
        EXPECT_NEAR (thdPercent (x.data(), 24000, rate, 220.0), c.expected, 0.01);
    }
}

TEST (MeasurementsTest, LevelsOfASine)
{
    const auto x = makeSine (1000.0, -12.0, 1.0, 48000.0);
    juce::AudioBuffer<float> buffer (2, (int) x.size());
    for (int ch = 0; ch < 2; ++ch)
        buffer.copyFrom (ch, 0, x.data(), (int) x.size());
    const auto levels = measureLevels (buffer);
    EXPECT_NEAR (levels.peakDb, -12.0, 0.01);
    // A sine's RMS sits 3.0103 dB (a factor of 1/√2) below its peak.
    EXPECT_NEAR (levels.rmsDb, -12.0 - 3.0103, 0.01);

    const auto balance = measureSpectralBalance (buffer, 48000.0, 150.0, 6000.0);
    // A 1 kHz tone lies wholly between 150 Hz and 6 kHz, so neither outer share should hold
    // measurable energy.
    EXPECT_LT (balance.lowShareDb, -60.0);
    EXPECT_LT (balance.highShareDb, -60.0);
}

TEST (AudioFilesTest, RoundTripAndRefusals)
{
    const auto home = zarvo::test::testHome();
    const MonoSignal sine { makeSine (440.0, -6.0, 0.1, 44100.0), 44100.0 };
    juce::String error;
    const auto file = home.getChildFile ("render-kit-sine.wav");
    ASSERT_TRUE (writeWavFile (file, sine, error)) << error;

    MonoSignal back;
    ASSERT_TRUE (readWavFile (file, back, error)) << error;
    EXPECT_EQ (back.sampleRate, 44100.0);
    ASSERT_EQ (back.samples.size(), sine.samples.size());
    // 2e-7 is far finer than a 16-bit step (about 3e-5), so the written file must keep the samples
    // almost exactly.
    for (size_t i = 0; i < back.samples.size(); ++i)
        ASSERT_NEAR (back.samples[i], sine.samples[i], 2.0e-7);

    // The first channel of a stereo file.
    const auto stereo = zarvo::test::writeTempFile (zarvo::test::makeWav (sine.samples, 48000.0, 16, 2), "render-kit-stereo.wav");
    // Written with 16 bits and two channels at 48 kHz; only the length of what is read is checked.
    ASSERT_TRUE (readWavFile (stereo, back, error)) << error;
    EXPECT_EQ (back.samples.size(), sine.samples.size());

    const auto notWav = home.getChildFile ("render-kit-not.wav");
    notWav.replaceWithText ("this is not a WAV file");
    EXPECT_FALSE (readWavFile (notWav, back, error));
    EXPECT_TRUE (error.contains ("not a readable WAV file"));
    EXPECT_FALSE (readWavFile (home.getChildFile ("render-kit-missing.wav"), back, error));
    const auto slow = zarvo::test::writeTempFile (zarvo::test::makeWav (sine.samples, 4000.0, 16), "render-kit-slow.wav");
    // A 4000 Hz file is refused, and the message names the sample rate as the cause.
    EXPECT_FALSE (readWavFile (slow, back, error));
    EXPECT_TRUE (error.contains ("sample rate"));
}

TEST (OfflineRenderTest, OverridesAreCheckedParameterValues)
{
    struct Case
    {
        const char* text;
        bool ok;
        float value;
    };
    // Spaces around key and value are accepted; 1.5 and -0.1 are refused while 0 and 1 pass, as
    // are NaN, trailing characters, an empty value, a missing '=' and an empty key.
    for (const auto& c : { Case { "drive=0.7", true, 0.7f }, Case { " master = 1 ", true, 1.0f }, Case { "cab_on=0", true, 0.0f },
                           Case { "drive=1.5", false, 0 }, Case { "drive=-0.1", false, 0 }, Case { "drive=nan", false, 0 },
                           Case { "drive=0.5x", false, 0 }, Case { "drive=", false, 0 }, Case { "drive", false, 0 },
                           Case { "=0.5", false, 0 } })
    {
        SCOPED_TRACE (c.text);
        std::pair<juce::String, float> parsed;
        juce::String error;
        EXPECT_EQ (parseOverride (c.text, parsed, error), c.ok);
        // On refusal only a non-empty error is required, not its wording.
        if (c.ok)
            EXPECT_FLOAT_EQ (parsed.second, c.value);
        else
            EXPECT_TRUE (error.isNotEmpty());
    }
}

TEST (OfflineRenderTest, ModelsAndPresetsAreFoundByNumberOrName)
{
    const auto models = listModels();
    ASSERT_EQ (models.size(), 4u);
    // A number is taken as an index: "0" to "3" match, while "4" and "-1" fall outside the four
    // models.
    EXPECT_EQ (findModel (models, "0"), 0);
    EXPECT_EQ (findModel (models, "3"), 3);
    EXPECT_EQ (findModel (models, "4"), -1);
    // Name matching ignores case: model 2's name in upper case still finds it.
    EXPECT_EQ (findModel (models, models[2].name.toUpperCase()), 2);
    EXPECT_EQ (findModel (models, "-1"), -1);
    EXPECT_EQ (findModel (models, "no such amp"), -1);
    for (const auto& m : models)
    {
        ASSERT_GE (m.factoryPresets.size(), 4) << m.name;
        EXPECT_EQ (findPreset (m, m.factoryPresets[1]), 1);
        // A number equal to the preset count is one past the last index and is refused.
        EXPECT_EQ (findPreset (m, juce::String (m.factoryPresets.size())), -1);
    }
}

// A render is as long as its input plus the tail, starts in time with the input (the latency is taken
// off), and an unknown parameter or model is refused.
TEST (OfflineRenderTest, RendersAlignedOutputAndRefusesUnknownChoices)
{
    for (const double rate : { 44100.0, 48000.0 })
    {
        SCOPED_TRACE (rate);
        // 0.3 s of input: silence for the first 0.1 s, then a 0.25-amplitude 220 Hz sine starting
        // at phase zero at the onset.
        MonoSignal input { std::vector<float> ((size_t) (0.3 * rate), 0.0f), rate };
        const auto onset = (size_t) (0.1 * rate);
        for (size_t i = onset; i < input.samples.size(); ++i)
            input.samples[i] = (float) (0.25 * std::sin (2.0 * pi * 220.0 * (double) (i - onset) / rate));

        RenderChoice choice;
        // Cabinet, effects and drive are switched off so that the output follows the input
        // closely.
        choice.overrides = { { "cab_on", 0.0f }, { "fx", 0.0f }, { "drive", 0.0f } };
        const auto result = renderOffline (input, choice, 0.05, 256);
        ASSERT_TRUE (result.error.isEmpty()) << result.error;
        EXPECT_EQ (result.output.getNumChannels(), 2);
        // Output length is input plus the rounded tail, e.g. at 44100 Hz: 13230 + 2205 = 15435
        // samples.
        EXPECT_EQ (result.output.getNumSamples(), (int) input.samples.size() + (int) std::lround (0.05 * rate));

        // Silence before the onset, sound right after it.
        const auto before = measureLevels (result.output, 0, (int) onset - (int) (0.005 * rate));
        // Starts 10 ms after the onset for 50 ms; a delay left in the output would make this
        // window quiet.
        const auto after = measureLevels (result.output, (int) onset + (int) (0.01 * rate), (int) (0.05 * rate));
        EXPECT_LT (before.peakDb, -80.0);
        EXPECT_GT (after.rmsDb, -40.0);
    }

    MonoSignal input { std::vector<float> (4800, 0.0f), 48000.0 };
    RenderChoice unknown;
    unknown.overrides = { { "no_such_parameter", 0.5f } };
    EXPECT_TRUE (renderOffline (input, unknown).error.contains ("no parameter"));
    RenderChoice noModel;
    // Only four models exist, so model 9 must be refused with its own message, as preset 99 is
    // below.
    noModel.model = 9;
    EXPECT_TRUE (renderOffline (input, noModel).error.contains ("no amplifier model"));
    RenderChoice noPreset;
    noPreset.preset = 99;
    EXPECT_TRUE (renderOffline (input, noPreset).error.contains ("no preset"));
}
