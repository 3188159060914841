// The plug-in state: the parameter tree as XML with the chosen model and preset, the cabinet and microphone
// choices and the MIDI mappings, in the framework's binary XML wrapping.

#include "engine/ZarvoAudioProcessor.h"

#include "engine/state/ParameterStateReplacement.h"
#include "engine/state/PluginStateDocument.h"
#include "model/XmlReading.h"
#include "model/ZarvoConstants.h"
#include "ui/ZarvoAudioProcessorEditor.h"

namespace Doc = PluginStateDocument;

void ZarvoAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // copyState takes the tree's lock while it writes the parameter values in and copies the tree.
    const auto state = parameterTree.copyState();
    auto document = state.createXml();
    if (document == nullptr)
        document = std::make_unique<juce::XmlElement> (ZarvoIds::stateType);

    // The editor's size is kept outside the tree (the editor reports it on the message thread while a host
    // may be saving here); it lands where the tree keeps its lastSize child, or after the tree's children.
    // Without an editor's report the tree's child is saved as it is when it holds a size (one a restore
    // brought); the empty one a restore leaves when its state had none is no size and is left out, so that a
    // state restored without a size saves as it came.
    auto* lastSize = document->getChildByName (Doc::lastSizeType);
    if (const auto size = editorSizeMemory.getEditorSize())
    {
        if (lastSize == nullptr)
            lastSize = document->createNewChildElement (Doc::lastSizeType);
        lastSize->setAttribute ("width", size->x);
        lastSize->setAttribute ("height", size->y);
    }
    else if (lastSize != nullptr && ! (lastSize->hasAttribute ("width") && lastSize->hasAttribute ("height")))
    {
        document->removeChildElement (lastSize, true);
    }

    document->setAttribute (Doc::ampNrAttribute, ampModelList.currentAmpIndex.load());
    const auto model = getCurrentSoundSettings();
    document->setAttribute (Doc::presetNrAttribute,
                            restoredPresetNr.get().value_or (model != nullptr ? model->currentPresetIndex.load() : 0));

    // A restore copies the whole document into the tree: these two would otherwise be saved twice.
    Doc::removeChildrenIgnoringCase (*document, CabMicSettingsModel::userCabSettingsTag);
    document->addChildElement (cabMicSettingsModel.writeUserCabSettings().release());

    Doc::removeChildrenIgnoringCase (*document, Doc::userMidiSettingsTag);
    document->addChildElement (Doc::writeUserMidiSettings (midiState.midiMappings.getMappings()).release());

    copyXmlToBinary (*document, destData);
}

void ZarvoAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // The framework's unwrapping: at least 9 bytes, the "VC2!" mark, a positive length, then the text (as much
    // of it as the block holds) parsed as XML. Anything else gives no document.
    const auto document = data != nullptr ? getXmlFromBinary (data, sizeInBytes) : nullptr;

    // Whatever the state changes is heard only after the amplifier has faded out what plays now.
    beginSoundSwitch();

    if (document != nullptr)
    {
        // Read without effect on the sound; saved again until a model or preset is chosen.
        restoredPresetNr.remember (document->hasAttribute (Doc::presetNrAttribute)
                                       ? std::optional<int> (XmlReading::parseIntLikeAtoi (document->getStringAttribute (Doc::presetNrAttribute)))
                                       : std::nullopt);

        if (document->hasAttribute (Doc::ampNrAttribute))
        {
            const int index = XmlReading::parseIntLikeAtoi (document->getStringAttribute (Doc::ampNrAttribute));
            if (index >= 0 && index < (int) ampModelList.amps.size())
                ampModelList.currentAmpIndex = index;
        }

        if (document->getTagName().equalsIgnoreCase (ZarvoIds::stateType))
        {
            Doc::sanitiseParameterDocument (*document);
            rememberRestoredEditorSize (*document);
            replaceParameterState (parameterTree, juce::ValueTree::fromXml (*document));
        }

        cabMicSettingsModel.readUserCabSettings (XmlReading::firstChildElement (*document));

        // The audio thread reads the mappings: they change at once. The panel's rows belong to the message
        // thread and follow there.
        std::vector<std::pair<juce::RangedAudioParameter*, Doc::SavedMidiMapping>> restored;
        for (const auto& entry : Doc::readUserMidiSettings (*document))
        {
            auto* parameter = parameterTree.getParameter (entry.parameterName);
            if (parameter == nullptr || midiState.findRow (parameter) == nullptr)
                continue;

            midiState.midiMappings.changeOrAdd (parameter, entry.ccNr, entry.chNr);
            restored.emplace_back (parameter, entry);
        }

        if (! restored.empty())
            runOnMessageThread ([restored] (ZarvoAudioProcessor& processor) {
                for (const auto& [parameter, entry] : restored)
                {
                    if (auto* row = processor.midiState.findRow (parameter))
                    {
                        row->ccNr = entry.ccNr;
                        row->chNr = entry.chNr;
                    }
                }
            });
    }

    settingChanged();
    ampModelList.stateRestored = true;

    // The editor is brought up to date on the message thread: at once when the restore runs there, else by a
    // job posted there.
    runOnMessageThread ([] (ZarvoAudioProcessor& processor) {
        auto* editor = processor.getActiveEditor();
        if (editor == nullptr)
            return;

        if (auto* zarvoEditor = dynamic_cast<ZarvoAudioProcessorEditor*> (editor))
        {
            zarvoEditor->updateTopBarLists();
            zarvoEditor->showTopBarPresetNotSet();
        }
        editor->setSize (processor.getLastEditorWidth(), processor.getLastEditorHeight());
        // A size equal to the editor's own causes no resize, and so no report: the restore forgot it.
        processor.rememberEditorSize (editor->getWidth(), editor->getHeight());
        editor->repaint();
    });
}

// The restored document's lastSize (already within limits) becomes the size a new editor opens at. A document
// without one gets an empty one, which a later editor's size fills when the state is saved; until then the
// saved state leaves it out.
void ZarvoAudioProcessor::rememberRestoredEditorSize (juce::XmlElement& document)
{
    auto* lastSize = document.getChildByName (Doc::lastSizeType);
    if (lastSize == nullptr)
        lastSize = document.createNewChildElement (Doc::lastSizeType);

    const auto read = [lastSize] (const char* name) -> std::optional<int> {
        if (! lastSize->hasAttribute (name))
            return std::nullopt;
        return Doc::readEditorSizeValue (juce::var (lastSize->getStringAttribute (name)));
    };
    editorSizeMemory.rememberRestoredSize (read ("width"), read ("height"));
}

int ZarvoAudioProcessor::getLastEditorWidth() { return editorSizeMemory.getSizeToOpenAt().x; }
int ZarvoAudioProcessor::getLastEditorHeight() { return editorSizeMemory.getSizeToOpenAt().y; }
