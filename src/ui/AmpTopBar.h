#pragma once

#include "lookandfeel/OwnedLookAndFeel.h"
#include "lookandfeel/PictureCache.h"
#include "lookandfeel/SmallPresetButtonLookAndFeed.h"
#include "ui/MessageBoxAnswer.h"
#include "ui/OwnedMessageBoxes.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class ZarvoAudioProcessor;
class SoundSettings;
struct PresetSetting;

// The 1600 x 100 strip at the top of the editor: the amplifier model and preset choice, SAVE (with the name
// editor it shows first) and DELETE (after a question) of the user presets. The processor refreshes the two
// lists after model and preset changes through updateAmpList and updatePresetList. Message thread only.
class AmpTopBar : public juce::Component,
                  public juce::TextEditor::Listener,
                  public juce::ComboBox::Listener,
                  public juce::Button::Listener
{
public:
    AmpTopBar();
    ~AmpTopBar() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    void updateAmpList();
    // Lists the current model's presets, reading its user preset file again first, so that the presets other
    // instances saved or deleted show (see SoundSettings::reloadUserPresets). False when the file could not be
    // read and the user is now being told so in a box (the preset menu then does not open over it).
    bool updatePresetList();
    // The preset choice shows no selection and empty text: what plays matches no preset as saved.
    void showPresetNotSet();

    void comboBoxChanged (juce::ComboBox*) override;
    void buttonClicked (juce::Button*) override;
    void textEditorReturnKeyPressed (juce::TextEditor&) override;
    void textEditorEscapeKeyPressed (juce::TextEditor&) override;
    void textEditorTextChanged (juce::TextEditor&) override {}
    void textEditorFocusLost (juce::TextEditor&) override {}

    // SAVE: the first press shows the name editor; the next (or Return in it) saves the current sound as a
    // new user preset of the current model under the typed name, "Untitled" when none was typed.
    void savePreset();
    // DELETE: asks before it deletes the current preset, when that is a user preset.
    void deleteUserPreset();

    // Shows a message box and calls back with the user's answer, which answerConvention reads. The bar's own
    // shows a question (two buttons) as the framework's Yes/No box, whose answer is defined alike on every
    // platform (1 for "Yes"; 0 for "No" or a closed box), and an alert as the platform's message box; a box
    // still open when the bar goes is closed with it, as a box closed without a choice. The tests put their own
    // here to answer, in each convention a box may use.
    using MessageBoxShower = std::function<void (const juce::MessageBoxOptions&, std::function<void (int)>)>;
    MessageBoxShower showMessageBox;
    MessageBoxAnswerConvention answerConvention = MessageBoxAnswerConvention::firstButtonIsOne;

    static constexpr const char* untitledName = "Untitled";

    ZarvoAudioProcessor* processor = nullptr;

    // Children, public for the tests that drive them.
    // Taken off the two buttons before it goes.
    OwnedLookAndFeel<SmallPresetButtonLookAndFeed> presetButtonLookAndFeel;
    std::unique_ptr<juce::ComboBox> ampComboBox;
    std::unique_ptr<juce::ComboBox> presetComboBox;
    std::unique_ptr<juce::Label> ampLabel;
    std::unique_ptr<juce::Label> presetLabel;
    std::unique_ptr<juce::TextButton> saveButton;
    std::unique_ptr<juce::TextButton> deleteButton;
    std::unique_ptr<juce::TextEditor> nameEditor;

private:
    void deleteAnsweredPreset (const std::shared_ptr<SoundSettings>& model, const std::shared_ptr<PresetSetting>& preset);
    void reportUnwrittenPresetFile (SoundSettings& model);
    void reportUnreadablePresetFile (SoundSettings& model);
    // A warning naming the model's preset file and why it failed: opening, the file, its problem, closing.
    void showPresetFileWarning (const juce::String& title, const juce::String& opening, const SoundSettings& model,
                                const juce::String& closing);

    PictureCache::Holder pictureCache;
    juce::Image background;
    OwnedMessageBoxes messageBoxes;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AmpTopBar)
};
