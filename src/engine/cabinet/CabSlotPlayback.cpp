/*
 * Plays one cabinet slot's sound and switches between sounds without a click. User voices come
 * from the other side through pendingVoice, and the audio thread takes the newest into latestUser.
 * The audio thread renders `playing` and, while transitioning, also renders `incoming` into
 * scratch: first unheard for the pre-roll, then crossfaded in. A voice no longer held by
 * latestUser, playing or incoming is put into retired, or into deferred when retired is full, and
 * collectGarbage deletes it on the other side. prepare settles everything at once while audio is
 * stopped.
 */
#include "engine/cabinet/CabSlotPlayback.h"

#include "engine/cabinet/CabSim.h"

UserVoice::UserVoice (juce::AudioBuffer<float>&& response, double sampleRate, const juce::File& source)
    : tail (ResponseTail::of (response, sampleRate))
{
    convolution.setPendingResponse (std::move (response), sampleRate, source);
}

void UserVoice::prepare (const juce::dsp::ProcessSpec& spec)
{
    if (isPreparedFor (spec))
        return;
    // The first preparation loads the response on this thread; a later one rebuilds it for the new spec.
    convolution.prepare (spec);
    preparedFor = spec;
}

bool UserVoice::isPreparedFor (const juce::dsp::ProcessSpec& spec) const noexcept
{
    return convolution.isPrepared() && preparedFor.sampleRate == spec.sampleRate
           && preparedFor.maximumBlockSize == spec.maximumBlockSize && preparedFor.numChannels == spec.numChannels;
}

//==============================================================================
CabSlotPlayback::CabSlotPlayback (CabSim& builtInMicrophone, const float& gainOfBypass)
    : cabSim (builtInMicrophone), bypassGain (gainOfBypass)
{
}

CabSlotPlayback::~CabSlotPlayback()
{
    collectGarbage();
    delete pendingVoice.exchange (nullptr);
    for (int i = 0; i < numDeferred; ++i)
        delete deferred[(size_t) i];

    // The audio side's voices, each once.
    UserVoice* held[] = { latestUser, playing.user, transitioning ? incoming.user : nullptr };
    for (size_t i = 0; i < std::size (held); ++i)
    {
        bool seen = false;
        for (size_t j = 0; j < i; ++j)
            seen = seen || held[j] == held[i];
        if (! seen)
            delete held[i];
    }
}

void CabSlotPlayback::publishUserVoice (std::unique_ptr<UserVoice> voice)
{
    collectGarbage();
    // The tail is stored before the voice, so getUserTail already answers for the voice the slot
    // is about to take.
    if (voice != nullptr)
        userTail.store (voice->tail);
    // A replaced voice was never seen by the audio thread: the exchange hands it to exactly one side.
    delete pendingVoice.exchange (voice.release(), std::memory_order_acq_rel);
}

void CabSlotPlayback::collectGarbage()
{
    for (auto& slot : retired)
        delete slot.exchange (nullptr, std::memory_order_acq_rel);
}

void CabSlotPlayback::prepare (const juce::dsp::ProcessSpec& spec)
{
    // At 48000 Hz this gives a fade of 0.03 × 48000 = 1440 samples, a pre-roll of 960 and a wait
    // of 24000. The fade length is at least 1 because process divides by it.
    fadeLength = juce::jmax (1, juce::roundToInt (fadeSeconds * spec.sampleRate));
    preRollLength = juce::jmax (0, juce::roundToInt (preRollSeconds * spec.sampleRate));
    maxWaitLength = juce::jmax (0, juce::roundToInt (maxWaitSeconds * spec.sampleRate));

    // No audio runs: whatever the audio thread would take or let go of is settled here.
    collectGarbage();
    flushDeferred();
    takeNewUserVoice();

    // With audio stopped there is nothing to fade. A known target replaces what plays outright. A
    // keep target completes any transition that was under way, so incoming becomes playing.
    Voice wanted;
    if (wantedVoice (getTarget(), wanted))
    {
        if (transitioning)
            cancelTransition();
        const auto previous = playing;
        playing = wanted;
        letGo (previous.user);
    }
    else if (transitioning)
    {
        finishTransition();
    }
    flushDeferred();
    collectGarbage();

    for (auto* voice : { latestUser, playing.user })
        if (voice != nullptr)
            voice->prepare (spec);
    // A voice still waiting to be taken is also built for spec here, so the audio thread never has
    // to build it.
    if (auto* voice = pendingVoice.load())
        voice->prepare (spec);
    resetVoice (playing);
}

