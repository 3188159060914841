#include "ui/CabSelectionControls.h"

#include "engine/convolution/UserImpulseResponseFile.h"
#include "engine/convolution/WavFileHeader.h"
#include "model/AppSettings.h"

using CabIdentifier = CabMicSettingsModel::CabIdentifier;
using Notification = CabMicSettingsModel::CabModelChangeNotification;

namespace
{
constexpr int boxWidth = 240, boxHeight = 30, boxY = 20, captionHeight = 20;
constexpr int micBoxOffset = 290;
constexpr int leftCabBoxX = 150, rightCabBoxX = 908;
} // namespace

CabSelectionControls::CabSelectionControls (CabMicSettingsModel* model) : cabModel (model)
{
    // An alert still open when the strip goes is closed with it.
    showAlert = [this] (const juce::String& title, const juce::String& message) {
        messageBoxes.show ([&] {
            juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, message, "OK");
        });
    };

    setSize (1600, 120);

    for (const auto cab : { CabMicSettingsModel::cab1, CabMicSettingsModel::cab2 })
    {
        auto& cabBox = getCabBox (cab);
        auto& micBox = getMicBox (cab);
        const int x = cab == CabMicSettingsModel::cab1 ? leftCabBoxX : rightCabBoxX;

        addAndMakeVisible (cabBox);
        cabBox.setEditableText (false);
        cabBox.setJustificationType (juce::Justification::centred);
        updateCabCombo (cab);
        cabBox.addListener (this);
        comboLookAndFeel.attachTo (cabBox);
        cabBox.setBounds (x, boxY, boxWidth, boxHeight);
        addCaption (cab == CabMicSettingsModel::cab1 ? leftCabCaption : rightCabCaption,
                    cab == CabMicSettingsModel::cab1 ? "SPEAKER 1" : "SPEAKER 2", cabBox);

        setupMicCombo (micBox);
        micBox.setBounds (x + micBoxOffset, boxY, boxWidth, boxHeight);
        addCaption (cab == CabMicSettingsModel::cab1 ? leftMicCaption : rightMicCaption,
                    cab == CabMicSettingsModel::cab1 ? "MIC 1" : "MIC 2", micBox);

        updateSelection (cab);
        if (cabModel != nullptr)
            micBox.setSelectedId (cabModel->getCurrentMicIndex (cab) + 1, juce::dontSendNotification);
    }

    if (cabModel != nullptr)
        cabModel->addObserver (this);
}

CabSelectionControls::~CabSelectionControls()
{
    // An open chooser goes first: its answer must not arrive while (or after) the strip goes.
    closeFileChooser();

    if (cabModel != nullptr)
        cabModel->removeObserver (this);

    comboLookAndFeel.detachAll();
}

juce::ComboBox& CabSelectionControls::getCabBox (CabIdentifier cab) noexcept
{
    return cab == CabMicSettingsModel::cab2 ? rightCabBox : leftCabBox;
}

juce::ComboBox& CabSelectionControls::getMicBox (CabIdentifier cab) noexcept
{
    return cab == CabMicSettingsModel::cab2 ? rightMicBox : leftMicBox;
}

void CabSelectionControls::addCaption (juce::Label& caption, const juce::String& text, const juce::ComboBox& box)
{
    caption.setText (text, juce::dontSendNotification);
    caption.setJustificationType (juce::Justification::centred);
    caption.setBounds (box.getX(), box.getY() - captionHeight, box.getWidth(), captionHeight);
    addAndMakeVisible (caption);
}

void CabSelectionControls::setupMicCombo (juce::ComboBox& box)
{
    addAndMakeVisible (box);
    box.setEditableText (false);
    box.setJustificationType (juce::Justification::centred);

    // The microphones of the first cabinet serve every cabinet of the slot.
    if (cabModel != nullptr && ! cabModel->cabs.empty())
    {
        const auto& mics = cabModel->cabs.front()->mics;
        for (size_t i = 0; i < mics.size(); ++i)
            if (mics[i] != nullptr && mics[i]->name.isNotEmpty())
                box.addItem (mics[i]->name, (int) i + 1);
    }

    box.addListener (this);
    comboLookAndFeel.attachTo (box);
}

