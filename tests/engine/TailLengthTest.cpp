// The tail the processor reports to hosts: how long its output goes on after the input stops, for the settings as
// they are, so that a host that stops processing a silent track or ends a bounce that long after the last note
// cuts nothing above -80 dBFS, and does not run on for much longer than needed. The figures are checked against
// measurements here, with the loudest input at the loudest settings and at several host rates and block sizes;
// the host's view through the built bundle is HostTailTest.

#include "support/AllocationCounter.h"
#include "support/ProcessorFixture.h"
#include "support/TailMeasure.h"
#include "support/WavFixtures.h"

#include "ReferenceGuitar.h"
#include "model/ZarvoConstants.h"

#include <atomic>
#include <cmath>
#include <thread>

using namespace zarvo::test;

namespace
{
constexpr double inf = std::numeric_limits<double>::infinity();

// The figures as the stages give them: the delay's repeats (level over the input, period, fall) and the reverb's
// decay (wet gain, dry gain, fall).
DelayPedal::Repeats repeatsOf (double levelDb, double period, double dbPerSecond) { return { levelDb, period, dbPerSecond }; }
ReverbPedal::Decay decayOf (double wetGainDb, double dryGain, double dbPerSecond) { return { wetGainDb, dryGain, dbPerSecond }; }
} // namespace

// The ringing of the delay and the reverb after it, where it has a plain answer: a stage alone falls from where it
// starts to the threshold at its rate (the delay after holding its last period once); two in a row follow the
// slower one, lifted by what the faster one feeds it; nothing that rings gives nothing; a loop that does not fall
// never ends.
TEST (TailLength, RingingOfTheDelayAndTheReverb)
{
    const DelayPedal::Repeats noRepeats;
    const auto noReverb = decayOf (-inf, 1.0, inf);
    EXPECT_EQ (EngineChain::ringingSeconds (10.0, noRepeats, noReverb, false, -80.0), 0.0);
    EXPECT_EQ (EngineChain::ringingSeconds (-inf, repeatsOf (0.0, 0.5, 10.0), decayOf (0.0, 0.0, 10.0), true, -80.0), 0.0);

    // The reverb alone: from 10 + 5 dB down to -80 at 19 dB/s.
    EXPECT_NEAR (EngineChain::ringingSeconds (10.0, noRepeats, decayOf (5.0, 0.5, 19.0), true, -80.0), 95.0 / 19.0, 1.0e-6);
    // The delay alone: its last period once more at 10 - 3 dB, then down to -80 at 7 dB/s; without feedback the
    // one period only.
    EXPECT_NEAR (EngineChain::ringingSeconds (10.0, repeatsOf (-3.0, 0.5, 7.0), noReverb, false, -80.0), 0.5 + 87.0 / 7.0, 1.0e-6);
    EXPECT_NEAR (EngineChain::ringingSeconds (10.0, repeatsOf (-3.0, 0.5, inf), noReverb, false, -80.0), 0.5, 1.0e-6);
    // A level that is below the threshold to begin with.
    EXPECT_EQ (EngineChain::ringingSeconds (-100.0, repeatsOf (0.0, 0.5, 7.0), decayOf (10.0, 1.0, 5.0), true, -80.0), 0.0);

    // Both: the slower sets the pace; the result lies beyond either alone, and below their sum.
    const auto delay = repeatsOf (6.0, 1.0, 3.5);
    const auto reverb = decayOf (11.0, 0.0, 4.7);
    const double delayAlone = EngineChain::ringingSeconds (21.0, delay, noReverb, false, -80.0);
    const double reverbAlone = EngineChain::ringingSeconds (21.0, noRepeats, reverb, true, -80.0);
    const double both = EngineChain::ringingSeconds (21.0, delay, reverb, true, -80.0);
    EXPECT_GT (both, std::max (delayAlone, reverbAlone));
    EXPECT_LT (both, delayAlone + reverbAlone);
    // Equal rates take the limit of the formula smoothly.
    const double equal = EngineChain::ringingSeconds (21.0, repeatsOf (6.0, 1.0, 4.7), reverb, true, -80.0);
    const double near = EngineChain::ringingSeconds (21.0, repeatsOf (6.0, 1.0, 4.7 * (1.0 + 1.0e-7)), reverb, true, -80.0);
    EXPECT_NEAR (equal, near, 1.0e-3);

    EXPECT_EQ (EngineChain::ringingSeconds (0.0, repeatsOf (inf, 0.5, 0.0), noReverb, false, -80.0), inf);
    EXPECT_EQ (EngineChain::ringingSeconds (0.0, repeatsOf (3.0, 0.5, -1.0), noReverb, false, -80.0), inf);
}

