// The contact sheet of the controls: every control the look-and-feels draw, painted by the real look-and-feels
// and components into one picture, with captions.

#include "SnapshotModes.h"
#include "SnapshotSupport.h"

#include "engine/ProcessorInterfaces.h"
#include "lookandfeel/AmpLookAndFeel.h"
#include "lookandfeel/CloseWindowButton.h"
#include "lookandfeel/ComboBoxPopUpOpsitionUpwardsLnF.h"
#include "lookandfeel/CustomFont.h"
#include "lookandfeel/EffectsLookAndFeel.h"
#include "lookandfeel/OwnedLookAndFeel.h"
#include "lookandfeel/SmallPresetButtonLookAndFeed.h"
#include "model/BuiltInModels.h"

#include <iostream>

namespace
{
// Width of the whole picture; headings and captions span sheetWidth - 40, which leaves a 20 px
// margin on each side.
constexpr int sheetWidth = 1280;
const juce::Colour sheetColour (0xff262626);
const juce::Colour panelColour (0xff3a3a3a);
const juce::Colour headingColour (0xfff2f2f2);
const juce::Colour captionColour (0xffa8a8a8);
// Given to buttons and combo boxes as their own colour, so any place where a look-and-feel used
// that colour would stand out on the sheet.
const juce::Colour loud (0xffff00ff);

// Stands in for the processor: the knobs show the set of whichever model is current.
struct ModelSource : public ISoundSettingsChanged
{
    // Change notifications are ignored; the look-and-feel only calls getCurrentSoundSettings while
    // it paints.
    void settingChanged() override {}
    void presetChanged() override {}
    std::shared_ptr<SoundSettings> getCurrentSoundSettings() override { return current; }
    // What getCurrentSoundSettings returns; drawAmplifierKnobs swaps it between paints, and sets
    // it to a model, to null, or to a bare SoundSettings.
    std::shared_ptr<SoundSettings> current;
};

// The canvas and a running vertical cursor: each draw function paints from y downwards and then
// advances y by the height it used, so sections stack in the order drawSheet calls them.
class Sheet
{
public:
    // image is declared before g, so it is built first and g can draw into it; swapping the two
    // member declarations would hand g an unbuilt image.
    explicit Sheet (int height) : image (juce::Image::ARGB, sheetWidth, height, true), g (image)
    {
        g.fillAll (sheetColour);
    }

    // A heading takes 48 px of y: 14 above, then the 28 px title box and a 6 px gap.
    void heading (const juce::String& text, const juce::String& detail = {})
    {
        y += 14;
        g.setColour (headingColour);
        g.setFont (getCustomFont().withHeight (22.0f));
        g.drawText (text, 20, y, sheetWidth - 40, 28, juce::Justification::centredLeft);
        if (detail.isNotEmpty())
        {
            // Measured while the 22 px title font is still set, so the detail starts 14 px past
            // the end of the title; its width ends the detail 26 px from the right edge (34 +
            // textWidth + 1280 - textWidth - 60 = 1254).
            const auto textWidth = g.getCurrentFont().getStringWidth (text);
            g.setColour (captionColour);
            g.setFont (getCustomFont().withHeight (14.0f));
            g.drawText (detail, 20 + textWidth + 14, y + 4, sheetWidth - textWidth - 60, 24,
                        juce::Justification::centredLeft);
        }
        y += 34;
    }

    void caption (const juce::String& text, int x, int top, int width, juce::Justification justification = juce::Justification::centred)
    {
        g.setColour (captionColour);
        g.setFont (getCustomFont().withHeight (13.0f));
        // One line with a minimum horizontal scale of 1.0, so text that is too long is not
        // squashed to fit the width.
        g.drawFittedText (text, x, top, width, 16, justification, 1, 1.0f);
    }

    void panel (juce::Rectangle<int> area)
    {
        g.setColour (panelColour);
        g.fillRect (area);
    }

