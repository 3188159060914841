/*
 * Runs two microphone slots on one signal. The input is copied into a second buffer, each slot's
 * CabSlotPlayback renders its sound in place, the crossfader mixes the two, and micGain scales the
 * result. On the message thread the processor follows the cabinet model: cab and mic changes load
 * built-in responses, and a user-file change starts a background read. When that read completes,
 * it builds, prepares and publishes a UserVoice. updateTarget tells each slot what to play. A
 * timer abandons reads that do not answer in time, frees the voices the slots have let go of, and
 * stops itself once nothing is being read and the collection window has passed.
 */
#include "engine/cabinet/DualMicrophoneProcessor.h"

#include "model/ZarvoConstants.h"

namespace
{
struct MicParameters
{
    const char* position;
    const char* distance;
    const char* angle;
};

// Indexed by slot: entry 0 holds the first microphone's parameter ids and entry 1 the second's.
const MicParameters micParameters[] = {
    { ZarvoIds::mic1Position, ZarvoIds::mic1Distance, ZarvoIds::mic1Angle },
    { ZarvoIds::mic2Position, ZarvoIds::mic2Distance, ZarvoIds::mic2Angle },
};
} // namespace

DualMicrophoneProcessor::DualMicrophoneProcessor (ImpulseResponseLookup lookupToUse) : lookup (std::move (lookupToUse))
{
    // No ramp is set, so the fixed factor applies from the first sample.
    micGain.setRampDurationSeconds (0.0);
    micGain.setGainLinear (micGainFactor);
    for (int slot = 0; slot < numSlots; ++slot)
        slotPlayback[(size_t) slot] = std::make_unique<CabSlotPlayback> (cabSims[(size_t) slot], bypassGain);
    housekeeping.onTick = [this] { housekeepingTick(); };
}

DualMicrophoneProcessor::~DualMicrophoneProcessor()
{
    housekeeping.stopTimer();
    if (cabModel != nullptr)
        cabModel->removeObserver (this);
}

void DualMicrophoneProcessor::attachParameters (juce::AudioProcessorValueTreeState* tree)
{
    parameters = tree;
    if (tree == nullptr)
        return;

    for (int slot = 0; slot < numSlots; ++slot)
    {
        auto& cabSim = cabSims[(size_t) slot];
        const auto& ids = micParameters[slot];
        const std::pair<DryConvolutionMixer*, std::pair<const char*, const char*>> mixers[] = {
            { &cabSim.distanceMixer, { distanceResponse, ids.distance } },
            { &cabSim.angleMixer, { angleResponse, ids.angle } },
        };
        for (const auto& [mixer, names] : mixers)
        {
            mixer->attachParameters (tree);
            int size = 0;
            // A missing response is logged, but the mixer is still given what the lookup returned,
            // along with its parameter.
            const char* data = lookup ? lookup (names.first, size) : nullptr;
            if (data == nullptr || size <= 0)
                juce::Logger::writeToLog (juce::String ("WARNING: No ir file found for url ") + names.first);
            mixer->setImpulseResponse (data, size, audioParameterValue (tree, names.second));
        }
    }

    crossfaderValue = audioParameterValue (tree, ZarvoIds::micsCrossfader);

    for (int slot = 0; slot < numSlots; ++slot)
        cabSims[(size_t) slot].attachPositionParameter (tree, micParameters[slot].position);
}

void DualMicrophoneProcessor::observe (CabMicSettingsModel* model)
{
    if (cabModel != nullptr)
        cabModel->removeObserver (this);
    cabModel = model;
    if (cabModel != nullptr)
        cabModel->addObserver (this);
    for (int slot = 0; slot < numSlots; ++slot)
        updateTarget (slot);
}

