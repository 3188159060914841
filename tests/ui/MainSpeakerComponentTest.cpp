/*
 * Builds a MainSpeakerComponent on the processor's parameter tree at 1600 x 900. It checks the
 * layout, the links from the crossfader and cab switch to their parameters, and how slot states in
 * the cab and mic model show or hide the crossfader and the microphones. Model changes are read
 * back only after pumpMessages. Pixel checks compare a snapshot with the cabinet picture loaded
 * from the embedded data.
 */
#include "ui/MainSpeakerComponent.h"

#include "lookandfeel/CustomFont.h"
#include "model/EmbeddedResources.h"
#include "model/ZarvoConstants.h"
#include "support/ProcessorFixture.h"

using namespace zarvo::test;

namespace
{
class MainSpeakerComponentTest : public ProcessorFixture
{
protected:
    void SetUp() override
    {
        ProcessorFixture::SetUp();
        // Built after the fixture's SetUp since it needs the parameter tree; TearDown destroys it
        // before the processor.
        view = std::make_unique<MainSpeakerComponent> (processor->parameterTree);
        view->setBounds (0, 0, 1600, 900);
    }

    void TearDown() override
    {
        view.reset();
        ProcessorFixture::TearDown();
    }

    CabMicSettingsModel& model() { return processor->cabMicSettingsModel; }

    std::unique_ptr<MainSpeakerComponent> view;
};
} // namespace

TEST_F (MainSpeakerComponentTest, ChildrenSitWhereTheDesignPutsThem)
{
    // The two microphone containers split the view into left and right halves.
    EXPECT_EQ (view->getMicContainer (CabMicSettingsModel::cab1).getBounds(), juce::Rectangle<int> (0, 0, 800, 900));
    EXPECT_EQ (view->getMicContainer (CabMicSettingsModel::cab2).getBounds(), juce::Rectangle<int> (800, 0, 800, 900));
    EXPECT_EQ (view->getCrossfader().getBounds(), juce::Rectangle<int> (720, 684, 160, 40));
    EXPECT_EQ (view->getMixLabel().getBounds(), juce::Rectangle<int> (720, 648, 160, 40));
    EXPECT_EQ (view->getCabSelectionControls().getBounds(), juce::Rectangle<int> (0, 770, 1600, 120));
    EXPECT_FALSE (view->getCabOnButton().isVisible());
    // The cab switch is hidden yet still a child of the view, and it still follows cabOn below.
    EXPECT_EQ (view->getCabOnButton().getParentComponent(), view.get());

    EXPECT_EQ (view->getMixLabel().getText(), "MIX");
    EXPECT_FLOAT_EQ (view->getMixLabel().getFont().getHeight(), 24.0f);
    EXPECT_EQ (view->getMixLabel().getFont().getTypefaceName(), juce::Font (getCustomFont()).getTypefaceName());

    // The crossfader and the hidden switch follow their parameters both ways.
    auto& crossfader = view->getCrossfader();
    EXPECT_EQ (crossfader.getSliderStyle(), juce::Slider::LinearHorizontal);
    EXPECT_EQ (crossfader.getTextBoxPosition(), juce::Slider::NoTextBox);
    // A synchronous notification writes 0.25 to the parameter before it is read.
    crossfader.setValue (0.25, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (processor->parameterTree.getRawParameterValue (ZarvoIds::micsCrossfader)->load(), 0.25f);
    setParameter (ZarvoIds::cabOn, 0.0f);
    EXPECT_FALSE (view->getCabOnButton().getToggleState());
}

TEST_F (MainSpeakerComponentTest, TheCrossfaderHidesWhileBothSlotsAreBypassed)
{
    EXPECT_TRUE (view->getCrossfader().isVisible());

    // One bypassed slot is not enough to hide the crossfader.
    model().setBypassed (CabMicSettingsModel::cab1);
    pumpMessages();
    EXPECT_TRUE (view->getCrossfader().isVisible());

    model().setUserIrFile (CabMicSettingsModel::cab2, {}); // an empty file bypasses too
    pumpMessages();
    // Only with both slots bypassed does it hide.
    EXPECT_FALSE (view->getCrossfader().isVisible());

    // Choosing a cabinet in either slot brings it back.
    model().setCabIndex (CabMicSettingsModel::cab2, 1);
    pumpMessages();
    EXPECT_TRUE (view->getCrossfader().isVisible());

    // A view opened on two bypassed slots starts without it.
    model().setBypassed (CabMicSettingsModel::cab2);
    pumpMessages();
    // A new view takes its crossfader visibility from the model's state when it is built.
    MainSpeakerComponent another (processor->parameterTree);
    EXPECT_FALSE (another.getCrossfader().isVisible());
}

TEST_F (MainSpeakerComponentTest, PaintsTheCabinetWithBothMicrophonesOnIt)
{
    // Position 1 puts both capsules over their speakers' centres, (451, 400) and (1149, 400),
    // mirrored about x 800.
    setParameter (ZarvoIds::mic1Position, 1.0f);
    setParameter (ZarvoIds::mic2Position, 1.0f);
    const auto picture = juce::ImageCache::getFromMemory (BinaryData::kaappidemo_png, BinaryData::kaappidemo_pngSize);
    const auto shot = view->createComponentSnapshot (view->getLocalBounds(), true, 1.0f);

    // Away from every child the cabinet picture shows unscaled.
    for (const auto& p : { juce::Point<int> (10, 10), juce::Point<int> (800, 150), juce::Point<int> (1590, 100) })
        EXPECT_EQ (shot.getPixelAt (p.x, p.y), picture.getPixelAt (p.x, p.y)) << p.toString();

    // Each capsule covers its speaker's centre; the other slot's is the mirror image.
    int changedLeft = 0, changedRight = 0;
    // A 13 x 13 window of 169 pixels around each centre; the right one is walked mirrored.
    for (int dy = -6; dy <= 6; ++dy)
        for (int dx = -6; dx <= 6; ++dx)
        {
            changedLeft += shot.getPixelAt (451 + dx, 400 + dy) != picture.getPixelAt (451 + dx, 400 + dy);
            changedRight += shot.getPixelAt (1149 - dx, 400 + dy) != picture.getPixelAt (1149 - dx, 400 + dy);
        }
    // More than 100 of the 169 must differ from the bare picture.
    EXPECT_GT (changedLeft, 100);
    EXPECT_GT (changedRight, 100);

    // Bypassed, the first slot's microphone is gone from its speaker.
    model().setBypassed (CabMicSettingsModel::cab1);
    pumpMessages();
    const auto bypassed = view->createComponentSnapshot (view->getLocalBounds(), true, 1.0f);
    // After the bypass, every pixel of the left window matches the bare picture again.
    for (int dy = -6; dy <= 6; ++dy)
        for (int dx = -6; dx <= 6; ++dx)
            ASSERT_EQ (bypassed.getPixelAt (451 + dx, 400 + dy), picture.getPixelAt (451 + dx, 400 + dy));
}
