#pragma once

#include <juce_dsp/juce_dsp.h>

#include <algorithm>

// What an on/off switch of a stage plays: the stage's output while on, the signal untouched while off, and a
// linear cross-fade between the two over a few milliseconds whenever the switch is thrown, so a pedal, the
// cabinet or the effects switch never cuts a ringing sound in or out between one sample and the next. A
// switch thrown back during a fade turns the fade round where it stands.
//
// The stage runs only while it is on or fading; fully off, it is not called at all (its owner may keep
// whatever state it needs warm, or clear its tails, see isOff). The audio thread calls process; nothing there
// allocates, locks or waits: the dry copy a fade needs is sized by prepare.
class SwitchCrossfade
{
public:
    static constexpr double fadeSeconds = 0.005;

    // Preparation: a fade of `seconds` at `sampleRate`, and room for a dry copy of `maxChannels` channels of
    // `maxSamples` samples (longer blocks fade in pieces of that length). A fade under way carries over.
    void prepare (double sampleRate, int maxSamples, int maxChannels, double seconds = fadeSeconds)
    {
        fadeLength = std::max (1, juce::roundToInt (sampleRate * seconds));
        dry.setSize (std::max (1, maxChannels), std::max (1, maxSamples));
    }

    // Audio thread: one block, in place. `stage` is called with a juce::dsp::AudioBlock<float> (the block, or
    // during a fade a piece of it) when the stage has anything to add.
    template <typename Stage>
    void process (juce::dsp::AudioBlock<float> block, bool on, Stage&& stage)
    {
        const float target = on ? 1.0f : 0.0f;
        if (dry.getNumSamples() == 0)
            gain = target; // not prepared: no room for a fade

        if (gain == target)
        {
            if (on)
                stage (block);
            return;
        }

        const auto channels = std::min (block.getNumChannels(), (size_t) dry.getNumChannels());
        const auto capacity = (size_t) dry.getNumSamples();
        const auto total = block.getNumSamples();
        for (size_t start = 0; start < total; start += capacity)
        {
            auto piece = block.getSubBlock (start, std::min (capacity, total - start));
            const auto n = piece.getNumSamples();
            auto dryPiece = juce::dsp::AudioBlock<float> (dry).getSubsetChannelBlock (0, channels).getSubBlock (0, n);
            dryPiece.copyFrom (piece.getSubsetChannelBlock (0, channels));

            stage (piece);

            const float step = target > gain ? 1.0f / (float) fadeLength : -1.0f / (float) fadeLength;
            float g = gain;
            for (size_t i = 0; i < n; ++i)
            {
                g = step > 0.0f ? std::min (target, g + step) : std::max (target, g + step);
                // Where the fade has ended the stage's output (or the dry signal) is taken as it is.
                if (g >= 1.0f)
                    continue;
                for (size_t ch = 0; ch < channels; ++ch)
                {
                    const float d = dryPiece.getSample ((int) ch, (int) i);
                    const float w = piece.getSample ((int) ch, (int) i);
                    piece.setSample ((int) ch, (int) i, g <= 0.0f ? d : d + (w - d) * g);
                }
            }
            gain = g;
        }
    }

    // The stage is wholly out: it was not run for the last block and is not heard.
    bool isOff() const noexcept { return gain == 0.0f; }
    // The stage is wholly in.
    bool isOn() const noexcept { return gain == 1.0f; }

    // Ends any fade where the switch points (with audio stopped, or for a stage that starts afresh).
    void jumpTo (bool on) noexcept { gain = on ? 1.0f : 0.0f; }

    int getFadeLength() const noexcept { return fadeLength; }

private:
    juce::AudioBuffer<float> dry { 0, 0 };
    int fadeLength = 1;
    // 0 plays the signal untouched, 1 the stage's output; moves by 1 / fadeLength per sample.
    float gain = 0.0f;
};
