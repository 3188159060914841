/*
 * Tests the saved state as a host sees it. The block holds a four-byte tag, a little-endian
 * length, the XML as UTF-8 on one line and a trailing zero byte. The root carries AmpNr and
 * presetNr attributes, PARAM children, the cabinet and MIDI settings, and an optional lastSize.
 * Saving then restoring must give back the same bytes, and restores must cope with malformed
 * blocks, odd numbers and foreign roots. A restore on a host thread sets the audio side at once
 * but leaves the MIDI panel rows and the editor size to the message thread. The helpers go through
 * the processor's own entry points and parse the XML back out.
 */
#include "support/ModelFixtures.h"
#include "support/ProcessorFixture.h"
#include "support/StateDocumentCases.h"

#include "engine/state/PluginStateDocument.h"
#include "ui/ZarvoAudioProcessorEditor.h"

#include <thread>

namespace
{
using namespace zarvo::test;

// Uses the processor's getStateInformation, the same call a host makes.
juce::MemoryBlock saveState (ZarvoAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

void restoreState (ZarvoAudioProcessor& processor, const juce::MemoryBlock& block)
{
    processor.setStateInformation (block.getData(), (int) block.getSize());
}

// Skips the four-byte tag, reads the length at offset 4 and parses that many UTF-8 bytes from
// offset 8. The block must hold at least eight bytes.
std::unique_ptr<juce::XmlElement> documentOf (const juce::MemoryBlock& block)
{
    const auto* bytes = static_cast<const char*> (block.getData());
    const int length = (int) juce::ByteOrder::littleEndianInt (bytes + 4);
    return juce::parseXML (juce::String::fromUTF8 (bytes + 8, length));
}

// Wraps XML text the way the framework does.
juce::MemoryBlock wrap (const juce::String& text)
{
    juce::MemoryBlock block;
    // The parse result is dereferenced, so the text passed in must be well-formed XML.
    juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (text), block);
    return block;
}

// Counts direct children only, matching the tag name exactly.
int countChildren (const juce::XmlElement& root, const char* tag)
{
    int n = 0;
    for (auto* child : root.getChildIterator())
        if (child->getTagName() == tag)
            ++n;
    return n;
}

class PluginStateTest : public ProcessorFixture
{
protected:
    // The editor goes before the processor, because several tests open one.
    void TearDown() override
    {
        closeEditor();
        ProcessorFixture::TearDown();
    }

    void closeEditor() { closeEditorOf (processor.get()); }

    juce::RangedAudioParameter* param (const char* id) { return processor->parameterTree.getParameter (id); }

    // A processor with something chosen in every part of the state.
    void makeEverythingNonDefault (ZarvoAudioProcessor& p)
    {
        // Chooses model 2, or the last model when there are fewer; with no models the index would
        // be -1.
        const int models = (int) p.ampModelList.amps.size();
        p.ampModelList.currentAmpIndex = juce::jmin (2, models - 1);
        p.settingChanged();
        p.presetChanged();

        // Values are given in each parameter's own units and converted to 0..1, stepping 0.13,
        // 0.30, 0.47, 0.64, 0.81.
        const char* ids[] = { ZarvoIds::drive, ZarvoIds::bass, ZarvoIds::reverbMix, ZarvoIds::mic2Angle, ZarvoIds::odOn };
        float value = 0.13f;
        for (auto* id : ids)
        {
            auto* parameter = p.parameterTree.getParameter (id);
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
            value += 0.17f;
        }

        auto& cab = p.cabMicSettingsModel;
        // Cabinet choices are set only when at least two built-in cabinets exist; the user IR file
        // is set either way.
        if (cab.getNumCabs() >= 2)
        {
            cab.setCabIndex (CabMicSettingsModel::cab1, 1);
            cab.setCurrentMicIndex (CabMicSettingsModel::cab1, 2);
        }
        cab.setUserIrFile (CabMicSettingsModel::cab2, "/tmp/some folder/my cab.wav");

        // Three mappings: controller 7 on channel 0, 11 on channel 3, and 0 on channel 16. The
        // last one is checked below as chNr 16.
        p.midiState.midiMappings.changeOrAdd (p.parameterTree.getParameter (ZarvoIds::drive), 7, 0);
        p.midiState.midiMappings.changeOrAdd (p.parameterTree.getParameter (ZarvoIds::reverbMix), 11, 3);
        p.midiState.midiMappings.changeOrAdd (p.parameterTree.getParameter (ZarvoIds::bass), 0, 16);

        // Written straight into the tree's lastSize child, which the save reads back as the editor
        // size.
        auto size = p.parameterTree.state.getOrCreateChildWithName (PluginStateDocument::lastSizeType, nullptr);
        size.setProperty ("width", 1280, nullptr);
        size.setProperty ("height", 720, nullptr);
    }
};
} // namespace

