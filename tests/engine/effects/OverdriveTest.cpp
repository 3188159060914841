/*
 * Checks the ts9 overdrive circuit directly and then the OverdrivePedal that wraps it. The direct
 * tests cover the control laws, the fixed filter coefficients at 48 kHz, and measured sine gains
 * against a small-signal model built from the circuit's own filter coefficients. measuredGain runs
 * a sine through the circuit in place and pulls out the component at the test frequency.
 * smallSignalGain evaluates the same filters' transfer functions at that frequency, so the two can
 * be compared in decibels. The pedal tests use the processor's parameters to check exact silence
 * at level zero, bounded output for huge inputs, re-preparation and recovery from NaN.
 */
#include "engine/effects/EffectsTestSupport.h"
#include "engine/effects/OverdrivePedal.h"
#include "model/ZarvoConstants.h"

#include <complex>

using namespace zarvo::test;

namespace
{
// A circuit configured the way the pedal configures it.
std::unique_ptr<ts9> makeCircuit()
{
    // Sample rate and channel count are set before updateCoefficients. Callers then apply
    // setControls on top of this setup.
    auto circuit = std::make_unique<ts9>();
    circuit->setSampleRate (48000);
    circuit->setNumChannels (1);
    circuit->updateCoefficients();
    return circuit;
}

using Complex = std::complex<double>;

Complex onePoleResponse (const ZarvoFilters::OnePole& f, double w)
{
    // z1 is z^-1 on the unit circle at w radians per sample. The one-pole denominator subtracts
    // a1, so a1 is the pole itself.
    const Complex z1 = std::polar (1.0, -w);
    return (f.b0 + f.b1 * z1) / (1.0 - f.a1 * z1);
}

Complex biquadResponse (const ZarvoFilters::BiquadCoefficients& c, double w)
{
    const Complex z1 = std::polar (1.0, -w);
    const Complex z2 = z1 * z1;
    // The biquad uses the opposite sign convention to OnePole: a1 and a2 are added in the
    // denominator.
    return (c.b0 + c.b1 * z1 + c.b2 * z2) / (1.0 + c.a1 * z1 + c.a2 * z2);
}

// The circuit's gain for small signals, where the clipper and both saturators are linear: the clean
// path plus the driven, clipped and low-passed path, the tone stage and the level stage.
double smallSignalGain (const ts9& c, double frequency)
{
    // For example, 200 Hz gives w = 2π·200/48000, about 0.0262 rad per sample.
    const double w = 2.0 * juce::MathConstants<double>::pi * frequency / 48000.0;
    // This is the linearised slope of the saturators. It is applied twice: once after the tone
    // low-pass and once in the level stage.
    const double saturatorSlope = 0.33 * 3.0 * (0.1071000671 + 1.0 / 1.1605589854);
    // The clean path, which is the 1, plus the driven path through the input high-pass and the
    // clipper's low-pass.
    const Complex drive = 1.0 + 0.8 * c.gain * onePoleResponse (c.inputHighPass, w) * onePoleResponse (c.clipperLowPass, w);
    const Complex s = drive * saturatorSlope * onePoleResponse (c.toneLowPass, w);
    // tone = 1 keeps only the shelf path, and tone = 0 keeps only the high-pass-subtracted path.
    const Complex toneStage = c.tone * biquadResponse (c.toneShelf.coefficients, w)
                              + (1.0 - c.tone) * (1.0 - 0.822172 * onePoleResponse (c.toneHighPass, w));
    const double levelStage = c.level * (1.0 - 0.7 * c.driveFourth) * 11.091748152623481 * saturatorSlope;
    return std::abs (s * toneStage) * levelStage;
}

// Measured gain of a sine through the circuit (in double precision, after it settles).
double measuredGain (ts9& circuit, double frequency, double amplitude)
{
    // 24000 samples at 48 kHz span 100 periods of 200 Hz and 2000 periods of 4 kHz. Over whole
    // periods, the sine and cosine sums pick out only the test frequency.
    const int settle = 24000, measure = 24000; // whole periods of 200 Hz and 4 kHz
    std::vector<double> x ((size_t) (settle + measure));
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = amplitude * std::sin (2.0 * juce::MathConstants<double>::pi * frequency * (double) i / 48000.0);
    // processBlock overwrites x, which from here on holds the output.
    circuit.processBlock (x.data(), (int) x.size());

    double a = 0.0, b = 0.0;
    for (int i = settle; i < settle + measure; ++i)
    {
        const double phase = 2.0 * juce::MathConstants<double>::pi * frequency * (double) i / 48000.0;
        a += x[(size_t) i] * std::sin (phase);
        b += x[(size_t) i] * std::cos (phase);
    }
    // For an output A·sin(θ + φ), the sums come to a = N·A·cos φ / 2 and b = N·A·sin φ / 2, so
    // 2·√(a² + b²)/N gives A. Dividing by the input amplitude turns that into a gain.
    return 2.0 * std::sqrt (a * a + b * b) / measure / amplitude;
}
} // namespace

