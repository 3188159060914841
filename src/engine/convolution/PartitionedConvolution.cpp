/*
 * Loads impulse responses from memory, files or buffers, shapes them (channel choice, trimming,
 * rate conversion, level) and plays them through one NonUniformConvolver per channel, crossfading
 * when the response changes. Each load posts a command to the loader; the command holds the
 * Builder weakly, shapes the response and, once a spec is prepared, builds an engine and leaves it
 * in an atomic slot. The audio thread takes that engine only when no crossfade runs, keeps the
 * outgoing one as `previous` until the fade ends, and hands replaced engines to the loader's
 * retire. prepare must run before processSamples produces any output.
 */
#include "engine/convolution/PartitionedConvolution.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <mutex>
#include <numeric>

namespace
{
using Stereo = PartitionedConvolution::Stereo;
using Trim = PartitionedConvolution::Trim;
using Normalise = PartitionedConvolution::Normalise;

// A response with the rate it was recorded at; the default, with no samples and a rate of 0, is
// what a failed read returns.
struct ResponseWithRate
{
    juce::AudioBuffer<float> samples;
    double sampleRate = 0.0;
};

// A maxLength of 0 keeps the whole file, otherwise the shorter of the two: 48000 from a
// 96000-sample file reads 48000.
ResponseWithRate readResponse (std::unique_ptr<juce::InputStream> stream, size_t maxLength)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    // Null when no registered format recognises the stream, which gives the empty result.
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (std::move (stream)));
    if (reader == nullptr)
        return {};

    // A negative length reported by the reader counts as zero samples.
    const auto fileLength = (size_t) juce::jmax ((juce::int64) 0, reader->lengthInSamples);
    const auto length = maxLength == 0 ? fileLength : juce::jmin (maxLength, fileLength);
    // Only the first two channels are read; a file that reports none still gets one channel.
    ResponseWithRate result { juce::AudioBuffer<float> (juce::jlimit (1, 2, (int) reader->numChannels), (int) length),
                              reader->sampleRate };
    reader->read (result.samples.getArrayOfWritePointers(), result.samples.getNumChannels(), 0, result.samples.getNumSamples());
    return result;
}

// The channels the convolution uses (the first only, unless it is asked for stereo); an empty response becomes
// a unit impulse.
juce::AudioBuffer<float> keepChannels (const juce::AudioBuffer<float>& response, Stereo stereo)
{
    // A mono request keeps only the first channel; a stereo request keeps up to two, so a mono
    // file stays mono.
    const int channels = juce::jmin (response.getNumChannels(), stereo == Stereo::yes ? 2 : 1);
    if (channels == 0 || response.getNumSamples() == 0)
    {
        // An impulse of 1 passes the input through unchanged, so a failed or empty load never
        // silences the output.
        juce::AudioBuffer<float> impulse (1, 1);
        impulse.setSample (0, 0, 1.0f);
        return impulse;
    }

    juce::AudioBuffer<float> result (channels, response.getNumSamples());
    for (int channel = 0; channel < channels; ++channel)
        result.copyFrom (channel, 0, response, channel, 0, response.getNumSamples());
    return result;
}

// Silence below -80 dB cut from both ends (across all channels); all silent leaves one silent sample.
juce::AudioBuffer<float> trimSilence (const juce::AudioBuffer<float>& response)
{
    // About 0.0001 in linear gain.
    const float threshold = juce::Decibels::decibelsToGain (-80.0f);
    const int length = response.getNumSamples();
    // Start past both ends so that the first audible sample in any channel narrows them: audible
    // from 10 to 100 on one channel and from 5 to 90 on the other keeps samples 5 to 100 of both,
    // 96 samples.
    int first = length, last = -1;
    for (int channel = 0; channel < response.getNumChannels(); ++channel)
    {
        const float* samples = response.getReadPointer (channel);
        for (int i = 0; i < length; ++i)
            if (std::abs (samples[i]) >= threshold)
            {
                first = juce::jmin (first, i);
                last = juce::jmax (last, i);
            }
    }

    // No sample reached the threshold in any channel.
    if (last < 0)
    {
        juce::AudioBuffer<float> silent (response.getNumChannels(), 1);
        silent.clear();
        return silent;
    }

    juce::AudioBuffer<float> result (response.getNumChannels(), last - first + 1);
    for (int channel = 0; channel < response.getNumChannels(); ++channel)
        result.copyFrom (channel, 0, response, channel, first, result.getNumSamples());
    return result;
}

