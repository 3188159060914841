#include "engine/ZarvoAudioProcessor.h"

#include "engine/HostInputGuard.h"
#include "engine/MuteSequence.h"

#include "model/AppSettings.h"
#include "model/BuiltInModels.h"
#include "model/ParameterLayout.h"
#include "model/ZarvoConstants.h"
#include "ui/ZarvoAudioProcessorEditor.h"

std::atomic<int> ZarvoAudioProcessor::instanceCount { 0 };

juce::AudioProcessor::BusesProperties ZarvoAudioProcessor::makeBusesProperties()
{
    if (juce::JUCEApplicationBase::isStandaloneApp())
        return BusesProperties()
            .withInput ("Input", juce::AudioChannelSet::mono(), true)
            .withOutput ("Output", juce::AudioChannelSet::stereo(), true);

    return BusesProperties()
        .withInput ("Input", juce::AudioChannelSet::stereo(), true)
        .withOutput ("Output", juce::AudioChannelSet::stereo(), true);
}

juce::String ZarvoAudioProcessor::getStartBanner()
{
    return juce::String (ZarvoInfo::productName) + ": " + ZarvoInfo::version + " - " + __DATE__ + " - " + __TIME__;
}

ZarvoAudioProcessor::ZarvoAudioProcessor()
    : juce::AudioProcessor (makeBusesProperties()),
      cabMicSettingsModel (readBuiltInCabSetup().get()),
      parameterTree (*this, nullptr, juce::Identifier (ZarvoIds::stateType), createParameterLayout (*this)),
      ampModelList (readBuiltInAmpModels()),
      engineChain (&parameterTree, &ampModelList, &cabMicSettingsModel, &levelMeterSource),
      midiState (parameterTree, this, mappableParameterIds),
      programChanges ([this] (int program) { runProgramChange (program); },
                      [this] { midiState.reclaimRetiredMappings(); })
{
    // Jobs posted from other threads hold weak references to the processor; the first one is made here, on
    // the message thread, so that later ones made elsewhere only share it.
    const juce::WeakReference<ZarvoAudioProcessor> first (this);
    juce::ignoreUnused (first);

    ++instanceCount;
    juce::Logger::writeToLog (getStartBanner());

    presetChanged();
}

ZarvoAudioProcessor::~ZarvoAudioProcessor()
{
    // Jobs still waiting on the message thread find the processor gone and do nothing.
    masterReference.clear();

    // The application settings live as long as any processor of the process.
    if (instanceCount.fetch_sub (1) == 1)
        AppSettings::deleteInstance();
}

const juce::String ZarvoAudioProcessor::getName() const { return ZarvoInfo::productName; }

void ZarvoAudioProcessor::prepareToPlay (double newSampleRate, int samplesPerBlock)
{
    // The stream starts afresh: silent at once, with nothing to fade out.
    MuteSequence::request (muteState);
    muteFades.silenceNow();
    muteFades.prepare (newSampleRate);

    tunerEngine.installAnalysisState (std::make_unique<TunerAnalysisState> (newSampleRate));

    // Nothing from before is heard any more: a change of sound under way takes effect at once.
    audioParameterValues.release();

    // Every preparation starts every stage afresh, also one with the settings of the last: whatever a stage
    // held (a tail, or a state some fault broke) is gone, and the mute above hides the restart.
    if (getTotalNumInputChannels() < 1)
        return;

    sampleRate = (int) newSampleRate;
    blockSize = samplesPerBlock;

    engineChain.prepareConversion (newSampleRate, samplesPerBlock);
    engineChain.prepareStages (newSampleRate);
    setLatencySamples (engineChain.getLatencySamples());

    // The bypass delays the input by whatever latency the processor now reports.
    hostBypass.prepare (newSampleRate, samplesPerBlock, getLatencySamples());
    prepared.store (true);
}

void ZarvoAudioProcessor::releaseResources() {}

void ZarvoAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    processOrBypass (buffer, midi, false);
}

void ZarvoAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    processOrBypass (buffer, midi, true);
}

// The processed road runs in both cases: MIDI mappings and program changes keep applying while bypassed, and
// the processed output is current whenever the bypass fades back to it. While the bypass is on or fading, a
// block longer than its delay line holds goes through in pieces.
void ZarvoAudioProcessor::processOrBypass (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, bool bypassed)
{
    const int n = buffer.getNumSamples();

    // VST3 hosts call with no samples on purpose, to hand over parameter changes and MIDI while no audio runs.
    // Such a call does what it carries (the framework has already set the parameters; mapped controllers and
    // program changes apply here) and nothing else: no stage, fade, mute, hold or delay line moves, and no
    // channel is touched, so the next block goes on as if the call had not been there.
    if (n <= 0)
    {
        midiState.processMidi (midi);
        return;
    }

    const int piece = hostBypass.isEngaged (bypassed) ? hostBypass.maxBlockWhileEngaged() : n;
    if (n <= piece || piece <= 0)
    {
        processPiece (buffer, midi, bypassed);
        return;
    }

    for (int offset = 0; offset < n; offset += piece)
    {
        juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), offset,
                                       std::min (piece, n - offset));
        noMidi.clear();
        processPiece (view, offset == 0 ? midi : noMidi, bypassed);
    }
}

