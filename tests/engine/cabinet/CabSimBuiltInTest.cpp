#include "support/ProcessorFixture.h"

#include "model/ZarvoConstants.h"

#include <random>

using namespace zarvo::test;

namespace
{
using Slot = CabMicSettingsModel::CabIdentifier;

// The processor's own cabinet with the built-in cabinet setup and responses.
class CabSimBuiltInTest : public ProcessorFixture
{
protected:
    CabSimEngine& engine() { return processor->engineChain.cabSimEngine; }
    CabMicSettingsModel& model() { return processor->cabMicSettingsModel; }

    void prepareEngine() { engine().prepare ({ 48000.0, 1024, 1 }); }

    void expectMicrophoneLoaded (int slot, const std::string& what)
    {
        auto& cabSim = engine().microphones.cabSims[(size_t) slot];
        for (int k = 0; k < CabSim::numPositions; ++k)
            EXPECT_GT (cabSim.positionConvolutions[(size_t) k]->getCurrentIRSize(), 1000) << what << " position " << k;
        // The distance and angle responses, 48 samples on the 48 kHz road.
        for (auto* mixer : { &cabSim.distanceMixer, &cabSim.angleMixer })
        {
            ASSERT_NE (mixer->convolution, nullptr) << what;
            EXPECT_EQ (mixer->convolution->getCurrentIRSize(), 48) << what;
        }
    }
};
} // namespace

TEST_F (CabSimBuiltInTest, TheProcessorFindsEveryResponseOfItsStartingMicrophones)
{
    ASSERT_FALSE (model().cabs.empty()) << "no built-in cabinet setup";
    EXPECT_EQ (logger().countStartingWith ("WARNING: "), 0) << logger().lines().joinIntoString ("\n");

    // The cabinet runs at 48 kHz whatever the host's rate.
    for (double rate : { 48000.0, 44100.0, 96000.0 })
    {
        prepare (rate, 512);
        expectMicrophoneLoaded (0, "slot 0 at " + std::to_string ((int) rate));
        expectMicrophoneLoaded (1, "slot 1 at " + std::to_string ((int) rate));
    }
}

TEST_F (CabSimBuiltInTest, EveryBuiltInMicrophoneLoadsItsFiveResponses)
{
    ASSERT_FALSE (model().cabs.empty());
    for (int c = 0; c < (int) model().cabs.size(); ++c)
    {
        for (int m = 0; m < (int) model().cabs[(size_t) c]->mics.size(); ++m)
        {
            model().setCabIndex (Slot::cab2, c);
            model().setCurrentMicIndex (Slot::cab2, m);
            pumpMessages (10);
            prepareEngine();
            expectMicrophoneLoaded (1, "cabinet " + std::to_string (c) + " microphone " + std::to_string (m));
        }
    }
    EXPECT_EQ (logger().countStartingWith ("WARNING: "), 0) << logger().lines().joinIntoString ("\n");
}

// Moving a microphone from one edge of the speaker to the other in steps of 0.01 while audio runs: no step
// between neighbouring positions changes the level by 1 dB or more, for every built-in microphone. Each
// step hears the same noise, so the level differences come from the responses alone.
TEST_F (CabSimBuiltInTest, SweepingEachMicrophoneAcrossTheSpeakerChangesTheLevelInSmallSteps)
{
    ASSERT_FALSE (model().cabs.empty());
    setParameter (ZarvoIds::micsCrossfader, 0.0f);
    setParameter (ZarvoIds::cabOn, 1.0f);
    auto* position = processor->parameterTree.getRawParameterValue (ZarvoIds::mic1Position);

    const int block = 1024;
    juce::AudioBuffer<float> buffer (1, block);
    std::mt19937 rng (5);
    std::normal_distribution<float> noise (0.0f, 0.1f);
    auto runBlock = [&]
    {
        for (int i = 0; i < block; ++i)
            buffer.setSample (0, i, noise (rng));
        engine().process (buffer);
        double sum = 0.0;
        for (int i = 0; i < block; ++i)
            sum += (double) buffer.getSample (0, i) * buffer.getSample (0, i);
        return sum;
    };

    for (int c = 0; c < (int) model().cabs.size(); ++c)
    {
        for (int m = 0; m < (int) model().cabs[(size_t) c]->mics.size(); ++m)
        {
            const std::string what = "cabinet " + std::to_string (c) + " microphone " + std::to_string (m);
            model().setCabIndex (Slot::cab1, c);
            model().setCurrentMicIndex (Slot::cab1, m);
            pumpMessages (10);
            position->store (0.0f);
            prepareEngine();
            for (int b = 0; b < 20; ++b)
                runBlock();

            double previous = 0.0, worst = 0.0;
            for (int k = 0; k <= 100; ++k)
            {
                // Every step hears the same noise, so only the response changes the level.
                position->store ((float) k / 100.0f);
                rng.seed (5);
                for (int b = 0; b < 3; ++b)
                    runBlock(); // the mixer's 50 ms glide
                double sum = 0.0;
                for (int b = 0; b < 2; ++b)
                    sum += runBlock();
                const double level = 10.0 * std::log10 (sum / (2.0 * block));
                if (k > 0)
                    worst = std::max (worst, std::abs (level - previous));
                previous = level;
            }
            // The steps come out near 0.02 dB; switching pairs at the quarter points with a gliding weight
            // made steps of 0.2 to 0.3 dB with these responses.
            EXPECT_LT (worst, 1.0) << what;
            EXPECT_LT (worst, 0.1) << what;
            RecordProperty (what, std::to_string (worst));
        }
    }
}
