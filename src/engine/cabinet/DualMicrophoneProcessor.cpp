#include "engine/cabinet/DualMicrophoneProcessor.h"

#include "engine/convolution/UserImpulseResponseFile.h"
#include "model/ZarvoConstants.h"

namespace
{
struct MicParameters
{
    const char* position;
    const char* distance;
    const char* angle;
};

const MicParameters micParameters[] = {
    { ZarvoIds::mic1Position, ZarvoIds::mic1Distance, ZarvoIds::mic1Angle },
    { ZarvoIds::mic2Position, ZarvoIds::mic2Distance, ZarvoIds::mic2Angle },
};
} // namespace

DualMicrophoneProcessor::DualMicrophoneProcessor (ImpulseResponseLookup lookupToUse) : lookup (std::move (lookupToUse))
{
    micGain.setRampDurationSeconds (0.0);
    micGain.setGainLinear (micGainFactor);
    readWatch.onTick = [this] { checkReadTimes(); };
}

DualMicrophoneProcessor::~DualMicrophoneProcessor()
{
    readWatch.stopTimer();
    if (cabModel != nullptr)
        cabModel->removeObserver (this);
}

void DualMicrophoneProcessor::attachParameters (juce::AudioProcessorValueTreeState* tree)
{
    parameters = tree;
    if (tree == nullptr)
        return;

    auto* queue = findConvolutionQueue (tree);
    for (auto& convolution : userConvolutions)
        convolution = std::make_unique<ZarvoConvolution> (queue);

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
            const char* data = lookup ? lookup (names.first, size) : nullptr;
            if (data == nullptr || size <= 0)
                juce::Logger::writeToLog (juce::String ("WARNING: No ir file found for url ") + names.first);
            mixer->setImpulseResponse (data, size, tree->getRawParameterValue (names.second));
        }
    }

    crossfaderValue = tree->getRawParameterValue (ZarvoIds::micsCrossfader);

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
            break; // the slot's state is read every block
    }
}

bool DualMicrophoneProcessor::loadMicrophone (int slot)
{
    if (cabModel == nullptr || slot < 0 || slot >= numSlots || cabModel->cabs.empty())
        return false;

    // Indices come from saved states and presets: one the model does not have never picks a response.
    const auto cab = (CabIdentifier) slot;
    int cabIndex = cabModel->getCurrentCabIndex (cab);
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
    readUserFile = reader != nullptr ? std::move (reader) : UserFileReader (&UserImpulseResponseFile::read);
}

void DualMicrophoneProcessor::loadUserFile (int slot)
{
    if (cabModel == nullptr || slot < 0 || slot >= numSlots || userConvolutions[(size_t) slot] == nullptr)
        return;

    const auto path = cabModel->getUserIrFile ((CabIdentifier) slot);
    if (path.isEmpty())
    {
        reads.abandon (slot);
        refuseUserFile (slot, path, "no file");
        return;
    }

    // Opening and reading may wait on the file system for as long as it likes: never here.
    auto result = std::make_shared<UserImpulseResponseFile>();
    result->reason = "cannot be read";
    const bool started = reads.start (slot,
                                      [result, path, reader = readUserFile] { *result = reader (path); },
                                      [this, slot, path, result] { userFileRead (slot, path, std::move (*result)); });
    if (! started)
    {
        refuseUserFile (slot, path, "too many earlier file reads are still waiting for an answer");
        return;
    }

    readStartedMs[(size_t) slot] = juce::Time::getMillisecondCounterHiRes();
    readPaths[(size_t) slot] = path;
    readWatch.startTimer (100);
}

bool DualMicrophoneProcessor::isReadingUserFile (int slot) const
{
    return reads.isRunning (slot);
}

void DualMicrophoneProcessor::userFileRead (int slot, const juce::String& path, UserImpulseResponseFile&& file)
{
    if (! file.accepted)
    {
        refuseUserFile (slot, path, file.reason);
        return;
    }

    userConvolutions[(size_t) slot]->setPendingResponse (std::move (file.response), file.sampleRate, juce::File (path));
    userResponseUsable[(size_t) slot] = true;
}

void DualMicrophoneProcessor::refuseUserFile (int slot, const juce::String& path, const juce::String& reason)
{
    userResponseUsable[(size_t) slot] = false;
    juce::Logger::writeToLog ("WARNING: Impulse response file of cabinet slot " + juce::String (slot + 1)
                              + " not usable (" + reason + "), the slot is bypassed: " + path);
}

void DualMicrophoneProcessor::checkReadTimes()
{
    bool anyRunning = false;
    const double now = juce::Time::getMillisecondCounterHiRes();
    for (int slot = 0; slot < numSlots; ++slot)
    {
        if (! reads.isRunning (slot))
            continue;
        if (now - readStartedMs[(size_t) slot] < (double) userFileTimeoutMs)
        {
            anyRunning = true;
            continue;
        }
        // The thread keeps waiting on the file system; whatever it brings back later is dropped.
        reads.abandon (slot);
        refuseUserFile (slot, readPaths[(size_t) slot], "no answer from the file system within " + juce::String (userFileTimeoutMs / 1000.0, 1) + " seconds");
    }
    if (! anyRunning)
        readWatch.stopTimer();
}

void DualMicrophoneProcessor::prepare (const juce::dsp::ProcessSpec& spec)
{
    for (auto& cabSim : cabSims)
        cabSim.prepare (spec);
    for (auto& convolution : userConvolutions)
        if (convolution != nullptr)
            convolution->prepare (spec);

    secondMicBuffer.setSize (1, (int) spec.maximumBlockSize);
    micGain.prepare (spec);
    micGain.setRampDurationSeconds (0.0);
    micGain.setGainLinear (micGainFactor);
    micGain.reset();
}

float DualMicrophoneProcessor::currentCrossfade() const noexcept
{
    const float x = crossfaderValue != nullptr ? crossfaderValue->load (std::memory_order_relaxed) : 0.0f;
    return x >= 0.0f ? juce::jmin (x, 1.0f) : 0.0f;
}

void DualMicrophoneProcessor::processSlot (int slot, juce::dsp::AudioBlock<float> block) noexcept
{
    const int state = cabModel != nullptr ? cabModel->getCabState ((CabIdentifier) slot) : CabMicSettingsModel::builtInCab;
    auto* user = userConvolutions[(size_t) slot].get();

    if (state == CabMicSettingsModel::userIr)
    {
        if (user != nullptr && userResponseUsable[(size_t) slot].load (std::memory_order_acquire))
            user->process (block);
        else
            block.multiplyBy (bypassGain);
    }
    else if (state == CabMicSettingsModel::bypass)
    {
        block.multiplyBy (bypassGain);
    }
    else
    {
        auto& cabSim = cabSims[(size_t) slot];
        cabSim.process (block);
        cabSim.distanceMixer.process (block);
        cabSim.angleMixer.process (block);
    }
}

void DualMicrophoneProcessor::process (juce::dsp::AudioBlock<float> block) noexcept
{
    auto second = juce::dsp::AudioBlock<float> (secondMicBuffer).getSubBlock (0, block.getNumSamples());
    second.copyFrom (block);

    processSlot (0, block);
    processSlot (1, second);

    const float x = currentCrossfade();
    block.multiplyBy (1.0f - x);
    block.addProductOf (second, x);

    micGain.process (juce::dsp::ProcessContextReplacing<float> (block));
}
