#include "engine/midi/MidiMappingList.h"

MidiMappingList::~MidiMappingList()
{
    // The processor's audio callbacks have stopped by now: nothing reads any copy any more.
    published.store (nullptr);
}

void MidiMappingList::add (juce::RangedAudioParameter* parameter, int ccNr, int chNr)
{
    const std::lock_guard<std::mutex> lock (writerLock);
    addLocked (parameter, ccNr, chNr);
}

bool MidiMappingList::change (const juce::RangedAudioParameter* parameter, int ccNr, int chNr)
{
    const std::lock_guard<std::mutex> lock (writerLock);
    return changeLocked (parameter, ccNr, chNr);
}

void MidiMappingList::changeOrAdd (juce::RangedAudioParameter* parameter, int ccNr, int chNr, bool addWhenNotSet)
{
    // One lock for both steps, so two writers cannot both add a mapping for the same parameter.
    const std::lock_guard<std::mutex> lock (writerLock);
    if (! changeLocked (parameter, ccNr, chNr) && (ccNr != 0 || addWhenNotSet))
        addLocked (parameter, ccNr, chNr);
}

void MidiMappingList::addLocked (juce::RangedAudioParameter* parameter, int ccNr, int chNr)
{
    auto next = current != nullptr ? std::make_unique<Snapshot> (*current) : std::make_unique<Snapshot>();
    next->push_back ({ parameter, ccNr, chNr });
    publish (std::move (next));
}

bool MidiMappingList::changeLocked (const juce::RangedAudioParameter* parameter, int ccNr, int chNr)
{
    if (current == nullptr)
        return false;

    for (size_t i = 0; i < current->size(); ++i)
    {
        if ((*current)[i].parameter != parameter)
            continue;

        auto next = std::make_unique<Snapshot> (*current);
        (*next)[i].ccNr = ccNr;
        (*next)[i].chNr = chNr;
        publish (std::move (next));
        return true;
    }
    return false;
}

std::vector<MidiMapping> MidiMappingList::getMappings() const
{
    const std::lock_guard<std::mutex> lock (writerLock);
    return current != nullptr ? *current : Snapshot();
}

int MidiMappingList::size() const
{
    const std::lock_guard<std::mutex> lock (writerLock);
    return current != nullptr ? (int) current->size() : 0;
}

void MidiMappingList::publish (std::unique_ptr<Snapshot> next)
{
    published.store (next.get(), std::memory_order_seq_cst);
    if (current != nullptr)
        retired.push_back (std::move (current));
    current = std::move (next);

    if (juce::MessageManager::existsAndIsCurrentThread())
        reclaimLocked();
}

void MidiMappingList::reclaimRetired()
{
    const std::lock_guard<std::mutex> lock (writerLock);
    reclaimLocked();
}

void MidiMappingList::reclaimLocked()
{
    if (retired.empty())
        return;

    // A copy the audio thread marked before it was replaced stays until the audio thread lets it go.
    const auto* inUse = readByAudio.load (std::memory_order_seq_cst);
    retired.erase (std::remove_if (retired.begin(), retired.end(), [inUse] (const auto& copy) { return copy.get() != inUse; }),
                   retired.end());
}

int MidiMappingList::getNumRetired() const
{
    const std::lock_guard<std::mutex> lock (writerLock);
    return (int) retired.size();
}

MidiMappingList::AudioReadScope::AudioReadScope (MidiMappingList& list) noexcept : owner (list)
{
    // Mark the copy, then check that it is still the published one: a copy replaced after that check is
    // seen as marked by any reclaim that follows the replacement.
    const auto* copy = owner.published.load (std::memory_order_seq_cst);
    for (;;)
    {
        owner.readByAudio.store (copy, std::memory_order_seq_cst);
        const auto* again = owner.published.load (std::memory_order_seq_cst);
        if (again == copy)
            break;
        copy = again;
    }

    if (copy != nullptr && ! copy->empty())
    {
        first = copy->data();
        last = first + copy->size();
    }
}

MidiMappingList::AudioReadScope::~AudioReadScope() noexcept
{
    owner.readByAudio.store (nullptr, std::memory_order_seq_cst);
}

void addMidiMapping (MidiMappingList& list, juce::RangedAudioParameter* parameter, int ccNr, int chNr)
{
    list.add (parameter, ccNr, chNr);
}