// The framework convolution's conversion of a response to the processing rate, so that responses sound as
// they did on it.
juce::AudioBuffer<float> convertRate (const juce::AudioBuffer<float>& response, double from, double to)
{
    // A rate of 0 means unknown or, for the initial impulse, already at the processing rate: the
    // response is left as it is.
    if (from == to || from <= 0.0 || to <= 0.0)
        return response;

    // Source samples per output sample: 44100 to 48000 gives 0.91875, and 1000 samples become
    // round (1000 / 0.91875) = 1088.
    const double ratio = from / to;
    // MemoryAudioSource takes a non-const buffer, so it reads a local copy.
    juce::AudioBuffer<float> original (response);
    juce::MemoryAudioSource memory (original, false);
    juce::ResamplingAudioSource resampler (&memory, false, response.getNumChannels());

    const int length = juce::roundToInt (juce::jmax (1.0, response.getNumSamples() / ratio));
    resampler.setResamplingRatio (ratio);
    // A block size of the whole length lets the single call below fill the result.
    resampler.prepareToPlay (length, from);

    juce::AudioBuffer<float> result (response.getNumChannels(), length);
    resampler.getNextAudioBlock ({ &result, 0, result.getNumSamples() });
    return result;
}

// The framework convolution's normalisation: the channel of most energy scaled to an energy of 1/64.
void normalise (juce::AudioBuffer<float>& response)
{
    // Energy is the sum of squares of a channel's samples; the largest over the channels sets the
    // scale.
    float most = 0.0f;
    for (int channel = 0; channel < response.getNumChannels(); ++channel)
    {
        const float* samples = response.getReadPointer (channel);
        most = juce::jmax (most, std::accumulate (samples, samples + response.getNumSamples(), 0.0f,
                                                  [] (float sum, float x) { return sum + x * x; }));
    }
    // 0.125 squared is 1/64; an energy of 4 gives a factor of 0.0625. Near-silent responses keep
    // their level rather than being blown up.
    const float factor = most < 1.0e-8f ? 1.0f : 0.125f / std::sqrt (most);
    for (int channel = 0; channel < response.getNumChannels(); ++channel)
        juce::FloatVectorOperations::multiply (response.getWritePointer (channel), factor, response.getNumSamples());
}
} // namespace

// The first channel of a response at sampleRate, normalised if asked, or an empty buffer when the
// data is missing, unreadable or has no valid rate.
juce::AudioBuffer<float> PartitionedConvolution::responseAsPlayed (const void* data, size_t dataSize, double sampleRate,
                                                                   Normalise normaliseIt)
{
    if (data == nullptr || dataSize == 0)
        return {};
    auto read = readResponse (std::make_unique<juce::MemoryInputStream> (data, dataSize, false), 0);
    // Written as a negation so that a NaN rate is refused too.
    if (read.samples.getNumSamples() == 0 || ! (read.sampleRate > 0.0))
        return {};
    auto samples = convertRate (keepChannels (read.samples, Stereo::no), read.sampleRate, sampleRate);
    if (normaliseIt == Normalise::yes)
        normalise (samples);
    return samples;
}

//==============================================================================
struct PartitionedConvolution::Engine : ConvolutionLoader::Retired
{
    // One convolver per processed channel, one or two.
    std::vector<std::unique_ptr<NonUniformConvolver>> channels;
    // Samples after rate conversion.
    int responseLength = 0;
    RequestId request = 0; // the request whose response this is
    ResponseTail tail;
};

