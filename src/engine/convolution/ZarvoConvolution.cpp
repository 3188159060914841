/*
 * Passes impulse-response changes from the message thread to the audio thread through one atomic
 * slot. A publish swaps a new change into pendingChange and deletes whatever it replaced. Before
 * each prepare or process, the audio thread swaps the slot to null and hands the change to the
 * convolution, which only queues a load. The change then goes onto the appliedChanges list, and
 * that list is emptied on any thread but the audio one: in publish, prepare and the destructor.
 */
#include "engine/convolution/ZarvoConvolution.h"

#include "engine/ProcessorInterfaces.h"
#include "engine/RetiredObjects.h"

#include <limits>

ZarvoConvolution::ZarvoConvolution (ConvolutionLoader* queue)
    : convolution (queue)
{
}

ZarvoConvolution::~ZarvoConvolution()
{
    // By this point neither thread can touch the slot, so a change that was never taken is freed
    // here, and then so are the retired ones.
    delete pendingChange.exchange (nullptr, std::memory_order_acq_rel);
    freeAppliedChanges();
}

void ZarvoConvolution::setPendingChange (const void* data, int size, bool normalise)
{
    auto change = std::make_unique<ConvolutionChange>();
    change->data = data;
    change->size = size;
    change->normalise = normalise;
    publish (std::move (change));
}

void ZarvoConvolution::setPendingResponse (juce::AudioBuffer<float>&& response, double sampleRate, const juce::File& source)
{
    auto change = std::make_unique<ConvolutionChange>();
    change->response = std::move (response);
    change->responseSampleRate = sampleRate;
    change->file = source;
    publish (std::move (change));
}

bool ZarvoConvolution::setPendingWavResponse (const void* data, int size, bool normalise)
{
    if (data == nullptr || size <= 0)
        return false;

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (
        wav.createReaderFor (new juce::MemoryInputStream (data, (size_t) size, false), true));
    // A zero-length WAV or an unreadable one publishes nothing. The upper bound keeps the length
    // within int for the cast and the buffer size.
    if (reader == nullptr || reader->lengthInSamples < 1 || reader->lengthInSamples > std::numeric_limits<int>::max() / 2)
        return false;

    // The first channel, every sample, at the file's own rate: what the convolution reads of the same bytes.
    const int length = (int) reader->lengthInSamples;
    auto change = std::make_unique<ConvolutionChange>();
    change->response.setSize (1, length);
    // Only the left channel is read, into the single channel of the buffer. If the read fails, the
    // change is dropped unpublished.
    if (! reader->read (&change->response, 0, length, 0, true, false))
        return false;
    change->responseSampleRate = reader->sampleRate;
    change->normalise = normalise;

    // Checked before publishing. When no change has reached the convolution yet, the change is
    // applied on this thread at once rather than waiting for prepare or process.
    const bool first = ! initialLoadDone.load (std::memory_order_acquire);
    publish (std::move (change));
    if (first)
        applyPendingChange();
    return true;
}

bool ZarvoConvolution::loadImpulseResponseFile (const juce::File& file)
{
    if (file.isDirectory() || ! juce::FileInputStream (file).openedOk())
        return false;

    auto change = std::make_unique<ConvolutionChange>();
    change->file = file;
    publish (std::move (change));
    return true;
}

void ZarvoConvolution::publish (std::unique_ptr<ConvolutionChange> change)
{
    // The replaced change was never seen by the audio thread: the exchange hands it to exactly one side.
    delete pendingChange.exchange (change.release(), std::memory_order_acq_rel);
    // Each publish also reclaims changes the audio thread has retired since the last one.
    freeAppliedChanges();
}

bool ZarvoConvolution::applyPendingChange() noexcept
{
    auto* change = pendingChange.exchange (nullptr, std::memory_order_acq_rel);
    if (change == nullptr)
        return false;

    using Conv = PartitionedConvolution;
    const auto normalise = change->normalise ? Conv::Normalise::yes : Conv::Normalise::no;

    // The convolution only queues the request here; the strings, files and buffers are moved or shared by
    // reference count, so nothing is allocated or freed on this thread.
    if (change->response.getNumSamples() > 0 && change->response.getNumChannels() > 0)
    {
        lastRequest = convolution.loadImpulseResponse (std::move (change->response), change->responseSampleRate,
                                                       Conv::Stereo::no, Conv::Trim::no, normalise);
        initialLoadDone.store (true, std::memory_order_release);
    }
    else
    {
        requestResponse (change->data, change->size, change->file, change->normalise);
    }

    // Not deleted here, because the audio thread must not free memory.
    retire (change);
    return true;
}

void ZarvoConvolution::requestResponse (const void* data, int size, const juce::File& file, bool normalise) noexcept
{
    using Conv = PartitionedConvolution;
    const auto norm = normalise ? Conv::Normalise::yes : Conv::Normalise::no;

    // A default File means no file was named. With neither a file nor bytes, no load is requested,
    // yet initialLoadDone is still set.
    if (file != juce::File())
        lastRequest = convolution.loadImpulseResponse (file, Conv::Stereo::no, Conv::Trim::no, 0, norm);
    else if (data != nullptr && size > 0)
        lastRequest = convolution.loadImpulseResponse (data, (size_t) size, Conv::Stereo::no, Conv::Trim::no, 0, norm);

    initialLoadDone.store (true, std::memory_order_release);
}

void ZarvoConvolution::prepare (const juce::dsp::ProcessSpec& spec)
{
    // Applied before preparing, so the convolution prepares with the new response already queued.
    applyPendingChange();
    convolution.prepare (spec);
    prepared = true;
    freeAppliedChanges();
}

void ZarvoConvolution::process (juce::dsp::AudioBlock<float> block) noexcept
{
    applyPendingChange();
    convolution.process (juce::dsp::ProcessContextReplacing<float> (block));
}

void ZarvoConvolution::reset() noexcept
{
    convolution.reset();
}

void ZarvoConvolution::retire (ConvolutionChange* change) noexcept
{
    RetiredObjects::push (appliedChanges, change, &ConvolutionChange::nextRetired);
}

void ZarvoConvolution::freeAppliedChanges() noexcept
{
    RetiredObjects::deleteAll (appliedChanges, &ConvolutionChange::nextRetired);
}

ConvolutionLoader* findConvolutionQueue (juce::AudioProcessorValueTreeState* tree)
{
    if (tree == nullptr)
        return nullptr;
    // The cast gives null when the owning processor does not implement the queue interface.
    if (auto* owner = dynamic_cast<ConvolutionQueueInterface*> (&tree->processor))
        return &owner->getConvolutionQueue();
    return nullptr;
}
