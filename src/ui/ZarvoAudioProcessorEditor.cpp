#include "ui/ZarvoAudioProcessorEditor.h"

#include "engine/ZarvoAudioProcessor.h"
#include "engine/state/PluginStateDocument.h"

namespace Doc = PluginStateDocument;

ZarvoAudioProcessorEditor::ZarvoAudioProcessorEditor (ZarvoAudioProcessor& p)
    : juce::AudioProcessorEditor (p), audioProcessor (p), mainComponent (p.parameterTree, p)
{
    addAndMakeVisible (mainComponent);
    setResizable (true, true);

    constrainer = std::make_unique<juce::ComponentBoundsConstrainer>();
    constrainer->setFixedAspectRatio (16.0 / 9.0);
    constrainer->setMaximumSize (Doc::maxEditorWidth, Doc::maxEditorHeight);
    constrainer->setMinimumSize (Doc::minEditorWidth, Doc::minEditorHeight);
    setConstrainer (constrainer.get());

    const juce::Point<int> saved (audioProcessor.getLastEditorWidth(), audioProcessor.getLastEditorHeight());
    const auto size = chooseInitialSize (saved, findMainUserArea (juce::Desktop::getInstance().getDisplays().displays));
    setSize (size.x, size.y);
}

ZarvoAudioProcessorEditor::~ZarvoAudioProcessorEditor()
{
    // The resize corner and the framework keep a pointer to the constrainer: detach it before it goes.
    setConstrainer (nullptr);
    constrainer.reset();
}

void ZarvoAudioProcessorEditor::paint (juce::Graphics& g)
{
    // The ground goes around the design and under its outermost pixels: a scaled picture blends its edge with
    // what lies beyond it, and the design need not end on a whole pixel. Every pixel then ends up opaque, and
    // at 16:9 only a one-pixel frame is painted here.
    const auto design = placeDesign (getWidth(), getHeight()).area();
    const auto inside = juce::Rectangle<int>::leftTopRightBottom ((int) std::ceil (design.getX()), (int) std::ceil (design.getY()),
                                                                (int) std::floor (design.getRight()), (int) std::floor (design.getBottom()))
                            .reduced (1);
    if (inside.contains (getLocalBounds()))
        return;

    g.excludeClipRegion (inside);
    g.fillAll (juce::Colour (groundColour));
}

void ZarvoAudioProcessorEditor::resized()
{
    // The design is laid out once; a new size only changes the scale and the place. At 16:9 the design covers
    // the editor exactly; at any other size a host imposes, it is fitted whole and centred.
    const auto placement = placeDesign (getWidth(), getHeight());
    mainComponent.setBounds (0, 0, MainComponent::designWidth, MainComponent::designHeight);
    mainComponent.setTransform (juce::AffineTransform::scale (placement.scale)
                                    .translated ((float) placement.origin.x, (float) placement.origin.y));

    audioProcessor.rememberEditorSize (getWidth(), getHeight());
}

ZarvoAudioProcessorEditor::DesignPlacement ZarvoAudioProcessorEditor::placeDesign (int width, int height)
{
    // A host that forces a size outside the limits still gets a scale between 0.5 and 1; below the smallest
    // size the design is cut on every side alike.
    const double fit = std::min (width / (double) MainComponent::designWidth, height / (double) MainComponent::designHeight);
    const double scale = juce::jlimit (Doc::minEditorHeight / (double) MainComponent::designHeight,
                                       Doc::maxEditorHeight / (double) MainComponent::designHeight, fit);

    DesignPlacement placement;
    placement.scale = (float) scale;
    placement.origin = { juce::roundToInt ((width - MainComponent::designWidth * scale) / 2.0),
                         juce::roundToInt ((height - MainComponent::designHeight * scale) / 2.0) };
    return placement;
}

juce::Rectangle<float> ZarvoAudioProcessorEditor::DesignPlacement::area() const
{
    return { (float) origin.x, (float) origin.y, MainComponent::designWidth * scale, MainComponent::designHeight * scale };
}

void ZarvoAudioProcessorEditor::updateTopBarLists()
{
    getTopBar().updateAmpList();
    getTopBar().updatePresetList();
}

void ZarvoAudioProcessorEditor::showTopBarPresetNotSet() { getTopBar().showPresetNotSet(); }

juce::Point<int> ZarvoAudioProcessorEditor::chooseInitialSize (juce::Point<int> savedSize,
                                                              std::optional<juce::Rectangle<int>> userArea)
{
    if (! userArea.has_value())
        return { Doc::defaultEditorWidth, Doc::defaultEditorHeight };

    const auto size = Doc::fitEditorSize (savedSize.x, savedSize.y);
    if (size.x > userArea->getWidth() || size.y > userArea->getHeight())
        return { Doc::minEditorWidth, Doc::minEditorHeight };
    return size;
}

std::optional<juce::Rectangle<int>> ZarvoAudioProcessorEditor::findMainUserArea (const juce::Array<juce::Displays::Display>& displays)
{
    for (const auto& display : displays)
        if (display.isMain)
            return display.userArea;
    if (! displays.isEmpty())
        return displays.getReference (0).userArea;
    return std::nullopt;
}
