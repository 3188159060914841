#include "support/ProcessorFixture.h"

#include "engine/graph/EQWithIR.h"
#include "engine/graph/IRSettingProcessor.h"
#include "model/EmbeddedResources.h"

using AmpGraphResponsesTest = zarvo::test::ProcessorFixture;
using zarvo::test::logger;

namespace
{
// The sizes the framework gives the built-in responses at 48 kHz: the 48 kHz files keep their length, the
// 192 kHz ones keep a quarter of it.
int loadedSize (const juce::String& url)
{
    int size = 0;
    juce::String name (url);
    const auto* data = getResourceForUrl (name, size);
    if (data == nullptr)
        return -1;
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (
        wav.createReaderFor (new juce::MemoryInputStream (data, (size_t) size, false), true));
    if (reader == nullptr)
        return -1;
    return (int) std::ceil ((double) reader->lengthInSamples * 48000.0 / reader->sampleRate);
}

// For every slot and band node: the response size it should hold for the model (0 when it plays none).
std::vector<std::pair<int, int>> expectedSizes (const SoundSettings& model)
{
    std::vector<std::pair<int, int>> sizes;
    for (int band = 0; band < 4; ++band)
    {
        const auto& e = model.internalAmpSettings.eqSettings[(size_t) band];
        sizes.push_back ({ loadedSize (e.lowIrFileName), loadedSize (e.highIrFileName) });
    }
    for (const char* slot : { "ampIr", "gainIr", "masterIr" })
    {
        int size = 0;
        for (const auto& s : model.internalAmpSettings.irSettings)
            if (s->name == slot)
                size = loadedSize (s->files.front()->irFileName);
        sizes.push_back ({ size, 0 });
    }
    return sizes;
}

std::vector<std::pair<int, int>> heldSizes (EngineChain& chain)
{
    std::vector<std::pair<int, int>> sizes;
    for (int band = 0; band < 4; ++band)
    {
        auto* eq = dynamic_cast<EQWithIR*> (chain.nodes[2 + band]->getProcessor());
        sizes.push_back ({ eq->lowIr.convolution.getCurrentIRSize(), eq->highIr.convolution.getCurrentIRSize() });
    }
    for (int slot = 0; slot < 3; ++slot)
    {
        auto* ir = dynamic_cast<IRSettingProcessor*> (chain.nodes[6 + slot]->getProcessor());
        sizes.push_back ({ ir->convolution.initialLoadDone.load() ? ir->convolution.getCurrentIRSize() : 0, 0 });
    }
    return sizes;
}

// After a model change: every slot the model has holds its response (a slot the model lacks keeps what it
// had, unplayed), and every band's running side holds its response while the idle side has passed its
// request on; the idle side switches when it next runs.
bool followsModel (EngineChain& chain, const std::vector<std::pair<int, int>>& expected)
{
    const auto held = heldSizes (chain);
    std::atomic<float>* const knobs[] = { chain.bassValue, chain.middleValue, chain.trebbleValue, chain.presenceValue };
    for (int band = 0; band < 4; ++band)
    {
        auto* eq = dynamic_cast<EQWithIR*> (chain.nodes[2 + band]->getProcessor());
        const bool low = knobs[band]->load() < 0.5f;
        const auto i = (size_t) band;
        if ((low ? held[i].first != expected[i].first : held[i].second != expected[i].second)
            || (low ? eq->highIr : eq->lowIr).convolution.hasPendingChange())
            return false;
    }
    for (size_t i = 4; i < expected.size(); ++i)
        if (expected[i].first != 0 && held[i] != expected[i])
            return false;
    return true;
}
} // namespace

TEST_F (AmpGraphResponsesTest, TheNodesHoldTheModelsResponsesFromTheFirstBlockAndFollowAModelChange)
{
    const auto& amps = processor->ampModelList.amps;
    ASSERT_EQ (amps.size(), 4u);

    logger().clear();
    prepare (48000.0, 512);
    auto& chain = processor->engineChain;
    EXPECT_EQ (heldSizes (chain), expectedSizes (*amps[0]));

    for (size_t m : { 1u, 3u, 0u, 2u })
    {
        SCOPED_TRACE (amps[m]->name.toStdString());
        processor->ampModelList.currentAmpIndex = (int) m;
        processor->settingChanged();

        const auto expected = expectedSizes (*amps[m]);
        const std::vector<float> quiet (512, 0.0f);
        for (int attempt = 0; attempt < 400 && ! followsModel (chain, expected); ++attempt)
        {
            run (quiet, 512);
            juce::Thread::sleep (5);
        }
        EXPECT_TRUE (followsModel (chain, expected));
    }
    EXPECT_EQ (logger().lines().size(), 0) << logger().lines().joinIntoString ("\n");
}
