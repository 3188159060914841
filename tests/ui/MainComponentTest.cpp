#include "ui/EditorFixture.h"

namespace
{
using namespace zarvo::test;

class MainComponentTest : public EditorFixture
{
protected:
    MainComponent& main() { return openEditor().getMainComponent(); }

    static void click (juce::Button& button)
    {
        // A real press and release over the button, as the mouse gives it.
        const auto centre = button.getLocalBounds().getCentre().toFloat();
        auto source = juce::Desktop::getInstance().getMainMouseSource();
        const auto now = juce::Time::getCurrentTime();
        const juce::MouseEvent down (source, centre, juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                     &button, &button, now, centre, now, 1, false);
        const juce::MouseEvent up (source, centre, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                   &button, &button, now, centre, now, 1, false);
        static_cast<juce::Component&> (button).mouseDown (down);
        static_cast<juce::Component&> (button).mouseUp (up);
    }

    // Lets the slide end at once.
    static void finishSlide (MainComponent& m) { m.animator.cancelAllAnimations (true); }
};
} // namespace

TEST_F (MainComponentTest, ChildrenAtTheirPlacesOnTheDesign)
{
    auto& m = main();
    const struct { juce::Component* child; juce::Rectangle<int> bounds; } table[] = {
        { m.topBar.get(), { 0, 0, 1600, 100 } },
        { &m.mainAmpComponent, { 0, 0, 1600, 900 } },
        { &m.mainSpeakerComponent, { 0, 900, 1600, 900 } },
        { &m.effectsBar, { 0, 146, 1600, 460 } },
        { &m.versionLabel, { 8, 880, 50, 20 } },
        { &m.cabButton, { 690, 840, 220, 50 } },
        { &m.pedalboardButton, { 454, 840, 220, 50 } },
        { &m.tunerButton, { 218, 840, 220, 50 } },
        { &m.midiButton, { 926, 840, 220, 50 } },
        { &m.tunerContainer, { 0, 0, 1600, 900 } },
        { &m.midiContainer, { 0, 0, 1600, 900 } },
    };
    for (const auto& row : table)
        EXPECT_EQ (row.child->getBounds(), row.bounds) << row.child->getName() << " " << typeid (*row.child).name();

    // Stacking, bottom to top.
    const juce::Component* order[] = { &m.mainAmpComponent, &m.mainSpeakerComponent, m.topBar.get(), &m.cabButton,
                                       &m.tunerButton, &m.pedalboardButton, &m.midiButton, &m.effectsBar,
                                       &m.tunerContainer, &m.midiContainer, &m.versionLabel };
    ASSERT_EQ (m.getNumChildComponents(), (int) std::size (order));
    for (int i = 0; i < (int) std::size (order); ++i)
        EXPECT_EQ (m.getChildComponent (i), order[i]) << i;

    // What shows at the start.
    EXPECT_TRUE (m.mainAmpComponent.isVisible());
    EXPECT_TRUE (m.topBar->isVisible());
    EXPECT_FALSE (m.effectsBar.isVisible());
    EXPECT_FALSE (m.tunerContainer.isVisible());
    EXPECT_FALSE (m.midiContainer.isVisible());
    EXPECT_EQ (m.cabButton.getButtonText(), "CAB");
    EXPECT_EQ (m.tunerButton.getButtonText(), "TUNER");
    EXPECT_EQ (m.pedalboardButton.getButtonText(), "PEDALBOARD");
    EXPECT_EQ (m.midiButton.getButtonText(), "MIDI");
    EXPECT_EQ (m.versionLabel.getText(), "2.0.0");
    EXPECT_EQ (&m.getLookAndFeel(), &m.lookAndFeel.get());
    EXPECT_EQ (&m.cabButton.getLookAndFeel(), &m.lookAndFeel.get());
}