// The response a convolution holds and the settings it is prepared for, shared with the loader's commands
// (which hold it weakly: a command for a convolution that is gone does nothing). Every engine is built here,
// on the loader's thread or in preparation, and reaches the audio thread through `ready`.
class PartitionedConvolution::Builder
{
public:
    // Until a load arrives, the response is a one-sample impulse of 1, so the convolution passes
    // the input through.
    Builder()
    {
        response.setSize (1, 1);
        response.setSample (0, 0, 1.0f);
    }

    // An engine built but never taken by the audio thread is freed here.
    ~Builder() { delete ready.exchange (nullptr); }

    // The loader's thread: the response of a request, built for the prepared settings and offered to the audio
    // thread.
    void setResponse (RequestId id, ResponseWithRate loaded, Stereo stereo, Trim trim, Normalise normaliseIt)
    {
        // Serialises loads on the loader's thread against prepare on another thread.
        const std::lock_guard<std::mutex> lock (mutex);
        request = id;
        response = keepChannels (loaded.samples, stereo);
        if (trim == Trim::yes)
            response = trimSilence (response);
        responseRate = loaded.sampleRate;
        normaliseResponse = normaliseIt == Normalise::yes;

        // Without a spec the response only waits for prepare to build it; otherwise the new engine
        // replaces any still untaken one, which is deleted, so only the newest is offered.
        if (hasSpec)
            delete ready.exchange (build().release(), std::memory_order_acq_rel);
    }

    // Preparation: the current response for the new settings. An engine built for the old ones and not yet
    // taken is dropped.
    std::unique_ptr<Engine> prepare (const juce::dsp::ProcessSpec& newSpec)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        spec = newSpec;
        hasSpec = true;
        // An untaken engine built for the old spec would not fit the new one.
        delete ready.exchange (nullptr, std::memory_order_acq_rel);
        return build();
    }

    // Audio thread.
    Engine* takeReady() noexcept { return ready.exchange (nullptr, std::memory_order_acq_rel); }

private:
    std::unique_ptr<Engine> build() const
    {
        // The rate is converted before the level is set, so normalisation sees the samples as
        // played.
        auto samples = convertRate (response, responseRate, spec.sampleRate);
        if (normaliseResponse)
            normalise (samples);
        else if (responseRate > 0.0 && spec.sampleRate > 0.0)
            samples.applyGain ((float) (responseRate / spec.sampleRate));

        auto engine = std::make_unique<Engine>();
        engine->responseLength = samples.getNumSamples();
        engine->request = request;
        engine->tail = ResponseTail::of (samples, spec.sampleRate);
        // Two convolvers at most; a mono response feeds both through the jmin on its channel
        // index.
        const int channels = juce::jlimit (1, 2, (int) spec.numChannels);
        for (int channel = 0; channel < channels; ++channel)
            engine->channels.push_back (std::make_unique<NonUniformConvolver> (
                samples.getReadPointer (juce::jmin (channel, samples.getNumChannels() - 1)), samples.getNumSamples()));
        return engine;
    }

    std::mutex mutex;
    RequestId request = 0;
    juce::AudioBuffer<float> response;
    double responseRate = 0.0; // 0: already at the processing rate (the initial pass-through)
    bool normaliseResponse = false;
    juce::dsp::ProcessSpec spec {};
    bool hasSpec = false;
    // Holds at most one built engine, owned by the slot until the audio thread takes it.
    std::atomic<Engine*> ready { nullptr };
};

//==============================================================================
PartitionedConvolution::PartitionedConvolution (ConvolutionLoader* loaderToUse)
    : ownLoader (loaderToUse == nullptr ? std::make_unique<ConvolutionLoader> (64) : nullptr),
      loader (loaderToUse != nullptr ? *loaderToUse : *ownLoader),
      builder (std::make_shared<Builder>())
{
}

PartitionedConvolution::~PartitionedConvolution()
{
    // Not the audio thread: the engines go at once.
    delete current;
    delete previous;
}

// The command's id was taken when it was built, so lastRequest is the id of this request.
PartitionedConvolution::RequestId PartitionedConvolution::post (ConvolutionLoader::Command&& command) noexcept
{
    // A request that still waits for room is superseded: only the newest response matters.
    waitingCommand = std::move (command);
    postWaitingCommand();
    return lastRequest;
}

