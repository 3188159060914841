/*
 * Checks, by painting into images, what the amplifier look-and-feel and its relatives draw: button
 * faces and their shadow, combo boxes, the menu bar, toggle pictures, slider thumbs and window
 * buttons, along with their colours and fonts. Some tests call a drawing method straight into an
 * image through paintInto. Others attach a look-and-feel to a real component through
 * OwnedLookAndFeel and paint it with paintComponent. The images are then probed with isUniform,
 * boundsOfPixels, countDifferentPixels and maximumAlpha. Many components are first given a loud
 * colour, so a passing face shows that the look-and-feel ignores the component's own colours.
 */
#include "lookandfeel/AmpLookAndFeel.h"
#include "lookandfeel/CloseWindowButton.h"
#include "lookandfeel/ComboBoxPopUpOpsitionUpwardsLnF.h"
#include "lookandfeel/CustomFont.h"
#include "lookandfeel/EffectsLookAndFeel.h"
#include "lookandfeel/OwnedLookAndFeel.h"
#include "lookandfeel/SmallPresetButtonLookAndFeed.h"
#include "model/EmbeddedResources.h"
#include "support/ImageProbes.h"

#include <gtest/gtest.h>

using namespace zarvo::test;

namespace
{
const juce::Colour loud { 0xffff00ff }; // set on controls to show that their own colours are ignored

// Colour expected for the two-pixel shadow under button faces, and for the whole face of an idle
// combo box and of the menu bar.
const juce::Colour shadow { 0xff111111 };
// Grey of a button face in its normal state; the hover and pressed faces are derived from it with
// contrasting.
const juce::Colour face { 0xff343434 };
const juce::Colour lightText { 0xfff2f2f2 };

// The colour a pixel has after a round trip through premultiplied storage is within one step of the drawn one.
void expectColourNear (juce::Colour actual, juce::Colour expected, const std::string& where)
{
    // Alpha must match exactly, but each colour channel gets a tolerance of 2, so a 0x80-alpha
    // pixel whose channels come back one off still passes.
    EXPECT_EQ (actual.getAlpha(), expected.getAlpha()) << where;
    EXPECT_NEAR (actual.getRed(), expected.getRed(), 2) << where;
    EXPECT_NEAR (actual.getGreen(), expected.getGreen(), 2) << where;
    EXPECT_NEAR (actual.getBlue(), expected.getBlue(), 2) << where;
}

// The address check proves that two calls return the same shared object, and resizing a copy to 20
// proves that the shared font stays at 14.
TEST (CustomFont, IsOneWorkSansFontOfHeight14ThatCopiesDoNotChange)
{
    const auto& font = getCustomFont();
    EXPECT_EQ (&font, &getCustomFont());
    EXPECT_EQ (font.getTypefaceName(), "Work Sans");
    EXPECT_FLOAT_EQ (font.getHeight(), 14.0f);

    auto copy = getCustomFont();
    copy.setHeight (20.0f);
    EXPECT_FLOAT_EQ (copy.getHeight(), 20.0f);
    EXPECT_FLOAT_EQ (getCustomFont().getHeight(), 14.0f);
    // A positive width shows that the font can measure text at all.
    EXPECT_GT (font.getStringWidthFloat ("PEDALBOARD"), 0.0f);
}

// Each test gets a fresh AmpLookAndFeel that is attached to nothing; tests that paint real
// components attach a separate one through OwnedLookAndFeel.
class AmpLookAndFeelTest : public ::testing::Test
{
protected:
    AmpLookAndFeel lookAndFeel;
};

// The amplifier, preset-button and upward-menu look-and-feels must all report the same five set
// colours, while three other ids keep the values of a plain LookAndFeel_V4.
TEST_F (AmpLookAndFeelTest, SetsItsFiveColoursOverTheFrameworksDarkScheme)
{
    const juce::LookAndFeel_V4 dark;
    const SmallPresetButtonLookAndFeed presetButtons;
    const ComboBoxPopUpOpsitionUpwardsLnF upwardMenus;
    // Casting to the common base gives the initializer list one element type.
    for (const juce::LookAndFeel* lnf : { (const juce::LookAndFeel*) &lookAndFeel,
                                         (const juce::LookAndFeel*) &presetButtons,
                                         (const juce::LookAndFeel*) &upwardMenus })
    {
        EXPECT_EQ (lnf->findColour (juce::ComboBox::backgroundColourId), juce::Colour (0xff111111));
        EXPECT_EQ (lnf->findColour (juce::PopupMenu::backgroundColourId), juce::Colour (0xff1a1a1a));
        EXPECT_EQ (lnf->findColour (juce::ComboBox::outlineColourId), juce::Colour (0xff1a1a1a));
        EXPECT_EQ (lnf->findColour (juce::ComboBox::textColourId), lightText);
        EXPECT_EQ (lnf->findColour (juce::PopupMenu::textColourId), lightText);
        for (int id : { (int) juce::PopupMenu::highlightedTextColourId, (int) juce::TextButton::buttonColourId,
                        (int) juce::ResizableWindow::backgroundColourId })
            EXPECT_EQ (lnf->findColour (id), dark.findColour (id)) << id;
    }
    // A freshly built preset-button look-and-feel has no sound-settings source yet, and the
    // upward-menu one already holds a valid slider thumb picture.
    EXPECT_EQ (presetButtons.soundSettingsSource, nullptr);
    EXPECT_TRUE (upwardMenus.sliderThumb.isValid());

    // The pedal board's look-and-feel takes nothing of the amplifier one.
    const EffectsLookAndFeel effects;
    // The same ids the amplifier look-and-feel changes are left at the dark defaults here.
    for (int id : { (int) juce::ComboBox::backgroundColourId, (int) juce::PopupMenu::backgroundColourId,
                    (int) juce::PopupMenu::textColourId })
        EXPECT_EQ (effects.findColour (id), dark.findColour (id)) << id;
}

// One combination of the highlighted and down flags, and the face colour expected for it.
struct ButtonState
{
    bool highlighted;
    bool down;
    juce::Colour face;
};

TEST_F (AmpLookAndFeelTest, ButtonFacesAreFlatGreyOverATwoPixelShadowWhateverTheButtonsColour)
{
    // Hover moves the face 0.05 toward its contrasting colour and press moves it 0.2; press wins
    // over hover, so the last two rows share one face.
    const ButtonState states[] = {
        { false, false, face },
        { true, false, face.contrasting (0.05f) },
        { false, true, face.contrasting (0.2f) },
        { true, true, face.contrasting (0.2f) },
    };
    // If two expected faces were equal, a look-and-feel that ignored the state could still pass.
    EXPECT_NE (states[0].face, states[1].face);
    EXPECT_NE (states[1].face, states[2].face);

    juce::TextButton button;
    // The loud colour is both set on the button and passed as the background argument, so a grey
    // face proves that both are ignored.
    button.setColour (juce::TextButton::buttonColourId, loud);
    button.setSize (120, 40);

    for (const auto& s : states)
    {
        const auto image = paintInto (120, 40, [&] (juce::Graphics& g)
                                      { lookAndFeel.drawButtonBackground (g, button, loud, s.highlighted, s.down); });
        const auto where = std::to_string (s.highlighted) + "/" + std::to_string (s.down);
        // For 120x40 the face fills the top-left 118x38. The shadow is offset by 2: a 2-wide strip
        // on the right from y 2 and a 2-high strip along the bottom from x 2. That leaves the
        // top-right and bottom-left 2x2 corners transparent.
        EXPECT_TRUE (isUniform (image, s.face, { 0, 0, 118, 38 })) << where;
        // The shadow's outer corner pixel is anti-aliased by the framework's path fill (alpha 0xfd).
        EXPECT_TRUE (isUniform (image, shadow, { 118, 2, 2, 38 }, 2)) << where;
        EXPECT_TRUE (isUniform (image, shadow, { 2, 38, 118, 2 }, 2)) << where;
        EXPECT_TRUE (isUniform (image, juce::Colours::transparentBlack, { 118, 0, 2, 2 })) << where;
        EXPECT_TRUE (isUniform (image, juce::Colours::transparentBlack, { 0, 38, 2, 2 })) << where;
    }

    // The real button in its three states draws the same faces (no text: nothing else is drawn).
    OwnedLookAndFeel<AmpLookAndFeel> attached;
    attached.attachTo (button);
    // buttonDown is compared with the pressed-and-highlighted row, whose face equals the
    // pressed-only one.
    const std::pair<juce::Button::ButtonState, juce::Colour> componentStates[] = {
        { juce::Button::buttonNormal, states[0].face },
        { juce::Button::buttonOver, states[1].face },
        { juce::Button::buttonDown, states[3].face },
    };
    for (const auto& [state, expectedFace] : componentStates)
    {
        button.setState (state);
        // Painted through the attached look-and-feel, the face region must be uniform, since a
        // button without text draws only its background.
        EXPECT_TRUE (isUniform (paintComponent (button), expectedFace, { 0, 0, 118, 38 })) << (int) state;
    }
}

// The height argument is ignored: 10, 40 and 200 all give 20 for the amplifier and 12 for preset
// buttons. The shared font stays at 14 afterwards, so the returned fonts are sized copies.
TEST_F (AmpLookAndFeelTest, TextButtonsAndComboBoxesUseTheEmbeddedFontAt20AndPresetButtonsAt12)
{
    juce::TextButton button;
    juce::ComboBox box;
    SmallPresetButtonLookAndFeed presetLookAndFeel;

    for (int height : { 10, 40, 200 })
    {
        const auto font = lookAndFeel.getTextButtonFont (button, height);
        EXPECT_EQ (font.getTypefaceName(), "Work Sans");
        EXPECT_FLOAT_EQ (font.getHeight(), 20.0f);

        const auto small = presetLookAndFeel.getTextButtonFont (button, height);
        EXPECT_EQ (small.getTypefaceName(), "Work Sans");
        EXPECT_FLOAT_EQ (small.getHeight(), 12.0f);
    }
    EXPECT_EQ (lookAndFeel.getComboBoxFont (box).getTypefaceName(), "Work Sans");
    EXPECT_FLOAT_EQ (lookAndFeel.getComboBoxFont (box).getHeight(), 20.0f);
    EXPECT_FLOAT_EQ (getCustomFont().getHeight(), 14.0f);
}

// The toggle must match one of two embedded pictures pixel for pixel, chosen only by its toggle
// state; hover and press change nothing, and its text is not drawn.
TEST_F (AmpLookAndFeelTest, ToggleButtonsAreOneOfTwoPicturesInEveryState)
{
    juce::ToggleButton toggle ("text that is never drawn");
    toggle.setSize (25, 40);
    OwnedLookAndFeel<AmpLookAndFeel> attached;
    attached.attachTo (toggle);

    const auto off = decodePicture (BinaryData::_3way_off_1_png, BinaryData::_3way_off_1_pngSize);
    const auto on = decodePicture (BinaryData::_3way_on_1_png, BinaryData::_3way_on_1_pngSize);
    // If the two pictures were identical, the test could not tell on from off.
    ASSERT_GT (countDifferentPixels (off, on), 0);

    for (auto state : { juce::Button::buttonNormal, juce::Button::buttonOver, juce::Button::buttonDown })
    {
        toggle.setState (state);
        toggle.setToggleState (false, juce::dontSendNotification);
        EXPECT_EQ (countDifferentPixels (paintComponent (toggle), off), 0) << (int) state;
        toggle.setToggleState (true, juce::dontSendNotification);
        EXPECT_EQ (countDifferentPixels (paintComponent (toggle), on), 0) << (int) state;
    }
}

// Under the effects look-and-feel, a toggle button paints no pixel at all in any of the six
// on/state combinations.
TEST_F (AmpLookAndFeelTest, FootswitchesOfThePedalBoardDrawNothingInAnyState)
{
    juce::ToggleButton footswitch ("footswitch");
    footswitch.setSize (60, 60);
    OwnedLookAndFeel<EffectsLookAndFeel> effects;
    effects.attachTo (footswitch);

    for (bool on : { false, true })
        for (auto state : { juce::Button::buttonNormal, juce::Button::buttonOver, juce::Button::buttonDown })
        {
            footswitch.setToggleState (on, juce::dontSendNotification);
            footswitch.setState (state);
            EXPECT_TRUE (boundsOfPixels (paintComponent (footswitch)).isEmpty()) << on << " " << (int) state;
        }
}

TEST_F (AmpLookAndFeelTest, ComboBoxFaceIsFlatDarkWithoutArrowOrOutlineWhateverTheBoxsColours)
{
    juce::ComboBox box;
    box.setColour (juce::ComboBox::backgroundColourId, loud);
    box.setColour (juce::ComboBox::outlineColourId, loud);
    box.setColour (juce::ComboBox::arrowColourId, loud);
    box.setSize (200, 30);
    OwnedLookAndFeel<AmpLookAndFeel> attached;
    attached.attachTo (box);

    // No items and no text: the whole box is its face.
    EXPECT_TRUE (isUniform (paintComponent (box), shadow));

    // Drawing with isButtonDown true and the button area at x 170 lays the shadow colour at alpha
    // 0x80 over all 200x30. That covers the corners, a point inside the button area and the
    // middle. The maximum alpha of 0x80 shows that no opaque arrow or outline is drawn on top.
    const auto down = paintInto (200, 30, [&] (juce::Graphics& g)
                                 { lookAndFeel.drawComboBox (g, 200, 30, true, 170, 0, 30, 30, box); });
    for (auto [x, y] : { std::pair { 0, 0 }, { 199, 29 }, { 185, 15 }, { 100, 15 } })
        expectColourNear (down.getPixelAt (x, y), shadow.withAlpha ((juce::uint8) 0x80), std::to_string (x));
    EXPECT_EQ (boundsOfPixels (down), juce::Rectangle<int> (0, 0, 200, 30));
    EXPECT_EQ (maximumAlpha (down), 0x80);
}

TEST_F (AmpLookAndFeelTest, ComboBoxTextTakesTheWholeWidthInTheLookAndFeelsFont)
{
    // Returns a 33-high font, to show that the label takes its font from getComboBoxFont.
    struct LargerComboFont : public AmpLookAndFeel
    {
        juce::Font getComboBoxFont (juce::ComboBox&) override { return getCustomFont().withHeight (33.0f); }
    };

    juce::ComboBox box;
    box.setSize (250, 30);
    OwnedLookAndFeel<AmpLookAndFeel> plain;
    plain.attachTo (box);

    auto* label = dynamic_cast<juce::Label*> (box.getChildComponent (0));
    ASSERT_NE (label, nullptr);
    // In a 250x30 box the label sits at (1,1), 250 wide and 28 high, so no width is kept back for
    // an arrow.
    EXPECT_EQ (label->getBounds(), juce::Rectangle<int> (1, 1, 250, 28));
    EXPECT_EQ (label->getFont().getTypefaceName(), "Work Sans");
    EXPECT_FLOAT_EQ (label->getFont().getHeight(), 20.0f);

    // A new look-and-feel gives the box a new label, placed and styled by the derived font.
    OwnedLookAndFeel<LargerComboFont> larger;
    larger.attachTo (box);
    // The label pointer from before the change is not reused; the child is looked up again.
    label = dynamic_cast<juce::Label*> (box.getChildComponent (0));
    ASSERT_NE (label, nullptr);
    // The bounds stay the same with a 33-high font, so placement does not follow the font size.
    EXPECT_EQ (label->getBounds(), juce::Rectangle<int> (1, 1, 250, 28));
    EXPECT_FLOAT_EQ (label->getFont().getHeight(), 33.0f);
}

// The menu bar's whole 300x24 area is filled with the combo box background colour.
TEST_F (AmpLookAndFeelTest, MenuBarBackgroundIsTheComboBoxColour)
{
    juce::MenuBarComponent menuBar;
    menuBar.setSize (300, 24);
    OwnedLookAndFeel<AmpLookAndFeel> attached;
    attached.attachTo (menuBar);
    EXPECT_TRUE (isUniform (paintComponent (menuBar), shadow));
}

TEST_F (AmpLookAndFeelTest, LinearSlidersShowOnlyTheThumbMovingAcrossTheTrack)
{
    juce::Slider fader (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    fader.setRange (0.0, 1.0);
    fader.setSize (300, 50);
    OwnedLookAndFeel<AmpLookAndFeel> attached;
    attached.attachTo (fader);

    const auto thumb = decodePicture (BinaryData::mixfader_png, BinaryData::mixfader_pngSize);
    ASSERT_EQ (thumb.getBounds(), juce::Rectangle<int> (0, 0, 25, 50));
    // The thumb travels over the width less one radius on each side. With radius r, value 0 puts
    // the picture's left edge at 0, value 1 at 300 - 2r, and 0.5 at half of that, truncated.
    const int trackWidth = 300 - 2 * attached->getSliderThumbRadius (fader);

    for (double value : { 0.0, 0.5, 1.0 })
    {
        fader.setValue (value, juce::dontSendNotification);
        const int left = (int) (value * trackWidth);
        const auto expected = paintInto (300, 50, [&] (juce::Graphics& g) { g.drawImageAt (thumb, left, 0); });
        // An exact match with an image holding only the thumb shows that no track or background is
        // drawn.
        EXPECT_EQ (countDifferentPixels (paintComponent (fader), expected), 0) << value;
    }
}

TEST_F (AmpLookAndFeelTest, WindowsGetTheDrawnCloseButtonAndTheFrameworksOtherButtons)
{
    // The caller owns the returned button, hence the unique_ptr.
    std::unique_ptr<juce::Button> close (lookAndFeel.createDocumentWindowButton (juce::DocumentWindow::closeButton));
    EXPECT_NE (dynamic_cast<CloseWindowButton*> (close.get()), nullptr);

    for (int type : { (int) juce::DocumentWindow::minimiseButton, (int) juce::DocumentWindow::maximiseButton })
    {
        std::unique_ptr<juce::Button> other (lookAndFeel.createDocumentWindowButton (type));
        ASSERT_NE (other, nullptr);
        EXPECT_EQ (dynamic_cast<CloseWindowButton*> (other.get()), nullptr);
    }
}

// The box is asked for options the way it does when opening its menu. Selected item 3 must be kept
// visible, and the menu is one column at least 250 wide. Items are as tall as the label (30 minus
// a 1-pixel inset top and bottom gives 28), and the menu prefers to open upwards.
TEST (ComboBoxPopUpOpsitionUpwardsLnF, CabinetMenusOpenUpwardsInOneColumnAtLeastAsWideAsTheBox)
{
    juce::ComboBox box;
    for (int id = 1; id <= 5; ++id)
        box.addItem ("Cabinet " + juce::String (id), id);
    box.setSelectedId (3, juce::dontSendNotification);
    box.setSize (250, 30);
    OwnedLookAndFeel<ComboBoxPopUpOpsitionUpwardsLnF> upwards;
    upwards.attachTo (box);
    auto* label = dynamic_cast<juce::Label*> (box.getChildComponent (0));
    ASSERT_NE (label, nullptr);

    // Asked the way the box asks when it opens its menu.
    const auto options = box.getLookAndFeel().getOptionsForComboBoxPopupMenu (box, *label);
    EXPECT_EQ (options.getTargetComponent(), &box);
    EXPECT_EQ (options.getItemThatMustBeVisible(), 3);
    EXPECT_EQ (options.getMinimumWidth(), 250);
    EXPECT_EQ (options.getMaximumNumColumns(), 1);
    EXPECT_EQ (options.getStandardItemHeight(), 28);
    EXPECT_EQ (options.getStandardItemHeight(), label->getHeight());
    EXPECT_EQ (options.getPreferredPopupDirection(), juce::PopupMenu::Options::PopupDirection::upwards);

    // The editor's other combo boxes keep the framework's downward menus.
    AmpLookAndFeel plain;
    // The plain amplifier look-and-feel, asked about the same box, prefers downwards.
    EXPECT_EQ (plain.getOptionsForComboBoxPopupMenu (box, *label).getPreferredPopupDirection(),
               juce::PopupMenu::Options::PopupDirection::downwards);
}
} // namespace