void DualMicrophoneProcessor::cabModelChanged (CabIdentifier cab, NotificationType type)
{
    const int slot = (int) cab;
    if (slot < 0 || slot >= numSlots)
        return;

    switch (type)
    {
        case NotificationType::cabChanged:
        case NotificationType::micChanged:
            loadMicrophone (slot);
            break;
        case NotificationType::userIrChanged:
            loadUserFile (slot);
            break;
        case NotificationType::bypassed:
        default:
            break;
    }
    updateTarget (slot);
    // Any change may make a slot let go of a voice, so the collection window is reopened.
    keepHouse (true);
}

void DualMicrophoneProcessor::updateTarget (int slot)
{
    if (slot < 0 || slot >= numSlots || cabModel == nullptr)
        return;

    auto target = CabSlotPlayback::bypass;
    const int state = cabModel->getCabState ((CabIdentifier) slot);
    if (state == CabMicSettingsModel::builtInCab)
    {
        target = CabSlotPlayback::builtIn;
    }
    else if (state == CabMicSettingsModel::userIr)
    {
        // Until the file the slot names has been read, the slot goes on with what it plays; a file the read
        // refused leaves it to the bypass.
        const auto path = cabModel->getUserIrFile ((CabIdentifier) slot);
        const auto& status = userFiles[(size_t) slot];
        // For example, with a user-file state and path "a.wav": a status for another path, or a
        // status still reading, gives keep. An accepted status gives user, and a refused one gives
        // bypass.
        if (path.isEmpty())
            target = CabSlotPlayback::bypass;
        else if (status.path != path || status.phase == UserFileStatus::none || status.phase == UserFileStatus::reading)
            target = CabSlotPlayback::keep;
        else
            target = status.phase == UserFileStatus::accepted ? CabSlotPlayback::user : CabSlotPlayback::bypass;
    }
    slotPlayback[(size_t) slot]->setTarget (target);
}

bool DualMicrophoneProcessor::loadMicrophone (int slot)
{
    if (cabModel == nullptr || slot < 0 || slot >= numSlots || cabModel->cabs.empty())
        return false;

    // Indices come from saved states and presets: one the model does not have never picks a response.
    const auto cab = (CabIdentifier) slot;
    int cabIndex = cabModel->getCurrentCabIndex (cab);
    // An index out of range falls back to the first cabinet, and likewise the first microphone
    // below.
    if (cabIndex < 0 || cabIndex >= (int) cabModel->cabs.size())
        cabIndex = 0;
    const auto& mics = cabModel->cabs[(size_t) cabIndex]->mics;

    int micIndex = cabModel->getCurrentMicIndex (cab);
    if (micIndex < 0 || micIndex >= (int) mics.size())
        micIndex = 0;
    if (mics.empty() || mics[(size_t) micIndex] == nullptr)
        return false;

    cabSims[(size_t) slot].loadImpulseResponses (*mics[(size_t) micIndex], lookup);
    return true;
}

void DualMicrophoneProcessor::setUserFileReader (UserFileReader reader)
{
    // Passing an empty reader restores the default file reader.
    readUserFile = reader != nullptr ? std::move (reader) : UserFileReader (&UserImpulseResponseFile::read);
}

void DualMicrophoneProcessor::loadUserFile (int slot)
{
    if (cabModel == nullptr || slot < 0 || slot >= numSlots)
        return;

    const auto path = cabModel->getUserIrFile ((CabIdentifier) slot);
    // Any earlier read for this slot is abandoned, so its answer can no longer be published over
    // the new file.
    reads.abandon (slot);
    if (path.isEmpty())
    {
        refuseUserFile (slot, path, "no file");
        return;
    }

    // Opening and reading may wait on the file system for as long as it likes, and building the response
    // costs time too: neither happens here.
    auto job = std::make_shared<UserFileJob>();
    job->file.reason = "cannot be read";
    const bool started = reads.start (slot,
                                      [job, path, reader = readUserFile, spec = currentSpec()]
                                      {
                                          job->file = reader (path);
                                          if (! job->file.accepted)
                                              return;
                                          job->voice = std::make_unique<UserVoice> (std::move (job->file.response),
                                                                                    job->file.sampleRate, juce::File (path));
                                          // With no preparation yet, the voice is left unbuilt
                                          // until a preparation arrives.
                                          if (spec.sampleRate > 0.0)
                                              job->voice->prepare (spec);
                                      },
                                      [this, slot, path, job] { userFileRead (slot, path, *job); });
    if (! started)
    {
        refuseUserFile (slot, path, "too many earlier file reads are still waiting for an answer");
        return;
    }

    // Marking the slot as reading makes updateTarget choose keep, so the slot goes on with what it
    // plays until the read completes.
    userFiles[(size_t) slot] = { path, UserFileStatus::reading };
    readStartedMs[(size_t) slot] = juce::Time::getMillisecondCounterHiRes();
    updateTarget (slot);
    // The timer is started so it can watch this read's time limit. The collection window is not
    // extended.
    keepHouse (false);
}

