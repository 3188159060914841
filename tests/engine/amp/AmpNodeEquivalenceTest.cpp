// The amplifier node against a plain, one-sample-at-a-time form of the same model: the framework oversampler,
// every tube stage evaluated in turn with the curve averaged over each step, the band limit, one sample after
// the other. The node's own code is free to reorder and vectorise that work for speed; its output has to stay
// within float rounding of this one, for every built-in model over the range of its knobs.

#include "engine/ZarvoAudioProcessor.h"
#include "engine/amp/AmpProcessor.h"
#include "ReferenceGuitar.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using ZarvoTubes::tubeTables;

struct Pole
{
    double b0, b1, a1, x1 = 0.0, y1 = 0.0;

    explicit Pole (const ZarvoFilters::OnePole& p) : b0 (p.b0), b1 (p.b1), a1 (p.a1) {}

    double operator() (double x)
    {
        const double y = b0 * x + b1 * x1 + a1 * y1;
        x1 = x;
        y1 = y;
        return y;
    }
};

// One stage: input low-pass, cathode feedback through its low-pass, the curve averaged over the step from the
// previous sample's position, the output high-pass.
struct Stage
{
    explicit Stage (const TubeStage& s)
        : table (tubeTables[s.tubeType]), type (s.tubeType), input (s.inputFilter), feedback (s.feedbackFilter), output (s.outputFilter),
          ratio (s.rk / s.rp), offset (s.vk0 * (s.rp / s.rk) - s.vPlus), vk0 (s.vk0), feedbackOff (s.feedbackOff)
    {
    }

    double operator() (double x)
    {
        const double c = input (x + 1e-23);
        const double f = feedback (ratio * last + 1e-23);
        const double v = (feedbackOff ? 0.0 : f) + c - vk0;

        // The curve's plain definitions (tested on their own in TubeAmpTest).
        const double p = TubeStage::positionOf (table, v), integral = TubeStage::integralAt (type, p);
        double t;
        if (first)
            t = TubeStage::valueAt (table, p);
        else if (std::abs (p - previousPosition) > 1e-3)
            t = (integral - previousIntegral) / (p - previousPosition);
        else
            t = TubeStage::valueAt (table, 0.5 * (p + previousPosition));
        first = false;
        previousPosition = p;
        previousIntegral = integral;

        last = offset + t;
        return output (last + 1e-23);
    }

    const ZarvoTubes::TubeTable& table;
    int type;
    Pole input, feedback, output;
    double ratio, offset, vk0;
    bool feedbackOff;
    double last = 0.0, previousPosition = 0.0, previousIntegral = 0.0;
    bool first = true;
};

// The node at 48 kHz with the model's configuration, a fixed master gain, no mute.
struct PlainAmpNode
{
    PlainAmpNode (const SoundSettings& model, float master, float drive, int block)
        : oversampler (1, 3, juce::dsp::Oversampling<float>::filterHalfBandFIREquiripple, false, false)
    {
        const int rate = 384000;
        auto configuration = TubeAmp::makeConfiguration (model.internalAmpSettings, rate);
        for (int i = 0; i < configuration->numPreampTubes; ++i)
            preamp.emplace_back (configuration->preampStages[(size_t) i]);
        power.emplace_back (configuration->powerStages[0]);
        power.emplace_back (configuration->powerStages[1]);
        inputFilter = makeInputFilter (model.internalAmpSettings.inputType, rate, model.internalAmpSettings.korrinDrive);
        bandLimit.setup (AmpProcessor::bandLimitOrder, rate, 24000.0, AmpProcessor::bandLimitStopBandDb);
        gain = AmpProcessor::masterGainFor (master, drive, AmpProcessor::masterMultipliersOf (model.internalAmpSettings));
        oversampler.initProcessing ((size_t) block);
        oversampler.reset();
    }

    void process (float* samples, int n)
    {
        float* channel = samples;
        juce::dsp::AudioBlock<float> block (&channel, 1, (size_t) n);
        auto up = oversampler.processSamplesUp (block);
        for (int i = 0; i < (int) up.getNumSamples(); ++i)
        {
            double x = preamp[0] ((double) up.getSample (0, i));
            inputFilter->processSample (x);
            for (size_t s = 1; s < preamp.size(); ++s)
                x = preamp[s] (x);
            const double u = 2.5 * (gain * (0.5 * x));
            const double y = (power[0] (u - 27.01) - power[1] (-27.0 - u)) / 468.0;
            up.setSample (0, i, (float) bandLimit.processSample (y));
        }
        oversampler.processSamplesDown (block);
    }

    juce::dsp::Oversampling<float> oversampler;
    std::vector<Stage> preamp, power;
    std::unique_ptr<InputFilter> inputFilter;
    ZarvoFilters::ChebyshevIILowPass bandLimit;
    double gain = 1.0;
};
} // namespace

TEST (AmpNodeEquivalence, WithinFloatRoundingOfThePlainModelForEveryModelAndKnob)
{
    std::vector<std::shared_ptr<SoundSettings>> models;
    {
        ZarvoAudioProcessor processor;
        models = processor.ampModelList.amps;
    }
    ASSERT_FALSE (models.empty());

    // The built-in models have two or three pre-amplifier stages; one and four run other loops.
    for (const int count : { 1, 4 })
    {
        auto variant = std::make_shared<SoundSettings> (*models.back());
        variant->name << " with " << count << " pre-amplifier stages";
        auto& settings = variant->internalAmpSettings;
        settings.amountOfPreampTubes = count;
        settings.preAmpTubes[3] = settings.preAmpTubes[0];
        settings.preAmpTubes[3].tubeType = 11;
        models.push_back (variant);
    }

    // Half a second of the synthesised guitar, and the same twelve decibels hotter: clean picking, chords and
    // palm mutes through every stage's curve.
    const auto guitar = zarvo::render::synthesiseGuitar (zarvo::render::GuitarPhrase::excerpt, 48000.0);
    std::vector<float> input (guitar.begin(), guitar.begin() + 24000);
    for (size_t i = 0; i < 12000; ++i)
        input.push_back (4.0f * guitar[i]);

    constexpr int block = 128;
    for (const auto& model : models)
        for (const float drive : { 0.0f, 0.5f, 1.0f })
            for (const float master : { 0.3f, 1.0f })
            {
                SCOPED_TRACE (model->name + " drive " + juce::String (drive) + " master " + juce::String (master));
                std::atomic<float> masterValue { master }, driveValue { drive };
                AmpProcessor node (model);
                node.masterParameter = &masterValue;
                node.driveParameter = &driveValue;
                node.prepareToPlay (48000.0, block);
                node.muteState.store (0);
                PlainAmpNode plain (*model, master, drive, block);

                juce::AudioBuffer<float> buffer (1, block);
                juce::MidiBuffer midi;
                double worst = 0.0, peak = 0.0;
                for (size_t start = 0; start + block <= input.size(); start += block)
                {
                    std::vector<float> expected (input.begin() + (long) start, input.begin() + (long) start + block);
                    plain.process (expected.data(), block);
                    buffer.copyFrom (0, 0, input.data() + start, block);
                    node.processBlock (buffer, midi);
                    for (int i = 0; i < block; ++i)
                    {
                        worst = std::max (worst, std::abs ((double) buffer.getSample (0, i) - expected[(size_t) i]));
                        peak = std::max (peak, std::abs ((double) expected[(size_t) i]));
                    }
                }
                ASSERT_GT (peak, 0.001);
                // A few units in the last place of the loudest sample.
                EXPECT_LE (worst, 8.0 * std::ldexp (peak, -24)) << "peak " << peak;
            }
}
