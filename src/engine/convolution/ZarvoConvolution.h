#pragma once

#include "engine/convolution/PartitionedConvolution.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <atomic>
#include <memory>

// A convolution (with the framework convolution's behaviour, PartitionedConvolution) on the processor's shared
// loader queue, with one pending impulse-response change.
//
// The message thread publishes a change; the audio thread takes it with one atomic exchange right before it
// processes, and only then asks the convolution to load it (the loading itself happens on the queue's
// background thread). Two rules of the queue shape this class:
//  - the shared queue accepts work from one thread at a time, and every convolution posts to it from the
//    audio thread while audio runs, so loads and resets are only ever requested by the audio thread or by
//    preparation (when no audio runs), never by the message thread;
//  - the audio thread must not free memory, so a change it has applied is handed back on a lock-free list
//    and freed by the next publish, by preparation or by the destructor.
class ZarvoConvolution
{
public:
    // One requested response. Exactly one source is used, in this order: an already read response buffer,
    // a file, bytes in memory (an embedded WAV file).
    struct ConvolutionChange
    {
        const void* data = nullptr;
        int size = 0;
        juce::File file;
        juce::AudioBuffer<float> response;
        double responseSampleRate = 0.0;
        bool normalise = true;

    private:
        friend class ZarvoConvolution;
        ConvolutionChange* nextRetired = nullptr;
    };

    // Without a queue the convolution makes its own (used only where no processor is around).
    explicit ZarvoConvolution (ConvolutionLoader* queue);
    ~ZarvoConvolution();

    // Message thread. An embedded WAV file as the next response, replacing a change not yet applied.
    // Null data or a size of 0 makes a change that is taken and dropped; the response stays.
    void setPendingChange (const void* data, int size, bool normalise = true);

    // Message thread. A response already read into memory (a checked user file) as the next response.
    void setPendingResponse (juce::AudioBuffer<float>&& response, double sampleRate, const juce::File& source);

    // Message thread. Like setPendingChange, but the WAV file is read here, into memory. Returns false,
    // changing nothing, when the bytes do not read as a WAV file with samples.
    bool setPendingWavResponse (const void* data, int size, bool normalise = true);

    // Audio thread, or any thread while audio is stopped: no change is pending, and the response of the last
    // request made of the convolution is the one that plays, its crossfade over (so it alone is heard).
    bool isResponseInPlace() const noexcept
    {
        return ! hasPendingChange() && convolution.isSettledOn (lastRequest);
    }

    // Message thread. The file as the next response when it opens for reading; otherwise nothing changes and
    // false comes back. Used for files the system names itself; user files go through setPendingResponse.
    bool loadImpulseResponseFile (const juce::File& file);

    // Publishes any change; the previous unapplied change is freed here, on the caller's thread.
    void publish (std::unique_ptr<ConvolutionChange> change);

    // Audio thread (or preparation): hands the pending change, if any, to the convolution.
    // One atomic exchange when nothing is pending; never blocks, never frees.
    bool applyPendingChange() noexcept;

    // Audio thread (or preparation): asks the convolution at once for a response that was looked up
    // earlier on the message thread: a file that opened, else bytes in memory. For a node that switches among
    // responses it resolved in advance; like applyPendingChange it only queues the request.
    void requestResponse (const void* data, int size, const juce::File& file, bool normalise = true) noexcept;

    // Preparation (no audio running): applies a pending change first, so that the convolution loads it while it
    // prepares and the first block already plays it.
    void prepare (const juce::dsp::ProcessSpec& spec);

    // Audio thread: the pending change, then the convolution in place.
    void process (juce::dsp::AudioBlock<float> block) noexcept;

    // Audio thread or preparation: drops the tail.
    void reset() noexcept;

    int getCurrentIRSize() const { return convolution.getCurrentIRSize(); }
    bool hasPendingChange() const noexcept { return pendingChange.load (std::memory_order_acquire) != nullptr; }
    bool isPrepared() const noexcept { return prepared; }

    // Frees the changes the audio thread has finished with. Any thread but the audio thread.
    void freeAppliedChanges() noexcept;

    PartitionedConvolution convolution;
    // Set once a change has been handed to the convolution.
    std::atomic<bool> initialLoadDone { false };

private:
    void retire (ConvolutionChange* change) noexcept;

    std::atomic<ConvolutionChange*> pendingChange { nullptr };
    std::atomic<ConvolutionChange*> appliedChanges { nullptr };
    bool prepared = false;
    // The last request made of the convolution, by the thread that makes requests (see the class comment).
    PartitionedConvolution::RequestId lastRequest = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZarvoConvolution)
};

// The shared convolution queue of the processor that owns the tree, or null when that processor hands out
// none. Every convolution of the system is built on it.
ConvolutionLoader* findConvolutionQueue (juce::AudioProcessorValueTreeState* tree);