//==============================================================================
void CabSelectionControls::updateCabCombo (CabIdentifier cab)
{
    auto& box = getCabBox (cab);
    box.clear (juce::dontSendNotification);

    if (cabModel != nullptr)
        for (size_t i = 0; i < cabModel->cabs.size(); ++i)
            if (const auto& name = cabModel->cabs[i]->name; name.isNotEmpty())
                box.addItem (name, (int) i + 1);

    box.addSeparator();
    if (cabModel != nullptr)
        if (const auto file = cabModel->getUserIrFile (cab); file.isNotEmpty())
            box.addItem (juce::File::createFileWithoutCheckingPath (file).getFileName(), userIrItemId);
    box.addItem ("Load Custom IR", loadCustomIrItemId);
    box.addSeparator();
    box.addItem ("Bypass", bypassItemId);
}

void CabSelectionControls::updateSelection (CabIdentifier cab)
{
    if (cabModel == nullptr)
        return;

    auto& cabBox = getCabBox (cab);
    int target = 0;
    switch (cabModel->getCabState (cab))
    {
        case CabMicSettingsModel::userIr:
            getMicBox (cab).setEnabled (false);
            updateCabCombo (cab); // so the file's name is the current one
            target = userIrItemId;
            break;
        case CabMicSettingsModel::bypass:
            getMicBox (cab).setEnabled (false);
            target = bypassItemId;
            break;
        default:
            getMicBox (cab).setEnabled (true);
            target = cabModel->getCurrentCabIndex (cab) + 1;
            break;
    }

    // An index the setup does not have (or a user state without a file) selects no item rather than
    // another one.
    if (cabBox.indexOfItemId (target) < 0)
        target = 0;

    if (cabBox.getSelectedId() != target)
        cabBox.setSelectedId (target, juce::dontSendNotification);
}

void CabSelectionControls::setUserIrFile (const juce::String& path, CabIdentifier cab)
{
    if (cabModel != nullptr)
        cabModel->setUserIrFile (cab, path);
}

//==============================================================================
void CabSelectionControls::comboBoxChanged (juce::ComboBox* box)
{
    if (cabModel == nullptr)
        return;

    if (box == &leftCabBox)
        cabSelected (CabMicSettingsModel::cab1, leftCabBox.getSelectedId());
    else if (box == &rightCabBox)
        cabSelected (CabMicSettingsModel::cab2, rightCabBox.getSelectedId());
    else if (box == &leftMicBox)
        cabModel->setCurrentMicIndex (CabMicSettingsModel::cab1, leftMicBox.getSelectedId() - 1);
    else if (box == &rightMicBox)
        cabModel->setCurrentMicIndex (CabMicSettingsModel::cab2, rightMicBox.getSelectedId() - 1);
}

void CabSelectionControls::cabModelChanged (CabIdentifier cab, Notification::NotificationType type)
{
    if (cabModel == nullptr || (cab != CabMicSettingsModel::cab1 && cab != CabMicSettingsModel::cab2))
        return;

    switch (type)
    {
        case Notification::micChanged:
        {
            // A microphone index the box does not list selects nothing.
            auto& box = getMicBox (cab);
            const int id = cabModel->getCurrentMicIndex (cab) + 1;
            box.setSelectedId (box.indexOfItemId (id) >= 0 ? id : 0, juce::dontSendNotification);
            break;
        }
        case Notification::cabChanged:
        case Notification::bypassed:
        case Notification::userIrChanged:
            updateSelection (cab);
            break;
        default:
            break;
    }
}

void CabSelectionControls::cabSelected (CabIdentifier cab, int itemId)
{
    if (cabModel == nullptr)
        return;

    switch (itemId)
    {
        case bypassItemId:
            cabModel->setBypassed (cab);
            break;
        case userIrItemId:
            cabModel->selectUserIr (cab);
            break;
        case loadCustomIrItemId:
            openIRFileSelection (cab);
            break;
        default:
            cabModel->setCabIndex (cab, itemId - 1); // id 0 (nothing selected) selects nothing
            break;
    }
}

//==============================================================================
juce::File CabSelectionControls::getChooserStartLocation()
{
    if (auto* settings = AppSettings::getInstance())
        return settings->getLastIRFile();
    return juce::File::getSpecialLocation (juce::File::userMusicDirectory);
}