namespace
{
class TailLengthTest : public ProcessorFixture
{
protected:
    // Prepared, the processor's mutes over and, when the delay is on, its response in place (it loads on the
    // loader's thread).
    void start (double rate, int block)
    {
        prepare (rate, block);
        juce::AudioBuffer<float> silence (2, block);
        juce::MidiBuffer midi;
        const int blocks = (int) (rate * 0.4) / block + 1;
        for (int b = 0; b < blocks; ++b)
        {
            silence.clear();
            processor->processBlock (silence, midi);
            if (b % 8 == 0)
                std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
        // (A line that is switched off is not run, and takes its response only once it is.)
        const auto& effects = processor->engineChain.postAmpMonoEngine;
        for (int tries = 0; tries < 500 && effects.effectsOn() && pedalSwitchOn (effects.delayOnValue); ++tries)
        {
            const auto* line = effects.delay.delayLine.get();
            if (line == nullptr || line->hasResponse())
                break;
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
            silence.clear();
            processor->processBlock (silence, midi);
        }
    }

    // The amplifier as loud as it gets: input and master up, the tone knobs at full, the overdrive's level at full
    // into a clean drive setting (the loudest of all that was tried).
    void loudestAmplifier()
    {
        for (const auto* id : { ZarvoIds::input, ZarvoIds::master, ZarvoIds::bass, ZarvoIds::middle, ZarvoIds::trebble,
                                ZarvoIds::presence, ZarvoIds::odOn, ZarvoIds::odLevel })
            setParameter (id, 1.0f);
        setParameter (ZarvoIds::drive, 0.0f);
        setParameter (ZarvoIds::odDrive, 0.0f);
    }

    void setAll (std::initializer_list<std::pair<const char*, float>> values)
    {
        for (const auto& [id, value] : values)
            setParameter (id, value);
    }
};

// The synthesised guitar's first second, raised to full scale.
std::vector<float> loudGuitar (double rate)
{
    auto guitar = zarvo::render::synthesiseGuitar (zarvo::render::GuitarPhrase::excerpt, rate);
    guitar.resize ((size_t) rate);
    float peak = 0.0f;
    for (auto x : guitar)
        peak = std::max (peak, std::abs (x));
    for (auto& x : guitar)
        x /= peak;
    return guitar;
}
} // namespace

// The loudest inputs (full-scale noise, the guitar at full scale) at the loudest settings, where the reported
// figure must hold with the least to spare: the cabinet off, every pedal off; the reverb long and damped, at
// 44.1 kHz through the rate converters; a fast delay with the output knob at full at 96 kHz; a very short delay
// at full feedback into a long reverb in 64-sample blocks. The output stays below -80 dBFS from the reported time
// on, and the figure is not more than twice the measured tail and a second.
TEST_F (TailLengthTest, HoldsForTheLoudestInputAtTheLoudestSettings)
{
    struct Case
    {
        const char* name;
        double rate;
        int block;
        std::initializer_list<std::pair<const char*, float>> settings;
    };
    const Case cases[] = {
        { "cabinet off, effects off", 48000.0, 128, { { ZarvoIds::cabOn, 0.0f }, { ZarvoIds::fx, 0.0f } } },
        { "long damped reverb", 44100.0, 512,
          { { ZarvoIds::reverbOn, 1.0f }, { ZarvoIds::reverbTime, 0.8f }, { ZarvoIds::reverbTone, 0.0f }, { ZarvoIds::reverbMix, 0.6f } } },
        { "fast delay, output at full", 96000.0, 256,
          { { ZarvoIds::output, 1.0f }, { ZarvoIds::dlyOn, 1.0f }, { ZarvoIds::dlyTime, 0.1f }, { ZarvoIds::dlyFeedback, 0.7f },
            { ZarvoIds::reverbOn, 0.0f } } },
        { "short delay at full feedback into a reverb", 48000.0, 64,
          { { ZarvoIds::dlyOn, 1.0f }, { ZarvoIds::dlyTime, 0.02f }, { ZarvoIds::dlyFeedback, 1.0f }, { ZarvoIds::dlyMix, 1.0f },
            { ZarvoIds::reverbOn, 1.0f }, { ZarvoIds::reverbTime, 0.75f }, { ZarvoIds::reverbMix, 0.3f } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        processor = std::make_unique<ZarvoAudioProcessor>();
        loudestAmplifier();
        setAll (c.settings);
        start (c.rate, c.block);
        const double reported = processor->getTailLengthSeconds();

        for (const auto& [input, burst] : { std::pair { "noise", fullScaleNoise (c.rate, 0.5) },
                                            std::pair { "guitar", loudGuitar (c.rate) } })
        {
            // No case here has a gap longer than 0.1 s between repeats.
            const auto measured = measureTail (*processor, burst, c.block, 0.5, reported + 2.0);
            ASSERT_TRUE (measured.ended) << input;
            EXPECT_GE (reported, measured.seconds) << input;
            EXPECT_LE (reported, 2.0 * measured.seconds + 1.0) << input;
        }
    }
}

// The figure follows what is switched and turned, at once and from any thread, and asking allocates nothing:
// the effects switch, a pedal's switch, its knobs, the cabinet switch and the output knob, and a long user
// response in a cabinet slot.
TEST_F (TailLengthTest, FollowsSwitchesKnobsAndResponses)
{
    EXPECT_EQ (processor->getTailLengthSeconds(), 0.0) << "nothing sounds before the first preparation";
    start (48000.0, 512);

    const auto tail = [this] {
        double seconds = 0.0;
        {
            ScopedAllocationCount count;
            seconds = processor->getTailLengthSeconds();
        }
        if (AllocationCounter::isAvailable())
            EXPECT_EQ (AllocationCounter::allocations(), 0);
        EXPECT_TRUE (std::isfinite (seconds));
        return seconds;
    };

    const double preset = tail(); // the default preset: the reverb on at 0.45
    setParameter (ZarvoIds::fx, 0.0f);
    const double effectsOff = tail();
    EXPECT_LT (effectsOff, 0.5);
    EXPECT_GT (preset, effectsOff + 0.5);
    setParameter (ZarvoIds::cabOn, 0.0f);
    EXPECT_NE (tail(), effectsOff);
    setParameter (ZarvoIds::cabOn, 1.0f);
    setParameter (ZarvoIds::fx, 1.0f);
    EXPECT_EQ (tail(), preset);

    setParameter (ZarvoIds::reverbTime, 0.9f);
    const double longReverb = tail();
    EXPECT_GT (longReverb, preset + 2.0);
    setParameter (ZarvoIds::reverbOn, 0.0f);
    EXPECT_LT (tail(), effectsOff + 0.1);

    setParameter (ZarvoIds::dlyOn, 1.0f);
    setParameter (ZarvoIds::dlyFeedback, 0.5f);
    const double someFeedback = tail();
    setParameter (ZarvoIds::dlyFeedback, 1.0f);
    const double fullFeedback = tail();
    setParameter (ZarvoIds::dlyTime, 1.0f);
    const double longDelay = tail();
    EXPECT_GT (someFeedback, effectsOff + 0.5);
    EXPECT_GT (fullFeedback, someFeedback + 2.0);
    EXPECT_GT (longDelay, fullFeedback + 5.0);

    // The output knob sets the level everything after the cabinet rings from: 6 dB less, at the repeats'
    // 3.5 dB a second, is 1.7 s less.
    setParameter (ZarvoIds::output, 0.2f);
    EXPECT_NEAR (tail(), longDelay - 6.0 / 3.52, 0.1);
    setParameter (ZarvoIds::output, 0.5f);
    setParameter (ZarvoIds::dlyOn, 0.0f);

    // A user response of eight seconds falling 15 dB a second in the first slot: the figure grows once the slot
    // has taken it in, by about the response's fall to where it no longer counts; bypassing the slot and the
    // second slot's built-in cabinet bring it back.
    std::vector<float> response ((size_t) (48000 * 8));
    juce::Random random (5);
    for (size_t n = 0; n < response.size(); ++n)
        response[n] = (random.nextFloat() * 2.0f - 1.0f) * 0.5f * (float) std::pow (10.0, -15.0 * (double) n / 48000.0 / 20.0);
    const auto file = writeTempFile (makeWav (response, 48000.0, 24), "falling-room.wav");
    const double builtIn = tail();
    processor->cabMicSettingsModel.setUserIrFile (CabMicSettingsModel::cab1, file.getFullPathName());
    ASSERT_TRUE (pumpUntil ([&] { return tail() > builtIn + 3.0; }, 10000));
    EXPECT_LT (tail(), builtIn + 8.5);
    processor->cabMicSettingsModel.setBypassed (CabMicSettingsModel::cab1);
    EXPECT_TRUE (pumpUntil ([&] { return tail() < builtIn + 0.02; }, 5000));
}

// Hosts ask on threads of their own while the audio thread plays and the message thread prepares, changes the
// model and loads user responses: every answer is a time, and nothing races (the thread sanitizer's run).
TEST_F (TailLengthTest, AskedOnAnyThreadWhileEverythingChangesCrossThread)
{
    std::atomic<bool> running { true };
    std::atomic<long> answers { 0 };
    std::atomic<bool> allSound { true };
    std::thread asker ([&] {
        while (running.load())
        {
            const double seconds = processor->getTailLengthSeconds();
            if (! (seconds >= 0.0 && seconds < 3600.0))
                allSound = false;
            ++answers;
        }
    });

    std::vector<float> response (9600);
    for (size_t n = 0; n < response.size(); ++n)
        response[n] = (float) std::exp (-(double) n / 800.0) * (n % 3 == 0 ? 1.0f : -0.5f);
    const auto file = writeTempFile (makeWav (response, 44100.0, 16), "short-room.wav");

    const struct
    {
        double rate;
        int block;
    } settings[] = { { 48000.0, 256 }, { 44100.0, 512 }, { 96000.0, 64 } };
    for (int round = 0; round < 6; ++round)
    {
        const auto& s = settings[round % 3];
        prepare (s.rate, s.block);
        processor->chooseModel (round % (int) processor->ampModelList.amps.size());
        if (round == 2)
            processor->cabMicSettingsModel.setUserIrFile (CabMicSettingsModel::cab2, file.getFullPathName());
        setParameter (ZarvoIds::dlyOn, round % 2 == 0 ? 1.0f : 0.0f);
        setParameter (ZarvoIds::reverbTime, 0.2f * (float) round);

        juce::AudioBuffer<float> buffer (2, s.block);
        juce::MidiBuffer midi;
        const auto noise = fullScaleNoise (s.rate, 0.05);
        for (int b = 0; b < 40; ++b)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < s.block; ++i)
                    buffer.setSample (ch, i, noise[(size_t) ((b * s.block + i) % (int) noise.size())]);
            processor->processBlock (buffer, midi);
            if (b % 10 == 0)
                pumpMessages (1);
        }
    }

    running = false;
    asker.join();
    EXPECT_TRUE (allSound.load());
    EXPECT_GT (answers.load(), 100);
}
