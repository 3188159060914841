/*
 * Chooses one file from the model's slot of the same name and keeps both threads in step about it.
 * On the message thread, setSoundSettings finds the slot and requests the selected file. It also
 * resolves every entry and publishes the result as a SlotState through the hand-over. On the audio
 * thread, beginBlock takes the newest SlotState unless a change of sound is held. It then reads
 * bypass and selector, switches response when the index moved and starts the one-time fade-in.
 * processPiece fades and convolves each piece, and the dry/wet subclass mixes that result with the
 * input by a knob.
 */
#include "engine/graph/IRSettingProcessor.h"

IRSettingProcessor::IRSettingProcessor (std::shared_ptr<SoundSettings> settings, const juce::String& name,
                                        ConvolutionLoader& queue)
    : IRProcessor (std::move (settings), queue, 6.0f), slotName (name)
{
    if (slotName.isEmpty())
        juce::Logger::writeToLog ("WARNING: IR Empty name!");
}

IRSettingProcessor::~IRSettingProcessor() = default;

std::shared_ptr<IRFile> IRSettingProcessor::findIrFile (const IRSettings* slot, int index)
{
    // Casting through unsigned turns a negative index into a huge one, so one comparison rejects
    // both negative and too-large indices.
    if (slot == nullptr || (size_t) (unsigned) index >= slot->files.size())
        return nullptr;
    return slot->files[(size_t) index];
}

std::shared_ptr<IRFile> IRSettingProcessor::getCurrentIrFile() const
{
    if (irSetting == nullptr)
        return nullptr;
    auto file = findIrFile (irSetting, selectedIndex.load (std::memory_order_relaxed));
    if (file == nullptr)
        juce::Logger::writeToLog ("WARNING: IR getCurrentIrFile, no IRFile found for name:" + slotName);
    return file;
}

void IRSettingProcessor::reloadImpulseResponse()
{
    const int index = selectedIndex.load (std::memory_order_relaxed);
    // An entry with an empty name requests nothing and leaves the gain as it was.
    if (auto file = findIrFile (irSetting, index); file != nullptr && file->irFileName.isNotEmpty())
    {
        loadImpulseResponseFromUrl (file->irFileName);
        gain.store (file->gain, std::memory_order_relaxed);
    }
}

void IRSettingProcessor::setSoundSettings (const std::shared_ptr<SoundSettings>& settings)
{
    ZarvoAudioProcessorBase::setSoundSettings (settings);

    // Cleared first so that a model without this slot leaves it null; the first slot whose name
    // matches is taken.
    irSetting = nullptr;
    if (settings != nullptr)
        for (const auto& slot : settings->internalAmpSettings.irSettings)
            if (slot != nullptr && slot->name == slotName)
            {
                irSetting = slot.get();
                break;
            }

    getCurrentIrFile(); // only for its diagnostic line: the one report of a missing file for this model
    reloadImpulseResponse();

    auto state = std::make_unique<SlotState>();
    state->model = settings;
    state->irSetting = irSetting;
    // Recording the index just requested here keeps the audio thread from requesting the same
    // response again when it takes this state.
    state->loadedIndex = selectedIndex.load (std::memory_order_relaxed);
    if (irSetting != nullptr)
        for (const auto& entry : irSetting->files)
        {
            ResolvedFile resolved;
            // Null or unnamed entries stay unnamed but are still pushed, so indices match
            // irSetting->files.
            if (entry != nullptr && entry->irFileName.isNotEmpty())
            {
                resolved.named = true;
                resolved.response = ResolvedImpulseResponse::resolve (entry->irFileName);
                resolved.gain = entry->gain;
            }
            state->files.push_back (resolved);
        }
    slotState.publish (std::move (state));
}

void IRSettingProcessor::prepareToPlay (double rate, int maximumExpectedSamplesPerBlock)
{
    IRProcessor::prepareToPlay (rate, maximumExpectedSamplesPerBlock);
    // 0.15 s of steps, e.g. 7200 at 48000 Hz; once the fade has started, re-preparing leaves it
    // alone.
    if (! fadeInStarted.load (std::memory_order_acquire))
        fadeIn.reset (juce::jmax (0, (int) std::floor (rate * 0.15)));
}

