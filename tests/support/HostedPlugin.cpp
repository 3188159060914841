/*
 * Hosts the built VST3 bundle in this process through the framework's VST3 hosting code, so tests
 * can drive the plug-in as a host would. HostedPlugin reads the bundle's first plug-in description
 * once, creates an instance and prepares it, then waits until the latency the instance shows
 * matches the latency read over the VST3 interface. Each layout change deactivates and re-prepares
 * the instance at the stored rate and block size. The state helpers unwrap the wrapper's XML and
 * its base64 "IComponent" block, so the plug-in's own document can be read or replaced while the
 * wrapper's trailing bytes are kept. The rest feeds audio block by block, shows the editor in a
 * desktop window for screen input, redirects standard error into a temporary file, and runs a
 * looping worker thread and a deadlock watchdog.
 */
#include "support/HostedPlugin.h"

#include "HostedBundlePath.h"
#include "support/ScreenInput.h"
#include "support/TestEnvironment.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <iostream>
#include <unistd.h>

namespace zarvo::test
{
namespace
{
// One format object is made on first use and shared by every later call.
juce::VST3PluginFormat& format()
{
    static juce::VST3PluginFormat instance;
    return instance;
}

// The bundle's description, read once (the hosting code opens the module to read its factory).
const juce::PluginDescription* description (juce::String& error)
{
    // The list lives for the whole process, so the bundle is scanned once when that works; an
    // empty result is scanned again, and error set again, on each call.
    static juce::OwnedArray<juce::PluginDescription> found;
    if (found.isEmpty())
        format().findAllTypesForFile (found, HostedPlugin::bundle().getFullPathName());
    if (found.isEmpty())
        error = "no plug-in found in " + HostedPlugin::bundle().getFullPathName();
    // Only the first type found in the bundle is used.
    return found.isEmpty() ? nullptr : found.getFirst();
}

void runMessagesFor (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}
} // namespace

// Three parent steps climb from the module file past x86_64-linux and Contents to the bundle
// folder.
juce::File HostedPlugin::bundle()
{
    // The module sits in <bundle>/Contents/x86_64-linux/.
    return juce::File (ZARVO_VST3_MODULE).getParentDirectory().getParentDirectory().getParentDirectory();
}

// When no description is found or creation fails, instance stays null and error says why; the
// other methods expect a non-null instance.
HostedPlugin::HostedPlugin (double rate, int block)
{
    if (auto* found = description (error))
        instance = format().createInstanceFromDescription (*found, rate, block, error);
    if (instance != nullptr)
        prepare (rate, block);
}

HostedPlugin::~HostedPlugin()
{
    if (instance != nullptr)
        instance->releaseResources();
}

juce::AudioProcessor::BusesLayout HostedPlugin::layout (const juce::AudioChannelSet& in, const juce::AudioChannelSet& out)
{
    juce::AudioProcessor::BusesLayout result;
    result.inputBuses.add (in);
    result.outputBuses.add (out);
    return result;
}

// The instance is re-prepared at the stored rate and block size whatever the answer, so it is
// active again afterwards.
bool HostedPlugin::supportsLayout (const juce::AudioChannelSet& in, const juce::AudioChannelSet& out)
{
    // A host asks while the plug-in is inactive.
    instance->releaseResources();
    const bool supported = instance->checkBusesLayoutSupported (layout (in, out));
    prepare (sampleRate, blockSize);
    return supported;
}

bool HostedPlugin::setLayout (const juce::AudioChannelSet& in, const juce::AudioChannelSet& out)
{
    instance->releaseResources();
    const bool accepted = instance->setBusesLayout (layout (in, out));
    prepare (sampleRate, blockSize);
    return accepted;
}

// Releasing first lets prepare be called on an instance that is already active.
void HostedPlugin::prepare (double rate, int block)
{
    instance->releaseResources();
    sampleRate = rate;
    blockSize = block;
    instance->setRateAndBufferSizeDetails (rate, block);
    instance->prepareToPlay (rate, block);

    // The plug-in announces a new latency by a restart request that reaches the host's message thread.
    const auto end = juce::Time::getMillisecondCounter() + 5000;
    // Polls in 5 ms slices for at most 5 s; if the two values never agree, it returns without
    // saying so.
    while (instance->getLatencySamples() != reportedLatency() && juce::Time::getMillisecondCounter() < end)
        runMessagesFor (5);
}

// Reads the latency as the plug-in reports it to a VST3 host: the visitor reaches the component
// and asks it for IAudioProcessor. The result is -1 when the instance is not a VST3 client or the
// query fails.
int HostedPlugin::reportedLatency() const
{
    struct Asker : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override
        {
            Steinberg::Vst::IAudioProcessor* processor = nullptr;
            auto* component = client.getIComponentPtr();
            if (component != nullptr
                && component->queryInterface (Steinberg::Vst::IAudioProcessor::iid, (void**) &processor) == Steinberg::kResultOk
                && processor != nullptr)
            {
                latency = (int) processor->getLatencySamples();
                // Balances the reference that the successful queryInterface added.
                processor->release();
            }
        }
        int latency = -1;
    } asker;
    instance->getExtensions (asker);
    return asker.latency;
}

