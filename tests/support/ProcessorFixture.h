#pragma once

#include "engine/ZarvoAudioProcessor.h"
#include "engine/amp/AmpProcessor.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace zarvo::test
{
// A processor hosted the way a host would: created on the message thread, with helpers to prepare it,
// set parameters and push blocks through it.
class ProcessorFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        logger().clear();
        processor = std::make_unique<ZarvoAudioProcessor>();
    }

    void TearDown() override { processor.reset(); }

    void prepare (double rate, int block, int inputs = 2, int outputs = 2)
    {
        processor->setPlayConfigDetails (inputs, outputs, rate, block);
        processor->prepareToPlay (rate, block);
    }

    // Ends the mutes that follow a preparation, the processor's and the amplifier node's, so a test hears
    // the chain at once.
    static void endMutes (ZarvoAudioProcessor& p)
    {
        p.muteState.store (ZarvoAudioProcessor::muteIdle);
        for (auto* node : p.engineChain.nodes)
            if (auto* amp = dynamic_cast<AmpProcessor*> (node->getProcessor()))
                amp->muteState.store (0);
    }

    void setParameter (const juce::String& id, float value)
    {
        auto* parameter = processor->parameterTree.getParameter (id);
        ASSERT_NE (parameter, nullptr) << id;
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    // Runs the processor over `input` (mono) in blocks of `block` samples with `channels` channels and
    // returns channel `outChannel` of the output.
    std::vector<float> run (const std::vector<float>& input, int block, int channels = 2, int outChannel = 0)
    {
        std::vector<float> out;
        out.reserve (input.size());
        juce::AudioBuffer<float> buffer (channels, block);
        juce::MidiBuffer midi;
        for (size_t start = 0; start < input.size(); start += (size_t) block)
        {
            const int n = (int) std::min<size_t> ((size_t) block, input.size() - start);
            buffer.setSize (channels, n, false, false, true);
            for (int ch = 0; ch < channels; ++ch)
                buffer.copyFrom (ch, 0, input.data() + start, n);
            processor->processBlock (buffer, midi);
            out.insert (out.end(), buffer.getReadPointer (outChannel), buffer.getReadPointer (outChannel) + n);
        }
        return out;
    }

    std::unique_ptr<ZarvoAudioProcessor> processor;
};
} // namespace zarvo::test
