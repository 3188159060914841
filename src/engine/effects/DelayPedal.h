#pragma once

#include "engine/DspBase.h"
#include "engine/effects/LofiDelayLine.h"

#include <atomic>
#include <limits>
#include <memory>

// The lo-fi delay: up to one second, every repeat darker than the last.
class DelayPedal : public ZarvoDspBase<float>
{
public:
    DelayPedal();
    ~DelayPedal() override = default;

    void attachParameters (juce::AudioProcessorValueTreeState* tree) override;

    // Makes a new delay line on the processor's convolution queue, replacing the previous one.
    void prepare (const juce::dsp::ProcessSpec& spec);
    void process (juce::AudioBuffer<float>& buffer);
    void clearTails();

    // How the delay goes on sounding once its input stops, for the knobs as they are now. Any thread.
    struct Repeats
    {
        // The repeats' level over the level that came in: the line holds the last period of input, lifted by
        // the loop at the frequency the response favours most (a tone held there builds up the most), times
        // the mix. Minus infinity when nothing repeats (no line yet, no mix, or no delay time).
        double levelDb = -std::numeric_limits<double>::infinity();
        // The delay time: each repeat comes this long after the one before.
        double periodSeconds = 0.0;
        // How fast the repeats fall, decibels per second: one pass of the loop per period (infinite without
        // feedback, 0 or less for a loop that does not fall).
        double dbPerSecond = std::numeric_limits<double>::infinity();
    };
    Repeats repeats() const noexcept;

    // The gain of one pass through the line at the response's loudest frequency (the +4 dB included), and how
    // long a pass goes on sounding; both measured from the response when the line is made. Any thread.
    float getPassGain() const noexcept { return loopPassGain.load (std::memory_order_relaxed); }
    ResponseTail getPassTail() const noexcept { return passTail.load(); }

    std::atomic<float>* feedbackValue = nullptr;
    std::atomic<float>* timeValue = nullptr;
    std::atomic<float>* mixValue = nullptr;
    std::unique_ptr<LofiDelayLine> delayLine;

    // The response every pass goes through; the built-in one unless a test gives another.
    LofiResponseData response;

private:
    void measureResponse (double sampleRate);

    std::atomic<float> loopPassGain { 0.0f };
    AtomicResponseTail passTail;
    std::atomic<bool> lineMade { false };
};

// The built-in lo-fi response from the embedded resources; empty when it is missing.
LofiResponseData getBuiltInLofiResponse();
