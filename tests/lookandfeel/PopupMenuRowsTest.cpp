/*
 * Tests the look-and-feel's drawing of a single popup menu row by painting it into an image and
 * checking its pixels: where the text, shortcut, submenu arrow and separator land, which colours
 * and alphas they are drawn in, and that ticks and icons leave no mark. Each test starts from a
 * default Row, changes only the fields it is about, and paints it through the fixture's paint.
 * That helper hands every field to drawPopupMenuItem in the order the method takes its parameters.
 * The pixel probes used for checking come from the shared image support header.
 */
#include "lookandfeel/AmpLookAndFeel.h"
#include "support/ImageProbes.h"

#include <gtest/gtest.h>

using namespace zarvo::test;

namespace
{
// The defaults describe a plain, active, unhighlighted 300 by 24 row with text; the pointers stay
// null unless a test points them at a local that lives until the paint call returns.
struct Row
{
    int width = 300;
    int height = 24;
    bool separator = false;
    bool active = true;
    bool highlighted = false;
    bool ticked = false;
    bool subMenu = false;
    juce::String text = "Cabinet 1";
    juce::String shortcut;
    const juce::Drawable* icon = nullptr;
    const juce::Colour* textColour = nullptr;
};

class PopupMenuRowsTest : public ::testing::Test
{
protected:
    juce::Image paint (const Row& row)
    {
        // The row's rectangle starts at the origin and is as large as the image, so pixel
        // coordinates in the checks are row coordinates.
        return paintInto (row.width, row.height,
                          [&] (juce::Graphics& g)
                          {
                              lookAndFeel.drawPopupMenuItem (g, { 0, 0, row.width, row.height }, row.separator,
                                                             row.active, row.highlighted, row.ticked, row.subMenu,
                                                             row.text, row.shortcut, row.icon, row.textColour);
                          });
    }

    // The brightest value of one channel among pixels of at least the given alpha: which colour the text was
    // drawn in.
    template <typename Channel>
    static int brightest (const juce::Image& image, int minimumAlpha, Channel channel)
    {
        // Starting at 0 means an image with no pixel at or above minimumAlpha gives 0; the alpha
        // floor keeps faint antialiased edge pixels out of the result.
        int value = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (const auto c = image.getPixelAt (x, y); c.getAlpha() >= minimumAlpha)
                    value = juce::jmax (value, (int) channel (c));
        return value;
    }

    static int brightestRed (const juce::Image& image, int minimumAlpha)
    {
        return brightest (image, minimumAlpha, [] (juce::Colour c) { return c.getRed(); });
    }

