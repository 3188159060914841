#pragma once

#include "support/ModelFixtures.h"
#include "support/ProcessorFixture.h"
#include "ui/ZarvoAudioProcessorEditor.h"

namespace zarvo::test
{
// A processor with small fixture models whose user presets go to files of their own in the test home, and its
// editor opened the way a host opens it.
class EditorFixture : public ProcessorFixture
{
protected:
    void SetUp() override
    {
        ProcessorFixture::SetUp();
        installFixtureModels (*processor, { 3, 2, 4 });
        for (auto& model : processor->ampModelList.amps)
        {
            model->userPresetFileOptions = SoundSettings::makeUserPresetFileOptions (model->name);
            model->userPresetFileOptions.getDefaultFile().deleteRecursively();
        }
    }

    void TearDown() override
    {
        closeEditorOf (processor.get());
        pumpMessages (5);
        for (auto& model : processor->ampModelList.amps)
            model->userPresetFileOptions.getDefaultFile().deleteRecursively();
        ProcessorFixture::TearDown();
    }

    ZarvoAudioProcessorEditor& openEditor()
    {
        auto* editor = dynamic_cast<ZarvoAudioProcessorEditor*> (processor->createEditorIfNeeded());
        EXPECT_NE (editor, nullptr);
        return *editor;
    }

    ZarvoAudioProcessorEditor* editor() { return dynamic_cast<ZarvoAudioProcessorEditor*> (processor->getActiveEditor()); }

    juce::MemoryBlock saveState()
    {
        juce::MemoryBlock block;
        processor->getStateInformation (block);
        return block;
    }

    static std::unique_ptr<juce::XmlElement> documentOf (const juce::MemoryBlock& block)
    {
        return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    }

    void restore (const juce::String& xmlText)
    {
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (xmlText), block);
        processor->setStateInformation (block.getData(), (int) block.getSize());
    }

    // Paints a component into an image the size it has on screen (a scaled editor at its own size).
    static juce::Image paintOf (juce::Component& component)
    {
        return component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
    }
};
} // namespace zarvo::test
