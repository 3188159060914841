#pragma once

#include "engine/convolution/ConvolutionLoader.h"

#include <juce_dsp/juce_dsp.h>
#include <memory>

class SoundSettings;

// Through this the user interface announces model and preset changes and reads the current model.
class ISoundSettingsChanged
{
public:
    virtual ~ISoundSettingsChanged() = default;
    virtual void settingChanged() = 0;
    virtual void presetChanged() = 0;
    virtual std::shared_ptr<SoundSettings> getCurrentSoundSettings() = 0;
};

// Hands out the one background loader queue that every convolution of the processor shares.
class ConvolutionQueueInterface
{
public:
    virtual ConvolutionLoader& getConvolutionQueue() = 0;
    virtual ~ConvolutionQueueInterface() = default;
};

class MidiProgramChangeHandlerInterface
{
public:
    virtual ~MidiProgramChangeHandlerInterface() = default;
    virtual void changeProgram (int programNumber) = 0;
};

// Observers of amplifier-model changes; called on the message thread.
class SoundSettingsChangeNotification
{
public:
    virtual void soundSettingsChanged() = 0;

protected:
    ~SoundSettingsChangeNotification() = default;
};

// The tuner's last detected frequency, read by the tuner panel.
class IMixedTunerData
{
public:
    virtual float getFrequency() = 0;
    virtual ~IMixedTunerData() = default;
};
