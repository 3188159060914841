#include "ui/AmpTopBar.h"

#include "engine/ZarvoAudioProcessor.h"
#include "engine/state/PluginStateDocument.h"
#include "model/EmbeddedResources.h"

namespace
{
constexpr juce::uint32 lightText = 0xfff2f2f2;
constexpr juce::uint32 darkFace = 0xff111111;

// A choice that calls onOpening right before its menu opens, so the menu can list what is there now. The menu
// opens only when onOpening says so: a box it showed instead is not to be covered by the menu.
struct RefreshedChoice : juce::ComboBox
{
    using juce::ComboBox::ComboBox;

    void showPopup() override
    {
        if (onOpening == nullptr || onOpening())
            juce::ComboBox::showPopup();
    }

    std::function<bool()> onOpening;
};

std::unique_ptr<juce::ComboBox> makeChoice (juce::Rectangle<int> bounds, std::function<bool()> onOpening = {})
{
    auto box = std::make_unique<RefreshedChoice> ("new combo box");
    box->onOpening = std::move (onOpening);
    box->setEditableText (false);
    box->setJustificationType (juce::Justification::centred);
    box->setTextWhenNothingSelected ({});
    box->setTextWhenNoChoicesAvailable ("(no choices)");
    box->setBounds (bounds);
    return box;
}

std::unique_ptr<juce::Label> makeCaption (const juce::String& text, juce::Rectangle<int> bounds)
{
    auto label = std::make_unique<juce::Label> ("new label", text);
    label->setFont (juce::Font (15.0f, juce::Font::plain).withTypefaceStyle ("Regular"));
    label->setJustificationType (juce::Justification::centred);
    label->setEditable (false, false, false);
    label->setColour (juce::Label::textColourId, juce::Colour (lightText));
    label->setBounds (bounds);
    return label;
}

std::unique_ptr<juce::TextButton> makePresetButton (const juce::String& text, juce::Rectangle<int> bounds)
{
    auto button = std::make_unique<juce::TextButton> ("new button");
    button->setButtonText (text);
    button->setColour (juce::TextButton::buttonColourId, juce::Colour (darkFace));
    button->setColour (juce::TextButton::textColourOffId, juce::Colour (lightText));
    button->setBounds (bounds);
    return button;
}

void fillChoice (juce::ComboBox& box, const juce::StringArray& names, int selectedIndex)
{
    box.clear (juce::dontSendNotification);
    for (int i = 0; i < names.size(); ++i)
        if (names[i].isNotEmpty()) // the framework refuses an item without text
            box.addItem (names[i], i + 1);
    if (selectedIndex >= 0 && selectedIndex < names.size())
        box.setSelectedId (selectedIndex + 1, juce::dontSendNotification);
}
} // namespace

AmpTopBar::AmpTopBar()
{
    showMessageBox = [this] (const juce::MessageBoxOptions& options, std::function<void (int)> answer) {
        // Always with a callback: without one the framework would show the box modally and wait.
        auto callback = juce::ModalCallbackFunction::create ([answer = std::move (answer)] (int result) {
            if (answer != nullptr)
                answer (result);
        });

        // The box goes with the bar: closed so, it answers as a box closed without a choice ("No").
        messageBoxes.show ([&] {
            // A box shown from options answers with the button's index from 0 on some platforms and 1 for the
            // first button on others; the Yes/No box answers 1 for "Yes" everywhere.
            if (options.getNumButtons() == 2)
                juce::NativeMessageBox::showYesNoBox (options.getIconType(), options.getTitle(), options.getMessage(),
                                                      options.getAssociatedComponent(), callback);
            else
                juce::NativeMessageBox::showAsync (options, callback);
        });
    };

    ampComboBox = makeChoice ({ 1116, 33, 200, 39 });
    // Opening the preset choice lists the presets anew: other instances (another plug-in instance, the
    // standalone application) may have saved or deleted some. A choice showing no preset stays so.
    presetComboBox = makeChoice ({ 1348, 33, 200, 39 }, [this] {
        const bool notSet = presetComboBox->getSelectedId() == 0;
        const bool listedQuietly = updatePresetList();
        if (notSet)
            showPresetNotSet();
        return listedQuietly;
    });
    ampLabel = makeCaption ("AMP", { 1102, 6, 200, 24 });
    presetLabel = makeCaption ("PRESET\n", { 1334, 6, 200, 24 });
    saveButton = makePresetButton ("SAVE", { 1395, 81, 46, 16 });
    deleteButton = makePresetButton ("DELETE", { 1447, 81, 58, 16 });

    for (auto* box : { ampComboBox.get(), presetComboBox.get() })
    {
        addAndMakeVisible (*box);
        box->addListener (this);
    }
    addAndMakeVisible (*ampLabel);
    addAndMakeVisible (*presetLabel);
    for (auto* button : { saveButton.get(), deleteButton.get() })
    {
        addAndMakeVisible (*button);
        button->addListener (this);
        presetButtonLookAndFeel.attachTo (*button);
    }

    nameEditor = std::make_unique<juce::TextEditor> ("new text editor");
    nameEditor->setMultiLine (false);
    nameEditor->setReturnKeyStartsNewLine (false);
    nameEditor->setReadOnly (false);
    nameEditor->setScrollbarsShown (false);
    nameEditor->setCaretVisible (true);
    nameEditor->setPopupMenuEnabled (false);
    nameEditor->setTooltip ("Name Your Preset");
    nameEditor->setColour (juce::TextEditor::textColourId, juce::Colour (lightText));
    nameEditor->setColour (juce::TextEditor::backgroundColourId, juce::Colour (darkFace));
    nameEditor->setColour (juce::TextEditor::highlightColourId, juce::Colour (0x00000000));
    nameEditor->setColour (juce::TextEditor::outlineColourId, juce::Colour (0x00000000));
    nameEditor->setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (0x00000000));
    nameEditor->setTextToShowWhenEmpty ("Name Your Preset", juce::Colour (0xffd3d3d3));
    nameEditor->setText ({}, false);
    nameEditor->addListener (this);
    nameEditor->setBounds (1348, 41, 200, 26);
    addChildComponent (*nameEditor);

    int size = 0;
    if (const auto* data = BinaryData::getNamedResource ("zarvo_1600x100_topmenu_png", size))
        background = pictureCache->fromMemory (data, size);

    setSize (1600, 100);
}