TEST_F (MainComponentTest, CabAndAmpSlideTheViewsAndThePedalBoardStaysHidden)
{
    auto& m = main();

    click (m.pedalboardButton);
    EXPECT_TRUE (m.effectsBar.isVisible());

    click (m.cabButton);
    EXPECT_TRUE (m.isShowingCab());
    EXPECT_EQ (m.cabButton.getButtonText(), "AMP");
    EXPECT_FALSE (m.effectsBar.isVisible());
    EXPECT_TRUE (m.animator.isAnimating (&m.mainAmpComponent));
    EXPECT_EQ (m.animator.getComponentDestination (&m.mainAmpComponent), juce::Rectangle<int> (0, -900, 1600, 900));
    EXPECT_EQ (m.animator.getComponentDestination (&m.mainSpeakerComponent), juce::Rectangle<int> (0, 0, 1600, 900));
    finishSlide (m);
    EXPECT_EQ (m.mainSpeakerComponent.getBounds(), juce::Rectangle<int> (0, 0, 1600, 900));
    EXPECT_TRUE (m.mainSpeakerComponent.isVisible());

    // The pedal board works over the cabinet view too.
    click (m.pedalboardButton);
    EXPECT_TRUE (m.effectsBar.isVisible());
    click (m.pedalboardButton);
    EXPECT_FALSE (m.effectsBar.isVisible());
    click (m.pedalboardButton);

    click (m.cabButton);
    EXPECT_FALSE (m.isShowingCab());
    EXPECT_EQ (m.cabButton.getButtonText(), "CAB");
    // Back on the amplifier, the board that CAB hid... was shown again over the cabinet, and AMP leaves it so.
    EXPECT_TRUE (m.effectsBar.isVisible());
    finishSlide (m);
    EXPECT_EQ (m.mainAmpComponent.getBounds(), juce::Rectangle<int> (0, 0, 1600, 900));
    EXPECT_EQ (m.mainSpeakerComponent.getBounds(), juce::Rectangle<int> (0, 900, 1600, 900));
    EXPECT_TRUE (m.mainAmpComponent.isVisible());

    // Shown on the amplifier, hidden by CAB, not shown again by AMP.
    click (m.cabButton);
    click (m.cabButton);
    finishSlide (m);
    EXPECT_FALSE (m.effectsBar.isVisible());
    EXPECT_EQ (m.cabButton.getButtonText(), "CAB");
}

TEST_F (MainComponentTest, ThePanelsToggleAndTheVersionStaysOnTop)
{
    auto& m = main();
    for (auto [button, panel] : { std::pair<juce::Button*, juce::Component*> { &m.tunerButton, &m.tunerContainer },
                                  { &m.midiButton, &m.midiContainer } })
    {
        click (*button);
        EXPECT_TRUE (panel->isVisible());
        // The panel covers the buttons: a click there lands on the veil.
        EXPECT_EQ (m.getComponentAt (m.cabButton.getBounds().getCentre()), panel);
        click (*button);
        EXPECT_FALSE (panel->isVisible());
    }

    // A click on the veil outside the panel closes it.
    click (m.tunerButton);
    const juce::Point<float> corner (5.0f, 5.0f);
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    m.tunerContainer.mouseUp (juce::MouseEvent (source, corner, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &m.tunerContainer,
                                                &m.tunerContainer, now, corner, now, 1, false));
    EXPECT_FALSE (m.tunerContainer.isVisible());
}

TEST_F (MainComponentTest, PaintedAtHalfScaleWithTheVersionAboveAnOpenPanel)
{
    // The label stands on the amplifier picture, as with the built-in models (the fixture models have none).
    processor->getCurrentSoundSettings()->uiSettings.mainBackgroundImageFileName = "memory:6120.png";
    auto& editor = openEditor();
    editor.setSize (800, 450);
    auto& m = editor.getMainComponent();

    // A point of the CAB button's face clear of its text, at half scale.
    const juce::Point<int> face ((690 + 12) / 2, (840 + 8) / 2);
    auto shot = paintOf (editor);
    ASSERT_EQ (shot.getWidth(), 800);
    EXPECT_EQ (shot.getPixelAt (face.x, face.y).getARGB(), 0xff343434u);

    // The version label: grey text in the bottom-left corner.
    const auto versionArea = juce::Rectangle<int> (8, 880, 50, 20) / 2;
    const auto brightestIn = [] (const juce::Image& image, juce::Rectangle<int> area) {
        int brightest = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                brightest = juce::jmax (brightest, (int) (image.getPixelAt (x, y).getBrightness() * 255.0f));
        return brightest;
    };
    const int versionBrightness = brightestIn (shot, versionArea);

    m.tunerButton.triggerClick();
    pumpMessages (5);
    ASSERT_TRUE (m.tunerContainer.isVisible());
    shot = paintOf (editor);
    // The veil darkens the button...
    EXPECT_LT (shot.getPixelAt (face.x, face.y).getBrightness(), juce::Colour (0xff343434).getBrightness());
    // ...but not the version, drawn above it (the veil would halve it; only the edges of its small glyphs
    // blend with the darker ground).
    EXPECT_GT (brightestIn (shot, versionArea), versionBrightness * 3 / 4);
    EXPECT_GT (versionBrightness, 0);
}
