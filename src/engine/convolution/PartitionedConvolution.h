#pragma once

#include "engine/convolution/ConvolutionLoader.h"
#include "engine/convolution/NonUniformConvolver.h"
#include "engine/convolution/ResponseTail.h"

#include <juce_dsp/juce_dsp.h>

#include <atomic>
#include <cstdint>
#include <memory>

// A convolution with the framework convolution's interface and behaviour, on our own engine.
//
// As with the framework's: a response is requested from any one thread at a time and read, converted to the
// processing rate, normalised and partitioned on the loader's thread; the audio thread swaps it in at its next
// call and crossfades to it over 50 ms; preparation runs the waiting requests and rebuilds the current response
// for the new settings at once; before any response arrives, the convolution passes its input through.
//
// Unlike the framework's, whose engine is partitioned for the largest block it is prepared for and pays for that
// block at every call, the engine here (NonUniformConvolver) costs the same per sample whatever the calls bring,
// and allocates nothing that follows the prepared block size but a crossfade buffer.
class PartitionedConvolution
{
public:
    using Stereo = juce::dsp::Convolution::Stereo;
    using Trim = juce::dsp::Convolution::Trim;
    using Normalise = juce::dsp::Convolution::Normalise;
    // Every request gets the next number, from 1 on; 0 stands for the pass-through before any response.
    using RequestId = std::uint64_t;

    // On the processor's loader, or (null) on a small loader of its own.
    explicit PartitionedConvolution (ConvolutionLoader* loader = nullptr);
    ~PartitionedConvolution();

    // Any one thread at a time (the audio thread while audio runs): queue a response to load, and return the
    // request's number. Nothing here allocates or blocks; the buffer is moved and the file shared. `size` limits
    // the samples read (0: all).
    RequestId loadImpulseResponse (const void* data, size_t dataSize, Stereo, Trim, size_t size, Normalise);
    RequestId loadImpulseResponse (const juce::File& file, Stereo, Trim, size_t size, Normalise);
    RequestId loadImpulseResponse (juce::AudioBuffer<float>&& response, double sampleRate, Stereo, Trim, Normalise);

    // No audio running: runs the waiting loads, then builds the current response for `spec` at once.
    void prepare (const juce::dsp::ProcessSpec& spec);

    // Audio thread or preparation: drops the tails and any crossfade in progress.
    void reset() noexcept;

    // Audio thread. Passes the input on untouched before the first preparation.
    template <typename ProcessContext>
    void process (const ProcessContext& context) noexcept
    {
        processSamples (context.getInputBlock(), context.getOutputBlock());
    }

    // The current response's length at the processing rate (1 for the pass-through before any response).
    int getCurrentIRSize() const noexcept { return currentResponseLength.load (std::memory_order_relaxed); }

    // Any thread, lock-free: the request whose response is current, and whether the crossfade to it is still
    // under way. A request becomes current when the audio thread swaps its response in (or preparation builds
    // it); one that a later request superseded before its response was built never does.
    struct Playing
    {
        RequestId request = 0;
        bool crossfading = false;
    };
    Playing getPlaying() const noexcept
    {
        const auto state = playing.load (std::memory_order_acquire);
        return { state >> 1, (state & 1) != 0 };
    }

    // Any thread, lock-free: `request`, or a later one, is current and its crossfade has ended, so that it alone
    // is heard.
    bool isSettledOn (RequestId request) const noexcept
    {
        const auto now = getPlaying();
        return ! now.crossfading && now.request >= request;
    }
    int getLatency() const noexcept { return 0; }

    // Any thread, lock-free: how long the responses heard now go on sounding (the outgoing one counts too while
    // a crossfade is under way). Also published to `target` when one is given (preparation, before the
    // convolution is used): a place that outlives the convolution, for owners that are replaced.
    ResponseTail getResponseTail() const noexcept { return responseTail.load(); }
    void reportTailTo (AtomicResponseTail* target) noexcept { tailTarget = target; }

    // A WAV file in memory as a convolution plays it at `sampleRate`: its first channel, converted to that rate
    // and, when asked, normalised. Empty when the bytes are no readable WAV file. Not on the audio thread.
    static juce::AudioBuffer<float> responseAsPlayed (const void* data, size_t dataSize, double sampleRate, Normalise);

    // The crossfade from one response to the next.
    static constexpr double crossfadeSeconds = 0.05;

private:
    struct Engine;
    class Builder;

    RequestId post (ConvolutionLoader::Command&& command) noexcept;
    void postWaitingCommand() noexcept;
    void processSamples (const juce::dsp::AudioBlock<const float>& input, juce::dsp::AudioBlock<float>& output) noexcept;
    void install (Engine* engine) noexcept;
    void retire (Engine* engine) noexcept;
    void publishCurrent() noexcept;

    std::unique_ptr<ConvolutionLoader> ownLoader;
    ConvolutionLoader& loader;
    std::shared_ptr<Builder> builder;
    ConvolutionLoader::Command waitingCommand; // a request that found the queue full, sent again at the next call
    RequestId lastRequest = 0;

    Engine* current = nullptr;
    Engine* previous = nullptr; // crossfaded out, until the fade ends
    int fadeLength = 0, fadeLeft = 0;
    juce::AudioBuffer<float> fadeBuffer;
    bool prepared = false;
    std::atomic<int> currentResponseLength { 0 };
    std::atomic<RequestId> playing { 0 }; // the current request's number times two, plus one while crossfading
    AtomicResponseTail responseTail;
    AtomicResponseTail* tailTarget = nullptr;

    JUCE_DECLARE_NON_COPYABLE (PartitionedConvolution)
};
