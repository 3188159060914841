#pragma once

#include "engine/convolution/PartitionedConvolution.h"

#include <juce_dsp/juce_dsp.h>

// Where a delay line finds its lo-fi response: WAV bytes that stay alive as long as the program (the
// convolutions read them later on the loader thread).
struct LofiResponseData
{
    const void* data = nullptr;
    size_t size = 0;

    bool isValid() const { return data != nullptr && size > 0; }
};

// A one-second circular delay line whose every pass goes through a short lo-fi impulse response: the
// input is filtered on its way in, and every repeat is filtered again on its way back.
class LofiDelayLine
{
public:
    LofiDelayLine (ConvolutionLoader& queue,
                   std::atomic<float>* feedback,
                   std::atomic<float>* time,
                   std::atomic<float>* mix,
                   LofiResponseData response);

    // Sizes every buffer and loads the response into both convolutions (on the loader thread).
    void prepare (double rate, int maximumBlockSize, int channels);

    // One block through the line: returns the delayed signal in readBuffer and adds it, scaled by the
    // mix, to the buffer. Blocks must not be longer than the prepared maximum.
    void process (juce::AudioBuffer<float>& buffer);

    // Clears the tails once, until the line is used again.
    void clearTails();

    void writeBlock (float startGain, float endGain, const juce::AudioBuffer<float>& source, int numSamples,
                     int sourceChannel, int destChannel, int position, bool replace);
    void readBlock (float startGain, float endGain, juce::AudioBuffer<float>& dest, int numSamples,
                    int sourceChannel, int destChannel, int position, bool replace);

    // The read position for a delay of `time` (0..1 s) behind the write position.
    int readPositionFor (float time) const;

    bool isPrepared() const { return delayBuffer.getNumSamples() > 0; }

    // Both convolutions hold the lo-fi response (they start on a one-sample pass-through until the loader
    // thread delivers it).
    bool hasResponse() const { return responseReady; }

    std::atomic<float>* feedbackValue = nullptr;
    std::atomic<float>* timeValue = nullptr;
    std::atomic<float>* mixValue = nullptr;
    int writePosition = 0;
    int lastReadPosition = -1;
    double sampleRate = 44100.0;
    juce::AudioBuffer<float> delayBuffer;
    juce::AudioBuffer<float> readBuffer;
    juce::AudioBuffer<float> workBuffer;
    int numChannels = 0;
    float lastFeedback = 0.0f;
    PartitionedConvolution inputConvolution;
    PartitionedConvolution feedbackConvolution;
    bool isClean = false;

    LofiResponseData response;

    // Every pass through the response is lifted by 4 dB.
    static constexpr float passGain = 1.5848932f;
    // A line starting from silence lets its input in over this time.
    static constexpr double inputSwellSeconds = 0.005;

private:
    bool takeOverResponse (const juce::AudioBuffer<float>& buffer, int numSamples);

    int maximumBlockSize = 0;
    bool responseReady = false;
    int inputSwellLength = 1;
    int inputSwellDone = 1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LofiDelayLine)
};