    void dashedOutline (juce::Rectangle<int> area)
    {
        g.setColour (captionColour);
        const float dashes[] = { 3.0f, 3.0f };
        // Shrunk by half a pixel so the 1 px dashes fall on pixel centres inside the area; the
        // dash pattern is 3 px drawn, 3 px skipped.
        const auto r = area.toFloat().reduced (0.5f);
        for (const auto& line : { juce::Line<float> (r.getTopLeft(), r.getTopRight()),
                                  juce::Line<float> (r.getTopRight(), r.getBottomRight()),
                                  juce::Line<float> (r.getBottomRight(), r.getBottomLeft()),
                                  juce::Line<float> (r.getBottomLeft(), r.getTopLeft()) })
            g.drawDashedLine (line, dashes, 2, 1.0f);
    }

    juce::Image image;
    juce::Graphics g;
    int y = 10;
};

// The position with three decimals, then the knob image name the look-and-feel picks for that
// position, with its last four characters dropped.
juce::String frameCaption (double value)
{
    return juce::String (value, 3) + " (" + juce::String (AmpLookAndFeelBase::getKnobImageName ({}, (float) value)).dropLastCharacters (4) + ")";
}

// Moves the cursor down 56 px: 36 for the title and 20 for the caption line below it.
void drawTitle (Sheet& sheet)
{
    sheet.g.setColour (headingColour);
    sheet.g.setFont (getCustomFont().withHeight (26.0f));
    sheet.g.drawText ("Zarvo - Tarnu: the controls as the look-and-feels draw them", 20, sheet.y, sheetWidth - 40, 32,
                      juce::Justification::centredLeft);
    sheet.y += 36;
    sheet.caption ("drawn offline by tools/snapshot (ZarvoSnapshot controls); every control is a real component or a "
                   "call of the look-and-feel the editor uses",
                   20, sheet.y, sheetWidth - 40, juce::Justification::centredLeft);
    sheet.y += 20;
}

// The six sliders are built once. The look-and-feel reads soundSettingsSource each time it paints,
// so changing source.current between paints redraws the same sliders with each model's knob set.
// Each row is 106 px: an 80 px knob, a caption at +82 and a gap.
void drawAmplifierKnobs (Sheet& sheet)
{
    sheet.heading ("Amplifier knobs", "AmpLookAndFeel: the knob set of the current model, frame trunc (position x 59)");

    ModelSource source;
    OwnedLookAndFeel<AmpLookAndFeel> lookAndFeel;
    // source is declared before lookAndFeel, so it is destroyed after it, and this pointer stays
    // valid for as long as the look-and-feel exists.
    lookAndFeel->soundSettingsSource = &source;

    const double positions[] = { 0.0, 0.25, 0.5, 0.75, 0.999, 1.0 };
    // Declared after lookAndFeel, so the sliders are destroyed before the look-and-feel they use.
    juce::OwnedArray<juce::Slider> knobs;
    for (double position : positions)
    {
        auto* knob = knobs.add (new juce::Slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox));
        knob->setRange (0.0, 1.0);
        knob->setValue (position, juce::dontSendNotification);
        knob->setSize (80, 80);
        lookAndFeel.attachTo (*knob);
    }

    for (const auto& model : readBuiltInAmpModels())
    {
        source.current = model;
        sheet.caption (model->name, 20, sheet.y + 24, 200, juce::Justification::centredLeft);
        sheet.caption ("set " + model->uiSettings.knobFilename, 20, sheet.y + 42, 200, juce::Justification::centredLeft);
        for (int i = 0; i < knobs.size(); ++i)
        {
            // Knobs sit at 230, 360 and so on up to 880; a 130 px caption starting at x - 25 is
            // centred on the 80 px knob (x - 25 + 65 = x + 40).
            const int x = 230 + i * 130;
            snapshot::paintAt (sheet.g, *knobs[i], x, sheet.y);
            sheet.caption (frameCaption (positions[i]), x - 25, sheet.y + 82, 130);
        }
        sheet.y += 106;
    }