// The length counts only the XML, so the block is the tag, the length field, the text and one zero
// byte: length + 9 in all.
TEST_F (PluginStateTest, TheDocumentHasTheDocumentedShape)
{
    makeEverythingNonDefault (*processor);
    const auto block = saveState (*processor);

    const auto* bytes = static_cast<const juce::uint8*> (block.getData());
    ASSERT_GE (block.getSize(), 9u);
    EXPECT_EQ (juce::String::fromUTF8 ((const char*) bytes, 4), "VC2!");
    const int length = (int) juce::ByteOrder::littleEndianInt (bytes + 4);
    EXPECT_EQ ((size_t) length + 9, block.getSize());
    EXPECT_EQ (bytes[8 + length], 0);
    const auto text = juce::String::fromUTF8 ((const char*) bytes + 8, length);
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    // The XML is written on one line, so the text holds no newline.
    EXPECT_FALSE (text.containsChar ('\n'));

    const auto document = documentOf (block);
    ASSERT_NE (document, nullptr);
    EXPECT_EQ (document->getTagName(), ZarvoIds::stateType);
    EXPECT_EQ (document->getStringAttribute ("AmpNr"), juce::String (processor->ampModelList.currentAmpIndex.load()));
    // The document holds 38 PARAM elements, one cabinet element and one MIDI element, and the MIDI
    // element comes last.
    EXPECT_EQ (countChildren (*document, "PARAM"), 38);
    EXPECT_EQ (countChildren (*document, "UserCabSettings"), 1);
    EXPECT_EQ (countChildren (*document, "UserMidiSettings"), 1);
    EXPECT_EQ (document->getChildElement (document->getNumChildElements() - 1)->getTagName(), "UserMidiSettings");

    const auto* midi = document->getChildByName ("UserMidiSettings");
    ASSERT_EQ (midi->getNumChildElements(), 3);
    const auto* first = midi->getChildElement (0);
    EXPECT_EQ (first->getTagName(), "MidiMapping");
    // Attribute order is part of the bytes a host compares: ccNr, chNr, parameterName.
    EXPECT_EQ (first->getAttributeName (0), "ccNr");
    EXPECT_EQ (first->getAttributeName (1), "chNr");
    EXPECT_EQ (first->getAttributeName (2), "parameterName");
    EXPECT_EQ (first->getStringAttribute ("parameterName"), ZarvoIds::drive);
    EXPECT_EQ (midi->getChildElement (2)->getStringAttribute ("chNr"), "16");

    // Saving twice gives the same bytes.
    EXPECT_EQ (saveState (*processor), block);
}

// The fresh processor's posted jobs run before it saves. A second restore of the same block must
// not add a second cabinet or MIDI element, nor a second mapping for a parameter.
TEST_F (PluginStateTest, ARoundTripThroughAFreshProcessorGivesIdenticalBytes)
{
    makeEverythingNonDefault (*processor);
    const auto saved = saveState (*processor);

    auto fresh = std::make_unique<ZarvoAudioProcessor>();
    restoreState (*fresh, saved);
    pumpMessages (20);
    EXPECT_EQ (saveState (*fresh), saved);

    // Restoring the same block again changes nothing: one cabinet element, one MIDI element, one mapping each.
    restoreState (*fresh, saved);
    const auto again = saveState (*fresh);
    EXPECT_EQ (again, saved);
    const auto document = documentOf (again);
    EXPECT_EQ (countChildren (*document, "UserCabSettings"), 1);
    EXPECT_EQ (countChildren (*document, "UserMidiSettings"), 1);
    EXPECT_EQ (fresh->midiState.midiMappings.size(), 3);

    // What was restored, part by part.
    EXPECT_EQ (fresh->ampModelList.currentAmpIndex.load(), processor->ampModelList.currentAmpIndex.load());
    for (auto* id : { ZarvoIds::drive, ZarvoIds::bass, ZarvoIds::reverbMix, ZarvoIds::mic2Angle, ZarvoIds::odOn })
        EXPECT_EQ (fresh->parameterTree.getParameter (id)->getValue(), param (id)->getValue()) << id;
    for (auto slot : { CabMicSettingsModel::cab1, CabMicSettingsModel::cab2 })
    {
        EXPECT_EQ (fresh->cabMicSettingsModel.getCabState (slot), processor->cabMicSettingsModel.getCabState (slot));
        EXPECT_EQ (fresh->cabMicSettingsModel.getCurrentCabIndex (slot), processor->cabMicSettingsModel.getCurrentCabIndex (slot));
        EXPECT_EQ (fresh->cabMicSettingsModel.getCurrentMicIndex (slot), processor->cabMicSettingsModel.getCurrentMicIndex (slot));
        EXPECT_EQ (fresh->cabMicSettingsModel.getUserIrFile (slot), processor->cabMicSettingsModel.getUserIrFile (slot));
    }
    auto* row = fresh->midiState.findRow (fresh->parameterTree.getParameter (ZarvoIds::reverbMix));
    ASSERT_NE (row, nullptr);
    EXPECT_EQ (row->ccNr, 11);
    EXPECT_EQ (row->chNr, 3);
    // Any restore sets this flag.
    EXPECT_TRUE (fresh->ampModelList.stateRestored.load());
    EXPECT_EQ (fresh->getLastEditorWidth(), 1280);
    EXPECT_EQ (fresh->getLastEditorHeight(), 720);
}