bool DualMicrophoneProcessor::isReadingUserFile (int slot) const
{
    return reads.isRunning (slot);
}

void DualMicrophoneProcessor::userFileRead (int slot, const juce::String& path, UserFileJob& job)
{
    if (! job.file.accepted || job.voice == nullptr)
    {
        refuseUserFile (slot, path, job.file.accepted ? juce::String ("cannot be read") : job.file.reason);
        return;
    }

    {
        // A preparation since the read started may have changed the rate and block size to play at.
        const std::lock_guard<std::mutex> lock (playbackLock);
        // UserVoice::prepare returns at once when the voice is already built for this spec.
        if (preparedSpec.sampleRate > 0.0)
            job.voice->prepare (preparedSpec);
        // The voice is published under the lock so it cannot interleave with prepare. It is
        // published before updateTarget below, so the user target always finds its voice.
        slotPlayback[(size_t) slot]->publishUserVoice (std::move (job.voice));
    }
    userFiles[(size_t) slot] = { path, UserFileStatus::accepted };
    updateTarget (slot);
    keepHouse (true);
}

void DualMicrophoneProcessor::refuseUserFile (int slot, const juce::String& path, const juce::String& reason)
{
    userFiles[(size_t) slot] = { path, UserFileStatus::refused };
    juce::Logger::writeToLog ("WARNING: Impulse response file of cabinet slot " + juce::String (slot + 1)
                              + " not usable (" + reason + "), the slot is bypassed: " + path);
    updateTarget (slot);
    keepHouse (true);
}

void DualMicrophoneProcessor::keepHouse (bool afterAChange)
{
    // Long enough for the audio thread to finish a change and let go of what it played before.
    if (afterAChange)
        collectUntilMs = juce::Time::getMillisecondCounterHiRes() + 2000.0;
    if (! housekeeping.isTimerRunning())
        housekeeping.startTimer (100);
}

void DualMicrophoneProcessor::housekeepingTick()
{
    const double now = juce::Time::getMillisecondCounterHiRes();
    bool anyReading = false;
    for (int slot = 0; slot < numSlots; ++slot)
    {
        if (! reads.isRunning (slot))
            continue;
        // A read still within its time limit keeps the timer alive.
        if (now - readStartedMs[(size_t) slot] < (double) userFileTimeoutMs)
        {
            anyReading = true;
            continue;
        }
        // The thread keeps waiting on the file system; whatever it brings back later is dropped.
        reads.abandon (slot);
        refuseUserFile (slot, userFiles[(size_t) slot].path,
                        "no answer from the file system within " + juce::String (userFileTimeoutMs / 1000.0, 1) + " seconds");
    }

    {
        // Collection takes the same lock as prepare and publishing, which the slots require to be
        // serialised.
        const std::lock_guard<std::mutex> lock (playbackLock);
        for (auto& playback : slotPlayback)
            playback->collectGarbage();
    }

    // Once no read is pending and the window is over, the timer stops. keepHouse starts it again.
    if (! anyReading && now > collectUntilMs)
        housekeeping.stopTimer();
}