juce::MemoryBlock HostedPlugin::getState() const
{
    juce::MemoryBlock state;
    instance->getStateInformation (state);
    return state;
}

void HostedPlugin::setState (const juce::MemoryBlock& state)
{
    instance->setStateInformation (state.getData(), (int) state.getSize());
}

// The host state is the wrapper's XML in binary form, and its IComponent text is the plug-in's
// block in base64; a failure at any step gives null.
std::unique_ptr<juce::XmlElement> HostedPlugin::pluginDocument (const juce::MemoryBlock& hostState)
{
    const auto wrapping = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    auto* component = wrapping != nullptr ? wrapping->getChildByName ("IComponent") : nullptr;
    juce::MemoryBlock bytes;
    if (component == nullptr || ! bytes.fromBase64Encoding (component->getAllSubText()))
        return {};
    // The wrapper appends its own private data after the document; the framework's reader stops before it.
    return juce::AudioProcessor::getXmlFromBinary (bytes.getData(), (int) bytes.getSize());
}

juce::MemoryBlock HostedPlugin::stateWithDocument (const juce::XmlElement& document) const
{
    const auto state = getState();
    auto wrapping = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    auto* component = wrapping != nullptr ? wrapping->getChildByName ("IComponent") : nullptr;
    juce::MemoryBlock saved;
    if (component == nullptr || ! saved.fromBase64Encoding (component->getAllSubText()) || saved.getSize() < 9)
        return {};

    // The plug-in's block is the header, the text and its zero byte; what follows is the wrapper's.
    const auto* bytes = static_cast<const char*> (saved.getData());
    // The block starts with 8 header bytes, the text's length being little-endian at bytes 4 to 7,
    // then the text and its zero byte. For example, a 100-byte text ends at 109, so in a 140-byte
    // block the last 31 bytes are the wrapper's and are carried over.
    const auto documentEnd = (size_t) 9 + juce::ByteOrder::littleEndianInt (bytes + 4);
    juce::MemoryBlock bytesOut;
    juce::AudioProcessor::copyXmlToBinary (document, bytesOut);
    if (documentEnd < saved.getSize())
        bytesOut.append (bytes + documentEnd, saved.getSize() - documentEnd);

    // The new base64 text replaces the old one inside the same wrapper, which is then written out
    // whole.
    component->deleteAllTextElements();
    component->addTextElement (bytesOut.toBase64Encoding());

    juce::MemoryBlock result;
    juce::AudioProcessor::copyXmlToBinary (*wrapping, result);
    return result;
}

void HostedPlugin::setPluginDocument (const juce::XmlElement& document)
{
    const auto state = stateWithDocument (document);
    // An empty result means the current state could not be unwrapped, and then nothing is set.
    if (! state.isEmpty())
        setState (state);
}

// Compares names cut to 100 characters and returns the first match, or null.
juce::AudioProcessorParameter* parameterNamed (juce::AudioProcessor& plugin, const juce::String& name)
{
    for (auto* parameter : plugin.getParameters())
        if (parameter->getName (100) == name)
            return parameter;
    return nullptr;
}

// Gives -1 when no PARAM has that id.
float parameterValue (const juce::XmlElement& document, const juce::String& id)
{
    for (auto* parameter : document.getChildWithTagNameIterator ("PARAM"))
        if (parameter->getStringAttribute ("id") == id)
            return (float) parameter->getDoubleAttribute ("value");
    return -1.0f;
}

// Every PARAM with that id is set; with none, the document is unchanged.
void setParameterValue (juce::XmlElement& document, const juce::String& id, float value)
{
    for (auto* parameter : document.getChildWithTagNameIterator ("PARAM"))
        if (parameter->getStringAttribute ("id") == id)
            parameter->setAttribute ("value", value);
}