void PartitionedConvolution::postWaitingCommand() noexcept
{
    // The command stays waiting until the loader accepts it; later posts, prepare and each
    // processSamples call try again.
    if (waitingCommand && loader.push (waitingCommand))
        waitingCommand = nullptr;
}

PartitionedConvolution::RequestId PartitionedConvolution::loadImpulseResponse (const void* data, size_t dataSize,
                                                                             Stereo stereo, Trim trim, size_t size,
                                                                             Normalise norm)
{
    // The raw data pointer is captured, not the bytes, so the memory must stay valid until the
    // loader runs the command; the weak pointer makes a command for a destroyed convolution do
    // nothing.
    return post ([weak = std::weak_ptr<Builder> (builder), id = ++lastRequest, data, dataSize, stereo, trim, size, norm] {
        if (auto target = weak.lock())
            target->setResponse (id, readResponse (std::make_unique<juce::MemoryInputStream> (data, dataSize, false), size),
                                 stereo, trim, norm);
    });
}

PartitionedConvolution::RequestId PartitionedConvolution::loadImpulseResponse (const juce::File& file, Stereo stereo,
                                                                             Trim trim, size_t size, Normalise norm)
{
    // The file is read on the loader's thread, not here.
    return post ([weak = std::weak_ptr<Builder> (builder), id = ++lastRequest, file, stereo, trim, size, norm] {
        if (auto target = weak.lock())
            target->setResponse (id, readResponse (std::make_unique<juce::FileInputStream> (file), size), stereo, trim, norm);
    });
}

PartitionedConvolution::RequestId PartitionedConvolution::loadImpulseResponse (juce::AudioBuffer<float>&& response,
                                                                             double sampleRate, Stereo stereo, Trim trim,
                                                                             Normalise norm)
{
    // The buffer moves into the command; mutable lets it move again into setResponse.
    return post ([weak = std::weak_ptr<Builder> (builder), id = ++lastRequest, samples = std::move (response), sampleRate,
                  stereo, trim, norm]() mutable {
        if (auto target = weak.lock())
            target->setResponse (id, { std::move (samples), sampleRate }, stereo, trim, norm);
    });
}

void PartitionedConvolution::prepare (const juce::dsp::ProcessSpec& spec)
{
    // Running the queued commands can make room for the one still waiting; once it is posted,
    // running them again lets it reach the builder before the engine is built below.
    loader.runWaitingCommands();
    postWaitingCommand();
    loader.runWaitingCommands();

    auto engine = builder->prepare (spec);
    // Both engines are deleted at once rather than retired, and any crossfade is dropped.
    delete current;
    delete previous;
    previous = nullptr;
    current = engine.release();
    publishCurrent();

    // At least one sample, so the gain division below never divides by zero.
    fadeLength = juce::jmax (1, (int) std::floor (crossfadeSeconds * spec.sampleRate));
    fadeLeft = 0;
    // Sized to the largest call, but the crossfade walks through any longer call in pieces of this
    // length.
    fadeBuffer.setSize (juce::jlimit (1, 2, (int) spec.numChannels), juce::jmax (1, (int) spec.maximumBlockSize));
    prepared = true;
}

void PartitionedConvolution::retire (Engine* engine) noexcept
{
    loader.retire (engine);
}

void PartitionedConvolution::reset() noexcept
{
    fadeLeft = 0;
    // Ends any crossfade; the current engine is kept and only its convolvers forget their input.
    retire (previous);
    previous = nullptr;
    if (current != nullptr)
    {
        for (auto& channel : current->channels)
            channel->reset();
        // Republished because the outgoing engine is gone.
        publishCurrent();
    }
}

void PartitionedConvolution::install (Engine* engine) noexcept
{
    // The engine previous held is retired; the current one becomes the outgoing one and fades over
    // fadeLength samples.
    retire (previous);
    previous = current;
    current = engine;
    fadeLeft = fadeLength;
    publishCurrent();
}

