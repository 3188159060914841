#include "lookandfeel/AmpLookAndFeel.h"
#include "lookandfeel/OwnedLookAndFeel.h"
#include "model/ZarvoConstants.h"
#include "support/ComponentPixels.h"
#include "support/ProcessorFixture.h"
#include "ui/MainAmpComponent.h"

#include <gtest/gtest.h>

namespace
{
using namespace zarvo::test;

// The knobs left to right, with the left edge of the frame where the amplifier faces print each knob's scale
// (centred at x + 40, y 671 of the view).
struct AmpKnob
{
    const char* id;
    int x;
};
const AmpKnob ampKnobs[] = {
    { ZarvoIds::input, 478 },  { ZarvoIds::drive, 558 },    { ZarvoIds::bass, 638 },   { ZarvoIds::middle, 718 },
    { ZarvoIds::trebble, 798 }, { ZarvoIds::presence, 878 }, { ZarvoIds::master, 958 }, { ZarvoIds::output, 1038 },
};

juce::Rectangle<int> knobAreaInView (const AmpKnob& knob) { return { knob.x, 580 + 51, 80, 80 }; }

// The amplifier view as the main component holds it: under a parent that draws with the editor's
// look-and-feel, which asks the processor for the current model's knob set.
class AmpViewTest : public ProcessorFixture
{
protected:
    void SetUp() override
    {
        ProcessorFixture::SetUp();
        lookAndFeel->soundSettingsSource = processor.get();
        lookAndFeel.attachTo (root);
        root.setBounds (0, 0, 1600, 900);
        makeView();
    }

    void TearDown() override
    {
        view.reset();
        ProcessorFixture::TearDown();
    }

    void makeView()
    {
        view = std::make_unique<MainAmpComponent> (processor->parameterTree, *processor);
        root.addAndMakeVisible (*view);
        view->setBounds (0, 0, 1600, 900);
    }

    juce::Slider& knob (const char* id)
    {
        auto* slider = dynamic_cast<juce::Slider*> (view->getButtonBar().findChildWithID (id));
        EXPECT_NE (slider, nullptr) << id;
        return *slider;
    }

    std::shared_ptr<SoundSettings> model() { return processor->getCurrentSoundSettings(); }

    juce::Image frame (float value)
    {
        return embeddedPicture (AmpLookAndFeelBase::getKnobImageName (model()->uiSettings.knobFilename.toStdString(), value));
    }

    // How far the view's drawing of a knob is from the frame for `value` over the model's picture.
    int knobDifference (const AmpKnob& k, float value, const juce::Image& ground)
    {
        const auto area = knobAreaInView (k);
        return maxPixelDifference (snapshot (*view, area), composed (ground, area, frame (value)));
    }