void IRSettingProcessor::switchResponseOnAudioThread (const SlotState& state, int index) noexcept
{
    // loadedIndex moves even when nothing loads, so an unusable index is not retried every block.
    loadedIndex = index;
    if ((size_t) (unsigned) index >= state.files.size() || ! state.files[(size_t) index].named)
        return;

    const auto& file = state.files[(size_t) index];
    // A change still waiting from the message thread is older than this switch: it goes first.
    applyPendingChange();
    if (file.response.isLoadable())
        convolution.requestResponse (file.response.data, file.response.size, file.response.file);
    gain.store (file.gain, std::memory_order_relaxed);
}

bool IRSettingProcessor::beginBlock() noexcept
{
    // While a change of sound is held the slot keeps the model it had.
    if (! newSettingsHeld())
        if (const auto* fresh = slotState.takeNew())
            loadedIndex = fresh->loadedIndex;

    const auto* state = slotState.getCurrent();

    // No state yet, or a model without this slot: the buffer passes unchanged.
    if (state == nullptr || state->irSetting == nullptr)
        return false;

    const float bypass = bypassParameter != nullptr ? bypassParameter->load (std::memory_order_relaxed) : 0.0f;
    if (! (bypass < 0.5f)) // on at 0.5 or more, and when not a number
        return false;

    if (irSelectorParameter != nullptr)
    {
        const float selector = irSelectorParameter->load (std::memory_order_relaxed);
        // Non-finite or huge values are ignored so the int cast is defined; it truncates toward
        // zero, e.g. 2.7 becomes 2 and -0.5 becomes 0.
        if (std::isfinite (selector) && std::abs (selector) < 1.0e6f)
            selectedIndex.store ((int) selector, std::memory_order_relaxed);
    }

    const int index = selectedIndex.load (std::memory_order_relaxed);
    if (index != loadedIndex)
        switchResponseOnAudioThread (*state, index);

    // An index outside the files or an unnamed entry passes the buffer unchanged.
    if ((size_t) (unsigned) index >= state->files.size() || ! state->files[(size_t) index].named)
        return false;

    // exchange makes the fade start only once, at the first block that plays.
    if (! fadeInStarted.exchange (true, std::memory_order_acq_rel))
        fadeIn.setTargetValue (1.0f);
    return true;
}

void IRSettingProcessor::processPiece (juce::dsp::AudioBlock<float> block) noexcept
{
    // Multiplying by the SmoothedValue advances it a sample at a time; once the ramp ends the
    // pieces are left unscaled.
    if (fadeIn.isSmoothing())
        block.multiplyBy (fadeIn);
    processResponse (block);
}

void IRSettingProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // Unprepared, or nothing to play: the buffer is left as it came.
    if (! isPrepared() || ! beginBlock())
        return;
    forEachMonoPiece (buffer, getPreparedBlockSize(), [this] (juce::dsp::AudioBlock<float> piece) { processPiece (piece); });
}

//==============================================================================
float DryWetIRSettingProcesssor::currentWetProportion() const noexcept
{
    // Without a knob the output is all dry.
    if (blendParameter == nullptr)
        return 0.0f;
    const float k = blendParameter->load (std::memory_order_relaxed);
    // k = 0.75 gives 0.5, k = 1 gives 1, and k at or below 0.5 gives 0; jmin caps values of k
    // above 1.
    return k > 0.5f ? juce::jmin (1.0f, std::abs (2.0f * k - 1.0f)) : 0.0f;
}

void DryWetIRSettingProcesssor::prepareToPlay (double rate, int maximumExpectedSamplesPerBlock)
{
    IRSettingProcessor::prepareToPlay (rate, maximumExpectedSamplesPerBlock);
    if (isPrepared())
    {
        // Starting at the knob's proportion, the mixer has nothing to smooth in the first block.
        dryWetMixer.setWetMixProportion (currentWetProportion());
        dryWetMixer.prepare ({ rate, (juce::uint32) maximumExpectedSamplesPerBlock, 1 });
    }
}

void DryWetIRSettingProcesssor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    if (! isPrepared())
        return;

    // The proportion is set once per block, before any piece is mixed.
    dryWetMixer.setWetMixProportion (currentWetProportion());
    const bool plays = beginBlock();
    // The dry copy is taken before the piece is processed and mixed back after it; when the slot
    // does not play, the wet samples are the dry ones.
    forEachMonoPiece (buffer, getPreparedBlockSize(), [this, plays] (juce::dsp::AudioBlock<float> piece) {
        dryWetMixer.pushDrySamples (piece);
        if (plays)
            processPiece (piece);
        dryWetMixer.mixWetSamples (piece);
    });
}