    // No model, or a model whose knob set names no picture: the knob draws nothing.
    source.current = nullptr;
    sheet.caption ("no current model", 20, sheet.y + 24, 200, juce::Justification::centredLeft);
    // knobs[2] holds position 0.5; the dashed outline marks its 80x80 area so that the blank
    // result can be seen.
    snapshot::paintAt (sheet.g, *knobs[2], 230, sheet.y);
    sheet.dashedOutline ({ 230, sheet.y, 80, 80 });
    sheet.caption ("draws nothing", 205, sheet.y + 82, 130);

    // A SoundSettings built with no model's data, painted to show what the knob draws then.
    auto unnamed = std::make_shared<SoundSettings>();
    source.current = unnamed;
    sheet.caption ("empty knob set", 400, sheet.y + 24, 200, juce::Justification::centredLeft);
    snapshot::paintAt (sheet.g, *knobs[2], 540, sheet.y);
    sheet.dashedOutline ({ 540, sheet.y, 80, 80 });
    sheet.caption ("draws nothing", 515, sheet.y + 82, 130);
    sheet.y += 106;
}

// Each slider lives for one loop pass and is painted before it is destroyed; a caption at x - 30
// is centred on the 70 px knob (x - 30 + 65 = x + 35).
void drawPedalKnobs (Sheet& sheet)
{
    sheet.heading ("Pedal knobs", "EffectsLookAndFeel: PEDALKNOB00.. whatever the model");

    OwnedLookAndFeel<EffectsLookAndFeel> lookAndFeel;
    const double positions[] = { 0.0, 0.25, 0.5, 0.75, 0.999, 1.0 };
    for (int i = 0; i < 6; ++i)
    {
        juce::Slider knob (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
        knob.setRange (0.0, 1.0);
        knob.setValue (positions[i], juce::dontSendNotification);
        knob.setSize (70, 70);
        lookAndFeel.attachTo (knob);
        const int x = 235 + i * 130;
        snapshot::paintAt (sheet.g, knob, x, sheet.y);
        sheet.caption (frameCaption (positions[i]), x - 30, sheet.y + 74, 130);
    }
    sheet.y += 100;
}

void drawButtons (Sheet& sheet)
{
    sheet.heading ("Buttons", "flat face over a 2-pixel shadow; the buttons' own colour (magenta here) is ignored");

    // Not attached to the button: drawButtonBackground and drawButtonText are called directly, so
    // each highlighted/down pair can be forced without any mouse input.
    AmpLookAndFeel lookAndFeel;
    juce::TextButton button ("PEDALBOARD");
    button.setColour (juce::TextButton::buttonColourId, loud);
    button.setColour (juce::TextButton::textColourOffId, juce::Colour (0xfff2f2f2));
    button.setSize (170, 44);

    const struct
    {
        bool highlighted, down;
        const char* name;
    } states[] = { { false, false, "normal" }, { true, false, "highlighted" }, { false, true, "down" },
                   { true, true, "highlighted + down" } };

    int x = 20;
    for (const auto& s : states)
    {
        // Restores the origin after each state, so the setOrigin offsets do not add up from one
        // button to the next.
        juce::Graphics::ScopedSaveState state (sheet.g);
        sheet.g.setOrigin (x, sheet.y);
        lookAndFeel.drawButtonBackground (sheet.g, button, loud, s.highlighted, s.down);
        lookAndFeel.drawButtonText (sheet.g, button, s.highlighted, s.down);
        x += 200;
    }
    // Captions are drawn in a second pass, after every saved state has been restored, at the same
    // 200 px steps.
    x = 20;
    for (const auto& s : states)
    {
        sheet.caption (s.name, x, sheet.y + 48, 170);
        x += 200;
    }

    // The top bar's preset buttons, with the colours the top bar gives them.
    OwnedLookAndFeel<SmallPresetButtonLookAndFeed> presetLookAndFeel;
    juce::TextButton save ("SAVE"), remove ("DELETE");
    // Two 70 px buttons at 830 and 920, drawn 10 px below the cursor.
    x = 830;
    for (auto* b : { &save, &remove })
    {
        b->setColour (juce::TextButton::buttonColourId, juce::Colour (0xff111111));
        b->setColour (juce::TextButton::textColourOffId, juce::Colour (0xfff2f2f2));
        b->setSize (70, 24);
        presetLookAndFeel.attachTo (*b);
        snapshot::paintAt (sheet.g, *b, x, sheet.y + 10);
        x += 90;
    }
    sheet.caption ("preset buttons: font 12", 820, sheet.y + 48, 190);
    sheet.y += 76;

    // Toggles of the amplifier and the pedal board's footswitch.
    OwnedLookAndFeel<AmpLookAndFeel> toggleLookAndFeel;
    OwnedLookAndFeel<EffectsLookAndFeel> effectsLookAndFeel;
    x = 20;
    for (bool on : { false, true })
    {
        juce::ToggleButton toggle ("never drawn");
        toggle.setSize (25, 40);
        toggle.setToggleState (on, juce::dontSendNotification);
        toggleLookAndFeel.attachTo (toggle);
        // Drawn at x + 32, so the 25 px toggle is centred over its 90 px caption (32 + 12.5 ≈ 45).
        snapshot::paintAt (sheet.g, toggle, x + 32, sheet.y);
        sheet.caption (on ? "toggle on" : "toggle off", x, sheet.y + 44, 90);
        x += 100;
    }

    juce::ToggleButton footswitch ("footswitch");
    footswitch.setSize (60, 60);
    footswitch.setToggleState (true, juce::dontSendNotification);
    effectsLookAndFeel.attachTo (footswitch);
    // Drawn 10 px above the cursor so that the 60 px footswitch has the same centre line as the 40
    // px toggles (y + 20).
    snapshot::paintAt (sheet.g, footswitch, 240, sheet.y - 10);
    sheet.dashedOutline ({ 240, sheet.y - 10, 60, 60 });
    sheet.caption ("footswitch: draws nothing", 180, sheet.y + 52, 180);

    // The close button over a lighter panel, to show that it draws no background.
    const struct
    {
        int width, height;
        juce::Button::ButtonState state;
        bool enabled;
        const char* name;
    } closes[] = { { 40, 40, juce::Button::buttonNormal, true, "40x40" },
                   { 40, 40, juce::Button::buttonOver, true, "hover" },
                   { 40, 40, juce::Button::buttonDown, true, "down" },
                   { 40, 40, juce::Button::buttonNormal, false, "disabled" },
                   { 60, 30, juce::Button::buttonNormal, true, "60x30" } };
    x = 400;
    for (const auto& c : closes)
    {
        // A new button for each entry, so the forced state and the enabled flag never carry over;
        // setState shows hover and down without a mouse.
        CloseWindowButton close;
        close.setSize (c.width, c.height);
        close.setState (c.state);
        close.setEnabled (c.enabled);
        // The panel is painted first, underneath the button, which shows that the button leaves it
        // uncovered.
        sheet.panel ({ x, sheet.y, c.width, c.height });
        snapshot::paintAt (sheet.g, close, x, sheet.y);
        sheet.caption (c.name, x - 20, sheet.y + 44, c.width + 40);
        // Each step is the width plus 50: 400, 490, 580 and 670, then 760 for the 60 px button.
        x += c.width + 50;
    }
    sheet.caption ("close button (on a lighter panel)", 400, sheet.y + 62, 340);
    sheet.y += 92;
}

juce::StringArray cabinetNames()
{
    // One name per CabSetting child of the built-in cabinet setup.
    juce::StringArray names;
    if (const auto setup = readBuiltInCabSetup())
        for (const auto* cab : setup->getChildWithTagNameIterator ("CabSetting"))
            names.add (cab->getStringAttribute ("name"));
    // If the setup cannot be read or has no CabSetting, a single name is added, so the combo box
    // and the menu always have at least one item.
    if (names.isEmpty())
        names.add ("Cabinet 1");
    return names;
}

// The popup menu the way the framework's menu window draws it: its background, then each row at the height the
// look-and-feel asks for, inside the menu's border.
juce::Image drawOpenMenu (juce::LookAndFeel& lookAndFeel, const juce::PopupMenu& menu, const juce::PopupMenu::Options& options,
                          const std::vector<int>& highlightedRows)
{
    // Two passes over the same items in the same order. The first asks the look-and-feel for each
    // row's size, keeps the widest row (never narrower than the options' minimum) and stores the
    // heights by row. The second draws each row at its stored height, e.g. border 2 and three 24
    // px rows give an image 76 px high.
    const int border = lookAndFeel.getPopupMenuBorderSizeWithOptions (options);
    int width = options.getMinimumWidth();
    std::vector<int> heights;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        int w = 0, h = 0;
        const auto& item = it.getItem();
        lookAndFeel.getIdealPopupMenuItemSizeWithOptions (item.text, item.isSeparator, options.getStandardItemHeight(), w, h,
                                                          options);
        width = juce::jmax (width, w);
        heights.push_back (h);
    }

    int height = 2 * border;
    for (int h : heights)
        height += h;

    juce::Image image (juce::Image::ARGB, width + 2 * border, height, true);
    juce::Graphics g (image);
    lookAndFeel.drawPopupMenuBackgroundWithOptions (g, image.getWidth(), image.getHeight(), options);

    int y = border;
    int row = 0;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next(); ++row)
    {
        const auto h = heights[(size_t) row];
        // Row numbers count every item, separators included.
        const bool highlighted = std::find (highlightedRows.begin(), highlightedRows.end(), row) != highlightedRows.end();
        lookAndFeel.drawPopupMenuItemWithOptions (g, { border, y, width, h }, highlighted, it.getItem(), options);
        y += h;
    }
    return image;
}

