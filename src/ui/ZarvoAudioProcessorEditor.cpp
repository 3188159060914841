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

void ZarvoAudioProcessorEditor::paint (juce::Graphics&) {}

void ZarvoAudioProcessorEditor::resized()
{
    // The design is laid out once; a new size only changes the scale. A host that forces a size outside the
    // limits still gets a scale between 0.5 and 1.
    const double scale = juce::jlimit (Doc::minEditorHeight, Doc::maxEditorHeight, getHeight()) / (double) MainComponent::designHeight;
    mainComponent.setBounds (0, 0, MainComponent::designWidth, MainComponent::designHeight);
    mainComponent.setTransform (juce::AffineTransform::scale ((float) scale));

    audioProcessor.rememberEditorSize (getWidth(), getHeight());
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
