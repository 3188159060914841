/*
 * Holds the built-in cabinets read from a cabinet setup, plus two slots that each choose a
 * built-in cabinet and microphone, a user impulse-response file, or bypass. Slot numbers are
 * atomics, while the user file path is guarded by userIrFileLock. Each setter checks its input,
 * updates the slot and calls notifyObservers, which snapshots the shared observer list and posts
 * one message-thread job per observer. A job holds only a weak reference to the list, so it does
 * nothing once the model is gone or its observer was removed. Slot state is saved and restored
 * through writeUserCabSettings and readUserCabSettings.
 */
#include "model/CabMicSettingsModel.h"

#include "model/XmlReading.h"

#include <juce_events/juce_events.h>

using namespace XmlReading;
using Notification = CabMicSettingsModel::CabModelChangeNotification;

// Shared with the posted notification jobs, so a job can tell whether its observer is still registered and
// whether the model is still there.
struct CabMicSettingsModel::ObserverList
{
    // Guards entries; it is taken by registration, removal, snapshotting and each job's contains
    // check.
    juce::CriticalSection lock;
    std::vector<Notification*> entries;

    bool contains (Notification* observer)
    {
        const juce::ScopedLock sl (lock);
        return std::find (entries.begin(), entries.end(), observer) != entries.end();
    }
};

CabMicSettingsModel::CabMicSettingsModel() : observers (std::make_shared<ObserverList>()) {}

CabMicSettingsModel::CabMicSettingsModel (const juce::XmlElement* cabSetup) : CabMicSettingsModel()
{
    if (cabSetup != nullptr)
        readCabSetup (*cabSetup);
}

// Emptied under the list's lock, so a job that has already locked its weak reference finds its
// observer gone. Once the model's shared pointer is released, later jobs' weak references fail.
CabMicSettingsModel::~CabMicSettingsModel()
{
    const juce::ScopedLock sl (observers->lock);
    observers->entries.clear();
}

void CabMicSettingsModel::readCabSetup (const juce::XmlElement& root)
{
    // Both slots go back to cabinet 0, microphone 0, built-in, with no user file. cabs is appended
    // to rather than cleared, so a second call adds its cabinets after the first call's.
    for (auto& slot : slots)
    {
        slot.currentMicIndex = 0;
        slot.cabState = builtInCab;
        slot.currentCabIndex = 0;
        const juce::ScopedLock sl (userIrFileLock);
        slot.userIrFile.clear();
    }

    for (const auto* cabElement : childElements (root))
    {
        // Tags are compared exactly, and children with any other tag are skipped.
        if (! hasTagExactly (*cabElement, cabSettingTag))
            continue;

        auto cab = std::make_unique<CabDefinition>();
        cab->name = cabElement->getStringAttribute ("name");

        for (const auto* micElement : childElements (*cabElement))
        {
            if (! hasTagExactly (*micElement, "MicSetup"))
                continue;

            auto mic = std::make_unique<MicSetup>();
            mic->name = micElement->getStringAttribute ("name");
            mic->gfxPrefix = micElement->getStringAttribute ("gfxPrefix");

            if (const auto* irFiles = findChildIgnoringCase (micElement, "IRFiles"))
            {
                // Fills the five impulse-response names in document order. IRFile elements past
                // the fifth, and children with other tags, are ignored; a microphone with fewer
                // than five keeps empty names for the rest.
                size_t next = 0;
                for (const auto* irFile : childElements (*irFiles))
                    if (next < mic->irFiles.size() && hasTagExactly (*irFile, "IRFile"))
                        mic->irFiles[next++] = irFile->getStringAttribute ("name");
            }

            cab->mics.push_back (std::move (mic));
        }

        cabs.push_back (std::move (cab));
    }
}

//==============================================================================
void CabMicSettingsModel::addObserver (Notification* observer)
{
    const juce::ScopedLock sl (observers->lock);
    observers->entries.push_back (observer);
}

void CabMicSettingsModel::removeObserver (Notification* observer)
{
    const juce::ScopedLock sl (observers->lock);
    auto& entries = observers->entries;
    entries.erase (std::remove (entries.begin(), entries.end(), observer), entries.end());
}