//==============================================================================
Signals playThrough (juce::AudioProcessor& processor, const Signals& inputs, int block,
                     const std::function<bool (size_t)>& bypassedAt,
                     const std::function<void (size_t, int, juce::MidiBuffer&)>& midiAt)
{
    const int ins = processor.getTotalNumInputChannels();
    const int outs = processor.getTotalNumOutputChannels();
    // One buffer serves both directions, so it holds as many channels as the larger side.
    const int channels = std::max (ins, outs);
    // The length comes from the first input, and every input is read as if that long. Length 1000
    // with block 256 runs blocks starting at 0, 256, 512 and 768, of 256, 256, 256 and 232
    // samples.
    const size_t length = inputs.empty() ? 0 : inputs.front().size();

    Signals outputs ((size_t) outs, std::vector<float> (length));
    juce::AudioBuffer<float> buffer (channels, block);
    juce::MidiBuffer midi;
    for (size_t start = 0; start < length; start += (size_t) block)
    {
        const int n = (int) std::min ((size_t) block, length - start);
        // Shrinking the last block keeps the allocated memory, and clearing each block leaves
        // silent any channel with no input.
        buffer.setSize (channels, n, false, false, true);
        buffer.clear();
        for (int ch = 0; ch < std::min (ins, (int) inputs.size()); ++ch)
            buffer.copyFrom (ch, 0, inputs[(size_t) ch].data() + start, n);

        midi.clear();
        if (midiAt != nullptr)
            midiAt (start, n, midi);

        // Whether a block is bypassed is decided by its first sample's index.
        if (bypassedAt != nullptr && bypassedAt (start))
            processor.processBlockBypassed (buffer, midi);
        else
            processor.processBlock (buffer, midi);

        for (int ch = 0; ch < outs; ++ch)
            std::copy (buffer.getReadPointer (ch), buffer.getReadPointer (ch) + n, outputs[(size_t) ch].begin() + (long) start);
    }
    return outputs;
}

float largestDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    if (a.size() != b.size())
        return std::numeric_limits<float>::infinity();
    float largest = 0.0f;
    for (size_t i = 0; i < a.size(); ++i)
        largest = std::max (largest, std::abs (a[i] - b[i]));
    return largest;
}

float peakOf (const std::vector<float>& x, size_t from)
{
    float peak = 0.0f;
    for (size_t i = from; i < x.size(); ++i)
        peak = std::max (peak, std::abs (x[i]));
    return peak;
}

// At 48 kHz the silence is 4800 samples. Four rounds give at least 200 ms of message handling and
// 400 ms of audio.
void settle (juce::AudioProcessor& processor, int block)
{
    // Loads run on the processor's background thread and are swapped in by the next block; a swap fades
    // over 50 ms. Rounds of waiting and 100 ms of silence cover the loads a restore or preparation starts.
    const Signals silence (1, std::vector<float> ((size_t) (processor.getSampleRate() * 0.1)));
    for (int round = 0; round < 4; ++round)
    {
        runMessagesFor (50);
        playThrough (processor, silence, block);
    }
}

//==============================================================================
namespace
{
// The host's window: a plain desktop window that takes the size of the editor frame inside it.
class HostWindow : public juce::Component
{
public:
    HostWindow() { setOpaque (true); }
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }
    // The window follows the frame's size, so it never shows more or less than the editor.
    void childBoundsChanged (juce::Component* child) override
    {
        if (child != nullptr)
            setSize (child->getWidth(), child->getHeight());
    }
};
} // namespace

HostEditorWindow::HostEditorWindow (juce::AudioPluginInstance& plugin)
{
    editor.reset (plugin.createEditorIfNeeded());
    // With no editor, window stays null; the methods below check editor before using either.
    if (editor == nullptr)
        return;

    window = std::make_unique<HostWindow>();
    window->setSize (editor->getWidth(), editor->getHeight());
    window->addAndMakeVisible (*editor);
    window->setTopLeftPosition (20, 20);
    window->addToDesktop (0);
    window->setVisible (true);
}

// The editor goes before the window that holds it.
HostEditorWindow::~HostEditorWindow()
{
    // The frame detaches the plug-in's view and tells the host-side processor that its editor is gone.
    editor.reset();
    window.reset();
}

// The view counts as attached once the embedding child has non-empty bounds.
bool HostEditorWindow::isViewAttached() const { return ! viewBounds().isEmpty(); }

void HostEditorWindow::resize (int width, int height)
{
    if (editor != nullptr)
        editor->setSize (width, height);
}

void HostEditorWindow::impose (int width, int height)
{
    if (editor == nullptr || editor->getNumChildComponents() == 0)
        return;
    // The host window is set to the imposed size too, since it only follows the frame when the
    // frame's own bounds change.
    window->setSize (width, height);
    // The frame's embedding component: its X window, and the plug-in's window inside it, take its size.
    editor->getChildComponent (0)->setSize (width, height);
}

juce::Image HostEditorWindow::viewPixels() const { return screen::capture (viewScreenBounds()); }

// position is relative to the view's top-left corner on screen; the result is false when the view
// is not shown or a pointer move fails.
bool HostEditorWindow::clickView (juce::Point<int> position)
{
    const auto view = viewScreenBounds();
    if (view.isEmpty() || ! screen::moveTo (view.getPosition() + position))
        return false;
    pumpMessages (50);
    screen::click();
    pumpMessages (50);
    // The pointer then leaves the view, so no hover face stays in the next picture.
    return screen::moveTo ({});
}