// The restored presetNr is not applied to the model but is written back by later saves. A restore
// without the attribute drops it, and choosing a preset replaces it with the model's own index.
TEST_F (PluginStateTest, ThePresetNumberIsNotAppliedButSavedBackUntilAPresetIsChosen)
{
    installFixtureModels (*processor, { 3, 5 });
    processor->ampModelList.currentAmpIndex = 1;
    processor->ampModelList.amps[1]->currentPresetIndex = 3;
    const auto saved = saveState (*processor);
    EXPECT_EQ (documentOf (saved)->getStringAttribute ("presetNr"), "3");

    auto fresh = std::make_unique<ZarvoAudioProcessor>();
    installFixtureModels (*fresh, { 3, 5 });
    restoreState (*fresh, saved);
    EXPECT_EQ (fresh->ampModelList.currentAmpIndex.load(), 1);
    // The model keeps the index it had, 0, though the document said 3.
    EXPECT_EQ (fresh->ampModelList.amps[1]->currentPresetIndex, 0);
    EXPECT_EQ (documentOf (saveState (*fresh))->getStringAttribute ("presetNr"), "3");

    // A restore whose state has no presetNr saves the model's own index again.
    restoreState (*fresh, wrap ("<ZarvoV2021.1 AmpNr=\"1\"/>"));
    EXPECT_EQ (documentOf (saveState (*fresh))->getStringAttribute ("presetNr"), "0");

    // Choosing a preset (here by a program change: model 1, preset 2) ends it: the model's index is saved.
    restoreState (*fresh, saved);
    fresh->runProgramChange (12);
    EXPECT_EQ (fresh->ampModelList.amps[1]->currentPresetIndex, 2);
    EXPECT_EQ (documentOf (saveState (*fresh))->getStringAttribute ("presetNr"), "2");
}