void CabMicSettingsModel::notifyObservers (CabIdentifier cab, Notification::NotificationType type)
{
    std::vector<Notification*> snapshot;
    {
        const juce::ScopedLock sl (observers->lock);
        snapshot = observers->entries;
    }

    const std::weak_ptr<ObserverList> list = observers;
    for (auto* observer : snapshot)
    {
        juce::MessageManager::callAsync ([list, observer, cab, type]
        {
            // Observers register and unregister on the message thread, where this runs, so the check
            // cannot go stale before the call.
            if (auto current = list.lock())
                if (current->contains (observer))
                    observer->cabModelChanged (cab, type);
        });
    }
}

//==============================================================================
int CabMicSettingsModel::numMicsOfCab (int cabIndex) const noexcept
{
    // An out-of-range cabinet index gives 0 microphones, so the callers' micIndex >= count tests
    // reject every index for it.
    return cabIndex >= 0 && cabIndex < (int) cabs.size() ? (int) cabs[(size_t) cabIndex]->mics.size() : 0;
}

void CabMicSettingsModel::setCabIndex (CabIdentifier cab, int cabIndex)
{
    if (! isSlot (cab) || cabIndex < 0 || cabIndex >= (int) cabs.size())
        return;

    auto& slot = slots[(size_t) cab];
    // Re-choosing the cabinet already active sends nothing. Choosing it while the slot is on a
    // user file or bypass still switches the slot back to built-in.
    if (slot.cabState.load() == builtInCab && slot.currentCabIndex.load() == cabIndex)
        return;

    // The microphone choice is kept across cabinets; a cabinet without that microphone starts on its first.
    if (slot.currentMicIndex.load() >= numMicsOfCab (cabIndex))
        slot.currentMicIndex = 0;

    slot.currentCabIndex = cabIndex;
    slot.cabState = builtInCab;
    notifyObservers (cab, Notification::cabChanged);
}

void CabMicSettingsModel::setCurrentMicIndex (CabIdentifier cab, int micIndex)
{
    if (! isSlot (cab))
        return;

    auto& slot = slots[(size_t) cab];
    // The same index, or one the slot's current cabinet lacks, changes nothing. A valid new index
    // also takes the slot out of user-file or bypass mode.
    if (micIndex == slot.currentMicIndex.load() || micIndex < 0 || micIndex >= numMicsOfCab (slot.currentCabIndex.load()))
        return;

    slot.currentMicIndex = micIndex;
    slot.cabState = builtInCab;
    notifyObservers (cab, Notification::micChanged);
}

void CabMicSettingsModel::selectUserIr (CabIdentifier cab)
{
    // With no stored user file there is nothing to switch to, so the slot stays as it is.
    if (! isSlot (cab) || getUserIrFile (cab).isEmpty())
        return;

    slots[(size_t) cab].cabState = userIr;
    notifyObservers (cab, Notification::userIrChanged);
}

void CabMicSettingsModel::setBypassed (CabIdentifier cab)
{
    if (! isSlot (cab))
        return;

    slots[(size_t) cab].cabState = bypass;
    notifyObservers (cab, Notification::bypassed);
}

void CabMicSettingsModel::setUserIrFile (CabIdentifier cab, const juce::String& path)
{
    if (! isSlot (cab))
        return;

    auto& slot = slots[(size_t) cab];
    // An empty path bypasses the slot and keeps the previously stored file path.
    if (path.isEmpty())
    {
        slot.cabState = bypass;
        notifyObservers (cab, Notification::bypassed);
        return;
    }

    {
        const juce::ScopedLock sl (userIrFileLock);
        slot.userIrFile = path;
    }
    slot.cabState = userIr;
    notifyObservers (cab, Notification::userIrChanged);
}

//==============================================================================
std::unique_ptr<juce::XmlElement> CabMicSettingsModel::writeUserCabSettings() const
{
    auto settings = std::make_unique<juce::XmlElement> (userCabSettingsTag);

    // Every slot is written with all four values, including the ones its current state does not
    // use, so a later read restores them all.
    for (int id = 0; id < numSlots; ++id)
    {
        const auto cab = (CabIdentifier) id;
        auto* element = settings->createNewChildElement (cabSettingTag);
        element->setAttribute ("currentMicIndex", getCurrentMicIndex (cab));
        element->setAttribute ("cabState", getCabState (cab));
        element->setAttribute ("userIRFile", getUserIrFile (cab));
        element->setAttribute ("currentCabIndex", getCurrentCabIndex (cab));
        element->setAttribute ("cabId", id);
    }

    return settings;
}