bool CabSlotPlayback::wantedVoice (Sound sound, Voice& voice) const noexcept
{
    switch (sound)
    {
        case builtIn:
        case bypass:
            voice = { sound, nullptr };
            return true;
        case user:
            voice = { user, latestUser };
            // A user target with no voice taken yet reads as keep, and the slot goes on with what
            // it plays.
            return latestUser != nullptr;
        case keep:
        default:
            return false;
    }
}

void CabSlotPlayback::takeNewUserVoice() noexcept
{
    // While voices are deferred, no new voice is taken. Taking one would let go of the previous
    // voice, and there may be no place left for it.
    if (numDeferred > 0 || pendingVoice.load (std::memory_order_acquire) == nullptr)
        return;

    auto* previous = latestUser;
    latestUser = pendingVoice.exchange (nullptr, std::memory_order_acq_rel);
    // The old voice is released only after latestUser has moved on, because it may still be
    // playing or incoming and isHeld must see the new state.
    letGo (previous);
}

bool CabSlotPlayback::isHeld (const UserVoice* voice) const noexcept
{
    return voice == latestUser || voice == playing.user || (transitioning && voice == incoming.user);
}

void CabSlotPlayback::letGo (UserVoice* voice) noexcept
{
    if (voice != nullptr && ! isHeld (voice))
        retire (voice);
}

void CabSlotPlayback::retire (UserVoice* voice) noexcept
{
    for (auto& slot : retired)
    {
        UserVoice* empty = nullptr;
        // Only an empty place is filled. collectGarbage may be emptying other places at the same
        // moment.
        if (slot.compare_exchange_strong (empty, voice, std::memory_order_acq_rel))
            return;
    }
    // Every place is taken until the message thread collects: keep it, and take no new voice meanwhile.
    jassert (numDeferred < (int) deferred.size());
    if (numDeferred < (int) deferred.size())
        deferred[(size_t) numDeferred++] = voice;
}

void CabSlotPlayback::flushDeferred() noexcept
{
    // The count is reset before retiring. A voice that again finds no place goes back into
    // deferred at the front rather than being lost behind the old entries.
    const int count = numDeferred;
    numDeferred = 0;
    std::array<UserVoice*, 4> waiting = deferred;
    for (int i = 0; i < count; ++i)
        retire (waiting[(size_t) i]);
}

void CabSlotPlayback::begin (const Voice& next) noexcept
{
    // The incoming voice being replaced is let go only after incoming has changed. Until then
    // isHeld would still count it as held.
    auto* previousIncoming = transitioning ? incoming.user : nullptr;
    incoming = next;
    transitioning = true;
    fadePosition = 0;
    // The bypass carries no state to fill, so it goes straight to the fade.
    preRollLeft = next.sound == bypass ? 0 : preRollLength;
    waitLeft = maxWaitLength;
    letGo (previousIncoming);
    resetVoice (next);
}

void CabSlotPlayback::cancelTransition() noexcept
{
    transitioning = false;
    letGo (incoming.user);
}

void CabSlotPlayback::finishTransition() noexcept
{
    const auto previous = playing;
    playing = incoming;
    transitioning = false;
    letGo (previous.user);
}

void CabSlotPlayback::restart() noexcept
{
    resetVoice (playing);
    if (transitioning)
        resetVoice (incoming);
}

void CabSlotPlayback::resetVoice (const Voice& voice) noexcept
{
    // The next sound starts from silence, not from whatever it last heard, however long ago.
    if (voice.sound == builtIn)
        cabSim.reset();
    else if (voice.sound == user && voice.user != nullptr)
        voice.user->convolution.reset();
}

