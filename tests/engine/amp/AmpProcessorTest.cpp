/*
 * Tests the amplifier node (AmpProcessor) on its own, through a small wrapper that owns its master
 * and drive knobs. The checks cover the piecewise-linear master multiplier across drive and the
 * oversampling exponent chosen from the host rate. They also cover the mute sequence of silence
 * and fades, after preparation and on a model change, and finite output with a silent tail for
 * every tube type and built-in model. Aliasing of a 5 kHz tone at full drive is measured with a
 * windowed FFT. Models are either hand-built by modelWith or taken from a freshly constructed
 * processor's ampModelList.
 */
#include "engine/amp/AmpProcessor.h"
#include "engine/ZarvoAudioProcessor.h"
#include "engine/graph/NodeTestSupport.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Gives every pre-amplifier slot the same tube type and a 20 kHz feedback low-pass; count sets
// amountOfPreampTubes, and the five master multipliers fall with drive from 1.9 to 0.17.
std::shared_ptr<SoundSettings> modelWith (int inputType, int tubeType, int powerTube, int count = 3)
{
    auto model = std::make_shared<SoundSettings>();
    auto& s = model->internalAmpSettings;
    s.inputType = inputType;
    s.amountOfPreampTubes = count;
    for (auto& t : s.preAmpTubes)
    {
        t.tubeType = tubeType;
        t.lowPassFbk = 20000.0;
    }
    s.powerAmpTube = { 468.0, 1.0, 0.0, 3400.0, 338.0, powerTube };
    s.masterMultiplierOff = 1.9f;
    s.masterMultiplier025 = 1.09f;
    s.masterMultiplier050 = 0.62f;
    s.masterMultiplier075 = 0.33f;
    s.masterMultiplier100 = 0.17f;
    return model;
}

// An amplifier node on its own, with its own knobs.
struct AmpNode
{
    // The knob pointers are set before prepareToPlay, and the node reads them from these atomics,
    // so assigning amp.drive or amp.master after construction changes the running node.
    explicit AmpNode (std::shared_ptr<SoundSettings> model, double rate = 48000.0, int block = 512)
        : node (std::move (model))
    {
        node.masterParameter = &master;
        node.driveParameter = &drive;
        node.prepareToPlay (rate, block);
    }

    std::vector<float> run (const std::vector<float>& input, int block) { return zarvo::test::runNode (node, input, block); }

    // Both knobs start at mid travel.
    std::atomic<float> master { 0.5f };
    std::atomic<float> drive { 0.5f };
    AmpProcessor node;
};

std::vector<float> sine (double frequency, double rate, int length, float amplitude)
{
    std::vector<float> x ((size_t) length);
    for (int n = 0; n < length; ++n)
        x[(size_t) n] = amplitude * (float) std::sin (2.0 * 3.14159265358979323846 * frequency * n / rate);
    return x;
}

// The processor is destroyed on return; the returned shared pointers keep the models alive.
std::vector<std::shared_ptr<SoundSettings>> builtInModels()
{
    ZarvoAudioProcessor processor;
    return processor.ampModelList.amps;
}
} // namespace

