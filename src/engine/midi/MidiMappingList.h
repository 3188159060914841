#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

// One active mapping of a MIDI controller to a parameter. A controller number of 0 means "not set" and is
// never applied; a channel of 0 means any channel.
struct MidiMapping
{
    juce::RangedAudioParameter* parameter = nullptr; // owned by the parameter tree
    int ccNr = 0;
    int chNr = 0;
};

// The processor's mapping list, in order of addition. The MIDI panel (message thread) and a state restore
// (whichever thread the host uses) change it; the audio thread reads it in every block and must never wait
// for it, see it being resized, or see one entry's two numbers half changed.
//
// So the list is never changed where the audio thread can see it: every change builds a new copy of the
// whole list and publishes it with one atomic store. The audio thread marks the copy it is reading for the
// length of a block; copies that have been replaced are freed on the message thread, and only once the audio
// thread no longer marks them, so the audio thread neither waits nor frees memory. Writers are serialised by a
// lock that the audio thread never takes.
class MidiMappingList
{
public:
    MidiMappingList() = default;
    ~MidiMappingList();

    // Appends a mapping (no check for an existing mapping of the same parameter).
    void add (juce::RangedAudioParameter* parameter, int ccNr, int chNr);

    // Gives the first mapping of the parameter both numbers at once; false when the parameter has none.
    bool change (const juce::RangedAudioParameter* parameter, int ccNr, int chNr);

    // The change made by a state restore and by the MIDI panel's rows, in one step: the parameter's mapping
    // takes the numbers, or a new mapping is appended when it has none. The panel adds no mapping while the
    // controller number is not set (addWhenNotSet false).
    void changeOrAdd (juce::RangedAudioParameter* parameter, int ccNr, int chNr, bool addWhenNotSet = true);

    // A copy of the list as it stands (any thread but the audio thread).
    std::vector<MidiMapping> getMappings() const;
    int size() const;

    // Message thread: frees the replaced copies the audio thread no longer reads. Writers on the message
    // thread call it themselves; the processor's message-thread timer calls it for the others.
    void reclaimRetired();
    int getNumRetired() const;

    // The list for the audio thread, valid for the life of this object (one block). Never blocks; at most it
    // retries when a new copy is published between its two reads. One reader at a time: the audio thread.
    class AudioReadScope
    {
    public:
        explicit AudioReadScope (MidiMappingList& list) noexcept;
        ~AudioReadScope() noexcept;

        const MidiMapping* begin() const noexcept { return first; }
        const MidiMapping* end() const noexcept { return last; }
        bool empty() const noexcept { return first == last; }

    private:
        MidiMappingList& owner;
        const MidiMapping* first = nullptr;
        const MidiMapping* last = nullptr;

        JUCE_DECLARE_NON_COPYABLE (AudioReadScope)
    };

private:
    using Snapshot = std::vector<MidiMapping>;

    // Under writerLock.
    void addLocked (juce::RangedAudioParameter* parameter, int ccNr, int chNr);
    bool changeLocked (const juce::RangedAudioParameter* parameter, int ccNr, int chNr);
    // Under writerLock: makes `next` the published list and retires the one it replaces.
    void publish (std::unique_ptr<Snapshot> next);
    void reclaimLocked();

    std::atomic<const Snapshot*> published { nullptr };
    std::atomic<const Snapshot*> readByAudio { nullptr };
    std::unique_ptr<const Snapshot> current;
    std::vector<std::unique_ptr<const Snapshot>> retired;
    mutable std::mutex writerLock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiMappingList)
};

// Appends a new mapping to the end of the list; the MIDI panel and a state restore call it for a parameter
// that has no mapping yet.
void addMidiMapping (MidiMappingList& list, juce::RangedAudioParameter* parameter, int ccNr, int chNr);
