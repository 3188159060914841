#pragma once

#include "lookandfeel/ComboBoxPopUpOpsitionUpwardsLnF.h"
#include "lookandfeel/OwnedLookAndFeel.h"
#include "model/CabMicSettingsModel.h"
#include "ui/OwnedMessageBoxes.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// The strip along the bottom of the cabinet view: per cabinet slot a choice of cabinet (a built-in one, the
// user's impulse-response file, loading a new file, or bypass) and a choice of microphone, which is offered
// only while the slot plays a built-in cabinet. A chosen file is checked here, from its header, before the
// cabinet model is told.
class CabSelectionControls : public juce::Component,
                             public juce::ComboBox::Listener,
                             public CabMicSettingsModel::CabModelChangeNotification
{
public:
    // Cabinet box item ids besides the built-in cabinets (1 .. n).
    static constexpr int userIrItemId = 998;
    static constexpr int loadCustomIrItemId = 999;
    static constexpr int bypassItemId = 1000;

    static constexpr const char* chooserTitle = "Please select the IR file.";
    static constexpr const char* formatAlertTitle = "Not supported file format";
    static constexpr const char* formatAlertMessage = "Supported file format: Wav file, 16/24 bits, 44.1khz, 48khz, 96khz.";
    static constexpr const char* locationAlertTitle = "Unupported File Location";
    static constexpr const char* locationAlertMessage =
        "Due to Apple's file security policies this version of Zarvo supports impulse file loading only from your "
        "user account's Music folder or its subfolders\n\nSuch as: /Users/yourUserName/Music/IRs/my_awesome_cab.wav";

    // The model must outlive the strip; a null model leaves the boxes without items.
    explicit CabSelectionControls (CabMicSettingsModel* cabModel);
    ~CabSelectionControls() override;

    void paint (juce::Graphics&) override {}
    void resized() override {}

    void comboBoxChanged (juce::ComboBox*) override;
    void cabModelChanged (CabMicSettingsModel::CabIdentifier cab,
                          CabMicSettingsModel::CabModelChangeNotification::NotificationType type) override;

    void cabSelected (CabMicSettingsModel::CabIdentifier cab, int itemId);
    void updateCabCombo (CabMicSettingsModel::CabIdentifier cab);
    void updateSelection (CabMicSettingsModel::CabIdentifier cab);
    void setUserIrFile (const juce::String& path, CabMicSettingsModel::CabIdentifier cab);

    // Opens the file chooser for the slot, starting at the last file chosen (or the Music folder). Its answer
    // comes back on the message thread, never to a strip that is gone; a chooser that the application closes
    // (rather than the user) leaves the slot as it was.
    void openIRFileSelection (CabMicSettingsModel::CabIdentifier cab);
    // What the chooser's answer does: an empty path or a missing file bypasses the slot; otherwise the path is
    // remembered for the next chooser and the file, when accepted, becomes the slot's impulse response; a
    // refused file is reported in an alert and bypasses the slot.
    void irFileChosen (CabMicSettingsModel::CabIdentifier cab, const juce::String& path);

    // Where the next chooser starts.
    static juce::File getChooserStartLocation();
    // The check of a chosen file, from its header only: a WAV file of 16 or 24 bit samples at exactly 44100,
    // 48000 or 96000 Hz, which the cabinet can also play (it has sound, not more than the cabinet takes).
    static bool isAcceptedImpulseResponseFile (const juce::File& file);
    // The rule of the macOS application: only files in the user's Music folder or a folder below it.
    static bool liesInMusicFolder (const juce::File& file, const juce::File& musicFolder);

    // Shows a warning alert without waiting for it; one still open when the strip goes is closed with it. Tests
    // put a recorder in its place.
    std::function<void (const juce::String& title, const juce::String& message)> showAlert;

    juce::ComboBox& getCabBox (CabMicSettingsModel::CabIdentifier cab) noexcept;
    juce::ComboBox& getMicBox (CabMicSettingsModel::CabIdentifier cab) noexcept;
    juce::FileChooser* getFileChooser() const noexcept { return irFileChooser.get(); }

private:
    void setUpCabBox (CabMicSettingsModel::CabIdentifier cab, int x);
    void setupMicCombo (juce::ComboBox& box);
    void addCaption (juce::Label& caption, const juce::String& text, const juce::ComboBox& box);
    void chooserFinished (CabMicSettingsModel::CabIdentifier cab, const juce::Array<juce::File>& results);
    void closeFileChooser();

    std::unique_ptr<juce::FileChooser> irFileChooser;
    // The chooser's dialog while it is open (when the framework shows its own), to tell who closed it.
    juce::Component::SafePointer<juce::Component> chooserDialog;
    int chooserSlot = -1;

    juce::ComboBox leftCabBox { "Left Speaker" }, leftMicBox { "Left Microphone" };
    juce::ComboBox rightCabBox { "Right Speaker" }, rightMicBox { "Right Microphone" };
    juce::Label leftCabCaption, leftMicCaption, rightCabCaption, rightMicCaption;
    CabMicSettingsModel* cabModel = nullptr;
    OwnedMessageBoxes messageBoxes;
    // Declared after the boxes: it takes itself off them before it goes, whatever the destructor does.
    OwnedLookAndFeel<ComboBoxPopUpOpsitionUpwardsLnF> comboLookAndFeel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CabSelectionControls)
};
