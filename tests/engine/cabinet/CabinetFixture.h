#pragma once

#include "engine/cabinet/CabSimEngine.h"
#include "model/CabMicSettingsModel.h"
#include "model/SoundSettings.h"
#include "model/ZarvoConstants.h"
#include "support/ProcessorFixture.h"
#include "support/WavFixtures.h"

#include <map>
#include <mutex>

namespace zarvo::test
{
// A cabinet engine of its own on a processor's parameter tree and queue, with a cabinet setup and impulse
// responses made here:
//  - cabinet 0 "Delays": microphone 0 "D1" whose file j is a single impulse delayed by j + 1 samples;
//    microphone 1 "D2" the same delayed by j + 11;
//  - cabinet 1 "Tones": microphone 0 "T1" whose file j is the two-tap response 1, tapGain(j), so that the five
//    positions have different levels at low frequencies.
// The distance and angle responses are unit impulses, so those mixers pass the signal whatever their value.
class CabinetFixture : public ProcessorFixture
{
protected:
    static constexpr float normalisedImpulse = 0.125f; // the framework's normalisation of a single impulse
    static constexpr float micGain = 3.9810717f;
    static constexpr float bypassGain = 0.5011872f;

    static float tapGain (int j) { return -0.6f + 0.3f * (float) j; }

    void SetUp() override
    {
        ProcessorFixture::SetUp();

        for (int j = 0; j < 5; ++j)
        {
            addResource ("d1_" + juce::String (j), makeWav (delta (16, j + 1), 48000.0, 24));
            addResource ("d2_" + juce::String (j), makeWav (delta (32, j + 11), 48000.0, 24));
            auto taps = delta (8, 0);
            taps[1] = tapGain (j);
            addResource ("t1_" + juce::String (j), makeWav (taps, 48000.0, 24));
        }
        addResource (DualMicrophoneProcessor::distanceResponse, makeWav (delta (48, 0), 48000.0, 24));
        addResource (DualMicrophoneProcessor::angleResponse, makeWav (delta (48, 0), 48000.0, 24));

        model = std::make_unique<CabMicSettingsModel>();
        const auto setup = juce::parseXML (setupXml());
        model->readCabSetup (*setup);

        soundSettings = std::make_shared<SoundSettings>();
        soundSettings->maxMinSettings[1] = { -10.0f, 10.0f };

        setParameter (ZarvoIds::output, 0.5f);
        setParameter (ZarvoIds::micsCrossfader, 0.0f);
        setParameter (ZarvoIds::mic1Position, 0.0f);
        setParameter (ZarvoIds::mic2Position, 0.0f);
        setParameter (ZarvoIds::cabOn, 1.0f);

        logger().clear(); // the processor's own engine may miss built-in data the fixture does not need
        makeEngine();
    }

    void TearDown() override
    {
        // The engine's microphones listen to the processor: they go first.
        engine.reset();
        ProcessorFixture::TearDown();
    }

    void makeEngine()
    {
        engine.reset();
        engine = std::make_unique<CabSimEngine> (&processor->parameterTree, model.get(),
                                                 [this] (const juce::String& name, int& size) { return lookUp (name, size); });
        engine->setSoundSettings (soundSettings);
        prepareEngine();
    }

    void prepareEngine (int block = 512) { engine->prepare ({ 48000.0, (juce::uint32) block, 1 }); }

    // Delivers the model's notifications and the user files' reads, then lets every handed-over response
    // load (preparation loads whatever is pending before it returns).
    void settle()
    {
        pumpMessages (20);
        waitForReads();
        prepareEngine();
    }

    // Runs the message loop until no user file is being read, of one slot or of both (at most ten seconds).
    void waitForReads (int slot = -1)
    {
        for (int i = 0; i < 1000 && readsRunning (slot); ++i)
            pumpMessages (10);
        ASSERT_FALSE (readsRunning (slot)) << "a user file's read did not end";
    }

    bool readsRunning (int slot = -1) const
    {
        return (slot != 1 && engine->microphones.isReadingUserFile (0)) || (slot != 0 && engine->microphones.isReadingUserFile (1));
    }

    std::vector<float> impulseOut (int length = 512)
    {
        juce::AudioBuffer<float> buffer (1, length);
        buffer.clear();
        buffer.setSample (0, 0, 1.0f);
        engine->process (buffer);
        return { buffer.getReadPointer (0), buffer.getReadPointer (0) + length };
    }

    // Expects exactly the listed (delay, value) taps and zeros elsewhere.
    static void expectTaps (const std::vector<float>& out, std::vector<std::pair<int, float>> taps, const std::string& what)
    {
        for (int i = 0; i < (int) out.size(); ++i)
        {
            float expected = 0.0f;
            for (const auto& [delay, value] : taps)
                if (delay == i)
                    expected += value;
            ASSERT_NEAR (out[(size_t) i], expected, 1e-4f) << what << " at " << i;
        }
    }

    const char* lookUp (const juce::String& name, int& size)
    {
        const std::lock_guard<std::mutex> lock (lookupMutex);
        requested.add (name);
        const auto it = resources.find (name.fromLastOccurrenceOf ("memory:", false, false));
        if (it == resources.end())
            return nullptr;
        size = (int) it->second.getSize();
        return static_cast<const char*> (it->second.getData());
    }

    juce::StringArray takeRequested()
    {
        const std::lock_guard<std::mutex> lock (lookupMutex);
        auto names = requested;
        requested.clear();
        return names;
    }

    void addResource (const juce::String& name, juce::MemoryBlock bytes) { resources[name] = std::move (bytes); }

    static juce::String setupXml()
    {
        juce::String xml = "<CabSimSetup>";
        const struct { const char* cab; const char* mics[2]; const char* prefixes[2]; } cabs[] = {
            { "Delays", { "D1", "D2" }, { "d1_", "d2_" } },
            { "Tones", { "T1", nullptr }, { "t1_", nullptr } },
        };
        for (const auto& cab : cabs)
        {
            xml << "<CabSetting name=\"" << cab.cab << "\">";
            for (int m = 0; m < 2 && cab.mics[m] != nullptr; ++m)
            {
                xml << "<MicSetup name=\"" << cab.mics[m] << "\" gfxPrefix=\"g\"><IRFiles>";
                for (int j = 0; j < 5; ++j)
                    xml << "<IRFile name=\"memory:" << cab.prefixes[m] << j << "\"/>";
                xml << "</IRFiles></MicSetup>";
            }
            xml << "</CabSetting>";
        }
        return xml + "</CabSimSetup>";
    }

    std::map<juce::String, juce::MemoryBlock> resources;
    std::mutex lookupMutex;
    juce::StringArray requested;
    std::unique_ptr<CabMicSettingsModel> model;
    std::shared_ptr<SoundSettings> soundSettings;
    std::unique_ptr<CabSimEngine> engine;
};
} // namespace zarvo::test
