#include "engine/convolution/ZarvoConvolution.h"

#include "engine/ProcessorInterfaces.h"
#include "engine/RetiredObjects.h"

#include <algorithm>
#include <limits>

namespace
{

} // namespace

ZarvoConvolution::ZarvoConvolution (ConvolutionLoader* queue)
    : convolution (queue)
{
}

ZarvoConvolution::~ZarvoConvolution()
{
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
    if (reader == nullptr || reader->lengthInSamples < 1 || reader->lengthInSamples > std::numeric_limits<int>::max() / 2)
        return false;

    // The first channel, every sample, at the file's own rate: what the convolution reads of the same bytes.
    const int length = (int) reader->lengthInSamples;
    auto change = std::make_unique<ConvolutionChange>();
    change->response.setSize (1, length + maxSpareSamples);
    change->response.clear();
    if (! reader->read (&change->response, 0, length, 0, true, false))
        return false;
    change->responseSampleRate = reader->sampleRate;
    change->normalise = normalise;
    change->spareSamples = maxSpareSamples;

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
        requestTrackedResponse (*change);
        convolution.loadImpulseResponse (std::move (change->response), change->responseSampleRate,
                                         Conv::Stereo::no, Conv::Trim::no, normalise);
        initialLoadDone.store (true, std::memory_order_release);
    }
    else
    {
        responseInPlace = true;
        requestResponse (change->data, change->size, change->file, change->normalise);
    }

    retire (change);
    return true;
}

int ZarvoConvolution::playedLength (int samples, double rate) const noexcept
{
    // The convolution converts a response of another rate to the playing rate, to this many samples.
    if (rate == preparedRate || rate <= 0.0)
        return samples;
    return juce::roundToInt (juce::jmax (1.0, (double) samples / (rate / preparedRate)));
}

void ZarvoConvolution::requestTrackedResponse (ConvolutionChange& change) noexcept
{
    auto& response = change.response;
    const int spare = juce::jmin (change.spareSamples, response.getNumSamples() - 1);
    if (spare <= 0)
    {
        responseInPlace = true;
        return;
    }

    // A length that neither the current engine nor the last few requested ones have. Before the first
    // preparation the rate is unknown; preparation then builds the engine at once anyway.
    const int samples = response.getNumSamples() - spare;
    const int current = convolution.getCurrentIRSize();
    int chosen = -1;
    for (int extra = 0; extra <= spare && chosen < 0 && preparedRate > 0.0; ++extra)
    {
        const int length = playedLength (samples + extra, change.responseSampleRate);
        if (length != current && std::find (recentLengths.begin(), recentLengths.end(), length) == recentLengths.end())
            chosen = extra;
    }

    // Shrinking within the buffer's room: no allocation.
    response.setSize (response.getNumChannels(), samples + juce::jmax (0, chosen), true, false, true);
    responseInPlace = chosen < 0;
    if (chosen < 0)
        return;

    expectedLength = playedLength (samples + chosen, change.responseSampleRate);
    recentLengths[nextRecent] = expectedLength;
    nextRecent = (nextRecent + 1) % recentLengths.size();
    samplesSinceSwap = -1;
}

void ZarvoConvolution::followResponse (int numSamples) noexcept
{
    if (responseInPlace)
        return;

    // The convolution swaps the new response in at the start of a call and crossfades to it from then.
    if (samplesSinceSwap < 0)
    {
        if (convolution.getCurrentIRSize() != expectedLength)
            return;
        samplesSinceSwap = 0;
    }
    samplesSinceSwap += numSamples;
    responseInPlace = samplesSinceSwap >= crossfadeSamples;
}

void ZarvoConvolution::requestResponse (const void* data, int size, const juce::File& file, bool normalise) noexcept
{
    using Conv = PartitionedConvolution;
    const auto norm = normalise ? Conv::Normalise::yes : Conv::Normalise::no;

    if (file != juce::File())
        convolution.loadImpulseResponse (file, Conv::Stereo::no, Conv::Trim::no, 0, norm);
    else if (data != nullptr && size > 0)
        convolution.loadImpulseResponse (data, (size_t) size, Conv::Stereo::no, Conv::Trim::no, 0, norm);

    initialLoadDone.store (true, std::memory_order_release);
}

void ZarvoConvolution::prepare (const juce::dsp::ProcessSpec& spec)
{
    applyPendingChange();
    convolution.prepare (spec);
    prepared = true;
    freeAppliedChanges();

    // Preparation builds the engine of the newest response at once.
    preparedRate = spec.sampleRate;
    crossfadeSamples = (int) std::ceil (PartitionedConvolution::crossfadeSeconds * spec.sampleRate);
    responseInPlace = true;
}

void ZarvoConvolution::process (juce::dsp::AudioBlock<float> block) noexcept
{
    applyPendingChange();
    convolution.process (juce::dsp::ProcessContextReplacing<float> (block));
    followResponse ((int) block.getNumSamples());
}

void ZarvoConvolution::reset() noexcept
{
    convolution.reset();
    // A reset ends the crossfade; a response not swapped in yet still is to come.
    if (! responseInPlace && samplesSinceSwap >= 0)
        responseInPlace = true;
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
    if (auto* owner = dynamic_cast<ConvolutionQueueInterface*> (&tree->processor))
        return &owner->getConvolutionQueue();
    return nullptr;
}