void ZarvoAudioProcessor::processPiece (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, bool bypassed)
{
    juce::ScopedNoDenormals noDenormals;
    StageLap lap (engineChain.stageClock);

    const int numInputs = getTotalNumInputChannels();
    const int numOutputs = getTotalNumOutputChannels();
    const int n = buffer.getNumSamples();

    for (int ch = numInputs; ch < numOutputs; ++ch)
        buffer.clear (ch, 0, n);

    midiState.processMidi (midi);

    // Mapped controllers have set their parameters; a change of sound may still hold the values from before.
    engineChain.changesHeld = audioParameterValues.advance (n, (int) (sampleRate * soundSwitchHoldSeconds));

    // Take the right input only when there is one: a mono input bus has nothing in channel 1.
    const bool wantRight = engineChain.inputSwitchValue->load (std::memory_order_relaxed) > 0.5f;
    const int inputChannel = (wantRight && numInputs >= 2 && buffer.getNumChannels() >= 2) ? 1 : 0;

    // The channels read below (the tuner's and the played one) are made safe before anything keeps them.
    for (int ch = 0; ch < std::min (numInputs, buffer.getNumChannels()); ++ch)
        if (ch == 0 || ch == inputChannel)
            HostInputGuard::makeSafe (buffer.getWritePointer (ch), n);

    // The tuner hears the host's first channel as it came in (made safe), at the host rate.
    if (tunerActive.load (std::memory_order_relaxed) && buffer.getNumChannels() > 0)
    {
        lap (StageClock::rest);
        tunerEngine.feed (buffer.getReadPointer (0), n);
        lap (StageClock::tuner);
    }

    if (buffer.getNumChannels() > 0)
    {
        float* view = buffer.getWritePointer (inputChannel);
        hostBypass.capture (view, n);
        lap (StageClock::rest);
        engineChain.processHostBlock (view, n, midi);
        lap.restart();

        if (buffer.getNumChannels() >= 2)
            buffer.copyFrom (1 - inputChannel, 0, buffer, inputChannel, 0, n);
    }

    // The reverb runs at the host rate on the output channels.
    lap (StageClock::rest);
    engineChain.postAmpStereoEngine.process (buffer);
    lap (StageClock::reverb);

    applyOutputMute (buffer);

    hostBypass.mix (buffer, numOutputs, bypassed);
    lap (StageClock::rest);
}

void ZarvoAudioProcessor::applyOutputMute (juce::AudioBuffer<float>& buffer)
{
    MuteSequence::apply (muteState, muteSamplesLeft, (int) ((float) sampleRate * 0.2f), muteFades, buffer);
}

// Hosts ask on any thread, at any moment: the chain reads only atomics and figures it keeps for that.
double ZarvoAudioProcessor::getTailLengthSeconds() const { return engineChain.getTailSeconds(); }
bool ZarvoAudioProcessor::acceptsMidi() const { return true; }
bool ZarvoAudioProcessor::producesMidi() const { return false; }
bool ZarvoAudioProcessor::isMidiEffect() const { return false; }

juce::AudioProcessorEditor* ZarvoAudioProcessor::createEditor() { return new ZarvoAudioProcessorEditor (*this); }
bool ZarvoAudioProcessor::hasEditor() const { return true; }

int ZarvoAudioProcessor::getNumPrograms() { return 1; }
int ZarvoAudioProcessor::getCurrentProgram() { return 0; }
void ZarvoAudioProcessor::setCurrentProgram (int) {}

// Hosts and validators reject a program without a name.
const juce::String ZarvoAudioProcessor::getProgramName (int) { return "Default"; }
void ZarvoAudioProcessor::changeProgramName (int, const juce::String&) {}

bool ZarvoAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto in = layouts.getMainInputChannelSet();
    const auto out = layouts.getMainOutputChannelSet();
    if (in.isDisabled() || out.isDisabled())
        return false;

    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();

    // Some VST3 hosts (Debian 12's Ardour 7.3 among them) ask for a mono input bus and then pass two channels,
    // which the framework's VST3 wrapper answers with silence. The processor takes one input channel from
    // either bus, so the VST3 build offers the stereo input only and loses nothing; the standalone
    // application and every other wrapper keep the mono input. The wrapper type is set before any code of
    // this class runs, so the answer is the same whenever the framework asks.
    if (wrapperType == wrapperType_VST3 && in == mono)
        return false;

    return (in == stereo && out == stereo) || (in == mono && out == stereo) || (in == mono && out == mono);
}

ConvolutionLoader& ZarvoAudioProcessor::getConvolutionQueue() { return convolutionQueue; }


// The framework's plug-in wrappers create the processor through this.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new ZarvoAudioProcessor();
}