TEST (OverdriveCircuit, ControlLaws)
{
    // driveFourth is drive⁴: 0.0625 at drive 0.5. Gain rises linearly with it, from 11.22 to 11.22
    // + 112.20 = 123.42. The cutoff is 20000 − 12000·driveFourth: 19250 at drive 0.5 and 8000 at
    // drive 1.
    const struct { double drive, gain, cutoff, driveFourth, compensation; } cases[] = {
        { 0.0, 11.220184543019098, 20000.0, 0.0, 1.0 },
        { 0.5, 0.0625 * 112.20184543018587 + 11.220184543019098, 19250.0, 0.0625, 1.0 - 0.7 * 0.0625 },
        { 1.0, 123.42202997320497, 8000.0, 1.0, 0.3 },
    };
    for (const auto& c : cases)
    {
        auto circuit = makeCircuit();
        circuit->setControls (c.drive, 0.25, 0.6);
        EXPECT_DOUBLE_EQ (circuit->gain, c.gain) << c.drive;
        EXPECT_DOUBLE_EQ (circuit->cutoff, c.cutoff) << c.drive;
        EXPECT_DOUBLE_EQ (circuit->driveFourth, c.driveFourth) << c.drive;
        EXPECT_DOUBLE_EQ (circuit->tone, 0.25);
        // The level argument 0.6 is stored as 0.06.
        EXPECT_DOUBLE_EQ (circuit->level, 0.06);
        EXPECT_NEAR (1.0 - 0.7 * circuit->driveFourth, c.compensation, 1.0e-15);

        // The clipper's low-pass follows the cut-off, its pole from the ratio in single precision.
        const double pole = std::exp (-2.0 * juce::MathConstants<double>::pi * (double) ((float) c.cutoff / 48000.0f));
        EXPECT_DOUBLE_EQ (circuit->clipperLowPass.a1, pole);
        EXPECT_DOUBLE_EQ (circuit->clipperLowPass.b0, 1.0 - pole);
    }
}