    AmpLookAndFeel lookAndFeel;
};

TEST_F (PopupMenuRowsTest, ARowCentresItsTextWithoutTickOrIconColumn)
{
    const auto image = paint ({});
    EXPECT_TRUE (isUniform (image, juce::Colours::transparentBlack, { 0, 0, 300, 1 })) << "no background";

    // The text's room is the row less 1 pixel all round and 3 on the right: its centre is at x = 148.5.
    const auto text = boundsOfPixels (image);
    ASSERT_FALSE (text.isEmpty());
    EXPECT_NEAR (text.getX() + text.getWidth() * 0.5, 148.5, 2.0);
    EXPECT_NEAR (text.getY() + text.getHeight() * 0.5, 12.0, 3.0);
    EXPECT_GE (maximumAlpha (image), 0xf8);
    // The red channel may reach one step above 0xf2 for rounding, so text drawn in white would
    // fail here.
    EXPECT_LE (brightestRed (image, 0xf8), 0xf2 + 1) << "drawn in the menu's text colour";
}

TEST_F (PopupMenuRowsTest, AHighlightedActiveRowIsFilledWithTheMenuColourAndDrawsHighlightedText)
{
    Row row;
    row.highlighted = true;
    const auto image = paint (row);
    // The fill is inset 1 pixel all round: 300 - 2 = 298 wide and 24 - 2 = 22 high, so (1, 1) and
    // (298, 22) are its opposite corners.
    EXPECT_EQ (image.getPixelAt (1, 1), juce::Colour (0xff1a1a1a));
    EXPECT_EQ (image.getPixelAt (298, 22), juce::Colour (0xff1a1a1a));
    EXPECT_EQ (boundsOfPixels (image), juce::Rectangle<int> (1, 1, 298, 22));
    EXPECT_EQ (brightestRed (image, 0xff), 0xff) << "the scheme's highlighted text colour is white";
}

TEST_F (PopupMenuRowsTest, AnInactiveRowIsNeverFilledAndDrawsAtHalfAlpha)
{
    for (bool highlighted : { false, true })
    {
        Row row;
        row.active = false;
        row.highlighted = highlighted;
        const auto image = paint (row);
        // Pixel (1, 1) stays transparent even with highlighted set, so the fill is skipped; the
        // maximum alpha near 0x80 shows the text at half opacity.
        EXPECT_EQ (image.getPixelAt (1, 1).getAlpha(), 0) << highlighted;
        EXPECT_NEAR (maximumAlpha (image), 0x80, 3) << highlighted;
    }
}

TEST_F (PopupMenuRowsTest, AGivenTextColourIsUsed)
{
    const juce::Colour red (0xffff0000);
    Row row;
    row.textColour = &red;
    const auto image = paint (row);
    EXPECT_EQ (brightestRed (image, 0xf8), 0xff);
    // A green channel of 0 over every pixel with any alpha shows that nothing but the given pure
    // red was drawn.
    EXPECT_EQ (brightest (image, 1, [] (juce::Colour c) { return c.getGreen(); }), 0);
}

TEST_F (PopupMenuRowsTest, TicksAndIconsAreNeverDrawn)
{
    juce::DrawableRectangle icon;
    icon.setRectangle (juce::Parallelogram<float> (juce::Rectangle<float> (0, 0, 20, 20)));
    icon.setFill (juce::Colours::red);

    Row plain;
    Row marked;
    marked.ticked = true;
    marked.icon = &icon;
    // The marked row has a tick and a 20 by 20 red icon, yet not one pixel differs from the plain
    // row.
    EXPECT_EQ (countDifferentPixels (paint (plain), paint (marked)), 0);
}

TEST_F (PopupMenuRowsTest, ASeparatorIsOneFaintLineAcrossTheMiddle)
{
    Row row;
    row.separator = true;
    row.height = 9; // r is 9 high: round (4.5 - 0.5) = 4 rows are skipped
    const auto image = paint (row);
    // The line is inset 5 pixels on each side (300 - 10 = 290 wide) and is one pixel high on row
    // 4.
    EXPECT_EQ (boundsOfPixels (image), juce::Rectangle<int> (5, 4, 290, 1));
    for (int x : { 5, 150, 294 })
    {
        const auto c = image.getPixelAt (x, 4);
        // The line is checked at its left end, middle and right end: alpha 0x4c with red near
        // 0xf2, i.e. the text colour made faint.
        EXPECT_EQ (c.getAlpha(), 0x4c) << x;
        EXPECT_NEAR (c.getRed(), 0xf2, 3) << x;
    }
}

TEST_F (PopupMenuRowsTest, ASubMenuArrowSitsAtTheRightEdge)
{
    Row row;
    row.subMenu = true;
    // With no text, every painted pixel belongs to the arrow.
    row.text = {};
    const auto arrow = boundsOfPixels (paint (row));
    ASSERT_FALSE (arrow.isEmpty());
    // The arrow lies within the last 15 pixels of the 300-pixel row.
    EXPECT_GE (arrow.getX(), 285);
    EXPECT_LE (arrow.getRight(), 300);
    EXPECT_NEAR (arrow.getCentreY(), 12, 1);
}

TEST_F (PopupMenuRowsTest, ASubMenuRowNarrowerThanItsArrowGivesTheArrowTheRowAndTheTextNothing)
{
    Row row;
    // A row only 8 pixels wide: removing the text changes no pixel, so the text is given no room
    // at all.
    row.width = 8;
    row.subMenu = true;
    const auto withText = paint (row);
    EXPECT_FALSE (boundsOfPixels (withText).isEmpty()) << "the arrow is drawn";

    row.text = {};
    EXPECT_EQ (countDifferentPixels (withText, paint (row)), 0) << "the text has no room";
}

TEST_F (PopupMenuRowsTest, AShortcutIsDrawnAtTheRightOfTheRow)
{
    Row row;
    row.text = {};
    row.shortcut = "Ctrl+S";
    const auto shortcut = boundsOfPixels (paint (row));
    ASSERT_FALSE (shortcut.isEmpty());
    // The right edge may reach 296: the text room ends 1 + 3 pixels before the row's right edge at
    // 300.
    EXPECT_GT (shortcut.getX(), 200);
    EXPECT_LE (shortcut.getRight(), 296);
}
} // namespace
