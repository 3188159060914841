/*
 * Tests the chain's input stage, which scales a block in place by a gain taken from the input
 * value and the current amp model's first min/max pair. The fixture builds its own EngineChain
 * over the processor's tree and cabinet model, but with a local model list and meter, so each test
 * can add models and set the current index freely. runStage stores the input value, wraps a copy
 * of the samples in a one-channel buffer, runs the stage and returns the copy.
 */
#include "support/ProcessorFixture.h"

#include "model/ZarvoConstants.h"

namespace
{
// An engine chain of its own over the processor's parameters, with a model list the test controls.
class InputStageTest : public zarvo::test::ProcessorFixture
{
protected:
    // The chain is built after the base SetUp, because it needs the processor's tree and cabinet
    // model.
    void SetUp() override
    {
        ProcessorFixture::SetUp();
        chain = std::make_unique<EngineChain> (&processor->parameterTree, &models, &processor->cabMicSettingsModel, &meter);
    }

    // The chain's cabinet observes the processor's cabinet model: the chain goes before the processor.
    void TearDown() override
    {
        // Reset here, before the base TearDown; the member's own destructor would run only after
        // it.
        chain.reset();
        ProcessorFixture::TearDown();
    }

    void addModel (float min, float max)
    {
        auto model = std::make_shared<SoundSettings>();
        // Only pair 0 is set: the stage reads it as the decibel range of the input knob.
        model->maxMinSettings[0] = { min, max };
        models.amps.push_back (model);
    }

    std::vector<float> runStage (float input, const std::vector<float>& samples)
    {
        chain->inputValue->store (input);
        auto copy = samples;
        float* data = copy.data();
        // The buffer refers to the copy's storage instead of owning its own, so the stage's
        // in-place result lands in copy.
        juce::AudioBuffer<float> buffer (&data, 1, (int) copy.size());
        chain->processInputStage (buffer);
        return copy;
    }

    AmpModelList models;
    FFAU::LevelMeterSource meter;
    std::unique_ptr<EngineChain> chain;
};

// Mixed signs and sizes, including a very small value, so the exact cases are checked bit for bit.
const std::vector<float> probe { 0.5f, -0.25f, 1.0e-3f, 0.123456789f, -1.0f, 3.0e-20f };
} // namespace

TEST_F (InputStageTest, GainTable)
{
    // The input places a decibel value linearly between min and max, and that value becomes an
    // amplitude. For example, -24..24 at 0.75 gives 12 dB, about ×3.981, and -40..0 at 0.5 gives
    // -20 dB, ×0.1. Input 0 gives a gain of 0 rather than the minimum's decibels.
    const struct { float min, max, input; double gain; } cases[] = {
        { -24.0f, 24.0f, 0.5f, 1.0 },           // dB 0: left untouched
        { -24.0f, 24.0f, 0.0f, 0.0 },           // the lowest position silences
        { -24.0f, 24.0f, 1.0f, 15.848931924611133 },
        { -24.0f, 24.0f, 0.75f, 3.9810717055349722 },
        { -10.0f, 30.0f, 0.25f, 1.0 },
        { -10.0f, 30.0f, 0.0f, 0.0 },
        { -10.0f, 30.0f, 1.0f, 31.622776601683793 },
        { -40.0f, 0.0f, 0.5f, 0.1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.min) + ".." + juce::String (c.max) + " at " + juce::String (c.input));
        models.amps.clear();
        addModel (c.min, c.max);
        const auto out = runStage (c.input, probe);
        for (size_t i = 0; i < probe.size(); ++i)
        {
            // Gains of 0 and 1 must come out exact; other gains may differ by a relative 1e-6.
            if (c.gain == 1.0 || c.gain == 0.0)
                EXPECT_EQ (out[i], (float) (probe[i] * c.gain)) << i; // bit-exact
            else
                EXPECT_NEAR (out[i], probe[i] * c.gain, std::abs (probe[i] * c.gain) * 1.0e-6) << i;
        }
    }
}

// Index 7 among five models falls back to model 0 (-24..24), where 0.5 means 0 dB and the probe
// passes unchanged. Index 2 is a -6..6 model, so full input gives 6 dB, about ×1.995.
TEST_F (InputStageTest, IndexBeyondTheListUsesTheFirstModel)
{
    addModel (-24.0f, 24.0f);
    for (int i = 0; i < 4; ++i)
        addModel (-6.0f, 6.0f);
    models.currentAmpIndex.store (7);
    EXPECT_EQ (runStage (0.5f, probe), probe);

    models.currentAmpIndex.store (2);
    const auto out = runStage (1.0f, probe);
    EXPECT_NEAR (out[0], 0.5 * 1.9952623149688795, 1.0e-6);
}

// With an empty model list the block is untouched, even at input 0, which would otherwise silence
// it.
TEST_F (InputStageTest, NoModelLeavesTheBlockUnchanged)
{
    EXPECT_EQ (runStage (0.0f, probe), probe);
}