// What a host relies on: a state restored and saved again comes back byte for byte, into a fresh processor and
// into the processor that saved it after its editor was open and other states were restored into it.
TEST_F (PluginStateTest, ARestoredStateSavesAsItCame)
{
    // A state with something chosen everywhere; its editor size is taken out or replaced below.
    auto used = std::make_unique<ZarvoAudioProcessor>();
    // A separate processor is used, so the fixture's processor keeps a new processor's preset
    // indexes for the comparison further down.
    makeEverythingNonDefault (*used);
    const auto base = documentOf (saveState (*used));
    ASSERT_NE (base, nullptr);
    // Removed so that each case decides whether lastSize appears.
    base->deleteAllChildElementsWithTagName ("lastSize");

    // The used processor has its editor opened, resized to 1024×576 and closed before any restore.
    // Its saves must still match each block exactly.
    auto* editor = used->createEditorIfNeeded();
    ASSERT_NE (editor, nullptr);
    editor->setSize (1024, 576);
    closeEditorOf (used.get());

    const StateDocumentCase cases[] = {
        { "no lastSize", 0, 0, {} },
        { "a lastSize", 0, 0, { 1400, 788 } },
        { "a presetNr that is not the model's default", 0, 3, {} },
        { "another model, a presetNr and a lastSize", 1, 4, { 1600, 900 } },
        { "an imposed size", 2, 1, { 1500, 675 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Each case's document is built from the base and written on one line, the form a save
        // produces, so the wrapped block can be compared byte for byte.
        const auto document = stateDocumentFor (*base, c);
        const auto block = wrap (document.toString (juce::XmlElement::TextFormat().singleLine()));

        auto fresh = std::make_unique<ZarvoAudioProcessor>();
        restoreState (*fresh, block);
        pumpMessages (10);
        EXPECT_EQ (saveState (*fresh), block) << "fresh processor";
        // The restored number is not applied: the model keeps the preset index a new processor gives it.
        EXPECT_EQ (fresh->getCurrentSoundSettings()->currentPresetIndex, processor->ampModelList.amps[(size_t) c.ampNr]->currentPresetIndex);

        // The same block restored into the processor used before must also come back byte for
        // byte, on two saves in a row.
        restoreState (*used, block);
        pumpMessages (10);
        EXPECT_EQ (saveState (*used), block) << "processor used before";
        EXPECT_EQ (saveState (*used), block) << "saved twice";
    }
}

// Each malformed block must leave the saved bytes and the model index unchanged, yet still count
// as a restore. The final well-formed restore shows that the same content does apply when the
// block is valid.
TEST_F (PluginStateTest, MalformedBlocksChangeNothing)
{
    installFixtureModels (*processor, { 3, 2, 5, 4 });
    makeEverythingNonDefault (*processor);
    const auto before = saveState (*processor);
    const int ampBefore = processor->ampModelList.currentAmpIndex.load();

    const auto valid = wrap ("<ZarvoV2021.1 AmpNr=\"1\"><PARAM id=\"drive\" value=\"0.99\"/>"
                             "<UserMidiSettings><MidiMapping ccNr=\"20\" chNr=\"0\" parameterName=\"bass\"/></UserMidiSettings>"
                             "</ZarvoV2021.1>");
    const auto* validBytes = static_cast<const char*> (valid.getData());

    // Writes a four-byte tag, a 32-bit length, the text and a zero byte, whatever the length
    // claims.
    auto withHeader = [] (const char* magic, int length, const juce::String& text) {
        juce::MemoryOutputStream out;
        out.write (magic, 4);
        out.writeInt (length);
        out << text;
        out.writeByte (0);
        return out.getMemoryBlock();
    };

    // "eight bytes" and "short" stop inside or at the end of the header. "length past the end"
    // cuts 40 bytes off the valid block, so its XML is incomplete. "another root" carries a PARAM
    // and a zero lastSize, and neither may apply.
    const struct
    {
        const char* name;
        juce::MemoryBlock block;
    } cases[] = {
        { "empty", juce::MemoryBlock() },
        { "eight bytes", juce::MemoryBlock (validBytes, 8) },
        { "short", juce::MemoryBlock (validBytes, 5) },
        { "wrong magic", withHeader ("VC1!", 20, "<ZarvoV2021.1 AmpNr=\"1\"/>") },
        { "zero length", withHeader ("VC2!", 0, "<ZarvoV2021.1 AmpNr=\"1\"/>") },
        { "negative length", withHeader ("VC2!", -5, "<ZarvoV2021.1 AmpNr=\"1\"/>") },
        { "length past the end", juce::MemoryBlock (validBytes, valid.getSize() - 40) },
        { "bad XML", withHeader ("VC2!", 33, "<ZarvoV2021.1 AmpNr=\"1\"><PARAM </ZarvoV2021.1>") },
        { "not XML", withHeader ("VC2!", 12, "hello there!") },
        { "another root", wrap ("<SomethingElse><PARAM id=\"drive\" value=\"0.99\"/><lastSize width=\"0\" height=\"0\"/></SomethingElse>") },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Cleared before each case, so the check below shows that this restore set it.
        processor->ampModelList.stateRestored = false;
        // An empty block is passed as a null pointer with size 0.
        processor->setStateInformation (c.block.getSize() > 0 ? c.block.getData() : nullptr, (int) c.block.getSize());
        pumpMessages (10);
        EXPECT_EQ (saveState (*processor), before);
        EXPECT_EQ (processor->ampModelList.currentAmpIndex.load(), ampBefore);
        // A restore happened, even if it restored nothing: a new editor shows no preset as chosen.
        EXPECT_TRUE (processor->ampModelList.stateRestored.load());
    }

    // The same bytes, well formed, do restore.
    restoreState (*processor, valid);
    EXPECT_EQ (processor->ampModelList.currentAmpIndex.load(), 1);
    EXPECT_FLOAT_EQ (param (ZarvoIds::drive)->getValue(), 0.99f);
}

// The length claims 1000 more bytes than follow, and there is no trailing zero. The document is
// still read from the bytes that are there.
TEST_F (PluginStateTest, ALengthBeyondTheBlockReadsWhatIsThere)
{
    // The length field says more than the block holds, but the document itself is whole.
    juce::MemoryOutputStream out;
    const juce::String text = "<ZarvoV2021.1><PARAM id=\"drive\" value=\"0.42\"/></ZarvoV2021.1>";
    out.write ("VC2!", 4);
    out.writeInt (text.getNumBytesAsUTF8() + 1000);
    out << text;
    processor->setStateInformation (out.getData(), (int) out.getDataSize());
    EXPECT_FLOAT_EQ (param (ZarvoIds::drive)->getValue(), 0.42f);
}

// AmpNr is read as a leading integer: " +3" gives 3 and "2abc" gives 2, while text with no digits,
// or an empty value, gives 0. Values outside the four models (7, -1, 4 or the 14-digit one) leave
// the index at 1, and so does a missing attribute.
TEST_F (PluginStateTest, AmpNrCases)
{
    const struct
    {
        const char* ampNr; // null: no attribute
        int expected;
    } cases[] = {
        { "2", 2 }, { "7", 1 }, { "-1", 1 }, { "4", 1 }, { "0", 0 }, { "3", 3 }, { " +3", 3 }, { "2abc", 2 },
        { "abc", 0 }, { "", 0 }, { "99999999999999", 1 }, { nullptr, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.ampNr != nullptr ? c.ampNr : "(none)");
        // Reinstalled for each case, so each one starts from four models, index 1 and drive 0.5.
        installFixtureModels (*processor, { 3, 2, 5, 4 });
        processor->ampModelList.currentAmpIndex = 1;
        setParameter (ZarvoIds::drive, 0.5f);

        juce::String text = "<ZarvoV2021.1";
        if (c.ampNr != nullptr)
            text << " AmpNr=\"" << c.ampNr << "\"";
        text << "><PARAM id=\"drive\" value=\"0.25\"/></ZarvoV2021.1>";
        restoreState (*processor, wrap (text));

        EXPECT_EQ (processor->ampModelList.currentAmpIndex.load(), c.expected);
        // The parameters are restored whatever happened to the model, and no preset is applied.
        EXPECT_FLOAT_EQ (param (ZarvoIds::drive)->getValue(), 0.25f);
    }
}

TEST_F (PluginStateTest, TheRootNameIsComparedIgnoringCase)
{
    // A lower-case root is still taken as the plugin's own, so its PARAM applies.
    restoreState (*processor, wrap ("<zarvov2021.1><PARAM id=\"drive\" value=\"0.61\"/></zarvov2021.1>"));
    EXPECT_FLOAT_EQ (param (ZarvoIds::drive)->getValue(), 0.61f);
}

// A foreign root applies no PARAM values, but its MIDI mappings are still taken.
TEST_F (PluginStateTest, AnotherRootStillCarriesCabinetAndMidi)
{
    setParameter (ZarvoIds::drive, 0.5f);
    restoreState (*processor, wrap ("<Other><PARAM id=\"drive\" value=\"0.9\"/>"
                                    "<UserMidiSettings><MidiMapping ccNr=\"9\" chNr=\"2\" parameterName=\"drive\"/></UserMidiSettings>"
                                    "</Other>"));
    EXPECT_FLOAT_EQ (param (ZarvoIds::drive)->getValue(), 0.5f);
    ASSERT_EQ (processor->midiState.midiMappings.size(), 1);
    EXPECT_EQ (processor->midiState.midiMappings.getMappings()[0].ccNr, 9);
}

TEST_F (PluginStateTest, MidiEntriesAreCheckedAgainstTheRows)
{
    processor->midiState.midiMappings.changeOrAdd (param (ZarvoIds::bass), 30, 1);
    // The container tag is matched without case, since the drive and master entries come from it.
    // Entries for fx, leftRightInputSwitch, noSuchParameter and "Drive" leave no mapping. The
    // second UserMidiSettings element gives middle nothing.
    restoreState (*processor, wrap ("<ZarvoV2021.1><USERMIDISETTINGS>"
                                    "<MidiMapping ccNr=\"1\" chNr=\"1\" parameterName=\"fx\"/>"
                                    "<MidiMapping ccNr=\"2\" chNr=\"1\" parameterName=\"leftRightInputSwitch\"/>"
                                    "<MidiMapping ccNr=\"3\" chNr=\"1\" parameterName=\"noSuchParameter\"/>"
                                    "<MidiMapping ccNr=\"4\" chNr=\"1\" parameterName=\"Drive\"/>"
                                    "<midimapping ccNr=\"5\" chNr=\"1\" parameterName=\"drive\"/>"
                                    "<MidiMapping ccNr=\"5\" parameterName=\"drive\"/>"
                                    "<MidiMapping ccNr=\"300\" chNr=\"-4\" parameterName=\"master\"/>"
                                    "</USERMIDISETTINGS>"
                                    "<UserMidiSettings><MidiMapping ccNr=\"6\" chNr=\"1\" parameterName=\"middle\"/></UserMidiSettings>"
                                    "</ZarvoV2021.1>"));

    // The order is bass, which was already mapped, then drive, then master.
    const auto mappings = processor->midiState.midiMappings.getMappings();
    ASSERT_EQ (mappings.size(), 3u);
    // A mapping the document does not mention stays.
    EXPECT_EQ (mappings[0].parameter, param (ZarvoIds::bass));
    EXPECT_EQ (mappings[0].ccNr, 30);
    // Controller 5 without a channel: any channel.
    EXPECT_EQ (mappings[1].parameter, param (ZarvoIds::drive));
    EXPECT_EQ (mappings[1].ccNr, 5);
    EXPECT_EQ (mappings[1].chNr, 0);
    // Numbers are taken as they stand.
    EXPECT_EQ (mappings[2].parameter, param (ZarvoIds::master));
    EXPECT_EQ (mappings[2].ccNr, 300);
    EXPECT_EQ (mappings[2].chNr, -4);

    // The drive row follows the entry without chNr: controller 5, channel 0.
    const auto* row = processor->midiState.findRow (param (ZarvoIds::drive));
    EXPECT_EQ (row->ccNr, 5);
    EXPECT_EQ (row->chNr, 0);
    EXPECT_EQ (processor->midiState.findRow (param (ZarvoIds::middle))->ccNr, 0);

    // Restoring it twice keeps one mapping per parameter.
    const auto saved = saveState (*processor);
    restoreState (*processor, saved);
    restoreState (*processor, saved);
    EXPECT_EQ (processor->midiState.midiMappings.size(), 3);
}

// A mapping restored without chNr answers controller 5 on MIDI channel 9, and value 127 drives the
// parameter to its top.
TEST_F (PluginStateTest, RestoredMappingsDriveParameters)
{
    prepare (48000.0, 64);
    restoreState (*processor, wrap ("<ZarvoV2021.1><UserMidiSettings><MidiMapping ccNr=\"5\" parameterName=\"drive\"/>"
                                    "</UserMidiSettings></ZarvoV2021.1>"));
    juce::AudioBuffer<float> buffer (2, 64);
    buffer.clear();
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::controllerEvent (9, 5, 127), 0);
    processor->processBlock (buffer, midi);
    EXPECT_FLOAT_EQ (param (ZarvoIds::drive)->getValue(), 1.0f);
}

// nan and -inf leave drive and bass alone. The Whatever element is not a PARAM, so master keeps
// 0.6. middle's 7 is clamped to 1.
TEST_F (PluginStateTest, UnreadableParameterValuesLeaveTheParameterAlone)
{
    setParameter (ZarvoIds::drive, 0.3f);
    setParameter (ZarvoIds::bass, 0.4f);
    setParameter (ZarvoIds::master, 0.6f);
    restoreState (*processor, wrap ("<ZarvoV2021.1><PARAM id=\"drive\" value=\"nan\"/><PARAM id=\"bass\" value=\"-inf\"/>"
                                    "<Whatever id=\"master\" value=\"NaN\"/><PARAM id=\"middle\" value=\"7\"/></ZarvoV2021.1>"));
    EXPECT_FLOAT_EQ (param (ZarvoIds::drive)->getValue(), 0.3f);
    EXPECT_FLOAT_EQ (param (ZarvoIds::bass)->getValue(), 0.4f);
    EXPECT_FLOAT_EQ (param (ZarvoIds::master)->getValue(), 0.6f);
    // Out of range but a number: the parameter's range limits it.
    EXPECT_FLOAT_EQ (param (ZarvoIds::middle)->getValue(), 1.0f);
    for (auto* parameter : processor->getParameters())
        EXPECT_TRUE (std::isfinite (parameter->getValue()));
}

// A missing or empty lastSize gives 1200×675. Sides below the limits, including zero, negative and
// unreadable ones, come back as 800×450, and sides above them as 1600×900. A size inside the
// limits, such as 1000×562, is kept.
TEST_F (PluginStateTest, TheEditorSizeComesBackWithinItsLimits)
{
    const struct
    {
        const char* lastSize; // null: no element
        int width, height;
    } cases[] = {
        { nullptr, 1200, 675 },
        { "<lastSize/>", 1200, 675 },
        { "<lastSize width=\"1000\" height=\"562\"/>", 1000, 562 },
        { "<lastSize width=\"0\" height=\"0\"/>", 800, 450 },
        { "<lastSize width=\"-30\" height=\"abc\"/>", 800, 450 },
        { "<lastSize width=\"100000\" height=\"99999\"/>", 1600, 900 },
        { "<lastSize width=\"1600\" height=\"900\"/>", 1600, 900 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.lastSize != nullptr ? c.lastSize : "(none)");
        restoreState (*processor, wrap (juce::String ("<ZarvoV2021.1>") + (c.lastSize != nullptr ? c.lastSize : "") + "</ZarvoV2021.1>"));
        EXPECT_EQ (processor->getLastEditorWidth(), c.width);
        EXPECT_EQ (processor->getLastEditorHeight(), c.height);

        // The tree keeps a lastSize child; the stored numbers are within the limits too.
        const auto size = processor->parameterTree.state.getChildWithName ("lastSize");
        ASSERT_TRUE (size.isValid());
        // Checked only when present, since an empty lastSize may leave the child without
        // properties.
        if (size.hasProperty ("width"))
            EXPECT_EQ ((int) size.getProperty ("width"), c.width);
        if (size.hasProperty ("height"))
            EXPECT_EQ ((int) size.getProperty ("height"), c.height);

        // Saved, the size is there with both sides when the state held both, and not at all otherwise.
        const auto document = documentOf (saveState (*processor));
        const auto* saved = document->getChildByName ("lastSize");
        // Both sides must be in the tree for lastSize to be saved; otherwise the saved document
        // has none.
        if (size.hasProperty ("width") && size.hasProperty ("height"))
        {
            ASSERT_NE (saved, nullptr);
            EXPECT_EQ (saved->getIntAttribute ("width"), c.width);
            EXPECT_EQ (saved->getIntAttribute ("height"), c.height);
        }
        else
        {
            EXPECT_EQ (saved, nullptr);
        }
    }
}

// On the message thread the open editor is resized at once; 0×5 is raised to 800×450.
TEST_F (PluginStateTest, ARestoreOnTheMessageThreadResizesTheEditor)
{
    auto* editor = processor->createEditorIfNeeded();
    ASSERT_NE (editor, nullptr);
    restoreState (*processor, wrap ("<ZarvoV2021.1><lastSize width=\"0\" height=\"5\"/></ZarvoV2021.1>"));
    EXPECT_EQ (editor->getWidth(), 800);
    EXPECT_EQ (editor->getHeight(), 450);
    restoreState (*processor, wrap ("<ZarvoV2021.1><lastSize width=\"1400\" height=\"787\"/></ZarvoV2021.1>"));
    EXPECT_EQ (editor->getWidth(), 1400);
    EXPECT_EQ (editor->getHeight(), 787);
}

// A restore on another thread has set the model, the parameters and the mappings by the time it
// returns. The panel row and the editor size wait for the message loop, and pumpUntil runs it
// until both have changed.
TEST_F (PluginStateTest, CrossThreadARestoreOnAHostThreadLeavesTheMessageThreadPartsToTheMessageThread)
{
    installFixtureModels (*processor, { 3, 2, 5, 4 });
    auto* editor = processor->createEditorIfNeeded();
    ASSERT_NE (editor, nullptr);
    editor->setSize (900, 506);

    const auto block = wrap ("<ZarvoV2021.1 AmpNr=\"3\"><PARAM id=\"drive\" value=\"0.72\"/><lastSize width=\"1200\" height=\"675\"/>"
                             "<UserMidiSettings><MidiMapping ccNr=\"21\" chNr=\"4\" parameterName=\"drive\"/></UserMidiSettings>"
                             "</ZarvoV2021.1>");
    std::thread host ([&] { restoreState (*processor, block); });
    host.join();

    // The audio side has it all at once.
    EXPECT_EQ (processor->ampModelList.currentAmpIndex.load(), 3);
    EXPECT_FLOAT_EQ (param (ZarvoIds::drive)->getValue(), 0.72f);
    ASSERT_EQ (processor->midiState.midiMappings.size(), 1);
    EXPECT_EQ (processor->midiState.midiMappings.getMappings()[0].ccNr, 21);

    // The panel's row and the editor follow on the message thread.
    const auto* row = processor->midiState.findRow (param (ZarvoIds::drive));
    EXPECT_EQ (row->ccNr, 0);
    EXPECT_EQ (editor->getWidth(), 900);
    EXPECT_TRUE (pumpUntil ([&] { return row->ccNr == 21 && editor->getWidth() == 1200; }));
    EXPECT_EQ (row->ccNr, 21);
    EXPECT_EQ (row->chNr, 4);
    EXPECT_EQ (editor->getWidth(), 1200);
    EXPECT_EQ (editor->getHeight(), 675);
}

// The restore's posted jobs are still waiting when the processor is destroyed; pumping afterwards
// must run none of them against it.
TEST_F (PluginStateTest, CrossThreadJobsOfAHostThreadRestoreDieWithTheProcessor)
{
    const auto block = wrap ("<ZarvoV2021.1><UserMidiSettings><MidiMapping ccNr=\"21\" chNr=\"4\" parameterName=\"drive\"/>"
                             "</UserMidiSettings></ZarvoV2021.1>");
    std::thread host ([&] { restoreState (*processor, block); });
    host.join();
    processor.reset();
    pumpMessages (30);
}

TEST_F (PluginStateTest, CrossThreadSavingOnAHostThreadWhileThePanelEditsMappings)
{
    // Each save sees the list either before or after a change: every saved mapping is one that was set.
    std::atomic<bool> done { false };
    std::thread host ([&] {
        while (! done.load())
        {
            // Saves in a loop while the main thread changes mappings, parsing every document it
            // gets.
            const auto document = documentOf (saveState (*processor));
            const auto* midi = document->getChildByName ("UserMidiSettings");
            for (auto* mapping : midi->getChildIterator())
            {
                const int cc = mapping->getIntAttribute ("ccNr");
                const int ch = mapping->getIntAttribute ("chNr");
                EXPECT_TRUE ((cc == 10 && ch == 1) || (cc == 20 && ch == 2)) << cc << " " << ch;
            }
        }
    });

    const char* ids[] = { ZarvoIds::drive, ZarvoIds::bass, ZarvoIds::middle, ZarvoIds::master };
    // Parameters cycle in fours while even steps map controller 10 on channel 1 and odd steps 20
    // on channel 2. Each parameter therefore keeps one mapping, and the list ends at four.
    for (int i = 0; i < 400; ++i)
        processor->midiState.midiMappings.changeOrAdd (param (ids[i % 4]), i % 2 == 0 ? 10 : 20, i % 2 == 0 ? 1 : 2);
    done = true;
    host.join();
    EXPECT_EQ (processor->midiState.midiMappings.size(), 4);
}

TEST_F (PluginStateTest, CrossThreadSavingOnAHostThreadWhileProgramChangesAndTheTopBarMoveThePreset)
{
    installFixtureModels (*processor, { 4, 2 });
    auto* editor = dynamic_cast<ZarvoAudioProcessorEditor*> (processor->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    auto& presetChoice = *editor->getTopBar().presetComboBox;
    const auto& model = *processor->ampModelList.amps[0];

    // Every save names a preset of the first model: the one current before or after a change.
    std::atomic<bool> done { false };
    std::atomic<int> saves { 0 };
    std::thread host ([&] {
        while (! done.load())
        {
            // -1 when the attribute is missing, which the check rejects.
            const auto presetNr = documentOf (saveState (*processor))->getIntAttribute (PluginStateDocument::presetNrAttribute, -1);
            EXPECT_TRUE (presetNr >= 0 && presetNr < 4) << presetNr;
            ++saves;
        }
    });

    // Program changes 0 to 3 (the first model's presets) and the top bar's choices, in turn, until the host has
    // saved a good many times meanwhile.
    for (int i = 0; (i < 200 || saves.load() < 50) && i < 20000; ++i)
    {
        if (i % 2 == 0)
            processor->runProgramChange ((i / 2) % 4);
        else
            presetChoice.setSelectedId (1 + (i / 2 + 2) % 4, juce::sendNotificationSync);
    }
    done = true;
    host.join();
    EXPECT_GE (saves.load(), 50);

    // Posted jobs run first, then the saved presetNr must equal the model's current index.
    pumpMessages (20);
    const int current = model.currentPresetIndex;
    EXPECT_EQ (documentOf (saveState (*processor))->getIntAttribute (PluginStateDocument::presetNrAttribute, -1), current);
}
