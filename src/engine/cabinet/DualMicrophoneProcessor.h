#pragma once

#include "engine/DspBase.h"
#include "engine/cabinet/CabSim.h"
#include "engine/cabinet/CabSlotPlayback.h"
#include "engine/cabinet/ImpulseResponseLookup.h"
#include "engine/convolution/DetachedReads.h"
#include "engine/convolution/UserImpulseResponseFile.h"
#include "engine/convolution/ZarvoConvolution.h"
#include "model/CabMicSettingsModel.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

// The two cabinet slots, each heard through its own microphone: a built-in cabinet (CabSim with its distance
// and angle mixers), the user's impulse response, or a bypass 6 dB down; then the cross-fade between the two
// microphones and a fixed +12 dB. Follows the cabinet model's notifications on the message thread: new
// built-in responses go to the audio thread as pending changes, user files are read off the message thread
// and handed over ready to play, and each slot moves between its sounds without a click (CabSlotPlayback).
class DualMicrophoneProcessor : public ZarvoDspBase<float>, public CabMicSettingsModel::CabModelChangeNotification
{
public:
    using CabIdentifier = CabMicSettingsModel::CabIdentifier;
    using NotificationType = CabMicSettingsModel::CabModelChangeNotification::NotificationType;
    static constexpr int numSlots = 2;

    explicit DualMicrophoneProcessor (ImpulseResponseLookup lookup = findEmbeddedImpulseResponse);
    ~DualMicrophoneProcessor() override;

    // Message thread, once: user convolutions, distance and angle responses, the crossfader, the positions.
    void attachParameters (juce::AudioProcessorValueTreeState* tree) override;

    // Message thread: remembers the model and follows it.
    void observe (CabMicSettingsModel* model);

    // Message thread, delivered by the model's posted jobs.
    void cabModelChanged (CabIdentifier cab, NotificationType type) override;

    // Message thread: the slot's microphone (cabinet and microphone indices that the model does not have
    // fall back to 0) into its CabSim; false when there is no cabinet at all.
    bool loadMicrophone (int slot);

    // Message thread: starts reading the slot's user file on a thread of its own and returns at once; the
    // message thread hands the response over, ready to play, when the read is done. Meanwhile the slot goes
    // on with what it plays. Every read ends in one decision: a file that fails the checks, or whose file
    // system does not answer within userFileTimeoutMs, is written as one "WARNING: " line and the slot fades
    // to the bypass while it is in the user state. A newer read of the slot abandons the one before.
    void loadUserFile (int slot);

    // Message thread: a read of the slot's user file is under way.
    bool isReadingUserFile (int slot) const;

    // Message thread: how user files are read (a test puts a read of its own here). Reads already running
    // keep the reader they started with.
    using UserFileReader = std::function<UserImpulseResponseFile (const juce::String& path)>;
    void setUserFileReader (UserFileReader reader);

    // How long a read may take before the slot gives up on it.
    int userFileTimeoutMs = 5000;

    // Preparation: the microphones, the user responses and the work buffers; each slot is at once on the
    // sound its state asks for.
    void prepare (const juce::dsp::ProcessSpec& spec);

    // Audio thread, in place, at most the prepared block size.
    void process (juce::dsp::AudioBlock<float> block) noexcept;

    // Audio thread: both slots forget what they heard (see CabSlotPlayback::restart).
    void restart() noexcept;

    // The crossfader limited to 0..1 (0 when it is not a number).
    float currentCrossfade() const noexcept;

    // Audio thread, or any thread while audio is stopped: the slot's newest user response (null before the
    // first accepted file), and whether the slot plays what its state asks with no change under way.
    const ZarvoConvolution* currentUserConvolution (int slot) const noexcept;
    bool isSettled (int slot) const noexcept;

    // What the slot is to play, as the audio thread is told it.
    CabSlotPlayback::Sound targetOf (int slot) const noexcept;

    // Any thread, lock-free: how long the slot's sound goes on after its input stops (its built-in microphone,
    // its user response, nothing for the bypass; the longer of the first two while the slot does not know yet
    // what it is to play), and the longer of the two slots' (their sounds are heard side by side).
    ResponseTail slotTail (int slot) const noexcept;
    ResponseTail getTail() const noexcept;

    std::array<CabSim, numSlots> cabSims;
    juce::AudioBuffer<float> secondMicBuffer;
    std::atomic<float>* crossfaderValue = nullptr;
    CabMicSettingsModel* cabModel = nullptr;
    float bypassGain = 0.5011872f;
    juce::dsp::Gain<float> micGain;

    static constexpr float micGainFactor = 3.9810717f;
    static constexpr const char* distanceResponse = "e_ta_wav";
    static constexpr const char* angleResponse = "k_u_l_wav";

private:
    // Runs on the message thread while reads are under way (their time limit) and for a while after each
    // change (freeing the user responses the audio thread has let go of).
    struct Housekeeping : juce::Timer
    {
        std::function<void()> onTick;
        void timerCallback() override { onTick(); }
    };

    // The last user file asked for, per slot, and how its read stands.
    struct UserFileStatus
    {
        enum Phase
        {
            none,
            reading,
            accepted,
            refused
        };
        juce::String path;
        Phase phase = none;
    };

    // A read's outcome, made on the reading thread: the checked file and, when accepted, its voice.
    struct UserFileJob
    {
        UserImpulseResponseFile file;
        std::unique_ptr<UserVoice> voice;
    };

    void userFileRead (int slot, const juce::String& path, UserFileJob& job);
    void refuseUserFile (int slot, const juce::String& path, const juce::String& reason);
    void updateTarget (int slot);
    void keepHouse (bool afterAChange);
    void housekeepingTick();
    juce::dsp::ProcessSpec currentSpec();

    ImpulseResponseLookup lookup;
    UserFileReader readUserFile { &UserImpulseResponseFile::read };
    std::array<std::unique_ptr<CabSlotPlayback>, numSlots> slotPlayback;
    juce::AudioBuffer<float> transitionBuffer;
    std::array<UserFileStatus, numSlots> userFiles;
    std::array<double, numSlots> readStartedMs {};
    double collectUntilMs = 0.0;
    // Serialises the non-audio work on the slots: handing over user responses, freeing them, preparation.
    std::mutex playbackLock;
    juce::dsp::ProcessSpec preparedSpec { 0.0, 0, 0 };
    Housekeeping housekeeping;
    // Last of the members: destroyed first, so no delivery reaches the members above once they are going.
    DetachedReads reads;
};
