#pragma once

#include "lookandfeel/AmpLookAndFeel.h"

// The cabinet view's combo boxes sit at the bottom of the editor: their menus prefer to open above the box, at
// least as wide as it, in one column of rows as high as the box's text.
class ComboBoxPopUpOpsitionUpwardsLnF : public AmpLookAndFeel
{
public:
    ComboBoxPopUpOpsitionUpwardsLnF() = default;
    ~ComboBoxPopUpOpsitionUpwardsLnF() override = default;

    juce::PopupMenu::Options getOptionsForComboBoxPopupMenu (juce::ComboBox&, juce::Label&) override;
};