// Two columns start at the same top: the model box, pressed box and menu bar on the left, and the
// open cabinet menu on the right; the cursor moves below the taller one at the end.
void drawMenus (Sheet& sheet)
{
    sheet.heading ("Combo boxes and menus", "flat 0xff111111 face, no arrow or outline; menu rows without tick or icon column");

    const auto names = cabinetNames();
    const int top = sheet.y;

    // The top bar's model choice, closed and with its button down.
    OwnedLookAndFeel<AmpLookAndFeel> lookAndFeel;
    juce::ComboBox models;
    models.setColour (juce::ComboBox::backgroundColourId, loud);
    models.setJustificationType (juce::Justification::centred);
    int id = 1;
    for (const auto& model : readBuiltInAmpModels())
        models.addItem (model->name, id++);
    // Ids count from 1 (a ComboBox item id may not be 0), so id 1 is the first model.
    models.setSelectedId (1, juce::dontSendNotification);
    models.setSize (250, 30);
    lookAndFeel.attachTo (models);
    snapshot::paintAt (sheet.g, models, 20, top);
    sheet.caption ("combo box (own colour magenta: ignored)", 10, top + 34, 270);

    {
        juce::Graphics::ScopedSaveState state (sheet.g);
        sheet.g.setOrigin (20, top + 60);
        // drawComboBox is given isButtonDown true to show the pressed look; it draws only the box,
        // so the box's text label (child 0) is painted afterwards, with setOrigin moving on from
        // the box's origin to the label's place inside it.
        lookAndFeel->drawComboBox (sheet.g, 250, 30, true, 0, 0, 250, 30, models);
        if (auto* label = models.getChildComponent (0))
        {
            sheet.g.setOrigin (label->getX(), label->getY());
            label->paintEntireComponent (sheet.g, true);
        }
    }
    sheet.caption ("while its button is down (alpha 0x80)", 10, top + 94, 270);

    juce::MenuBarComponent menuBar;
    menuBar.setSize (250, 24);
    lookAndFeel.attachTo (menuBar);
    snapshot::paintAt (sheet.g, menuBar, 20, top + 126);
    sheet.caption ("menu bar background", 10, top + 152, 270);

    // The cabinet view's choice, opening its menu upwards.
    OwnedLookAndFeel<ComboBoxPopUpOpsitionUpwardsLnF> upwards;
    juce::ComboBox cabinets;
    cabinets.setJustificationType (juce::Justification::centred);
    for (int i = 0; i < names.size(); ++i)
        cabinets.addItem (names[i], i + 1);
    cabinets.setSelectedId (1, juce::dontSendNotification);
    cabinets.setSize (250, 30);
    upwards.attachTo (cabinets);
    // The label is dereferenced to build the popup options below.
    auto* label = dynamic_cast<juce::Label*> (cabinets.getChildComponent (0));

    juce::PopupMenu menu;
    // Up to four names go into the menu, with the first one ticked; the names from index 4 on go
    // into the sub-menu, which gets a "None" item when there are fewer than five names. Ids are i
    // + 1, matching the combo box.
    for (int i = 0; i < juce::jmin (4, names.size()); ++i)
        menu.addItem (i + 1, names[i], true, i == 0);
    menu.addSeparator();
    menu.addItem (100, "User impulse response", false);
    menu.addItem (101, "Bypassed (inactive, highlighted)", false);
    juce::PopupMenu more;
    for (int i = 4; i < names.size(); ++i)
        more.addItem (i + 1, names[i]);
    if (more.getNumItems() == 0)
        more.addItem (200, "None");
    menu.addSubMenu ("More cabinets", more);
    juce::PopupMenu::Item withShortcut ("Save state");
    withShortcut.itemID = 300;
    withShortcut.shortcutKeyDescription = "Ctrl+S";
    menu.addItem (withShortcut);

    const auto options = upwards->getOptionsForComboBoxPopupMenu (cabinets, *label);
    // With four or more names, rows 0-3 are cabinets, 4 is the separator, and 5 and 6 are the
    // inactive rows, so row 6 is the inactive highlighted one; with fewer names, rows 1 and 6 are
    // different items.
    const auto menuImage = drawOpenMenu (upwards.get(), menu, options, { 1, 6 });
    const int menuX = 340;
    // The combo box sits 4 px below the menu image, so the menu looks as if it opens upwards from
    // it.
    const int boxY = top + menuImage.getHeight() + 4;
    sheet.g.drawImageAt (menuImage, menuX, top);
    snapshot::paintAt (sheet.g, cabinets, menuX, boxY);
    const juce::StringArray notes {
        "cabinet combo box with its menu open upwards: the first row is ticked (no tick is drawn),",
        "the second highlighted (filled with the menu's own colour: only its text turns white),",
        "a separator, an inactive row, an inactive highlighted row (not filled), a sub-menu arrow, a shortcut;",
        "rows " + juce::String (options.getStandardItemHeight()) + " px high (the box's text), at least "
            + juce::String (options.getMinimumWidth()) + " px wide, one column"
    };
    for (int i = 0; i < notes.size(); ++i)
        sheet.caption (notes[i], menuX + menuImage.getWidth() + 20, top + 10 + 18 * i, 600,
                       juce::Justification::centredLeft);

    // A sub-menu row narrower than its arrow: the arrow takes the row, the text gets nothing.
    const int narrowX = menuX + menuImage.getWidth() + 20;
    const int narrowY = top + 100;
    sheet.panel ({ narrowX, narrowY, 8, 28 });
    {
        juce::Graphics::ScopedSaveState state (sheet.g);
        sheet.g.setOrigin (narrowX, narrowY);
        // An 8 px wide row that is marked as a sub-menu, drawn over its own panel so its bounds
        // can be seen.
        upwards->drawPopupMenuItem (sheet.g, { 0, 0, 8, 28 }, false, true, false, false, true, "Hidden text", {}, nullptr,
                                    nullptr);
    }
    sheet.caption ("a sub-menu row 8 px wide", narrowX + 16, narrowY + 6, 300, juce::Justification::centredLeft);

    // Below the lower of the two columns: the left one ends at top + 170, the right one 40 px
    // below the cabinet box.
    sheet.y = juce::jmax (top + 170, boxY + 40);
}

