#pragma once

#include "engine/convolution/ZarvoConvolution.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <memory>

class CabSim;

// One user impulse response ready to play: a convolution with a loader of its own, which holds the response
// before the audio thread ever sees it. (A convolution that is asked for a response while it plays passes its
// input unfiltered until the response has loaded; one built and prepared beforehand cannot.) Made and
// prepared on any thread but the audio thread; once it has been handed over, only the audio thread uses it.
struct UserVoice
{
    // The response, at its own rate; the convolution takes it when it is prepared.
    UserVoice (juce::AudioBuffer<float>&& response, double sampleRate, const juce::File& source);

    // Builds the convolution for spec, unless it already is built for it.
    void prepare (const juce::dsp::ProcessSpec& spec);
    bool isPreparedFor (const juce::dsp::ProcessSpec& spec) const noexcept;

    ZarvoConvolution convolution { nullptr };
    juce::dsp::ProcessSpec preparedFor { 0.0, 0, 0 };
    // How long the response goes on sounding (worked out from the file's samples).
    ResponseTail tail;
};

// What one cabinet slot plays, and how it moves from one sound to another without a click: the built-in
// microphone, a user response or the bypass. The slot keeps playing its sound until the next one is ready,
// runs the next one unheard for preRollSeconds (so its convolutions are filled with the signal instead of
// starting from silence), then crossfades linearly over fadeSeconds. The message thread says what the slot is
// to play and hands over user responses; the audio thread does the rest without allocating, freeing or
// locking. A change of the built-in microphone's responses while it plays is the convolutions' own
// crossfade; a new user response, like every change between sounds, is a crossfade here.
class CabSlotPlayback
{
public:
    enum Sound : int
    {
        builtIn = 0,
        user = 1,
        bypass = 2,
        // Go on with what plays: the sound the slot is to play is not known yet (its user file is being read).
        keep = 3
    };

    static constexpr double preRollSeconds = 0.02;
    static constexpr double fadeSeconds = 0.03;
    // The built-in microphone's new responses load on the loader's thread; should they never report
    // in, the slot changes over after this long all the same.
    static constexpr double maxWaitSeconds = 0.5;

    // `bypassGain` is the bypass sound's gain, read in every block.
    CabSlotPlayback (CabSim& builtInMicrophone, const float& bypassGain);
    // With audio stopped: frees every user response.
    ~CabSlotPlayback();

    // Message thread: the sound the slot is to play (user: the newest response handed over).
    void setTarget (Sound sound) noexcept { target.store (sound, std::memory_order_release); }
    Sound getTarget() const noexcept { return (Sound) target.load (std::memory_order_acquire); }

    // Any thread but the audio thread, one at a time (the owner serialises these three with preparation):
    // a new user response, prepared for the current specification once there is one. Publish it before
    // setting the target to user, so the audio thread never takes the user target without it.
    void publishUserVoice (std::unique_ptr<UserVoice> voice);
    // Frees the user responses the audio thread has let go of.
    void collectGarbage();

    // Preparation (audio stopped): every user response built for spec, and the slot at once on its target.
    void prepare (const juce::dsp::ProcessSpec& spec);

    // Audio thread: the slot's sound on the block in place; `scratch` is work room of the block's size.
    void process (juce::dsp::AudioBlock<float> block, juce::dsp::AudioBlock<float> scratch) noexcept;

    // Audio thread: the sounds playing and coming in forget what they heard, so that the slot, not run for a
    // while, starts again from silence rather than from the last moment it played.
    void restart() noexcept;

    // Audio thread, or any thread while audio is stopped: the slot plays its target and nothing is changing.
    bool isSettled() const noexcept;
    // Audio thread, or any thread while audio is stopped: the newest user response taken over, or null.
    const ZarvoConvolution* currentUserConvolution() const noexcept;

    // Any thread, lock-free: how long the newest user response handed over goes on sounding (nothing before
    // the first).
    ResponseTail getUserTail() const noexcept { return userTail.load(); }

private:
    struct Voice
    {
        Sound sound = builtIn;
        UserVoice* user = nullptr;

        bool operator== (const Voice& other) const noexcept { return sound == other.sound && user == other.user; }
        bool operator!= (const Voice& other) const noexcept { return ! operator== (other); }
    };

    // What the target asks for; false when it asks to keep what plays.
    bool wantedVoice (Sound sound, Voice& voice) const noexcept;
    void takeNewUserVoice() noexcept;
    void begin (const Voice& next) noexcept;
    void cancelTransition() noexcept;
    void finishTransition() noexcept;
    void letGo (UserVoice* voice) noexcept;
    void retire (UserVoice* voice) noexcept;
    void flushDeferred() noexcept;
    bool isHeld (const UserVoice* voice) const noexcept;
    void render (const Voice& voice, juce::dsp::AudioBlock<float> block) noexcept;
    void resetVoice (const Voice& voice) noexcept;

    CabSim& cabSim;
    const float& bypassGain;
    std::atomic<int> target { builtIn };
    AtomicResponseTail userTail;

    // Message thread -> audio thread: the newest user response, not yet taken.
    std::atomic<UserVoice*> pendingVoice { nullptr };
    // Audio thread -> message thread: responses let go of, freed by collectGarbage.
    std::array<std::atomic<UserVoice*>, 8> retired {};

    // The audio thread's own state.
    Voice playing;
    Voice incoming;
    bool transitioning = false;
    int preRollLeft = 0;
    int waitLeft = 0;
    int fadePosition = 0;
    int fadeLength = 1440;
    int preRollLength = 960;
    int maxWaitLength = 24000;
    UserVoice* latestUser = nullptr;
    // Responses let go of while every retired place was taken; handed on in a later block.
    std::array<UserVoice*, 4> deferred {};
    int numDeferred = 0;

    JUCE_DECLARE_NON_COPYABLE (CabSlotPlayback)
};