void PartitionedConvolution::publishCurrent() noexcept
{
    // While fading, the published tail is the longer of the two responses' tails.
    currentResponseLength.store (current->responseLength, std::memory_order_relaxed);
    const auto tail = previous != nullptr ? ResponseTail::longest (current->tail, previous->tail) : current->tail;
    responseTail.store (tail);
    if (tailTarget != nullptr)
        tailTarget->store (tail);
    // The request id shifted left, with the low bit set while crossfading: request 5 publishes 11
    // during the fade and 10 after it. Stored last, with release order.
    playing.store ((current->request << 1) | (previous != nullptr ? 1u : 0u), std::memory_order_release);
}

void PartitionedConvolution::processSamples (const juce::dsp::AudioBlock<const float>& input,
                                             juce::dsp::AudioBlock<float>& output) noexcept
{
    // Before prepare the output is left untouched.
    if (! prepared || current == nullptr)
        return;

    postWaitingCommand();

    // A new response waits until the crossfade to the last one has ended.
    if (previous == nullptr)
        if (auto* engine = builder->takeReady())
            install (engine);

    // Only channels present in the input, the output and the engine are convolved.
    const auto channels = juce::jmin (input.getNumChannels(), output.getNumChannels(), current->channels.size());
    const auto total = juce::jmin (input.getNumSamples(), output.getNumSamples());

    if (previous == nullptr)
    {
        for (size_t channel = 0; channel < channels; ++channel)
            current->channels[channel]->process (input.getChannelPointer (channel), output.getChannelPointer (channel), (int) total);
    }
    else
    {
        // The outgoing response into the fade buffer (from the input, before the incoming one may overwrite it
        // in place), then the two mixed with linear gains: the outgoing one falls from 1 to 0 over fadeLength.
        const auto room = (size_t) fadeBuffer.getNumSamples();
        // Pieces of the fade buffer's length, so a call longer than the prepared block size still
        // fits.
        for (size_t start = 0; start < total; start += room)
        {
            const int n = (int) juce::jmin (room, total - start);
            // Every channel of a piece starts from the same count, so all channels get the same
            // gains.
            const int left = fadeLeft;
            for (size_t channel = 0; channel < channels; ++channel)
            {
                const float* in = input.getChannelPointer (channel) + start;
                float* out = output.getChannelPointer (channel) + start;
                float* old = fadeBuffer.getWritePointer (juce::jmin ((int) channel, fadeBuffer.getNumChannels() - 1));
                // An outgoing engine with fewer channels serves the extra ones from its last
                // channel.
                const size_t oldChannel = juce::jmin (channel, previous->channels.size() - 1);
                previous->channels[oldChannel]->process (in, old, n);
                current->channels[channel]->process (in, out, n);

                int remaining = left;
                for (int i = 0; i < n; ++i)
                {
                    // The count drops before it is used, so the last faded sample has the outgoing
                    // gain 0: with fadeLength 4 and 4 left, the gains are 3/4, 2/4, 1/4 and 0.
                    remaining = juce::jmax (0, remaining - 1);
                    const float outgoing = (float) remaining / (float) fadeLength;
                    out[i] = out[i] * (1.0f - outgoing) + old[i] * outgoing;
                }
            }
            // Updated once per piece, after all channels have used the same count.
            fadeLeft = juce::jmax (0, left - n);
            if (fadeLeft == 0)
            {
                // The fade is over: the outgoing engine is retired and the state republished
                // without it.
                retire (previous);
                previous = nullptr;
                publishCurrent();
                // The rest of the call plays the incoming response alone.
                const auto done = start + (size_t) n;
                if (done < total)
                    for (size_t channel = 0; channel < channels; ++channel)
                        current->channels[channel]->process (input.getChannelPointer (channel) + done,
                                                             output.getChannelPointer (channel) + done, (int) (total - done));
                // The remaining pieces have been played by the incoming engine above.
                break;
            }
        }
    }

    // Output channels beyond those the response serves carry the first one.
    for (auto channel = juce::jmax (channels, (size_t) 1); channels > 0 && channel < output.getNumChannels(); ++channel)
        output.getSingleChannelBlock (channel).copyFrom (output.getSingleChannelBlock (0).getSubBlock (0, total));
}