// The outline is drawn before each fader, so the fader's bounds stay visible where the slider
// draws no track. The faders stand at x 20, 350 and 680.
void drawCrossfader (Sheet& sheet)
{
    sheet.heading ("Crossfader", "linear slider: only the thumb picture, no track");

    OwnedLookAndFeel<AmpLookAndFeel> lookAndFeel;
    int x = 20;
    for (double value : { 0.0, 0.5, 1.0 })
    {
        juce::Slider fader (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
        fader.setRange (0.0, 1.0);
        fader.setValue (value, juce::dontSendNotification);
        fader.setSize (300, 50);
        lookAndFeel.attachTo (fader);
        sheet.dashedOutline ({ x, sheet.y, 300, 50 });
        snapshot::paintAt (sheet.g, fader, x, sheet.y);
        sheet.caption ("value " + juce::String (value, 1), x, sheet.y + 54, 300);
        x += 330;
    }
    sheet.y += 80;
}

void drawFonts (Sheet& sheet)
{
    sheet.heading ("Font", "the embedded Work Sans (getCustomFont) at the heights the interface uses");

    // Each line has a box of height + 8 px and the cursor moves down height + 10 px.
    for (float height : { 12.0f, 14.0f, 20.0f, 24.0f })
    {
        sheet.g.setColour (headingColour);
        sheet.g.setFont (getCustomFont().withHeight (height));
        sheet.g.drawText (juce::String (height, 0) + ": CAB TUNER PEDALBOARD MIDI  SAVE DELETE  Cabinet 1  0123456789",
                          20, sheet.y, sheetWidth - 40, (int) height + 8, juce::Justification::centredLeft);
        sheet.y += (int) height + 10;
    }
    sheet.y += 10;
}

// The canvas height is fixed when the Sheet is built; anything drawn past it is lost. The result
// is cut to the used height plus 10, but never taller than the canvas, and copied so that it holds
// its own pixels rather than sharing the full canvas.
juce::Image drawSheet (int height)
{
    Sheet sheet (height);
    drawTitle (sheet);
    drawAmplifierKnobs (sheet);
    drawPedalKnobs (sheet);
    drawButtons (sheet);
    drawMenus (sheet);
    drawCrossfader (sheet);
    drawFonts (sheet);
    return sheet.image.getClippedImage ({ 0, 0, sheetWidth, juce::jmin (height, sheet.y + 10) }).createCopy();
}
} // namespace

// Takes exactly one argument, the output path resolved against the working directory. It returns 2
// for the wrong number of arguments, 1 if the PNG cannot be written and 0 on success; 2400 is the
// canvas height that drawSheet trims.
int drawControlsSheet (const juce::StringArray& arguments)
{
    if (arguments.size() != 1)
    {
        std::cerr << "usage: ZarvoSnapshot controls OUT.png" << std::endl;
        return 2;
    }

    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (arguments[0]);
    const auto sheet = drawSheet (2400);
    if (! snapshot::writePng (sheet, file))
        return 1;

    std::cout << "Wrote " << file.getFullPathName() << " (" << sheet.getWidth() << "x" << sheet.getHeight() << ")"
              << std::endl;
    return 0;
}