TEST (OverdriveCircuit, FixedFiltersAt48k)
{
    auto circuit = makeCircuit();
    EXPECT_EQ (circuit->sampleRate, 48000);
    EXPECT_EQ (circuit->numChannels, 1.0);
    EXPECT_EQ (circuit->oversamplingFactor, 1);
    EXPECT_EQ (circuit->mix, 1.0);

    auto pole = [] (double f) { return std::exp (-2.0 * juce::MathConstants<double>::pi * (double) ((float) f / 48000.0f)); };
    EXPECT_DOUBLE_EQ (circuit->inputHighPass.a1, pole (720.0));
    // b1 = -b0, which puts a zero at DC.
    EXPECT_DOUBLE_EQ (circuit->inputHighPass.b0, (1.0 + pole (720.0)) / 2.0);
    EXPECT_DOUBLE_EQ (circuit->inputHighPass.b1, -(1.0 + pole (720.0)) / 2.0);
    // The tone low-pass frequency is held as a float, so the expected pole rounds 723.4 the same
    // way.
    EXPECT_DOUBLE_EQ (circuit->toneLowPass.a1, pole ((double) 723.4f));
    EXPECT_DOUBLE_EQ (circuit->toneHighPass.a1, pole (3170.0));

    // The cookbook high shelf: 1600 Hz, +15 dB, slope 0.707.
    const double w0 = 2.0 * juce::MathConstants<double>::pi * 1600.0 / 48000.0;
    // A = 10^(15/40) for the +15 dB shelf. The factor 0.41442… is 1/0.707 − 1, the slope term
    // inside alpha.
    const double A = std::pow (10.0, 0.375);
    const double alpha = std::sin (w0) / 2.0 * std::sqrt ((A + 1.0 / A) * 0.4144271570014144 + 2.0);
    const double cs = std::cos (w0), sq = 2.0 * std::sqrt (A) * alpha;
    const double a0 = (A + 1.0) - (A - 1.0) * cs + sq;
    const auto& k = circuit->toneShelf.coefficients;
    EXPECT_NEAR (k.b0, A * ((A + 1.0) + (A - 1.0) * cs + sq) / a0, 1.0e-12);
    EXPECT_NEAR (k.b1, -2.0 * A * ((A - 1.0) + (A + 1.0) * cs) / a0, 1.0e-12);
    EXPECT_NEAR (k.b2, A * ((A + 1.0) + (A - 1.0) * cs - sq) / a0, 1.0e-12);
    EXPECT_NEAR (k.a1, 2.0 * ((A - 1.0) - (A + 1.0) * cs) / a0, 1.0e-12);
    EXPECT_NEAR (k.a2, ((A + 1.0) - (A - 1.0) * cs - sq) / a0, 1.0e-12);
}

// The tone knob blends a shelved (bright) and a darkened path: the measured tilt between 4 kHz and
// 200 Hz follows the circuit's small-signal response and spans more than 15 dB over the knob.
TEST (OverdriveCircuit, ToneTiltMeasured)
{
    std::vector<double> tilts;
    for (double tone : { 0.0, 0.5, 1.0 })
    {
        auto circuit = makeCircuit();
        circuit->setControls (0.0, tone, 0.5);
        const double expectedTilt = toDecibels (smallSignalGain (*circuit, 4000.0) / smallSignalGain (*circuit, 200.0));
        // An amplitude of 1e-5 keeps the clipper and the saturators in their linear range, so the
        // model applies.
        const double low = measuredGain (*circuit, 200.0, 1.0e-5);
        // measuredGain leaves filter state behind, so the 4 kHz measurement starts from a fresh
        // circuit with the same controls.
        circuit = makeCircuit();
        circuit->setControls (0.0, tone, 0.5);
        const double high = measuredGain (*circuit, 4000.0, 1.0e-5);
        EXPECT_NEAR (toDecibels (low), toDecibels (smallSignalGain (*circuit, 200.0)), 0.02) << "tone " << tone;
        EXPECT_NEAR (toDecibels (high / low), expectedTilt, 0.05) << "tone " << tone;
        tilts.push_back (toDecibels (high / low));
        std::cout << "[ figure ] overdrive tone " << tone << ": 4 kHz vs 200 Hz " << tilts.back() << " dB\n";
    }
    EXPECT_LT (tilts[0], tilts[1]);
    EXPECT_LT (tilts[1], tilts[2]);
    // The tilt must rise with the tone control and span more than 15 dB from 0 to 1.
    EXPECT_GT (tilts[2] - tilts[0], 15.0);
}