    juce::Component root;
    OwnedLookAndFeel<AmpLookAndFeel> lookAndFeel;
    std::unique_ptr<MainAmpComponent> view;
};

TEST_F (AmpViewTest, EveryKnobFollowsItsParameterBothWaysAndShowsItsFrameOnTheFacesScale)
{
    const auto picture = MainAmpComponent::findModelPicture (model()->uiSettings.mainBackgroundImageFileName);
    ASSERT_TRUE (picture.isValid());

    for (const auto& k : ampKnobs)
    {
        SCOPED_TRACE (k.id);
        auto& slider = knob (k.id);
        auto* parameter = processor->parameterTree.getParameter (k.id);

        // The knob takes its parameter's range and step.
        EXPECT_EQ (slider.getMinimum(), 0.0);
        EXPECT_EQ (slider.getMaximum(), 1.0);
        EXPECT_NEAR (slider.getInterval(), 0.01, 1.0e-6);

        // Parameter to knob: the top shows frame 59, one step below it frame 58.
        parameter->setValueNotifyingHost (1.0f);
        EXPECT_EQ (slider.getValue(), 1.0);
        EXPECT_EQ (knobDifference (k, 1.0f, picture), 0);
        parameter->setValueNotifyingHost (0.99f);
        EXPECT_NEAR (slider.getValue(), 0.99, 1.0e-6);
        EXPECT_EQ (knobDifference (k, 0.99f, picture), 0);
        EXPECT_GT (knobDifference (k, 1.0f, picture), 32) << "frames 58 and 59 must look different";

        // Knob to parameter.
        slider.setValue (0.25, juce::sendNotificationSync);
        EXPECT_FLOAT_EQ (processor->parameterTree.getRawParameterValue (k.id)->load(), 0.25f);
        EXPECT_EQ (knobDifference (k, 0.25f, picture), 0);
    }
}

TEST_F (AmpViewTest, TheBarObservesModelChangesForItsLifeAndLeavesOtherObserversInOrder)
{
    struct Observer : SoundSettingsChangeNotification
    {
        void soundSettingsChanged() override {}
    } before, after;

    auto& observers = processor->soundSettingsObservers;
    SoundSettingsChangeNotification* bar = &view->getButtonBar();
    ASSERT_EQ (observers, std::vector<SoundSettingsChangeNotification*> ({ bar }));

    observers.insert (observers.begin(), &before);
    observers.push_back (&after);
    observers.push_back (bar); // a second entry of the same bar goes too
    processor->settingChanged(); // the processor tells the bar, which changes nothing

    view.reset();
    EXPECT_EQ (observers, std::vector<SoundSettingsChangeNotification*> ({ &before, &after }));
    observers.clear();
}

TEST_F (AmpViewTest, SwitchingTheModelChangesPictureAndKnobSetButNotTheKnobValues)
{
    processor->parameterTree.getParameter (ZarvoIds::drive)->setValueNotifyingHost (0.73f);
    const auto& drive = ampKnobs[1];

    for (int index = 0; index < (int) processor->ampModelList.amps.size(); ++index)
    {
        SCOPED_TRACE (index);
        processor->ampModelList.currentAmpIndex = index;
        processor->settingChanged();

        const auto picture = MainAmpComponent::findModelPicture (model()->uiSettings.mainBackgroundImageFileName);
        ASSERT_TRUE (picture.isValid());
        // The grille, away from the controls, shows the model's picture.
        const juce::Rectangle<int> grille (300, 200, 40, 40);
        EXPECT_EQ (maxPixelDifference (snapshot (*view, grille), composed (picture, grille, {})), 0);
        // The drive knob keeps its value and shows it in the model's own knob set.
        EXPECT_NEAR (knob (drive.id).getValue(), 0.73, 1.0e-6);
        EXPECT_EQ (knobDifference (drive, 0.73f, picture), 0);
    }

    // The four models do not all look alike: the picture really changes.
    const auto first = MainAmpComponent::findModelPicture (processor->ampModelList.amps.front()->uiSettings.mainBackgroundImageFileName);
    const auto last = MainAmpComponent::findModelPicture (processor->ampModelList.amps.back()->uiSettings.mainBackgroundImageFileName);
    EXPECT_GT (maxPixelDifference (first, last), 32);
}

TEST_F (AmpViewTest, AnUnresolvablePictureDrawsNothingAndLeavesAWorkingKnobBar)
{
    const auto folder = testHome().getChildFile ("unresolvable-pictures");
    ASSERT_TRUE (folder.createDirectory());
    const auto textFile = folder.getChildFile ("amp.png");
    ASSERT_TRUE (textFile.replaceWithText ("not a picture"));

    const juce::String names[] = {
        "memory:no-such-picture.png", "memory:", folder.getChildFile ("missing.png").getFullPathName(),
        folder.getFullPathName(),     textFile.getFullPathName(), "relative/amp.png",
        "/dev/zero",
    };

    const auto savedName = model()->uiSettings.mainBackgroundImageFileName;
    for (const auto& name : names)
    {
        SCOPED_TRACE (name);
        model()->uiSettings.mainBackgroundImageFileName = name;
        view->repaint();

        // No picture anywhere above the bar...
        EXPECT_TRUE (isTransparent (snapshot (*view, { 0, 0, 1600, 580 })));
        // ...and the knobs still drawn and bound.
        auto* parameter = processor->parameterTree.getParameter (ZarvoIds::master);
        parameter->setValueNotifyingHost (1.0f);
        EXPECT_EQ (knobDifference (ampKnobs[6], 1.0f, {}), 0);
        knob (ZarvoIds::master).setValue (0.4, juce::sendNotificationSync);
        EXPECT_FLOAT_EQ (processor->parameterTree.getRawParameterValue (ZarvoIds::master)->load(), 0.4f);
    }
    model()->uiSettings.mainBackgroundImageFileName = savedName;
    folder.deleteRecursively();
}

TEST_F (AmpViewTest, APictureFileNamedByPathIsDrawn)
{
    const auto file = testHome().getChildFile ("amp-face.png");
    ASSERT_TRUE (file.replaceWithData (BinaryData::drov_png, (size_t) BinaryData::drov_pngSize));

    const auto savedName = model()->uiSettings.mainBackgroundImageFileName;
    model()->uiSettings.mainBackgroundImageFileName = file.getFullPathName();
    const juce::Rectangle<int> grille (300, 200, 40, 40);
    EXPECT_EQ (maxPixelDifference (snapshot (*view, grille), composed (embeddedPicture ("drov_png"), grille, {})), 0);
    model()->uiSettings.mainBackgroundImageFileName = savedName;
    file.deleteFile();
}
} // namespace