AmpTopBar::~AmpTopBar()
{
    // The buttons are members after the look-and-feel and go first: take it off them while they exist.
    presetButtonLookAndFeel.detachAll();
}

void AmpTopBar::paint (juce::Graphics& g)
{
    if (background.isValid())
        g.drawImageAt (background, 0, 0);
}

void AmpTopBar::resized() {}

void AmpTopBar::updateAmpList()
{
    juce::StringArray names;
    int current = -1;
    if (processor != nullptr)
    {
        for (const auto& model : processor->ampModelList.amps)
            names.add (model != nullptr ? model->name : juce::String());
        current = processor->ampModelList.currentAmpIndex.load();
    }
    fillChoice (*ampComboBox, names, current);
}

bool AmpTopBar::updatePresetList()
{
    bool quietly = true;
    juce::StringArray names;
    int current = -1;
    if (processor != nullptr)
    {
        if (const auto model = processor->getCurrentSoundSettings())
        {
            // The file as it is now: presets other instances saved show, ones they deleted go. One that cannot
            // be read leaves the list as it was, and the user hears of it once.
            if (! model->reloadUserPresets() && ! model->toldUnreadableUserPresetFile)
            {
                reportUnreadablePresetFile (*model);
                quietly = false;
            }
            for (const auto& preset : model->presets)
                names.add (preset != nullptr ? preset->name : juce::String());
            current = model->currentPresetIndex;
        }
    }
    fillChoice (*presetComboBox, names, current);
    return quietly;
}

void AmpTopBar::showPresetNotSet()
{
    presetComboBox->setSelectedId (0, juce::dontSendNotification);
    presetComboBox->setTextWhenNothingSelected ({});
}

void AmpTopBar::comboBoxChanged (juce::ComboBox* box)
{
    if (processor == nullptr)
        return;

    // Item ids are list positions + 1 (an item without text is left out, so the box's own index can differ).
    if (box == ampComboBox.get())
    {
        processor->forgetRestoredPresetNr();
        processor->chooseModel (ampComboBox->getSelectedId() - 1);
    }
    else if (box == presetComboBox.get())
    {
        if (const auto model = processor->getCurrentSoundSettings())
        {
            const int index = presetComboBox->getSelectedId() - 1;
            if (index >= 0 && index < (int) model->presets.size())
                model->currentPresetIndex = index;
        }
        processor->presetChanged();
    }
}

void AmpTopBar::buttonClicked (juce::Button* button)
{
    if (button == saveButton.get())
        savePreset();
    else if (button == deleteButton.get())
        deleteUserPreset();
}

void AmpTopBar::textEditorReturnKeyPressed (juce::TextEditor&) { savePreset(); }

void AmpTopBar::textEditorEscapeKeyPressed (juce::TextEditor& editor)
{
    editor.setVisible (false);
    editor.setText ({}, false);
}