TEST (OverdriveCircuit, DriveRaisesTheGainOfQuietSignals)
{
    double previous = 0.0;
    for (double drive : { 0.0, 0.5, 1.0 })
    {
        auto circuit = makeCircuit();
        circuit->setControls (drive, 0.5, 0.5);
        const double g = measuredGain (*circuit, 200.0, 1.0e-5);
        EXPECT_NEAR (toDecibels (g), toDecibels (smallSignalGain (*circuit, 200.0)), 0.02) << drive;
        EXPECT_GT (g, previous);
        previous = g;
    }
}

TEST (OverdriveCircuit, OversampledPathKeepsTheLowBand)
{
    auto plain = makeCircuit();
    plain->setControls (0.3, 0.5, 0.5);
    auto oversampled = makeCircuit();
    // Oversampling is set before the controls, in the same order as the plain circuit's setup plus
    // this one step.
    oversampled->setOversampling (2);
    oversampled->setControls (0.3, 0.5, 0.5);
    const double a = measuredGain (*plain, 200.0, 1.0e-5);
    const double b = measuredGain (*oversampled, 200.0, 1.0e-5);
    // At 200 Hz the oversampled path may differ by at most 0.5 dB.
    EXPECT_NEAR (toDecibels (b), toDecibels (a), 0.5);
}

namespace
{
class OverdrivePedalTest : public ProcessorFixture
{
protected:
    void SetUp() override
    {
        ProcessorFixture::SetUp();
        pedal.attachParameters (&processor->parameterTree);
        pedal.prepare (512);
    }

    OverdrivePedal pedal;
};
} // namespace

TEST_F (OverdrivePedalTest, LevelZeroGivesExactZeros)
{
    setParameter (ZarvoIds::odLevel, 0.0f);
    // With level at zero, every drive setting must give exact zeros, not merely very small values.
    for (float drive : { 0.0f, 0.5f, 1.0f })
    {
        setParameter (ZarvoIds::odDrive, drive);
        const auto out = runMono (pedal, noiseSignal (9600, 1.0f, 21), 512);
        for (auto s : out)
            ASSERT_EQ (s, 0.0f) << drive;
    }
}

TEST_F (OverdrivePedalTest, HugeInputsGiveBoundedOutput)
{
    setParameter (ZarvoIds::odLevel, 1.0f);
    setParameter (ZarvoIds::odDrive, 1.0f);
    std::vector<float> in (4800);
    const float values[] = { 1.0e30f, -1.0e30f, std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(), 1.0e6f, 0.0f };
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = values[(i / 7) % 6] * (i % 2 == 0 ? 1.0f : -0.5f);
    const auto out = runMono (pedal, in, 512);
    for (auto s : out)
    {
        ASSERT_TRUE (std::isfinite (s));
        // Even at full drive and level, the output stays within 0.33.
        ASSERT_LE (std::abs (s), 0.33f);
    }
}

TEST_F (OverdrivePedalTest, PreparationMakesANewCircuitAndGrowsTheScratch)
{
    const auto* first = pedal.circuit.get();
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (pedal.scratchSize, 16384);
    pedal.prepare (35667);
    EXPECT_NE (pedal.circuit.get(), nullptr);
    EXPECT_EQ (pedal.scratchSize, 35667);
    EXPECT_EQ (pedal.circuit->sampleRate, 48000);
    // The new circuit starts with its filter state cleared.
    EXPECT_DOUBLE_EQ (pedal.circuit->inputHighPass.y1, 0.0);
}

TEST_F (OverdrivePedalTest, NaNDoesNotStickInTheCircuit)
{
    auto in = sineSignal (9600, 300.0, 0.2);
    in[50] = std::numeric_limits<float>::quiet_NaN();
    const auto out = runMono (pedal, in, 512);
    // Checking starts at 512, after the first block, which holds the NaN at sample 50.
    for (size_t i = 512; i < out.size(); ++i)
        ASSERT_TRUE (std::isfinite (out[i])) << i;
}
