#pragma once

#include "engine/DspBase.h"
#include "engine/cabinet/CabSim.h"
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

// The two cabinet slots, each heard through its own microphone: a built-in cabinet (CabSim with its distance
// and angle mixers), the user's impulse response, or a bypass 6 dB down; then the cross-fade between the two
// microphones and a fixed +12 dB. Follows the cabinet model's notifications on the message thread and hands
// every new response to the audio thread as a pending change.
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
    // message thread hands the response over when the read is done. Every read ends in one decision: a file
    // that fails the checks, or whose file system does not answer within userFileTimeoutMs, is written as one
    // "WARNING: " line and the slot plays bypassed while it is in the user state. A newer read of the slot
    // abandons the one before.
    void loadUserFile (int slot);

    // Message thread: a read of the slot's user file is under way.
    bool isReadingUserFile (int slot) const;

    // Message thread: how user files are read (a test puts a read of its own here). Reads already running
    // keep the reader they started with.
    using UserFileReader = std::function<UserImpulseResponseFile (const juce::String& path)>;
    void setUserFileReader (UserFileReader reader);

    // How long a read may take before the slot gives up on it.
    int userFileTimeoutMs = 5000;

    // Preparation.
    void prepare (const juce::dsp::ProcessSpec& spec);

    // Audio thread, in place, at most the prepared block size.
    void process (juce::dsp::AudioBlock<float> block) noexcept;

    // The crossfader limited to 0..1 (0 when it is not a number).
    float currentCrossfade() const noexcept;

    std::array<CabSim, numSlots> cabSims;
    std::array<std::unique_ptr<ZarvoConvolution>, numSlots> userConvolutions;
    juce::AudioBuffer<float> secondMicBuffer;
    std::atomic<float>* crossfaderValue = nullptr;
    CabMicSettingsModel* cabModel = nullptr;
    float bypassGain = 0.5011872f;
    juce::dsp::Gain<float> micGain;

    // Whether the slot's user convolution was given a file that passed the checks.
    std::array<std::atomic<bool>, numSlots> userResponseUsable {};

    static constexpr float micGainFactor = 3.9810717f;
    static constexpr const char* distanceResponse = "e_ta_wav";
    static constexpr const char* angleResponse = "k_u_l_wav";

private:
    // Watches the reads under way for their time limit, on the message thread, while there are any.
    struct ReadWatch : juce::Timer
    {
        std::function<void()> onTick;
        void timerCallback() override { onTick(); }
    };

    void processSlot (int slot, juce::dsp::AudioBlock<float> block) noexcept;
    void userFileRead (int slot, const juce::String& path, UserImpulseResponseFile&& file);
    void refuseUserFile (int slot, const juce::String& path, const juce::String& reason);
    void checkReadTimes();

    ImpulseResponseLookup lookup;
    UserFileReader readUserFile { &UserImpulseResponseFile::read };
    std::array<double, numSlots> readStartedMs {};
    std::array<juce::String, numSlots> readPaths;
    ReadWatch readWatch;
    // Last of the members: destroyed first, so no delivery reaches the members above once they are going.
    DetachedReads reads;
};