void CabSelectionControls::closeFileChooser()
{
    // Destroying the chooser drops its callback and closes its dialog: the slot stays as it is.
    irFileChooser.reset();
    chooserDialog = nullptr;
    chooserSlot = -1;
}

void CabSelectionControls::openIRFileSelection (CabIdentifier cab)
{
    // A chooser still open for the other slot gives way; that slot's box shows its state again.
    const int previousSlot = chooserSlot;
    closeFileChooser();
    if (previousSlot != (int) cab && (previousSlot == CabMicSettingsModel::cab1 || previousSlot == CabMicSettingsModel::cab2))
        updateSelection ((CabIdentifier) previousSlot);

    irFileChooser = std::make_unique<juce::FileChooser> (chooserTitle, getChooserStartLocation(), "*.wav", true, false);
    chooserSlot = cab;

    auto* modalManager = juce::ModalComponentManager::getInstance();
    const int modalBefore = modalManager->getNumModalComponents();

    irFileChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                                [safeThis = juce::Component::SafePointer<CabSelectionControls> (this), cab] (const juce::FileChooser& chooser)
                                {
                                    if (safeThis != nullptr && safeThis->irFileChooser.get() == &chooser)
                                        safeThis->chooserFinished (cab, chooser.getResults());
                                });

    // Where the framework shows its own dialog, it is the newest modal component.
    if (modalManager->getNumModalComponents() > modalBefore)
        chooserDialog = dynamic_cast<juce::FileChooserDialogBox*> (modalManager->getModalComponent (0));
}

void CabSelectionControls::chooserFinished (CabIdentifier cab, const juce::Array<juce::File>& results)
{
    // The user closes the framework's dialog with its buttons, the Escape key or the window's close button, all
    // of which hide it first. A dialog still showing was closed by the application (quitting closes modal
    // windows): that is no answer, and the slot stays as it was.
    const bool closedByApplication = results.isEmpty() && chooserDialog != nullptr && chooserDialog->isVisible();
    chooserDialog = nullptr;
    chooserSlot = -1;

    if (closedByApplication)
    {
        updateSelection (cab);
        return;
    }

    irFileChosen (cab, results.isEmpty() ? juce::String() : results.getFirst().getFullPathName());
}

void CabSelectionControls::irFileChosen (CabIdentifier cab, const juce::String& path)
{
    const juce::File file = path.isNotEmpty() && juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
    if (path.isEmpty() || file == juce::File() || ! file.exists())
    {
        setUserIrFile ({}, cab);
        return;
    }

#if JUCE_MAC
    if (! liesInMusicFolder (file, juce::File::getSpecialLocation (juce::File::userMusicDirectory)))
    {
        if (showAlert != nullptr)
            showAlert (locationAlertTitle, locationAlertMessage);
        setUserIrFile ({}, cab);
        return;
    }
#endif

    // Remembered whether or not the file is taken, so the next chooser starts at it.
    if (auto* settings = AppSettings::getInstance())
        settings->setLastIRFile (file);

    if (isAcceptedImpulseResponseFile (file))
    {
        setUserIrFile (file.getFullPathName(), cab);
        return;
    }

    if (showAlert != nullptr)
        showAlert (formatAlertTitle, formatAlertMessage);
    setUserIrFile ({}, cab);
}

bool CabSelectionControls::isAcceptedImpulseResponseFile (const juce::File& file)
{
    const auto reader = WavFileHeader::readFormat (file);
    if (reader == nullptr)
        return false;

    const auto bits = reader->bitsPerSample;
    const auto rate = reader->sampleRate;
    const bool listedFormat = (bits == 16 || bits == 24) && (rate == 44100.0 || rate == 48000.0 || rate == 96000.0);

    // The cabinet's own conditions as well (integer samples, some sound, not too long), so a file taken here
    // is one the cabinet plays rather than one it refuses out of sight.
    return listedFormat && UserImpulseResponseFile::checkFormat (*reader).isEmpty();
}

bool CabSelectionControls::liesInMusicFolder (const juce::File& file, const juce::File& musicFolder)
{
    return musicFolder != juce::File() && file.isAChildOf (musicFolder);
}