void CabMicSettingsModel::readUserCabSettings (const juce::XmlElement* first)
{
    const juce::XmlElement* settings = first;
    // Walks the siblings starting at first. A null first, or no matching tag, leaves the slots
    // untouched.
    while (settings != nullptr && ! settings->getTagName().equalsIgnoreCase (userCabSettingsTag))
        settings = settings->getNextElement();

    if (settings == nullptr)
        return;

    for (const auto* element : childElements (*settings))
    {
        if (! hasTagExactly (*element, cabSettingTag))
            continue;

        // A missing cabId reads as 0, so such an element restores slot 0. An id other than 0 or 1
        // is skipped.
        const int id = intAttribute (*element, "cabId", 0);
        if (id != cab1 && id != cab2)
            continue;

        const auto cab = (CabIdentifier) id;
        auto& slot = slots[(size_t) id];

        // For example, cabState="7" is not 0, 1 or 2, so the slot becomes bypass.
        int state = intAttribute (*element, "cabState", builtInCab);
        if (state != builtInCab && state != userIr && state != bypass)
            state = bypass;

        int cabIndex = intAttribute (*element, "currentCabIndex", 0);
        if (cabIndex < 0 || cabIndex >= (int) cabs.size())
            cabIndex = 0;

        int micIndex = intAttribute (*element, "currentMicIndex", 0);
        // Checked against the restored cabinet: micIndex 4 on a cabinet with 3 microphones becomes
        // 0.
        if (micIndex < 0 || micIndex >= numMicsOfCab (cabIndex))
            micIndex = 0;

        slot.cabState = state;
        {
            const juce::ScopedLock sl (userIrFileLock);
            // The path is restored whatever the state, so a bypassed slot keeps it for a later
            // selectUserIr.
            slot.userIrFile = element->getStringAttribute ("userIRFile");
        }
        slot.currentMicIndex = micIndex;
        slot.currentCabIndex = cabIndex;

        // A built-in slot announces both a cabinet and a microphone change; the other states send
        // one notification each.
        if (state == userIr)
        {
            notifyObservers (cab, Notification::userIrChanged);
        }
        else if (state == builtInCab)
        {
            notifyObservers (cab, Notification::cabChanged);
            notifyObservers (cab, Notification::micChanged);
        }
        else
        {
            notifyObservers (cab, Notification::bypassed);
        }
    }
}

//==============================================================================
int CabMicSettingsModel::getCabState (CabIdentifier cab) const noexcept
{
    // A slot id out of range reads as bypass, with indices 0 and an empty path.
    return isSlot (cab) ? slots[(size_t) cab].cabState.load() : bypass;
}

int CabMicSettingsModel::getCurrentCabIndex (CabIdentifier cab) const noexcept
{
    return isSlot (cab) ? slots[(size_t) cab].currentCabIndex.load() : 0;
}

int CabMicSettingsModel::getCurrentMicIndex (CabIdentifier cab) const noexcept
{
    return isSlot (cab) ? slots[(size_t) cab].currentMicIndex.load() : 0;
}

juce::String CabMicSettingsModel::getUserIrFile (CabIdentifier cab) const
{
    if (! isSlot (cab))
        return {};

    const juce::ScopedLock sl (userIrFileLock);
    return slots[(size_t) cab].userIrFile;
}

const CabDefinition* CabMicSettingsModel::getCurrentCab (CabIdentifier cab) const noexcept
{
    const int index = getCurrentCabIndex (cab);
    // Null when the setup gave no cabinets, since index 0 is then out of range.
    return index >= 0 && index < (int) cabs.size() ? cabs[(size_t) index].get() : nullptr;
}

const MicSetup* CabMicSettingsModel::getCurrentMic (CabIdentifier cab) const noexcept
{
    const auto* cabinet = getCurrentCab (cab);
    const int index = getCurrentMicIndex (cab);
    return cabinet != nullptr && index >= 0 && index < (int) cabinet->mics.size() ? cabinet->mics[(size_t) index].get()
                                                                                   : nullptr;
}
