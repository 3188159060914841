/*
 * Draws the editor's controls in one style. Fixed colours are set in the constructor, buttons get
 * a flat face with a drop shadow, and toggles and slider thumbs come from embedded pictures. Combo
 * boxes are borderless, menu rows have centred text, and knobs come from the current sound
 * settings' knob picture; knobs draw nothing until a settings source is set. Only a document
 * window's close button is replaced.
 */
#include "lookandfeel/AmpLookAndFeel.h"

#include "engine/ProcessorInterfaces.h"
#include "lookandfeel/CloseWindowButton.h"
#include "lookandfeel/CustomFont.h"
#include "model/EmbeddedResources.h"
#include "model/SoundSettings.h"

AmpLookAndFeel::AmpLookAndFeel()
{
    // The draw methods below read these back through findColour: the combo background for boxes
    // and the menu bar, and the popup text colour for menu rows and separators.
    setColour (juce::ComboBox::backgroundColourId, juce::Colour (comboBackgroundColour));
    setColour (juce::PopupMenu::backgroundColourId, juce::Colour (popupBackgroundColour));
    setColour (juce::ComboBox::outlineColourId, juce::Colour (popupBackgroundColour));
    setColour (juce::ComboBox::textColourId, juce::Colour (lightTextColour));
    setColour (juce::PopupMenu::textColourId, juce::Colour (lightTextColour));

    sliderThumb = pictureCache->fromMemory (BinaryData::mixfader_png, BinaryData::mixfader_pngSize);
}

AmpLookAndFeel::~AmpLookAndFeel() = default;

void AmpLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                           bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    // The button's own colour is ignored: every button of the editor has the same face.
    const auto w = (float) button.getWidth();
    const auto h = (float) button.getHeight();

    // The shadow starts 2 pixels right and down and the face sits at the origin, both 2 pixels
    // smaller than the button, so the shadow shows only along the right and bottom edges.
    g.setColour (juce::Colour (buttonShadowColour));
    g.fillRoundedRectangle (2.0f, 2.0f, w - 2.0f, h - 2.0f, 0.0f);

    auto face = juce::Colour (buttonFaceColour);
    // Pressed outranks hovered: the face moves towards a contrasting colour by 0.2 when down, and
    // by 0.05 when only highlighted.
    if (shouldDrawButtonAsDown)
        face = face.contrasting (0.2f);
    else if (shouldDrawButtonAsHighlighted)
        face = face.contrasting (0.05f);

    g.setColour (face);
    g.fillRoundedRectangle (0.0f, 0.0f, w - 2.0f, h - 2.0f, 0.0f);
}

juce::Font AmpLookAndFeel::getTextButtonFont (juce::TextButton&, int)
{
    return getCustomFont().withHeight (20.0f);
}

void AmpLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool, bool)
{
    // The picture is chosen by toggle state on every paint and drawn at its own size from the
    // top-left, with no text; an invalid image leaves the button blank.
    const auto picture = button.getToggleState()
                             ? pictureCache->fromMemory (BinaryData::_3way_on_1_png, BinaryData::_3way_on_1_pngSize)
                             : pictureCache->fromMemory (BinaryData::_3way_off_1_png, BinaryData::_3way_off_1_pngSize);
    if (picture.isValid())
        g.drawImageAt (picture, 0, 0);
}

void AmpLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                        bool isActive, bool isHighlighted, bool, bool hasSubMenu,
                                        const juce::String& text, const juce::String& shortcutKeyText,
                                        const juce::Drawable*, const juce::Colour* textColourToUse)
{
    if (isSeparator)
    {
        auto r = area.reduced (5, 0);
        // Drops the top edge to about mid-row so the one-pixel line lands there: a 21-pixel row
        // loses 10 pixels.
        r.removeFromTop (juce::roundToInt ((float) r.getHeight() * 0.5f - 0.5f));
        g.setColour (findColour (juce::PopupMenu::textColourId).withAlpha (0.3f));
        g.fillRect (r.removeFromTop (1));
        return;
    }

    const auto textColour = textColourToUse != nullptr ? *textColourToUse
                                                       : findColour (juce::PopupMenu::textColourId);
    auto r = area.reduced (1);

    // An inactive highlighted row gets no fill and is drawn at half alpha, like any inactive row.
    if (isHighlighted && isActive)
    {
        // The same colour as the menu's background: a highlighted row stands out by its text colour alone.
        g.setColour (juce::Colour (popupBackgroundColour));
        g.fillRect (r);
        g.setColour (findColour (juce::PopupMenu::highlightedTextColourId));
    }
    else
    {
        g.setColour (textColour.withMultipliedAlpha (isActive ? 1.0f : 0.5f));
    }

    // No tick and no icon, and no room kept for them: the text is centred in the whole row.
    auto font = getPopupMenuFont();
    // The font is capped at the row height over 1.3: a 28-pixel row, 26 after the one-pixel inset,
    // allows at most 20.
    const auto maxFontHeight = (float) r.getHeight() / 1.3f;
    if (font.getHeight() > maxFontHeight)
        font.setHeight (maxFontHeight);
    g.setFont (font);

    if (hasSubMenu)
    {
        // The arrow is sized from the uncapped popup font, and its width is cut from the right of
        // the row before the text is placed.
        const auto arrowH = 0.6f * getPopupMenuFont().getAscent();
        const auto x = (float) r.removeFromRight ((int) arrowH).getX();
        const auto yc = (float) r.getCentreY();

        juce::Path arrow;
        arrow.startNewSubPath (x, yc - arrowH * 0.5f);
        arrow.lineTo (x + arrowH * 0.6f, yc);
        arrow.lineTo (x, yc + arrowH * 0.5f);
        g.strokePath (arrow, juce::PathStrokeType (2.0f));
    }

    // A further 3 pixels come off the right, so the centred text sits slightly left of the row's
    // middle.
    r.removeFromRight (3);
    g.drawFittedText (text, r, juce::Justification::centred, 1, 0.0f);

    if (shortcutKeyText.isNotEmpty())
    {
        auto shortcutFont = font;
        shortcutFont.setHeight (shortcutFont.getHeight() * 0.75f);
        shortcutFont.setHorizontalScale (0.95f);
        g.setFont (shortcutFont);
        g.drawText (shortcutKeyText, r, juce::Justification::centredRight, true);
    }
}

void AmpLookAndFeel::drawMenuBarBackground (juce::Graphics& g, int, int, bool, juce::MenuBarComponent& menuBar)
{
    g.setColour (findColour (juce::ComboBox::backgroundColourId));
    g.fillRect (0, 0, menuBar.getWidth(), menuBar.getHeight());
}

void AmpLookAndFeel::drawComboBox (juce::Graphics& g, int, int, bool isButtonDown, int, int, int, int,
                                   juce::ComboBox& box)
{
    // This look-and-feel's colour, not the box's own; no outline, arrow or focus ring.
    auto colour = findColour (juce::ComboBox::backgroundColourId);
    // Pressed shows the background colour at half alpha, 0x80 out of 0xFF.
    if (isButtonDown)
        colour = colour.withAlpha ((juce::uint8) 0x80);
    g.setColour (colour);
    g.fillRect (0, 0, box.getWidth(), box.getHeight());
}

juce::Font AmpLookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    return getCustomFont().withHeight (20.0f);
}

void AmpLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    label.setBounds (1, 1, box.getWidth(), box.getHeight() - 2);
    label.setFont (getComboBoxFont (box));
}

void AmpLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int, int, float sliderPos, float, float,
                                       juce::Slider::SliderStyle, juce::Slider&)
{
    // Only the thumb: its left edge moves from 0 to the track's width over the slider's range.
    if (sliderThumb.isValid())
        g.drawImageAt (sliderThumb, (int) sliderPos - x, (int) ((float) y + 0.5f));
}

void AmpLookAndFeel::drawRotarySlider (juce::Graphics& g, int, int, int, int, float sliderPosProportional, float,
                                       float, juce::Slider&)
{
    if (soundSettingsSource == nullptr)
        return;

    // Held for the whole paint, so a model switch meanwhile cannot free the settings.
    const auto settings = soundSettingsSource->getCurrentSoundSettings();
    if (settings == nullptr)
        return;

    // toRawUTF8 points into the settings' string, which the held settings keep alive for this
    // call; the position runs from 0 at the range's start to 1 at its end.
    drawKnobFrame (g, settings->uiSettings.knobFilename.toRawUTF8(), sliderPosProportional);
}

juce::Button* AmpLookAndFeel::createDocumentWindowButton (int buttonType)
{
    if (buttonType == juce::DocumentWindow::closeButton)
        return new CloseWindowButton();

    return juce::LookAndFeel_V4::createDocumentWindowButton (buttonType);
}
