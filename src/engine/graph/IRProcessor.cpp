/*
 * Turns an impulse-response url into loadable bytes or a file on the message thread, and runs the
 * convolution on the audio thread. loadImpulseResponseFromUrl resolves the url and hands embedded
 * bytes or a file to the convolution. processBlock splits the buffer into mono pieces no longer
 * than the prepared size. Each piece gets any pending reset, the convolution, and the (1 + gain)
 * factor.
 */
#include "engine/graph/IRProcessor.h"

#include "model/EmbeddedResources.h"

namespace
{
const juce::String memoryPrefix { "memory:" };
} // namespace

ResolvedImpulseResponse ResolvedImpulseResponse::resolve (const juce::String& url)
{
    ResolvedImpulseResponse result;
    if (url.startsWith (memoryPrefix))
    {
        result.fromMemory = true;
        juce::String name (url);
        int size = 0;
        // A resource counts only with non-null data and a positive size; otherwise the result
        // stays marked fromMemory with nothing to load.
        if (const auto* data = getResourceForUrl (name, size); data != nullptr && size > 0)
        {
            result.data = data;
            result.size = size;
        }
        return result;
    }

    // A url that is neither "memory:" nor absolute resolves to nothing.
    if (juce::File::isAbsolutePath (url))
    {
        const juce::File file (url);
        // Opening a stream here tests readability off the audio thread; a directory or unreadable
        // file leaves file empty, so isLoadable is false.
        if (! file.isDirectory() && juce::FileInputStream (file).openedOk())
            result.file = file;
    }
    return result;
}

//==============================================================================
IRProcessor::IRProcessor (std::shared_ptr<SoundSettings> settings, ConvolutionLoader& queue, float initialGain)
    : ZarvoAudioProcessorBase (std::move (settings)), gain (initialGain), heardGain (initialGain), convolution (&queue)
{
}

IRProcessor::~IRProcessor() = default;

void IRProcessor::prepareToPlay (double rate, int maximumExpectedSamplesPerBlock)
{
    // sampleRate is stored even when preparation is skipped below.
    sampleRate = rate;
    // A zero rate or block size leaves preparedBlockSize at its previous value (0 at first), and
    // forEachMonoPiece then processes nothing.
    if (rate > 0.0 && maximumExpectedSamplesPerBlock > 0)
    {
        convolution.prepare ({ rate, (juce::uint32) maximumExpectedSamplesPerBlock, 1 });
        preparedBlockSize = maximumExpectedSamplesPerBlock;
        resetRequested.store (false, std::memory_order_relaxed);
    }
}

void IRProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    forEachMonoPiece (buffer, preparedBlockSize, [this] (juce::dsp::AudioBlock<float> piece) { processResponse (piece); });
}

void IRProcessor::reset()
{
    resetRequested.store (true, std::memory_order_release);
}

bool IRProcessor::loadImpulseResponseFromUrl (const juce::String& url)
{
    const auto response = ResolvedImpulseResponse::resolve (url);
    if (response.fromMemory)
    {
        if (! response.isLoadable())
        {
            juce::Logger::writeToLog ("WARNING: No ir file found for url " + url);
            return false;
        }
        convolution.setPendingChange (response.data, response.size);
        return true;
    }
    // A file that resolved is handed to the convolution, whose result becomes the return value.
    return response.isLoadable() && convolution.loadImpulseResponseFile (response.file);
}

void IRProcessor::processResponse (juce::dsp::AudioBlock<float> block) noexcept
{
    // The reset is taken in the first piece of a block, before that piece is convolved.
    if (resetRequested.exchange (false, std::memory_order_acq_rel))
        convolution.reset();
    convolution.process (block);
    // While a change of sound is held, the gain from the previous model stays.
    if (! newSettingsHeld())
        heardGain = gain.load (std::memory_order_relaxed);
    // heardGain 0 gives factor 1 and the piece is left untouched; heardGain -1 gives 0 and clears
    // it.
    applyNodeGain (block, 1.0f + heardGain);
}
