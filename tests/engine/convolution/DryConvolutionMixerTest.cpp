#include "engine/convolution/DryConvolutionMixer.h"

#include "support/ProcessorFixture.h"
#include "support/WavFixtures.h"

#include "model/ZarvoConstants.h"

using namespace zarvo::test;

namespace
{
class DryConvolutionMixerTest : public ProcessorFixture
{
protected:
    void SetUp() override
    {
        ProcessorFixture::SetUp();
        // A 48-sample response like the built-in distance and angle ones: half level, three samples late.
        response = makeWav (delta (48, 3, 0.5f), 48000.0, 24);
        mixer.attachParameters (&processor->parameterTree);
        mixer.setImpulseResponse (response.getData(), (int) response.getSize(), &wet);
    }

    std::vector<float> run (const std::vector<float>& input, int block)
    {
        std::vector<float> out;
        juce::AudioBuffer<float> buffer (1, block);
        for (size_t start = 0; start < input.size(); start += (size_t) block)
        {
            const int n = (int) std::min<size_t> ((size_t) block, input.size() - start);
            buffer.copyFrom (0, 0, input.data() + start, n);
            mixer.process (juce::dsp::AudioBlock<float> (buffer).getSubBlock (0, (size_t) n));
            out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + n);
        }
        return out;
    }

    static std::vector<float> ramp (int n)
    {
        std::vector<float> x ((size_t) n);
        for (int i = 0; i < n; ++i)
            x[(size_t) i] = std::sin (0.01f * (float) i * (float) i) * 0.5f;
        return x;
    }

    juce::MemoryBlock response;
    std::atomic<float> wet { 0.0f };
    DryConvolutionMixer mixer;
};
} // namespace

TEST_F (DryConvolutionMixerTest, LoadsTheWholeResponseOfItsRealSizeOnTheSharedQueue)
{
    ASSERT_NE (mixer.convolution, nullptr);
    // The framework writes this file with a longer header than the built-in ones: a fixed byte count would
    // cut its last samples off.
    EXPECT_GT (response.getSize(), (size_t) 224);
    mixer.prepare ({ 48000.0, 513, 1 });
    EXPECT_EQ (mixer.convolution->getCurrentIRSize(), 48);
}

TEST_F (DryConvolutionMixerTest, WeightZeroIsIdentityAndOneIsTheConvolution)
{
    const auto x = ramp (4000);
    const struct { float wet; float dryShare; float wetShare; } cases[] = {
        { 0.0f, 1.0f, 0.0f }, { 1.0f, 0.0f, 1.0f }, { 0.25f, 0.75f, 0.25f },
        { -0.3f, 1.0f, 0.0f }, { 1.7f, 0.0f, 1.0f }, { std::numeric_limits<float>::quiet_NaN(), 1.0f, 0.0f },
    };
    for (const auto& c : cases)
    {
        wet = c.wet;
        mixer.prepare ({ 48000.0, 513, 1 });
        mixer.convolution->reset();
        const auto y = run (x, 300);
        for (size_t i = 0; i < x.size(); ++i)
        {
            const float convolved = i >= 3 ? 0.5f * x[i - 3] : 0.0f;
            ASSERT_NEAR (y[i], c.dryShare * x[i] + c.wetShare * convolved, 1e-5f) << "wet " << c.wet << " at " << i;
        }
    }
}

TEST_F (DryConvolutionMixerTest, AMovedParameterIsFollowedWithinFiftyMilliseconds)
{
    wet = 0.0f;
    mixer.prepare ({ 48000.0, 480, 1 });
    const auto x = ramp (48000);
    run (std::vector<float> (x.begin(), x.begin() + 4800), 480);

    wet = 1.0f;
    const auto y = run (x, 480);
    for (size_t i = 2400 + 480; i < x.size(); ++i)
        ASSERT_NEAR (y[i], 0.5f * x[i - 3], 1e-5f) << i;
}

TEST_F (DryConvolutionMixerTest, WithoutAResponseTheBlockPassesUnchanged)
{
    DryConvolutionMixer empty;
    empty.attachParameters (&processor->parameterTree);
    empty.prepare ({ 48000.0, 64, 1 });
    juce::AudioBuffer<float> buffer (1, 64);
    for (int i = 0; i < 64; ++i)
        buffer.setSample (0, i, (float) i);
    empty.process (juce::dsp::AudioBlock<float> (buffer));
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ (buffer.getSample (0, i), (float) i);
}
