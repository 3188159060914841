// The tail a host reads from the built bundle (the VST3 tail in samples, as the framework's hosting turns it into
// seconds), against how long the output really goes on: the default preset, the effects off, the delay at full
// feedback, the delay and the reverb at their longest, and a long user response in a cabinet slot (with the
// effects off, so that the response is what rings). Each is measured once with half a second of full-scale
// noise, then silence until the output has stayed below -80 dBFS for a second and a half (longer than the gap
// between two repeats of the delay). The output must stay below from the reported time on, and the report must
// not exceed twice the measured tail and a second.

#include "support/HostedPlugin.h"
#include "support/TailMeasure.h"
#include "support/TestEnvironment.h"
#include "support/WavFixtures.h"

#include "model/CabMicSettingsModel.h"
#include "model/ZarvoConstants.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace zarvo::test;

enum class Setting
{
    defaultPreset,
    effectsOff,
    delayFullFeedback,
    delayAndReverbLongest,
    longUserResponse
};

struct TailCase
{
    Setting setting;
    double rate;
    int block;
};

const char* nameOf (Setting s)
{
    static const char* const names[] = { "default_preset", "effects_off", "delay_full_feedback",
                                         "delay_and_reverb_longest", "long_user_response" };
    return names[(int) s];
}

std::string caseName (const ::testing::TestParamInfo<TailCase>& info)
{
    return std::string (nameOf (info.param.setting)) + "_" + std::to_string ((int) info.param.rate) + "_"
           + std::to_string (info.param.block);
}

void PrintTo (const TailCase& c, std::ostream* os) { *os << nameOf (c.setting) << ", " << c.rate << " Hz, " << c.block; }

// Ten seconds of a room-like response: noise falling 12 dB a second, 24-bit at 48 kHz (the longest the cabinet
// takes).
juce::File longUserResponse()
{
    std::vector<float> response (480000);
    juce::Random random (12);
    for (size_t n = 0; n < response.size(); ++n)
        response[n] = (random.nextFloat() * 2.0f - 1.0f) * 0.5f * (float) std::pow (10.0, -12.0 * (double) n / 48000.0 / 20.0);
    return writeTempFile (makeWav (response, 48000.0, 24), "long-room.wav");
}

class HostTailTest : public ::testing::TestWithParam<TailCase>
{
};
} // namespace

TEST_P (HostTailTest, ReportedTailCoversTheOutputAndNotMuchMore)
{
    const auto c = GetParam();
    HostedPlugin host (c.rate, c.block);
    ASSERT_TRUE (host.isLoaded()) << host.error;
    auto& plugin = host.plugin();

    auto document = host.pluginDocument();
    ASSERT_NE (document, nullptr);
    switch (c.setting)
    {
        case Setting::defaultPreset: break;
        case Setting::effectsOff: setParameterValue (*document, ZarvoIds::fx, 0.0f); break;
        case Setting::delayFullFeedback:
            setParameterValue (*document, ZarvoIds::dlyOn, 1.0f);
            setParameterValue (*document, ZarvoIds::dlyFeedback, 1.0f);
            break;
        case Setting::delayAndReverbLongest:
            for (const auto* id : { ZarvoIds::dlyOn, ZarvoIds::dlyFeedback, ZarvoIds::dlyTime, ZarvoIds::dlyMix, ZarvoIds::reverbOn,
                                    ZarvoIds::reverbTime, ZarvoIds::reverbTone, ZarvoIds::reverbMix })
                setParameterValue (*document, id, 1.0f);
            break;
        case Setting::longUserResponse:
        {
            auto* cabSettings = document->getChildByName ("UserCabSettings");
            ASSERT_NE (cabSettings, nullptr);
            auto* first = cabSettings->getChildByAttribute ("cabId", "0");
            ASSERT_NE (first, nullptr);
            first->setAttribute ("cabState", CabMicSettingsModel::userIr);
            first->setAttribute ("userIRFile", longUserResponse().getFullPathName());
            setParameterValue (*document, ZarvoIds::fx, 0.0f);
            break;
        }
    }
    host.setPluginDocument (*document);
    settle (plugin, c.block);

    // The user response is read and handed over on the plug-in's own threads; the report grows (from a fraction
    // of a second with the effects off) once the slot has it, and the slot then crossfades to it.
    if (c.setting == Setting::longUserResponse)
    {
        ASSERT_TRUE (pumpUntil ([&] { return plugin.getTailLengthSeconds() > 3.0; }, 20000));
        settle (plugin, c.block);
    }

    const double reported = plugin.getTailLengthSeconds();
    ASSERT_TRUE (std::isfinite (reported));
    const auto measured = measureTail (plugin, fullScaleNoise (c.rate, 0.5), c.block, 1.5, reported + 3.0);
    ASSERT_TRUE (measured.ended) << "still sounding " << reported + 3.0 << " s after the input";
    std::cout << "[ tail ] " << nameOf (c.setting) << " " << c.rate << "/" << c.block << ": measured " << measured.seconds
              << " s, reported " << reported << " s (" << std::lround (reported * c.rate) << " samples)" << std::endl;

    EXPECT_GE (reported, measured.seconds);
    EXPECT_LE (reported, 2.0 * measured.seconds + 1.0);
}

INSTANTIATE_TEST_SUITE_P (Settings, HostTailTest,
                          ::testing::Values (TailCase { Setting::defaultPreset, 48000.0, 128 },
                                             TailCase { Setting::defaultPreset, 44100.0, 512 },
                                             TailCase { Setting::effectsOff, 48000.0, 128 },
                                             TailCase { Setting::delayFullFeedback, 48000.0, 128 },
                                             TailCase { Setting::delayAndReverbLongest, 48000.0, 128 },
                                             TailCase { Setting::longUserResponse, 48000.0, 128 }),
                          caseName);
