#include "engine/convolution/UserImpulseResponseFile.h"

juce::String UserImpulseResponseFile::checkFormat (const juce::AudioFormatReader& reader)
{
    if (reader.usesFloatingPointData || (reader.bitsPerSample != 16 && reader.bitsPerSample != 24))
        return "not a 16 or 24 bit integer WAV file";

    const double rate = reader.sampleRate;
    if (rate != 44100.0 && rate != 48000.0 && rate != 96000.0)
        return "sample rate " + juce::String (rate) + " Hz is not 44100, 48000 or 96000 Hz";

    if (reader.numChannels < 1)
        return "no channels";

    if (reader.lengthInSamples < 1)
        return "no samples";

    if ((double) reader.lengthInSamples > maxSeconds * rate)
        return "longer than " + juce::String (maxSeconds, 0) + " seconds";

    return {};
}

UserImpulseResponseFile UserImpulseResponseFile::read (const juce::String& path)
{
    UserImpulseResponseFile result;

    if (path.isEmpty())
    {
        result.reason = "no file";
        return result;
    }

    // A relative path would be resolved against whatever the working folder happens to be.
    if (! juce::File::isAbsolutePath (path))
    {
        result.reason = "not an absolute path";
        return result;
    }

    const juce::File file (path);
    if (! file.existsAsFile())
    {
        result.reason = "no such file";
        return result;
    }

    auto stream = std::make_unique<juce::FileInputStream> (file);
    if (! stream->openedOk())
    {
        result.reason = "cannot be opened";
        return result;
    }

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (stream.release(), true));
    if (reader == nullptr)
    {
        result.reason = "not a readable WAV file";
        return result;
    }

    result.reason = checkFormat (*reader);
    if (result.reason.isNotEmpty())
        return result;

    // The convolution plays one channel; only the first is read.
    const int length = (int) reader->lengthInSamples;
    result.response.setSize (1, length);
    if (! reader->read (&result.response, 0, length, 0, true, false))
    {
        result.response.setSize (0, 0);
        result.reason = "cannot be read";
        return result;
    }

    result.sampleRate = reader->sampleRate;
    result.accepted = true;
    return result;
}
