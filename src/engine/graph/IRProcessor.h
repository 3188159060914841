#pragma once

#include "engine/convolution/ZarvoConvolution.h"
#include "engine/graph/MonoPieces.h"
#include "engine/graph/ZarvoAudioProcessorBase.h"

#include <juce_dsp/juce_dsp.h>

#include <atomic>
#include <memory>
#include <vector>

// Where an impulse-response url leads, looked up on the message thread so that the audio thread never
// searches or allocates: bytes in the resource table for a "memory:" name, or a file that opened.
struct ResolvedImpulseResponse
{
    const void* data = nullptr;
    int size = 0;
    juce::File file;
    bool fromMemory = false;

    bool isLoadable() const noexcept { return (data != nullptr && size > 0) || file != juce::File(); }

    // Message thread. A url that starts with "memory:" names an embedded resource; any other url is an
    // absolute file path (a relative one would depend on the working folder and is not followed).
    static ResolvedImpulseResponse resolve (const juce::String& url);
};

// A graph node that convolves with one impulse response and scales the result by (1 + gain). New responses
// are requested on the message thread and reach the convolution only through its pending-change hand-over;
// resets are requested the same way and carried out by the audio thread at its next block.
class IRProcessor : public ZarvoAudioProcessorBase
{
public:
    using ConvolutionChange = ZarvoConvolution::ConvolutionChange;

    IRProcessor (std::shared_ptr<SoundSettings> settings, ConvolutionLoader& queue, float initialGain);
    ~IRProcessor() override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    using juce::AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

    // Drops the convolution's tail at the start of the next block this node processes.
    void reset() override;

    // Message thread: requests a new response by "memory:" name or file path. Returns whether a change was
    // published. A "memory:" name without a resource writes one "WARNING: " line; a file that does not open is
    // ignored silently. Either way the current response stays.
    bool loadImpulseResponseFromUrl (const juce::String& url);

    // Audio thread: hands a pending change to the convolution (also done by every processed block).
    bool applyPendingChange() noexcept { return convolution.applyPendingChange(); }

    // Audio thread: pending reset, pending change, convolution and gain on one mono piece no longer than the
    // prepared block size.
    void processResponse (juce::dsp::AudioBlock<float> block) noexcept;

    bool isPrepared() const noexcept { return preparedBlockSize > 0; }
    int getPreparedBlockSize() const noexcept { return preparedBlockSize; }

    // The output is multiplied by (1 + gain).
    std::atomic<float> gain;
    // The gain the audio thread plays (it keeps it while a change of sound is held).
    float heardGain = 0.0f;
    ZarvoConvolution convolution;
    double sampleRate = 0.0;

private:
    std::atomic<bool> resetRequested { false };
    int preparedBlockSize = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IRProcessor)
};