bool HostEditorWindow::nudgeView()
{
    const auto view = viewScreenBounds();
    // A move into the view at (2, 2) and straight out again.
    return ! view.isEmpty() && screen::moveTo (view.getPosition() + juce::Point<int> (2, 2)) && screen::moveTo ({});
}

juce::Rectangle<int> HostEditorWindow::frameBounds() const
{
    return editor != nullptr ? editor->getLocalBounds() : juce::Rectangle<int>();
}

juce::Rectangle<int> HostEditorWindow::viewBounds() const
{
    if (editor == nullptr || editor->getNumChildComponents() == 0)
        return {};
    return editor->getChildComponent (0)->getBounds();
}

juce::Rectangle<int> HostEditorWindow::viewScreenBounds() const
{
    if (editor == nullptr || editor->getNumChildComponents() == 0)
        return {};
    return editor->getChildComponent (0)->getScreenBounds();
}

//==============================================================================
StandardErrorCapture::StandardErrorCapture()
{
    file = juce::File::createTempFile (".log");
    // Both streams are flushed before the swap so that text already buffered goes to the old
    // destination.
    std::cerr.flush();
    std::fflush (stderr);
    const int descriptor = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // If the file cannot be opened, nothing is redirected, and stop leaves standard error as it
    // is.
    if (descriptor < 0)
        return;
    // A duplicate of the original descriptor is kept so stop can restore it; after dup2,
    // descriptor 2 writes into the file and the extra descriptor can be closed.
    savedDescriptor = ::dup (STDERR_FILENO);
    ::dup2 (descriptor, STDERR_FILENO);
    ::close (descriptor);
}

StandardErrorCapture::~StandardErrorCapture() { stop(); }

// Restores standard error, keeps the file's text and deletes the file; later calls return the same
// text. With ZARVO_TEST_VERBOSE set, the text is echoed to the restored stream.
juce::String StandardErrorCapture::stop()
{
    if (savedDescriptor >= 0)
    {
        std::cerr.flush();
        std::fflush (stderr);
        ::dup2 (savedDescriptor, STDERR_FILENO);
        ::close (savedDescriptor);
        savedDescriptor = -1;
        captured = file.loadFileAsString();
        file.deleteFile();
        if (std::getenv ("ZARVO_TEST_VERBOSE") != nullptr)
            std::cerr << captured;
    }
    return captured;
}

juce::String StandardErrorCapture::textSoFar() const
{
    // While capturing, the text is read live from the file after a flush.
    if (savedDescriptor < 0)
        return captured;
    std::cerr.flush();
    std::fflush (stderr);
    return file.loadFileAsString();
}

juce::StringArray StandardErrorCapture::assertionLines (const juce::String& text)
{
    // Keeps only the lines holding the framework's assertion message.
    juce::StringArray lines;
    for (const auto& line : juce::StringArray::fromLines (text))
        if (line.contains ("JUCE Assertion failure"))
            lines.add (line);
    return lines;
}

//==============================================================================
AudioThreadLoop::AudioThreadLoop (std::function<void()> block)
    : work (std::move (block)),
      thread ([this] {
          // The work function is called back to back on the thread, and count goes up after each
          // call that returns.
          while (running.load())
          {
              work();
              ++count;
          }
      })
{
}

AudioThreadLoop::~AudioThreadLoop() { stop(); }

void AudioThreadLoop::stop()
{
    // A call to work already under way is finished before the join; a second stop finds nothing
    // joinable.
    running = false;
    if (thread.joinable())
        thread.join();
}

bool AudioThreadLoop::waitForBlocks (long more, int timeoutMs) const
{
    // The target counts from the current count: at 10 with more = 5, it waits for 15.
    const long target = count.load() + more;
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (count.load() < target)
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        // Messages are pumped 1 ms at a time so that work waiting on the message thread can go on.
        runMessagesFor (1);
    }
    return true;
}

//==============================================================================
DeadlockWatchdog::DeadlockWatchdog (const char* what, int seconds)
    : thread ([this, what, seconds] {
          std::unique_lock<std::mutex> lock (mutex);
          // The predicate covers a wake-up with nothing finished, and a notify sent before the
          // wait began. On timeout the whole process is aborted with the message on standard
          // error.
          if (! done.wait_for (lock, std::chrono::seconds (seconds), [this] { return finished; }))
          {
              std::fprintf (stderr, "DEADLOCK: %s did not finish within %d s\n", what, seconds);
              std::abort();
          }
      })
{
}

DeadlockWatchdog::~DeadlockWatchdog()
{
    {
        std::lock_guard<std::mutex> lock (mutex);
        // The flag is set under the mutex so the watchdog's predicate sees it before the thread is
        // joined.
        finished = true;
    }
    done.notify_all();
    thread.join();
}
} // namespace zarvo::test
