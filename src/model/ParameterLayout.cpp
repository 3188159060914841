/*
 * Builds the plug-in's parameter layout and, as it goes, records in the processor's
 * mappableParameterIds the id of each parameter made through the two create helpers, in the order
 * they are made. Every float parameter shares one linear 0 to 1 range in steps of 0.01 with a
 * default of 0.5, while toggles take their default from the caller. Related parameters are
 * gathered into named groups before being added, and the layout keeps the order in which single
 * parameters and groups are added.
 */
#include "model/ParameterLayout.h"

#include "engine/ZarvoAudioProcessor.h"
#include "model/ZarvoConstants.h"

std::unique_ptr<juce::AudioParameterFloat> createFloatParameter (ZarvoAudioProcessor& processor,
                                                                 const juce::String& id,
                                                                 const juce::String& name)
{
    // The id is recorded here, when the parameter is made, not when it reaches the layout, so the
    // recorded order follows the order of the calls to these helpers.
    processor.mappableParameterIds.add (id);
    // An interval of 0.01 with a skew of 1.0 gives a linear range of 101 values, 0.00 to 1.00. The
    // default of 0.5 lies halfway. The 1 in the ParameterID is its version hint.
    return std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 1 }, name,
                                                        juce::NormalisableRange<float> (0.0f, 1.0f, 0.01f, 1.0f, false),
                                                        0.5f,
                                                        juce::AudioParameterFloatAttributes().withLabel (""));
}

std::unique_ptr<juce::AudioParameterBool> createBoolParameter (ZarvoAudioProcessor& processor,
                                                               const juce::String& id,
                                                               const juce::String& name,
                                                               bool defaultValue)
{
    // Toggles are recorded like floats, so both kinds share one list and one order.
    processor.mappableParameterIds.add (id);
    return std::make_unique<juce::AudioParameterBool> (juce::ParameterID { id, 1 }, name, defaultValue,
                                                       juce::AudioParameterBoolAttributes().withLabel (""));
}

namespace
{
template <typename... Params>
std::unique_ptr<juce::AudioProcessorParameterGroup> makeGroup (const char* groupId, Params... params)
{
    // The group id doubles as its display name, and "|" is the separator placed between nested
    // group names. The parameters are moved in, and the group owns them from then on.
    return std::make_unique<juce::AudioProcessorParameterGroup> (groupId, groupId, "|", std::move (params)...);
}
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout (ZarvoAudioProcessor& p)
{
    using namespace ZarvoIds;
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    // The order of creation is the order hosts see and the order of the MIDI-mapping rows.
    layout.add (createFloatParameter (p, input, "Input"));

    {
        // The helpers run in the order of these lines, not the order of the arguments to
        // makeGroup. Reordering these lines therefore changes the MIDI-mapping rows even where the
        // group's order stays the same.
        auto d = createFloatParameter (p, drive, "Drive");
        auto m = createFloatParameter (p, master, "Master");
        auto t = createFloatParameter (p, trebble, "Treble");
        auto mi = createFloatParameter (p, middle, "Middle");
        auto b = createFloatParameter (p, bass, "Bass");
        auto pr = createFloatParameter (p, presence, "Presence");
        layout.add (makeGroup (groupChannel, std::move (d), std::move (m), std::move (t), std::move (mi),
                               std::move (b), std::move (pr)));
    }

    // FX is made directly rather than through createBoolParameter, so its id is not recorded in
    // mappableParameterIds. The same holds for Input L/R below.
    layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { fx, 1 }, "FX", true,
                                                            juce::AudioParameterBoolAttributes().withLabel ("")));
    layout.add (createFloatParameter (p, output, "Output"));
    layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { leftRightInputSwitch, 1 }, "Input L/R",
                                                            false, juce::AudioParameterBoolAttributes().withLabel ("")));

    {
        auto a = createFloatParameter (p, odDrive, "OD Drive");
        auto b = createFloatParameter (p, odTone, "OD Tone");
        auto c = createFloatParameter (p, odLevel, "OD Level");
        // The effect toggles in these groups all start off.
        auto d = createBoolParameter (p, odOn, "OD on", false);
        layout.add (makeGroup (groupOverdrive, std::move (a), std::move (b), std::move (c), std::move (d)));
    }
    {
        auto a = createBoolParameter (p, ngOn, "NG on", false);
        auto b = createFloatParameter (p, ngThreshold, "NG Threshold");
        layout.add (makeGroup (groupNoiseGate, std::move (a), std::move (b)));
    }
    {
        auto a = createBoolParameter (p, dlyOn, "Delay On", false);
        auto b = createFloatParameter (p, dlyTime, "Delay Time");
        auto c = createFloatParameter (p, dlyFeedback, "Delay Feedback");
        auto d = createFloatParameter (p, dlyMix, "Delay Mix");
        layout.add (makeGroup (groupDelay, std::move (a), std::move (b), std::move (c), std::move (d)));
    }
    {
        auto a = createBoolParameter (p, reverbOn, "Reverb On", false);
        auto b = createFloatParameter (p, reverbTime, "Reverb Time");
        auto c = createFloatParameter (p, reverbTone, "Reverb Tone");
        auto d = createFloatParameter (p, reverbMix, "Reverb Mix");
        layout.add (makeGroup (groupReverb, std::move (a), std::move (b), std::move (c), std::move (d)));
    }
    {
        auto a = createBoolParameter (p, compressorOn, "Compressor On", false);
        auto b = createFloatParameter (p, compressorCompression, "Compression");
        layout.add (makeGroup (groupCompressor, std::move (a), std::move (b)));
    }
    {
        auto a = createBoolParameter (p, chorusOn, "Chorus On", false);
        auto b = createFloatParameter (p, chorusMix, "Chorus Mix");
        auto c = createFloatParameter (p, chorusDepth, "Chorus Depth");
        auto d = createFloatParameter (p, chorusRate, "Chorus Rate");
        layout.add (makeGroup (groupChorus, std::move (a), std::move (b), std::move (c), std::move (d)));
    }
    {
        auto a = createFloatParameter (p, mic1Angle, "Cab Sim Mic 1 Angle");
        auto b = createFloatParameter (p, mic1Position, "Cab Sim Mic 1 Position");
        auto c = createFloatParameter (p, mic1Distance, "Cab Sim Mic 1 Distance");
        auto d = createFloatParameter (p, mic2Angle, "Cab Sim Mic 2 Angle");
        auto e = createFloatParameter (p, mic2Position, "Cab Sim Mic 2 Position");
        auto f = createFloatParameter (p, mic2Distance, "Cab Sim Mic 2 Distance");
        auto g = createFloatParameter (p, micsCrossfader, "Cab Sim Mic Crossfader");
        // The cabinet simulation is the only grouped toggle that starts on.
        auto h = createBoolParameter (p, cabOn, "Cab Sim On", true);
        layout.add (makeGroup (groupCabSim, std::move (a), std::move (b), std::move (c), std::move (d), std::move (e),
                               std::move (f), std::move (g), std::move (h)));
    }

    // Each call adds 36 ids to mappableParameterIds, two fewer than the 38 parameters in the
    // layout, because FX and Input L/R are left out.
    return layout;
}
