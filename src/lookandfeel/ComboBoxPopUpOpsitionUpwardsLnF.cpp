/*
 * Builds the popup options for a combo box: the menu is anchored to the box, scrolls to the
 * selected item, and prefers to open upwards.
 */
#include "lookandfeel/ComboBoxPopUpOpsitionUpwardsLnF.h"

juce::PopupMenu::Options ComboBoxPopUpOpsitionUpwardsLnF::getOptionsForComboBoxPopupMenu (juce::ComboBox& box,
                                                                                          juce::Label& label)
{
    // The selected id keeps the current choice in view when the menu opens.
    return juce::PopupMenu::Options()
        .withTargetComponent (&box)
        .withItemThatMustBeVisible (box.getSelectedId())
        .withMinimumWidth (box.getWidth())
        .withMaximumNumColumns (1)
        .withStandardItemHeight (label.getHeight())
        .withPreferredPopupDirection (juce::PopupMenu::Options::PopupDirection::upwards);
}