juce::dsp::ProcessSpec DualMicrophoneProcessor::currentSpec()
{
    const std::lock_guard<std::mutex> lock (playbackLock);
    return preparedSpec;
}

const ZarvoConvolution* DualMicrophoneProcessor::currentUserConvolution (int slot) const noexcept
{
    return slot >= 0 && slot < numSlots ? slotPlayback[(size_t) slot]->currentUserConvolution() : nullptr;
}

bool DualMicrophoneProcessor::isSettled (int slot) const noexcept
{
    return slot >= 0 && slot < numSlots && slotPlayback[(size_t) slot]->isSettled();
}

CabSlotPlayback::Sound DualMicrophoneProcessor::targetOf (int slot) const noexcept
{
    return slot >= 0 && slot < numSlots ? slotPlayback[(size_t) slot]->getTarget() : CabSlotPlayback::keep;
}

ResponseTail DualMicrophoneProcessor::slotTail (int slot) const noexcept
{
    if (slot < 0 || slot >= numSlots)
        return {};
    const auto& playback = *slotPlayback[(size_t) slot];
    switch (playback.getTarget())
    {
        case CabSlotPlayback::builtIn: return cabSims[(size_t) slot].getTail();
        case CabSlotPlayback::user: return playback.getUserTail();
        case CabSlotPlayback::bypass: return {};
        case CabSlotPlayback::keep:
        // While a slot is keeping what it plays, either sound may be sounding, so the longer of
        // the two tails is reported.
        default: return ResponseTail::longest (cabSims[(size_t) slot].getTail(), playback.getUserTail());
    }
}

ResponseTail DualMicrophoneProcessor::getTail() const noexcept
{
    return ResponseTail::longest (slotTail (0), slotTail (1));
}

void DualMicrophoneProcessor::prepare (const juce::dsp::ProcessSpec& spec)
{
    for (auto& cabSim : cabSims)
        cabSim.prepare (spec);

    // Both work buffers hold one channel at the largest block size, so process expects blocks of
    // one channel no longer than that.
    secondMicBuffer.setSize (1, (int) spec.maximumBlockSize);
    transitionBuffer.setSize (1, (int) spec.maximumBlockSize);
    micGain.prepare (spec);
    micGain.setRampDurationSeconds (0.0);
    micGain.setGainLinear (micGainFactor);
    micGain.reset();

    // The new spec and the slots' preparation are made under the lock, so a read completing at
    // this moment prepares its voice for the right spec.
    const std::lock_guard<std::mutex> lock (playbackLock);
    preparedSpec = spec;
    for (auto& playback : slotPlayback)
        playback->prepare (spec);
}

float DualMicrophoneProcessor::currentCrossfade() const noexcept
{
    const float x = crossfaderValue != nullptr ? crossfaderValue->load (std::memory_order_relaxed) : 0.0f;
    // The value is clamped to 0…1. For example, x = 0.25 gives 0.75 of the first slot plus 0.25 of
    // the second.
    return x >= 0.0f ? juce::jmin (x, 1.0f) : 0.0f;
}

void DualMicrophoneProcessor::restart() noexcept
{
    for (auto& slot : slotPlayback)
        slot->restart();
}

void DualMicrophoneProcessor::process (juce::dsp::AudioBlock<float> block) noexcept
{
    auto second = juce::dsp::AudioBlock<float> (secondMicBuffer).getSubBlock (0, block.getNumSamples());
    // The second slot's copy of the input is taken before slot 0 overwrites block in place.
    second.copyFrom (block);

    auto scratch = juce::dsp::AudioBlock<float> (transitionBuffer).getSubBlock (0, block.getNumSamples());
    // The slots run one after the other, so a single scratch buffer serves both.
    slotPlayback[0]->process (block, scratch);
    slotPlayback[1]->process (second, scratch);

    const float x = currentCrossfade();
    block.multiplyBy (1.0f - x);
    block.addProductOf (second, x);

    micGain.process (juce::dsp::ProcessContextReplacing<float> (block));
}
