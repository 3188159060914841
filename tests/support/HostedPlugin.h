#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace zarvo::test
{
// The VST3 bundle this build made, loaded through the framework's VST3 hosting as a host loads it: the
// hosting code opens the module and talks to it through the VST3 interfaces only. The tests thereby see
// what a host sees: the wrapper's bus negotiation, its bypass parameter, its state wrapping, its editor
// frame and its threads. The plug-in carries its own copy of the framework, so its log lines (assertions
// included) go to the standard error stream, not to the tests' logger: StandardErrorCapture reads them.
class HostedPlugin
{
public:
    // Loads a new instance and activates it for `rate` and `block`; on failure `isLoaded` is false and
    // `error` says why.
    explicit HostedPlugin (double rate = 48000.0, int block = 512);
    ~HostedPlugin();

    static juce::File bundle();

    bool isLoaded() const noexcept { return instance != nullptr; }
    juce::AudioPluginInstance& plugin() const noexcept { return *instance; }

    // Main-bus layouts as a host asks for them; the plug-in may decline. `setLayout` deactivates the
    // plug-in, asks, and activates it again.
    static juce::AudioProcessor::BusesLayout layout (const juce::AudioChannelSet& in, const juce::AudioChannelSet& out);
    bool supportsLayout (const juce::AudioChannelSet& in, const juce::AudioChannelSet& out);
    bool setLayout (const juce::AudioChannelSet& in, const juce::AudioChannelSet& out);

    // Activates the plug-in for `rate` and `block` (deactivating it first), then waits until the host has
    // taken in the latency the plug-in reports for them.
    void prepare (double rate, int block);

    // The latency the plug-in reports through its audio-processor interface, as a host asks for it.
    int reportedLatency() const;

    // The host's state of the plug-in (the framework's wrapping of the component's and the controller's
    // states), and the plug-in's own document inside it.
    juce::MemoryBlock getState() const;
    void setState (const juce::MemoryBlock& state);
    static std::unique_ptr<juce::XmlElement> pluginDocument (const juce::MemoryBlock& hostState);
    std::unique_ptr<juce::XmlElement> pluginDocument() const { return pluginDocument (getState()); }
    // The host's state of the plug-in as it is now, with the plug-in's own document replaced by this one (the
    // wrapper's data after the document kept): a state as a host would have saved it from such a document.
    juce::MemoryBlock stateWithDocument (const juce::XmlElement& document) const;
    // Gives the plug-in this document of its own as its state, the way a host restores a saved project.
    void setPluginDocument (const juce::XmlElement& document);

    double sampleRate = 0.0;
    int blockSize = 0;
    juce::String error;

private:
    std::unique_ptr<juce::AudioPluginInstance> instance;
};

// The hosted plug-in's parameter with this name, as a host lists it (null when there is none).
juce::AudioProcessorParameter* parameterNamed (juce::AudioProcessor& plugin, const juce::String& name);

// A processor's value in a document of the plug-in's state (-1 when it has none).
float parameterValue (const juce::XmlElement& document, const juce::String& id);
void setParameterValue (juce::XmlElement& document, const juce::String& id, float value);

// Plays `inputs` (one vector per input channel, all of one length; missing channels stay silent) through
// `processor` in blocks of `block` samples, as a host's audio thread does, and returns every output
// channel. `bypassedAt (firstSampleOfBlock)` chooses the bypassed processing for a block; `midiAt` may
// add MIDI to a block. Works on the hosted plug-in and on the processor itself alike.
using Signals = std::vector<std::vector<float>>;
Signals playThrough (juce::AudioProcessor& processor, const Signals& inputs, int block,
                     const std::function<bool (size_t)>& bypassedAt = {},
                     const std::function<void (size_t, int, juce::MidiBuffer&)>& midiAt = {});

// The largest difference between two signals sample by sample (infinite when their lengths differ), and
// the largest magnitude in a signal from `from` on.
float largestDifference (const std::vector<float>& a, const std::vector<float>& b);
float peakOf (const std::vector<float>& x, size_t from = 0);

// Lets a freshly prepared or restored processor load its impulse responses on its background thread and
// swap them in, with the message thread running meanwhile, and plays silence until every cross-fade has
// ended: the output then depends on the input only.
void settle (juce::AudioProcessor& processor, int block);

// A host window on the desktop around the host-side frame of the plug-in's editor, as a host shows it: the
// plug-in's view is attached to it (through the X embedding protocol) once it is on screen. Needs an X display.
class HostEditorWindow
{
public:
    explicit HostEditorWindow (juce::AudioPluginInstance& plugin);
    ~HostEditorWindow();

    bool isOpen() const noexcept { return editor != nullptr; }
    // True once the plug-in's view sits in the frame.
    bool isViewAttached() const;

    // Resizes the host's frame; the plug-in's view follows when it can.
    void resize (int width, int height);
    juce::Rectangle<int> frameBounds() const;
    // The area the host gave the plug-in's view inside the frame, and where that is on the screen.
    juce::Rectangle<int> viewBounds() const;
    juce::Rectangle<int> viewScreenBounds() const;

    // Gives the plug-in's view this size without asking it (a host may): the host's window takes the size
    // and sizes the plug-in's own window to it, which the plug-in's framework applies to its editor.
    void impose (int width, int height);
    // What the plug-in's view shows now on the screen; invalid when it is not on screen.
    juce::Image viewPixels() const;
    // A left click of the X server's pointer at a point of the plug-in's view, the pointer then moved away from
    // it; false when it could not be given.
    bool clickView (juce::Point<int> position);
    // The pointer passes over the view's top-left corner. The plug-in's framework reads its X events only when
    // its connection has news for it, so events its library has already queued (such as the news of an imposed
    // size) can wait there until some input comes, as a user's pointer gives it.
    bool nudgeView();

private:
    std::unique_ptr<juce::Component> window;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

// Everything written to the process's standard error stream from construction until `stop` (or
// destruction), for reading the plug-in's own log lines.
class StandardErrorCapture
{
public:
    StandardErrorCapture();
    ~StandardErrorCapture();

    // Ends the capture and returns what was written.
    juce::String stop();

    // What has been written so far, the capture going on.
    juce::String textSoFar() const;

    // The lines of `text` that report a framework assertion.
    static juce::StringArray assertionLines (const juce::String& text);

private:
    int savedDescriptor = -1;
    juce::File file;
    juce::String captured;
};

// A thread that calls `block` over and over, as a host's audio thread does, until stopped.
class AudioThreadLoop
{
public:
    explicit AudioThreadLoop (std::function<void()> block);
    ~AudioThreadLoop();

    void stop();
    long blocks() const noexcept { return count.load(); }

    // Runs the message loop until at least `more` further blocks have run; false when `timeoutMs` passed first.
    bool waitForBlocks (long more, int timeoutMs = 20000) const;

private:
    std::function<void()> work;
    std::atomic<bool> running { true };
    std::atomic<long> count { 0 };
    std::thread thread;
};

// Ends the process with a message when it is not destroyed within the given time: a deadlock then fails the
// run at once, naming what hung, instead of waiting for the run's own time limit.
class DeadlockWatchdog
{
public:
    DeadlockWatchdog (const char* what, int seconds);
    ~DeadlockWatchdog();

private:
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    std::thread thread;
};
} // namespace zarvo::test