void AmpTopBar::savePreset()
{
    if (! nameEditor->isVisible())
    {
        nameEditor->setVisible (true);
        return;
    }

    nameEditor->setVisible (false);
    auto name = nameEditor->getText();
    if (name.isEmpty())
        name = untitledName;

    if (processor != nullptr)
    {
        if (const auto model = processor->getCurrentSoundSettings())
        {
            // The sound as it plays now: the parameters (brought up to date under the tree's lock) and the
            // cabinet and microphone choices.
            auto state = processor->parameterTree.copyState().createXml();
            if (state == nullptr)
                state = std::make_unique<juce::XmlElement> (processor->parameterTree.state.getType().toString());
            PluginStateDocument::removeChildrenIgnoringCase (*state, CabMicSettingsModel::userCabSettingsTag);
            state->addChildElement (processor->cabMicSettingsModel.writeUserCabSettings().release());

            // When the file cannot be written, the list stays as the file holds it, and the user is told. A choice
            // that showed no preset (a restored state that need not match one) still shows none: the model's
            // current preset is not what plays.
            const auto presetsBefore = model->presets;
            const int currentBefore = model->currentPresetIndex;
            const bool notSet = presetComboBox->getSelectedId() == 0;
            if (! model->saveNewUserPreset (name, std::shared_ptr<juce::XmlElement> (state.release())))
            {
                model->presets = presetsBefore;
                model->currentPresetIndex = currentBefore;
                reportUnwrittenPresetFile (*model);
                updatePresetList();
                if (notSet)
                    showPresetNotSet();
            }
            else
            {
                // The new preset is the current one now, and the one the saved state names.
                processor->forgetRestoredPresetNr();
                updatePresetList();
            }
        }
    }

    nameEditor->setText ({}, false);
}

void AmpTopBar::deleteUserPreset()
{
    if (processor == nullptr)
        return;

    const auto model = processor->getCurrentSoundSettings();
    if (model == nullptr)
        return;

    const int index = model->currentPresetIndex;
    if (index < 0 || index >= (int) model->presets.size())
        return;

    const auto preset = model->presets[(size_t) index];
    if (preset == nullptr || ! preset->isUserPreset)
        return;

    // The answer comes later: by then a program change may have moved the current preset, and the editor may
    // be gone. It deletes the preset it asked about, and only while this bar still exists.
    auto options = juce::MessageBoxOptions()
                       .withIconType (juce::MessageBoxIconType::QuestionIcon)
                       .withTitle ("Are you sure?")
                       .withMessage ("Do you want to delete " + preset->name + " preset?")
                       .withButton ("Yes")
                       .withButton ("No");

    showMessageBox (options, [bar = juce::Component::SafePointer<AmpTopBar> (this), model, preset,
                              convention = answerConvention] (int result) {
        if (bar != nullptr && isFirstButtonAnswer (result, convention))
            bar->deleteAnsweredPreset (model, preset);
    });
}

void AmpTopBar::deleteAnsweredPreset (const std::shared_ptr<SoundSettings>& model, const std::shared_ptr<PresetSetting>& preset)
{
    auto& presets = model->presets;
    const auto found = std::find (presets.begin(), presets.end(), preset);
    if (found == presets.end() || ! (*found)->isUserPreset)
        return;

    const auto presetsBefore = presets;
    const int currentBefore = model->currentPresetIndex;

    // The deleted preset's place goes to the first preset; any other current preset stays current.
    const int removed = (int) std::distance (presets.begin(), found);
    presets.erase (found);
    if (currentBefore == removed)
        model->currentPresetIndex = 0;
    else if (currentBefore > removed)
        model->currentPresetIndex = currentBefore - 1;

    if (! model->saveUserPresets())
    {
        presets = presetsBefore;
        model->currentPresetIndex = currentBefore;
        reportUnwrittenPresetFile (*model);
    }
    updatePresetList();
}

void AmpTopBar::reportUnwrittenPresetFile (SoundSettings& model)
{
    // The cause is named: a file that cannot be read is not a file that cannot be written.
    if (model.userPresetFileUnreadable)
        model.toldUnreadableUserPresetFile = true;

    showPresetFileWarning ("Presets not saved", "The presets of " + model.name + " were not saved: ", model,
                           ". They are as they were before.");
}

void AmpTopBar::reportUnreadablePresetFile (SoundSettings& model)
{
    model.toldUnreadableUserPresetFile = true;
    showPresetFileWarning ("Presets not read", "The user presets of " + model.name + " are not listed: ", model,
                           ". SAVE and DELETE leave it alone until it can be read.");
}

void AmpTopBar::showPresetFileWarning (const juce::String& title, const juce::String& opening, const SoundSettings& model,
                                       const juce::String& closing)
{
    const auto file = UserPresetFile::fileOf (model.userPresetFileOptions);
    showMessageBox (juce::MessageBoxOptions()
                        .withIconType (juce::MessageBoxIconType::WarningIcon)
                        .withTitle (title)
                        .withMessage (opening + file.getFullPathName() + " " + model.userPresetFileProblem + closing)
                        .withButton ("OK"),
                    nullptr);
}
