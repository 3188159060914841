#pragma once

#include <juce_core/juce_core.h>
#include <array>
#include <atomic>
#include <memory>
#include <vector>

// One microphone of a built-in cabinet: its five impulse responses (embedded names, in setup order), the
// name shown in the microphone choice and the name prefix of its pictures.
struct MicSetup
{
    std::array<juce::String, 5> irFiles;
    juce::String name;
    juce::String gfxPrefix;
};

// One built-in cabinet and its microphones, in setup order.
struct CabDefinition
{
    juce::String name;
    std::vector<std::unique_ptr<MicSetup>> mics;
};

// The two cabinet slots of the cabinet simulation and the built-in cabinets with their microphones.
// Every change is announced to the observers on the message thread, whichever thread made it. The audio
// side reads a slot's numbers, which are atomic; the user file path is only touched off the audio thread.
class CabMicSettingsModel
{
public:
    enum CabIdentifier : int
    {
        cab1 = 0,
        cab2 = 1
    };
    static constexpr int numSlots = 2;

    // Values of a slot's cabState.
    enum CabState : int
    {
        builtInCab = 0,
        userIr = 1,
        bypass = 2
    };

    class CabModelChangeNotification
    {
    public:
        enum NotificationType : int
        {
            cabChanged = 0,
            micChanged = 1,
            bypassed = 2,
            userIrChanged = 3
        };

        virtual void cabModelChanged (CabIdentifier cab, NotificationType type) = 0;

    protected:
        ~CabModelChangeNotification() = default;
    };

    struct CabSlot
    {
        std::atomic<int> currentMicIndex { 0 };
        std::atomic<int> cabState { builtInCab };
        juce::String userIrFile; // read and written under the model's lock; use getUserIrFile
        std::atomic<int> currentCabIndex { 0 };
    };

    CabMicSettingsModel();
    // Reads the cabinet setup when one is given (a null setup leaves the model without built-in cabinets).
    explicit CabMicSettingsModel (const juce::XmlElement* cabSetup);
    ~CabMicSettingsModel();

    // Appends the cabinets of a deciphered cabinet setup and puts both slots on cabinet 0, microphone 0.
    void readCabSetup (const juce::XmlElement& root);

    void addObserver (CabModelChangeNotification* observer);
    void removeObserver (CabModelChangeNotification* observer);

    void setCabIndex (CabIdentifier cab, int cabIndex);
    void setCurrentMicIndex (CabIdentifier cab, int micIndex);
    void selectUserIr (CabIdentifier cab);
    void setBypassed (CabIdentifier cab);
    void setUserIrFile (CabIdentifier cab, const juce::String& path);

    // The saved form of both slots: a UserCabSettings element with one CabSetting per slot, slot 0 first.
    std::unique_ptr<juce::XmlElement> writeUserCabSettings() const;

    // Restores the slots from the first UserCabSettings element among `first` and its following siblings
    // (the tag compared ignoring letter case). Saved values are outside input: an unknown state becomes
    // bypass, and a cabinet or microphone index the model does not have becomes 0.
    void readUserCabSettings (const juce::XmlElement* first);

    // Posts one job per registered observer to the message thread; the job calls the observer only if it is
    // still registered (and the model still exists) when the job runs.
    void notifyObservers (CabIdentifier cab, CabModelChangeNotification::NotificationType type);

    int getCabState (CabIdentifier cab) const noexcept;
    int getCurrentCabIndex (CabIdentifier cab) const noexcept;
    int getCurrentMicIndex (CabIdentifier cab) const noexcept;
    juce::String getUserIrFile (CabIdentifier cab) const;
    int getNumCabs() const noexcept { return (int) cabs.size(); }

    // The slot's cabinet and microphone, or null when the slot's indices do not name one.
    const CabDefinition* getCurrentCab (CabIdentifier cab) const noexcept;
    const MicSetup* getCurrentMic (CabIdentifier cab) const noexcept;

    static constexpr const char* userCabSettingsTag = "UserCabSettings";
    static constexpr const char* cabSettingTag = "CabSetting";

    std::array<CabSlot, numSlots> slots;
    std::vector<std::unique_ptr<CabDefinition>> cabs;

private:
    struct ObserverList;

    static bool isSlot (CabIdentifier cab) noexcept { return cab >= 0 && cab < numSlots; }
    int numMicsOfCab (int cabIndex) const noexcept;

    std::shared_ptr<ObserverList> observers;
    mutable juce::CriticalSection userIrFileLock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CabMicSettingsModel)
};