TEST (AmpProcessorMaster, MultiplierTable)
{
    const AmpProcessor::MasterMultipliers m { 1.9f, 1.09f, 0.62f, 0.33f, 0.17f };
    // Drive is split into quarters, each interpolating linearly between neighbouring multipliers:
    // at 0.125, 1.9 + 4·0.125·(1.09 − 1.9) = 1.495; at 0.9, 0.33 + 4·0.15·(0.17 − 0.33) = 0.234.
    const struct { float drive; double expected; } cases[] = {
        { 0.0f, 1.9f },
        { 0.125f, 1.9f + 4 * 0.125 * ((double) 1.09f - (double) 1.9f) },
        { 0.25f, 1.09f },
        { 0.375f, 1.09f + 4 * 0.125 * ((double) 0.62f - (double) 1.09f) },
        { 0.5f, 0.62f },
        { 0.75f, 0.33f },
        { 0.9f, 0.33f + 4 * (0.9f - 0.75) * ((double) 0.17f - (double) 0.33f) },
        { 1.0f, 0.17f },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (AmpProcessor::masterMultiplier (c.drive, m), c.expected, 1e-12) << c.drive;

    // At the quarter points the result must be exactly the table entry widened to double, with no
    // interpolation residue.
    EXPECT_EQ (AmpProcessor::masterMultiplier (0.25f, m), (double) 1.09f);
    EXPECT_EQ (AmpProcessor::masterMultiplier (1.0f, m), (double) 0.17f);

    // master × multiplier, rounded to single precision
    const double gain = AmpProcessor::masterGainFor (0.3f, 0.6f, m);
    EXPECT_EQ (gain, (double) (float) ((double) 0.3f * AmpProcessor::masterMultiplier (0.6f, m)));

    // Only the two ends are set, and the middle entry reads 1.0, so an unset multiplier defaults
    // to 1.
    InternalAmpSettings s;
    s.masterMultiplierOff = 0.5f;
    s.masterMultiplier100 = 3.0f;
    const auto fromModel = AmpProcessor::masterMultipliersOf (s);
    EXPECT_EQ (fromModel[0], 0.5f);
    EXPECT_EQ (fromModel[1], 1.0f);
    EXPECT_EQ (fromModel[4], 3.0f);
}

TEST (AmpProcessorPrepare, OversamplingFactorFollowsTheRate)
{
    // Exponent 3 up to 48000, 2 up to 96000, 1 above: the stage rate is 352800 to 384000 Hz for
    // these rates, except 96001, which runs at 192002.
    const struct { double rate; int exponent; } cases[] = { { 44100, 3 }, { 48000, 3 }, { 88200, 2 }, { 96000, 2 },
                                                            { 96001, 1 }, { 192000, 1 } };
    for (const auto& c : cases)
    {
        EXPECT_EQ (AmpProcessor::factorExponentFor (c.rate), c.exponent) << c.rate;
        AmpNode amp (modelWith (0, 0, 14), c.rate, 100);
        EXPECT_EQ (amp.node.factorExponent, c.exponent);
        // stageRate is the oversampled rate cast to int, e.g. 8 × 44100 = 352800.
        EXPECT_EQ (amp.node.tubeAmp.stageRate, (int) ((1 << c.exponent) * c.rate));
        EXPECT_GT (amp.node.getOversamplingLatency(), 0.0);
        EXPECT_EQ (amp.node.getName(), "Amp");
    }
}

TEST (AmpProcessorMute, SequenceAt48000With512AndRestartOnAModelChange)
{
    // Input type 1, tube type 6, power tube 14, two pre-amplifier stages.
    const auto model = modelWith (1, 6, 14, 2);
    AmpNode muted (model);
    AmpNode reference (model);
    // Storing 0 lifts the mute, so reference is the same model heard from the first sample, while
    // muted keeps the mute set by preparation.
    reference.node.muteState.store (0); // the same node without its mute

    const int block = 512;
    // 30 blocks = 15360 samples.
    const auto input = sine (220.0, 48000.0, block * 30, 0.2f);
    const auto out = muted.run (input, block);
    const auto ref = reference.run (input, block);

    // After preparation nothing has been heard: 9600 silent samples from the first one, then a fade-in of
    // 480 samples (10 ms) that starts mid-block, sample k times k/480, then the node as it plays unmuted.
    for (int i = 0; i < 9600; ++i)
        ASSERT_EQ (out[(size_t) i], 0.0f) << i;
    // At k = 0 the faded sample is exactly 0, and the ramp ends at 479/480, one step short of full
    // level.
    for (int k = 0; k < 480; ++k)
        ASSERT_NEAR (out[(size_t) (9600 + k)], ref[(size_t) (9600 + k)] * (float) k / 480.0f, 1e-6f) << k;
    // After the fade, the output must equal the reference exactly, so the mute leaves no residue.
    for (int i = 9600 + 480; i < 30 * block; ++i)
        ASSERT_EQ (out[(size_t) i], ref[(size_t) i]) << i;
    EXPECT_EQ (muted.node.muteState.load(), 0);

    // A model change while the node plays: the old model fades out over 240 samples (5 ms) from the next
    // block (sample k times 1 - (k + 1)/240), the new model takes over in the 9600 silent samples that follow,
    // and fades in over 480 samples.
    muted.node.setSoundSettings (modelWith (2, 3, 16, 3));
    // Setting a model raises the mute state to 1 at once, before any audio is processed.
    EXPECT_EQ (muted.node.muteState.load(), 1);
    const auto input2 = sine (220.0, 48000.0, block * 22, 0.2f);
    const auto after = muted.run (input2, block);
    // reference still holds the old model, so it shows what the old model plays during the
    // fade-out.
    const auto oldModel = reference.run (input2, block);
    // The first sample is already scaled by 239/240, and sample 239 reaches 0.
    for (int k = 0; k < 240; ++k)
        ASSERT_NEAR (after[(size_t) k], oldModel[(size_t) k] * (1.0f - (float) (k + 1) / 240.0f), 1e-5f) << k;
    // Keeps the check from passing on silence: the old model must be audible in the middle of the
    // fade.
    EXPECT_GT (std::abs (oldModel[100]), 1e-3f);
    for (int i = 240; i < 240 + 9600; ++i)
        ASSERT_EQ (after[(size_t) i], 0.0f) << i;
    float peak = 0.0f, fadePeak = 0.0f;
    for (int i = 240 + 9600; i < 22 * block; ++i)
        (i < 240 + 9600 + 480 ? fadePeak : peak) = std::max (i < 240 + 9600 + 480 ? fadePeak : peak, std::abs (after[(size_t) i]));
    EXPECT_GT (peak, 1e-3f);
    // The fade-in may not exceed the level reached afterwards.
    EXPECT_LE (fadePeak, peak);
    EXPECT_EQ (muted.node.muteState.load(), 0);
}

TEST (AmpProcessorSilence, SilenceInGivesSilenceOutForEveryTubeTypeAndModel)
{
    std::vector<std::pair<std::string, std::shared_ptr<SoundSettings>>> models;
    // type % 4 cycles the input type through 0..3 while tube and power-tube types take every value
    // from 0 to 23.
    for (int type = 0; type < 24; ++type)
        models.push_back ({ "tube type " + std::to_string (type), modelWith (type % 4, type, type) });
    for (const auto& m : builtInModels())
        models.push_back ({ m->name.toStdString(), m });
    // 24 hand-built models plus at least four built-in ones.
    ASSERT_GE (models.size(), 28u);

    const std::vector<float> silence (48000, 0.0f);
    for (const auto& [name, model] : models)
    {
        for (const float knob : { 0.0f, 1.0f })
        {
            AmpNode amp (model);
            amp.drive = knob;
            amp.master = knob;
            // One second in 480-sample blocks; only the second half must fall under 1e-6, leaving
            // the first half for any start-up transient.
            const auto out = amp.run (silence, 480);
            float tail = 0.0f;
            for (size_t i = 0; i < out.size(); ++i)
            {
                ASSERT_TRUE (std::isfinite (out[i])) << name;
                if (i >= out.size() / 2)
                    tail = std::max (tail, std::abs (out[i]));
            }
            EXPECT_LT (tail, 1e-6f) << name << " knobs " << knob; // -120 dB
        }
    }
}

TEST (AmpProcessorSilence, LoudAndOddBlocksStayFinite)
{
    for (const auto& model : builtInModels())
    {
        AmpNode amp (model, 48000.0, 128);
        amp.drive = 1.0f;
        amp.master = 1.0f;
        // A sine of amplitude 30 with one sample at 1e30 drives every stage far past its range,
        // and the output must still be finite.
        auto loud = sine (80.0, 48000.0, 20000, 30.0f);
        loud[5000] = 1e30f;
        const auto out = amp.run (loud, 1000); // blocks longer than prepared
        for (float v : out)
            ASSERT_TRUE (std::isfinite (v)) << model->name;
    }
}

namespace
{
// The strongest spectral line that is not a harmonic of `fundamental` (nor DC), relative to the
// fundamental, in dB, over the last 2^16 samples of `signal` (Blackman-Harris window).
double strongestNonHarmonicDb (const std::vector<float>& signal, double fundamental, double rate, double* where = nullptr)
{
    // 2^16 = 65536 points; the signal must hold at least that many samples, since start is its
    // size minus 65536.
    constexpr int order = 16, size = 1 << order;
    juce::dsp::FFT fft (order);
    // performFrequencyOnlyForwardTransform works in place on twice the FFT size; the upper half
    // starts zeroed.
    std::vector<float> data (2 * size, 0.0f);
    const size_t start = signal.size() - size;
    for (int n = 0; n < size; ++n)
    {
        const double w = 2.0 * 3.14159265358979323846 * n / (size - 1);
        const double window = 0.35875 - 0.48829 * std::cos (w) + 0.14128 * std::cos (2 * w) - 0.01168 * std::cos (3 * w);
        data[(size_t) n] = (float) (signal[start + (size_t) n] * window);
    }
    fft.performFrequencyOnlyForwardTransform (data.data());

    // At 48 kHz a bin is 48000/65536 ≈ 0.73 Hz, so the 12-bin guard spans about ±8.8 Hz around
    // each harmonic.
    const double binWidth = rate / size;
    const int guard = 12; // the window's main lobe and then some
    double fundamentalLevel = 0.0, strongest = 0.0;
    for (int bin = 1; bin < size / 2; ++bin)
    {
        const double f = bin * binWidth;
        // Each bin is matched to its nearest harmonic: with a 5000 Hz fundamental, 9990 Hz rounds
        // to harmonic 2 but lies 10 Hz away, outside the guard, so it counts as non-harmonic.
        const double harmonic = std::round (f / fundamental);
        const bool nearHarmonic = std::abs (f - harmonic * fundamental) <= guard * binWidth;
        // Bins near harmonic 1 set the reference level; bins near any other harmonic, DC included,
        // are skipped, as are bins at 20 Hz or below.
        if (nearHarmonic && harmonic == 1.0)
            fundamentalLevel = std::max (fundamentalLevel, (double) data[(size_t) bin]);
        else if (! nearHarmonic && f > 20.0 && data[(size_t) bin] > strongest)
        {
            strongest = data[(size_t) bin];
            if (where != nullptr)
                *where = f;
        }
    }
    // The 1e-30 floor keeps the logarithm finite when no non-harmonic line is found; a product
    // below the fundamental gives a negative result.
    return 20.0 * std::log10 (std::max (strongest, 1e-30) / fundamentalLevel);
}
} // namespace

TEST (AmpProcessorAliasing, FiveKilohertzAtFullDriveStaysClean)
{
    for (const auto& model : builtInModels())
        for (const float amplitude : { 1.0f, 0.25f })
        {
            AmpNode amp (model);
            amp.drive = 1.0f;
            amp.master = 1.0f;
            // Three seconds of 5 kHz, whose fifth harmonic at 25 kHz would fold to a non-harmonic
            // 23 kHz if not band-limited; 513-sample blocks exceed the 512 prepared.
            const auto out = amp.run (sine (5000.0, 48000.0, 48000 * 3, amplitude), 513);
            double where = 0.0;
            const double db = strongestNonHarmonicDb (out, 5000.0, 48000.0, &where);
            std::printf ("[ aliasing ] %-20s input %.2f: strongest non-harmonic product %.1f dB below the fundamental (%.0f Hz)\n",
                         model->name.toRawUTF8(), amplitude, -db, where);
            // Every model at both levels must keep its strongest non-harmonic product at least 50
            // dB below the fundamental.
            EXPECT_LE (db, -50.0) << model->name;
        }
}