void CabSlotPlayback::render (const Voice& voice, juce::dsp::AudioBlock<float> block) noexcept
{
    switch (voice.sound)
    {
        case builtIn:
            cabSim.process (block);
            // The built-in microphone runs its convolution and then the distance and angle mixers,
            // in that order.
            cabSim.distanceMixer.process (block);
            cabSim.angleMixer.process (block);
            break;
        case user:
            if (voice.user != nullptr)
            {
                voice.user->convolution.process (block);
                break;
            }
            // A user sound with no voice sounds like the bypass.
            block.multiplyBy (bypassGain);
            break;
        case bypass:
        case keep:
        default:
            block.multiplyBy (bypassGain);
            break;
    }
}

void CabSlotPlayback::process (juce::dsp::AudioBlock<float> block, juce::dsp::AudioBlock<float> scratch) noexcept
{
    flushDeferred();
    // The target first: a user target published after its voice then finds that voice below.
    const auto sound = getTarget();
    takeNewUserVoice();

    Voice wanted;
    if (wantedVoice (sound, wanted))
    {
        if (! transitioning)
        {
            if (wanted != playing)
                begin (wanted);
        }
        else if (preRollLeft > 0 && wanted != incoming)
        {
            // Nothing of the coming sound has been heard yet: change course at once.
            if (wanted == playing)
                cancelTransition();
            else
                begin (wanted);
        }
    }

    if (! transitioning)
    {
        render (playing, block);
        return;
    }

    const auto numSamples = block.getNumSamples();
    auto next = scratch.getSubsetChannelBlock (0, block.getNumChannels()).getSubBlock (0, numSamples);
    // Both sounds start from the same dry input. The next line overwrites block with the playing
    // sound.
    next.copyFrom (block);
    render (playing, block);
    render (incoming, next);

    // During the pre-roll only the playing sound is heard. The incoming one runs so that its state
    // fills with the signal.
    if (preRollLeft > 0)
    {
        // A user response arrives ready to play; the built-in microphone's new responses may still be loading.
        preRollLeft = juce::jmax (0, preRollLeft - (int) numSamples);
        waitLeft = juce::jmax (0, waitLeft - (int) numSamples);
        // If the built-in responses are not yet in place, the pre-roll is held open one sample at
        // a time until waitLeft runs out. With 512-sample blocks, 24000 samples of waiting last
        // about 47 blocks.
        if (preRollLeft == 0 && incoming.sound == builtIn && ! cabSim.responsesInPlace() && waitLeft > 0)
            preRollLeft = 1;
        return;
    }

    const float step = 1.0f / (float) fadeLength;
    for (size_t channel = 0; channel < block.getNumChannels(); ++channel)
    {
        auto* out = block.getChannelPointer (channel);
        const auto* in = next.getChannelPointer (channel);
        for (size_t i = 0; i < numSamples; ++i)
        {
            // The gain ramps linearly. The first sample of the fade gets 1/1440, and the sample at
            // fadePosition + i + 1 = 1440 gets 1. Later samples are clamped at 1.
            const float g = juce::jmin (1.0f, (float) (fadePosition + (int) i + 1) * step);
            // This equals out × (1 − g) + in × g.
            out[i] += g * (in[i] - out[i]);
        }
    }

    fadePosition += (int) numSamples;
    if (fadePosition >= fadeLength)
        finishTransition();
}

bool CabSlotPlayback::isSettled() const noexcept
{
    Voice wanted;
    // A voice still waiting in pendingVoice means the slot has not yet played what it was handed,
    // so it does not count as settled.
    return ! transitioning && pendingVoice.load (std::memory_order_acquire) == nullptr
           && wantedVoice (getTarget(), wanted) && wanted == playing;
}

const ZarvoConvolution* CabSlotPlayback::currentUserConvolution() const noexcept
{
    return latestUser != nullptr ? &latestUser->convolution : nullptr;
}
