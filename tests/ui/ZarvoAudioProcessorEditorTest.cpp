#include "ui/EditorFixture.h"

#include "engine/state/PluginStateDocument.h"
#include "support/DesignOnGround.h"
#include "support/ImageProbes.h"

#include <atomic>
#include <cmath>
#include <thread>

namespace
{
using namespace zarvo::test;
using Editor = ZarvoAudioProcessorEditor;

class ZarvoAudioProcessorEditorTest : public EditorFixture
{
protected:
    std::pair<int, int> savedSize()
    {
        const auto document = documentOf (saveState());
        const auto* size = document != nullptr ? document->getChildByName ("lastSize") : nullptr;
        if (size == nullptr)
            return { -1, -1 };
        return { size->getIntAttribute ("width", -1), size->getIntAttribute ("height", -1) };
    }
};

juce::Displays::Display displayOf (juce::Rectangle<int> userArea, bool isMain)
{
    juce::Displays::Display display;
    display.totalArea = userArea.withHeight (userArea.getHeight() + 40);
    display.userArea = userArea;
    display.isMain = isMain;
    return display;
}
} // namespace

TEST (EditorSizeRules, TheSavedSizeOpensOnlyWhenItFitsTheDisplay)
{
    const juce::Rectangle<int> large (0, 0, 2560, 1400), small (0, 0, 1024, 600), exact (0, 0, 1400, 787);
    const struct
    {
        const char* what;
        juce::Point<int> saved;
        std::optional<juce::Rectangle<int>> area;
        juce::Point<int> expected;
    } cases[] = {
        { "no lastSize, large display", { 1200, 675 }, large, { 1200, 675 } },
        { "no lastSize, small display", { 1200, 675 }, small, { 800, 450 } },
        { "saved larger than the display", { 1600, 900 }, small, { 800, 450 } },
        { "saved equal to the display", { 1400, 787 }, exact, { 1400, 787 } },
        { "saved one pixel taller than the display", { 1400, 788 }, exact, { 800, 450 } },
        { "saved zero", { 0, 0 }, large, { 800, 450 } },
        { "saved negative", { -1600, -900 }, large, { 800, 450 } },
        { "saved huge", { 1 << 30, 1 << 30 }, large, { 1600, 900 } },
        { "saved off 16:9", { 1600, 450 }, large, { 1600, 900 } },
        { "no display at all", { 1600, 900 }, std::nullopt, { 1200, 675 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (Editor::chooseInitialSize (c.saved, c.area), c.expected);
    }
}

TEST (EditorSizeRules, TheMainDisplayElseTheFirstElseNone)
{
    juce::Array<juce::Displays::Display> displays;
    EXPECT_FALSE (Editor::findMainUserArea (displays).has_value());

    displays.add (displayOf ({ 0, 0, 1024, 700 }, false));
    displays.add (displayOf ({ 1024, 0, 1920, 1040 }, false));
    EXPECT_EQ (Editor::findMainUserArea (displays), juce::Rectangle<int> (0, 0, 1024, 700));

    displays.getReference (1).isMain = true;
    EXPECT_EQ (Editor::findMainUserArea (displays), juce::Rectangle<int> (1024, 0, 1920, 1040));
}

TEST (EditorSizeRules, HostileSizeValuesReadAsNumbersWithinRange)
{
    namespace Doc = PluginStateDocument;
    EXPECT_EQ (Doc::readEditorSizeValue (std::nan ("")), 0);
    EXPECT_EQ (Doc::readEditorSizeValue (HUGE_VAL), 0);
    EXPECT_EQ (Doc::readEditorSizeValue (1.0e30), std::numeric_limits<int>::max());
    EXPECT_EQ (Doc::readEditorSizeValue (-1.0e30), std::numeric_limits<int>::min());
    EXPECT_EQ (Doc::readEditorSizeValue (juce::var ("1400")), 1400);
    EXPECT_EQ (Doc::readEditorSizeValue (juce::var ("nan")), 0);
    EXPECT_EQ (Doc::fitEditorSize (1000, 562), juce::Point<int> (1000, 562));
    EXPECT_EQ (Doc::fitEditorSize (1000, 563), juce::Point<int> (1000, 563));
    EXPECT_EQ (Doc::fitEditorSize (1000, 900), juce::Point<int> (1000, 562));
}

TEST_F (ZarvoAudioProcessorEditorTest, OpensAtAChosenSizeAndScalesTheDesign)
{
    auto& editor = openEditor();
    const auto expected = Editor::chooseInitialSize ({ 1200, 675 }, Editor::findMainUserArea (juce::Desktop::getInstance().getDisplays().displays));
    EXPECT_EQ (editor.getWidth(), expected.x);
    EXPECT_EQ (editor.getHeight(), expected.y);
    EXPECT_TRUE (editor.isResizable());

    for (const auto [w, h] : { std::pair { 800, 450 }, { 1200, 675 }, { 1600, 900 } })
    {
        editor.setSize (w, h);
        auto& main = editor.getMainComponent();
        EXPECT_EQ (main.getBounds(), juce::Rectangle<int> (0, 0, 1600, 900));
        // The whole design covers the editor exactly.
        EXPECT_EQ (editor.getLocalArea (&main, main.getLocalBounds()), juce::Rectangle<int> (0, 0, w, h));
    }
}

TEST_F (ZarvoAudioProcessorEditorTest, TheConstrainerHoldsTheLimitsAt16To9)
{
    auto& editor = openEditor();
    auto* constrainer = editor.getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_DOUBLE_EQ (constrainer->getFixedAspectRatio(), 16.0 / 9.0);

    const struct { juce::Rectangle<int> asked; juce::Point<int> expected; } cases[] = {
        { { 0, 0, 3000, 2000 }, { 1600, 900 } },
        { { 0, 0, 400, 225 }, { 800, 450 } },
        { { 0, 0, 1200, 675 }, { 1200, 675 } },
    };
    for (const auto& c : cases)
    {
        constrainer->setBoundsForComponent (&editor, c.asked, false, false, true, true);
        EXPECT_EQ (editor.getWidth(), c.expected.x) << c.asked.toString();
        EXPECT_EQ (editor.getHeight(), c.expected.y) << c.asked.toString();
    }
}

TEST_F (ZarvoAudioProcessorEditorTest, TheStateHoldsTheEditorSizeOnceOpenedAndAfterEveryResize)
{
    EXPECT_EQ (savedSize(), std::make_pair (-1, -1));

    auto& editor = openEditor();
    EXPECT_EQ (savedSize(), std::make_pair (editor.getWidth(), editor.getHeight()));

    editor.setSize (1600, 900);
    EXPECT_EQ (savedSize(), std::make_pair (1600, 900));

    // The next editor opens at that size where the display allows it.
    closeEditorOf (processor.get());
    EXPECT_EQ (processor->getLastEditorWidth(), 1600);
    EXPECT_EQ (processor->getLastEditorHeight(), 900);

    // A preset replaces the parameter tree: the editor's size stays what the editor has.
    auto& again = openEditor();
    again.setSize (1280, 720);
    processor->presetChanged();
    EXPECT_EQ (savedSize(), std::make_pair (1280, 720));

    // A restore brings the saved size back to the open editor, brought within the limits at 16:9.
    restore ("<ZarvoV2021.1><lastSize width=\"nan\" height=\"1e400\"/></ZarvoV2021.1>");
    EXPECT_EQ (again.getWidth(), 800);
    EXPECT_EQ (again.getHeight(), 450);
    EXPECT_EQ (savedSize(), std::make_pair (800, 450));
    restore ("<ZarvoV2021.1><lastSize width=\"1600\" height=\"451\"/></ZarvoV2021.1>");
    EXPECT_EQ (again.getWidth(), 1600);
    EXPECT_EQ (again.getHeight(), 900);
    EXPECT_EQ (savedSize(), std::make_pair (1600, 900));
}

TEST_F (ZarvoAudioProcessorEditorTest, SavingTwiceWithAnEditorOpenGivesTheSameBytes)
{
    auto& editor = openEditor();
    editor.setSize (1000, 563);
    const auto first = saveState();
    EXPECT_EQ (first, saveState());

    // The size sits among the tree's children, before the cabinet and MIDI elements, as it always did.
    const auto document = documentOf (first);
    ASSERT_NE (document, nullptr);
    const int n = document->getNumChildElements();
    EXPECT_EQ (document->getChildElement (n - 3)->getTagName(), "lastSize");
    EXPECT_EQ (document->getChildElement (n - 3)->getStringAttribute ("width"), "1000");

    // Restored and saved again by a fresh processor with no editor: byte for byte the same.
    ZarvoAudioProcessor fresh;
    installFixtureModels (fresh, { 3, 2, 4 });
    fresh.setStateInformation (first.getData(), (int) first.getSize());
    juce::MemoryBlock again;
    fresh.getStateInformation (again);
    EXPECT_EQ (first, again);
}

TEST_F (ZarvoAudioProcessorEditorTest, CrossThreadHostSavesWhileTheEditorIsResized)
{
    auto& editor = openEditor();
    const std::pair<int, int> sizes[] = { { 800, 450 }, { 1200, 675 }, { 1600, 900 }, { 1024, 576 } };

    std::atomic<bool> done { false };
    std::atomic<int> saves { 0 }, badSizes { 0 };
    std::thread host ([&] {
        while (! done.load())
        {
            juce::MemoryBlock block;
            processor->getStateInformation (block);
            const auto document = documentOf (block);
            const auto* size = document != nullptr ? document->getChildByName ("lastSize") : nullptr;
            const auto pair = size != nullptr ? std::make_pair (size->getIntAttribute ("width"), size->getIntAttribute ("height"))
                                              : std::make_pair (-1, -1);
            if (std::find (std::begin (sizes), std::end (sizes), pair) == std::end (sizes))
                ++badSizes;
            ++saves;
        }
    });

    for (int i = 0; i < 400 || saves.load() < 20; ++i)
        editor.setSize (sizes[i % 4].first, sizes[i % 4].second);
    done = true;
    host.join();

    EXPECT_EQ (badSizes.load(), 0);
    EXPECT_GE (saves.load(), 20);
}

// A host may give the editor a size that is not 16:9 without asking its constrainer. The whole design then shows,
// at the scale that fits both sides, centred on the interface's dark ground, drawn exactly as at the 16:9 size of
// that scale; the size is remembered as it is, and the bottom buttons take clicks where they are drawn.
TEST (EditorAtAnImposedSize, ShowsTheWholeDesignCentredOnTheGround)
{
    // The built-in models, whose pictures cover the design.
    ZarvoAudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> opened (processor.createEditorIfNeeded());
    auto& editor = dynamic_cast<Editor&> (*opened);
    editor.setVisible (true);
    auto& main = editor.getMainComponent();
    const auto savedSize = [&processor] {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        const auto document = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
        const auto* size = document->getChildByName ("lastSize");
        return size != nullptr ? juce::Point<int> (size->getIntAttribute ("width"), size->getIntAttribute ("height")) : juce::Point<int>();
    };

    const struct
    {
        juce::Point<int> imposed, sameScale;
    } cases[] = {
        { { 1500, 675 }, { 1200, 675 } },
        { { 1200, 800 }, { 1200, 675 } },
        { { 800, 600 }, { 800, 450 } },
        { { 1600, 900 }, { 1600, 900 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.imposed.toString());
        editor.setSize (c.sameScale.x, c.sameScale.y);
        const auto reference = paintComponent (editor);
        editor.setSize (c.imposed.x, c.imposed.y);
        EXPECT_EQ (savedSize(), c.imposed);
        const auto picture = paintComponent (editor);
        EXPECT_EQ (countNotOpaque (picture), 0);

        // The design is where the picture is not the ground: all around it is. It is the 16:9 size of its
        // scale, centred, and shows what that size shows.
        const auto design = areaOffGround (picture, juce::Colour (Editor::groundColour));
        EXPECT_EQ (design.getWidth(), c.sameScale.x);
        EXPECT_EQ (design.getHeight(), c.sameScale.y);
        EXPECT_LE (std::abs (design.getX() - (c.imposed.x - design.getRight())), 1) << design.toString();
        EXPECT_LE (std::abs (design.getY() - (c.imposed.y - design.getBottom())), 1) << design.toString();
        // (A picture scaled and moved by whole pixels may round a channel of a few pixels the other way.)
        EXPECT_LE (differenceBesideCorner (cropped (picture, design), reference), 1);

        // Each bottom button takes a click in the middle of where it is drawn.
        const double scale = design.getWidth() / (double) MainComponent::designWidth;
        const struct
        {
            juce::TextButton* button;
            int designCentreX;
        } buttons[] = { { &main.tunerButton, 328 }, { &main.pedalboardButton, 564 }, { &main.cabButton, 800 }, { &main.midiButton, 1036 } };
        for (const auto& b : buttons)
        {
            const juce::Point<int> drawnCentre (design.getX() + juce::roundToInt (b.designCentreX * scale),
                                                design.getY() + juce::roundToInt (865 * scale));
            int clicks = 0;
            b.button->onClick = [&clicks] { ++clicks; };
            EXPECT_EQ (clickAt (editor, drawnCentre), b.button) << b.button->getButtonText();
            EXPECT_EQ (clicks, 1) << b.button->getButtonText();
            b.button->onClick = nullptr;

            // What the click opened is closed again, so that the next button is not under a panel.
            main.tunerContainer.setVisible (false);
            main.midiContainer.setVisible (false);
            main.animator.cancelAllAnimations (true);
        }
    }

    processor.editorBeingDeleted (opened.get());
}
