/*
 * Exercises the MIDI settings panel, shown over a veil container, against a prepared processor.
 * The fixture builds a fresh container for each test. Tests drive the table the way a user does:
 * they open a cell editor, set its text and close it. They then read back the row model, the
 * processor's mapping list, the cell text and painted pixels. Controller messages go through
 * processBlock so typed mappings can be checked against parameter values, and the panel's timer
 * callback is called directly to update the last-control-change line.
 */
#include "support/ImageProbes.h"
#include "support/ProcessorFixture.h"
#include "ui/MidiSettingsFullScreenContainer.h"
#include "ui/PanelClicks.h"

#include "lookandfeel/AmpLookAndFeel.h"
#include "lookandfeel/OwnedLookAndFeel.h"
#include "model/ZarvoConstants.h"

#include <thread>

namespace
{
using namespace zarvo::test;
using Cell = MidiSettingsComponent::EditableTextCustomComponent;
constexpr int channelColumn = MidiSettingsComponent::channelColumn;
constexpr int controllerColumn = MidiSettingsComponent::controllerColumn;

class MidiPanelTest : public ProcessorFixture
{
protected:
    // The container is built from the processor, so it is created only after the processor is
    // prepared. The 1600 by 900 bounds leave the panel room to sit centred, which the layout test
    // relies on.
    void SetUp() override
    {
        ProcessorFixture::SetUp();
        prepare (48000.0, 64);
        endMutes (*processor);
        container = std::make_unique<MidiSettingsFullScreenContainer> (*processor);
        lookAndFeel.attachTo (*container);
        container->setBounds (0, 0, 1600, 900);
        container->setVisible (true);
    }

    void TearDown() override
    {
        // The container was built on the processor, so it is released before the fixture tears the
        // processor down.
        container.reset();
        ProcessorFixture::TearDown();
    }

    MidiSettingsComponent& panel() { return container->midiSettingsComponent; }
    // Row models are the processor's midiParamViewData entries, indexed like the table rows; there
    // is no bounds check, so the index must lie in 0 to 35.
    MidiParamViewData& row (int index) { return *processor->midiState.midiParamViewData[(size_t) index]; }
    // Finds a row by parameter id with a linear search; on a miss it records a test failure but
    // still returns row 0, so the calling test carries on against the first row.
    int rowOf (const char* id)
    {
        const auto& rows = processor->midiState.midiParamViewData;
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i]->parameter->paramID == id)
                return (int) i;
        ADD_FAILURE() << id;
        return 0;
    }

    Cell* cell (int rowNumber, int columnId)
    {
        // The table list box only holds cell components for rows on screen, so the row is scrolled
        // into view first; the cast yields null for any component that is not an editable cell.
        panel().table.scrollToEnsureRowIsOnscreen (rowNumber);
        return dynamic_cast<Cell*> (panel().table.getCellComponent (columnId, rowNumber));
    }

    // Types into a cell as the user does: double-click opens the editor, the text is typed, return ends it.
    void type (int rowNumber, int columnId, const juce::String& text)
    {
        auto* c = cell (rowNumber, columnId);
        ASSERT_NE (c, nullptr) << rowNumber << " " << columnId;
        c->showEditor();
        auto* editor = c->getCurrentTextEditor();
        ASSERT_NE (editor, nullptr);
        // Passing false sends no change notification while typing; hideEditor(false) then keeps
        // the text, and committing it is what the panel acts on.
        editor->setText (text, false);
        c->hideEditor (false);
    }

    juce::String cellText (int rowNumber, int columnId)
    {
        // Reads what the on-screen cell shows, unlike panel().getCellText, which reports the model
        // text; "<no cell>" makes a missing component fail the comparison visibly.
        auto* c = cell (rowNumber, columnId);
        return c != nullptr ? c->getText() : juce::String ("<no cell>");
    }

    void sendControlChange (int channel, int controller, int value)
    {
        // Plays one 64-sample block of silence carrying a single controller event at sample 0;
        // channels are 1-based as juce::MidiMessage expects.
        juce::AudioBuffer<float> buffer (2, 64);
        buffer.clear();
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::controllerEvent (channel, controller, value), 0);
        processor->processBlock (buffer, midi);
    }

    // The parameter's normalised value, so controller value 127 reads as 1.0 and 0 reads as 0.0.
    float valueOf (int rowNumber) { return row (rowNumber).parameter->getValue(); }

    OwnedLookAndFeel<AmpLookAndFeel> lookAndFeel;
    std::unique_ptr<MidiSettingsFullScreenContainer> container;
};
} // namespace

TEST_F (MidiPanelTest, TableOfEveryMappableParameter)
{
    auto& p = panel();
    // 36 mappable parameters, one row each, in both the panel's model and the table.
    ASSERT_EQ (p.getNumRows(), 36);
    EXPECT_EQ (p.table.getNumRows(), 36);

    auto& header = p.table.getHeader();
    ASSERT_EQ (header.getNumColumns (true), 3);
    // Column id, title and width, in display order.
    const struct { int id; const char* title; int width; } columns[] = {
        { 1, "Parameter", 200 }, { 2, "Channel", 100 }, { 3, "CC Nr.", 100 }
    };
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (header.getColumnIdOfIndex (i, true), columns[i].id);
        EXPECT_EQ (header.getColumnName (columns[i].id), columns[i].title);
        EXPECT_EQ (header.getColumnWidth (columns[i].id), columns[i].width);
    }
    EXPECT_EQ (p.table.getRowHeight(), 32);

    // Every row starts on any channel with no controller; what does not exist says so.
    for (int r = 0; r < 36; ++r)
    {
        EXPECT_EQ (p.getCellText (channelColumn, r), "Omni");
        EXPECT_EQ (p.getCellText (controllerColumn, r), "Not set");
    }
    // Besides the model text, the on-screen cells of the first and last rows agree.
    EXPECT_EQ (cellText (0, channelColumn), "Omni");
    EXPECT_EQ (cellText (35, controllerColumn), "Not set");
    // A row past the end, a negative row and column id 1 all give "Error", and column 1 has no
    // cell component.
    EXPECT_EQ (p.getCellText (channelColumn, 36), "Error");
    EXPECT_EQ (p.getCellText (controllerColumn, -1), "Error");
    EXPECT_EQ (p.getCellText (1, 0), "Error");
    EXPECT_EQ (p.table.getCellComponent (1, 0), nullptr);
}

TEST_F (MidiPanelTest, TypedNumbersInBothColumns)
{
    // What each column stores for what is typed, and what the cell then shows.
    const struct { const char* typed; int channel; int controller; } table[] = {
        { "17", 0, 17 },        { "-3", 0, 0 },        { "0", 0, 0 },          { "128", 0, 0 },
        { "12abc", 12, 12 },    { "Omni", 0, 0 },      { "99999999999", 0, 0 }, { "-99999999999", 0, 0 },
        { "4294967301", 0, 0 }, { " 16", 16, 16 },     { "+1", 1, 1 },          { "127", 0, 127 },
        { "", 0, 0 },
    };
    const int r = 3;
    for (const auto& row : table)
    {
        SCOPED_TRACE (row.typed);
        // From a mapped start, so every entry is a change the cell reports.
        type (r, channelColumn, "9");
        type (r, controllerColumn, "99");
        ASSERT_EQ (this->row (r).chNr, 9);
        ASSERT_EQ (this->row (r).ccNr, 99);

        type (r, channelColumn, row.typed);
        EXPECT_EQ (this->row (r).chNr, row.channel);
        // A channel of 0 shows as "Omni", and a controller of 0 shows as "Not set".
        EXPECT_EQ (cellText (r, channelColumn), row.channel == 0 ? juce::String ("Omni") : juce::String (row.channel));

        type (r, controllerColumn, row.typed);
        EXPECT_EQ (this->row (r).ccNr, row.controller);
        EXPECT_EQ (cellText (r, controllerColumn),
                   row.controller == 0 ? juce::String ("Not set") : juce::String (row.controller));

        // The mapping holds exactly what the row holds.
        const auto mappings = processor->midiState.midiMappings.getMappings();
        // Only this row has been edited, so there is exactly one mapping, and a 0 controller
        // leaves that mapping in the list rather than removing it.
        ASSERT_EQ (mappings.size(), 1u);
        EXPECT_EQ (mappings[0].parameter, this->row (r).parameter);
        EXPECT_EQ (mappings[0].chNr, row.channel);
        EXPECT_EQ (mappings[0].ccNr, row.controller);
    }
}

TEST_F (MidiPanelTest, ChannelWaitsForTheControllerThenOneMappingChanges)
{
    const int r = rowOf (ZarvoIds::drive);
    auto& mappings = processor->midiState.midiMappings;

    // Setting only the channel updates the row but creates no mapping; the mapping appears once a
    // controller is typed, and it takes the channel already chosen.
    type (r, channelColumn, "5");
    EXPECT_EQ (row (r).chNr, 5);
    EXPECT_EQ (mappings.size(), 0);
    EXPECT_EQ (cellText (r, channelColumn), "5");

    type (r, controllerColumn, "20");
    ASSERT_EQ (mappings.size(), 1);
    EXPECT_EQ (mappings.getMappings()[0].ccNr, 20);
    EXPECT_EQ (mappings.getMappings()[0].chNr, 5);

    // A new controller changes the mapping there is; a channel too.
    type (r, controllerColumn, "64");
    type (r, channelColumn, "Omni");
    ASSERT_EQ (mappings.size(), 1);
    EXPECT_EQ (mappings.getMappings()[0].ccNr, 64);
    EXPECT_EQ (mappings.getMappings()[0].chNr, 0);

    // Another row gets a mapping of its own.
    type (rowOf (ZarvoIds::bass), controllerColumn, "65");
    EXPECT_EQ (mappings.size(), 2);
    // Out-of-range rows and columns change nothing.
    panel().applyEdit (36, controllerColumn, "7");
    panel().applyEdit (-1, channelColumn, "7");
    // Column 1 is the parameter name column, which accepts no edit.
    panel().applyEdit (r, 1, "7");
    EXPECT_EQ (mappings.size(), 2);
    // The first mapping is still the drive row's, with controller 64.
    EXPECT_EQ (mappings.getMappings()[0].ccNr, 64);
}

TEST_F (MidiPanelTest, TableMappingsMoveTheParameterInTheNextBlockAndClearingStopsThem)
{
    const int r = rowOf (ZarvoIds::drive);

    // The row's channel is still Omni, so controller 20 moves the parameter on channel 3 and
    // channel 1 alike.
    type (r, controllerColumn, "20");
    sendControlChange (3, 20, 127);
    EXPECT_FLOAT_EQ (valueOf (r), 1.0f);
    sendControlChange (1, 20, 0);
    EXPECT_FLOAT_EQ (valueOf (r), 0.0f);

    // On its channel only.
    type (r, channelColumn, "2");
    // With channel 2 set, a message on channel 1 leaves the value at 0.
    sendControlChange (1, 20, 127);
    EXPECT_FLOAT_EQ (valueOf (r), 0.0f);
    sendControlChange (2, 20, 127);
    EXPECT_FLOAT_EQ (valueOf (r), 1.0f);

    // Cleared: no controller moves it, bank select (controller 0) included.
    type (r, controllerColumn, "0");
    EXPECT_EQ (cellText (r, controllerColumn), "Not set");
    // The value stays at the 1.0 left by the channel 2 message, whichever controller or channel
    // then sends 13.
    for (const int controller : { 20, 0 })
        for (const int channel : { 1, 2 })
        {
            sendControlChange (channel, controller, 13);
            EXPECT_FLOAT_EQ (valueOf (r), 1.0f) << controller << " " << channel;
        }
}

TEST_F (MidiPanelTest, LastControlChangeLine)
{
    auto& label = panel().lastControlChangeLabel;
    // Calling timerCallback directly means each check sees exactly one tick's update.
    panel().timerCallback();
    EXPECT_EQ (label.getText(), "");

    sendControlChange (1, 7, 127);
    panel().timerCallback();
    // The line gives the controller, then the value, then the 1-based channel.
    EXPECT_EQ (label.getText(), "Last control change: 7 127 on channel: 1");

    sendControlChange (16, 74, 0);
    panel().timerCallback();
    EXPECT_EQ (label.getText(), "Last control change: 74 0 on channel: 16");

    // Bank select (controller 0) is not shown.
    sendControlChange (1, 0, 5);
    panel().timerCallback();
    // Controller 0 empties the line instead of leaving the previous message shown.
    EXPECT_EQ (label.getText(), "");

    // A tick that finds nothing new repaints nothing.
    {
        RepaintCounter repaints (panel());
        panel().timerCallback();
        EXPECT_EQ (repaints.count(), 0);
    }

    // A zero last argument gives an empty line.
    EXPECT_EQ (MidiSettingsComponent::getLastControlChangeText (7, 127, 0), "");
    EXPECT_EQ (label.getFont().getHeight(), 14.0f);
    EXPECT_EQ (label.getJustificationType(), juce::Justification::right);
}

TEST_F (MidiPanelTest, TimerRunsOnlyWhileShownAndTheCloseButtonHidesTheVeil)
{
    auto& p = panel();
    EXPECT_TRUE (p.isVisible());
    EXPECT_TRUE (p.isTimerRunning());
    EXPECT_EQ (p.getTimerInterval(), 83);

    // The line is up to date as soon as the panel shows.
    container->setVisible (false);
    EXPECT_FALSE (p.isVisible());
    EXPECT_FALSE (p.isTimerRunning());
    // While the panel is hidden the message is only processed; the label is already current at the
    // next check without any tick, so showing the panel refreshes it.
    sendControlChange (2, 11, 64);
    container->setVisible (true);
    EXPECT_EQ (p.lastControlChangeLabel.getText(), "Last control change: 11 64 on channel: 2");

    // Clicking the close button hides the whole container, not just the panel, and the timer stops
    // with it.
    clickAt (*p.closeButton, p.closeButton->getLocalBounds().getCentre());
    EXPECT_FALSE (container->isVisible());
    EXPECT_FALSE (p.isTimerRunning());
}

TEST_F (MidiPanelTest, RestoredMappingsShowWhenThePanelOpens)
{
    const int r = rowOf (ZarvoIds::bass);
    // Hidden first, so the restore arrives while the panel is not shown and the cells must pick it
    // up when it opens.
    container->setVisible (false);
    // State XML naming the bass parameter with controller 33 on channel 4.
    const char* xml = R"(<ZarvoTarnu><UserMidiSettings><MidiMapping ccNr="33" chNr="4" parameterName="bass"/></UserMidiSettings></ZarvoTarnu>)";
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (juce::String (xml)), block);
    processor->setStateInformation (block.getData(), (int) block.getSize());
    // The row is checked only after pumping the message loop, so the restore is allowed to reach
    // the row model through queued messages.
    pumpMessages (20);
    ASSERT_EQ (row (r).ccNr, 33);

    container->setVisible (true);
    EXPECT_EQ (cellText (r, controllerColumn), "33");
    EXPECT_EQ (cellText (r, channelColumn), "4");
}

TEST_F (MidiPanelTest, LayoutInTheDesignAndInASmallVeil)
{
    auto& p = panel();
    // In the 1600 by 900 container the 900 by 660 panel is centred: (1600 - 900) / 2 = 350 and
    // (900 - 660) / 2 = 120.
    EXPECT_EQ (p.getBounds(), juce::Rectangle<int> (350, 120, 900, 660));
    // A 16-pixel margin gives 900 - 2 * 16 = 868 width, and the label sits 20 below the table, at
    // 16 + 588 + 20 = 624.
    EXPECT_EQ (p.table.getBounds(), juce::Rectangle<int> (16, 16, 868, 588));
    EXPECT_EQ (p.lastControlChangeLabel.getBounds(), juce::Rectangle<int> (16, 624, 868, 20));
    EXPECT_EQ (p.closeButton->getBounds(), juce::Rectangle<int> (856, 17, 24, 24));

    // The panel keeps its size in a smaller container, and a negative offset becomes 0. At 800 by
    // 450 it sits at 0, 0. At 1000 by 600 it is centred across, (1000 - 900) / 2 = 50, while (600
    // - 660) / 2 would be negative and becomes 0.
    container->setBounds (0, 0, 800, 450);
    EXPECT_EQ (p.getBounds(), juce::Rectangle<int> (0, 0, 900, 660));
    container->setBounds (0, 0, 1000, 600);
    EXPECT_EQ (p.getBounds(), juce::Rectangle<int> (50, 0, 900, 660));
}

// The points are in container coordinates: the container's centre, and the panel's top-left pixel
// (350, 120) and bottom-right pixel (1249, 779), which is 350 + 900 - 1 and 120 + 660 - 1.
TEST_F (MidiPanelTest, VeilClosesOnAClickOutsideThePanelOnly)
{
    // Inside: the table's cells and header, the line under it, the panel's corners.
    expectVeilClosesOnClicksOutsideOnly (*container, panel(),
                                         { { 800, 450 }, { 500, 150 }, { 800, 760 }, { 350, 120 }, { 1249, 779 } });
}

TEST_F (MidiPanelTest, PaintsNamesNumbersAndItsFrame)
{
    // A mapping is typed first so a controller number is among what gets painted.
    type (rowOf (ZarvoIds::drive), controllerColumn, "20");
    const auto picture = paintComponent (*container);
    const juce::Point<int> origin (350, 120);

    // The veil darkens by half; the panel's frame and background; the header.
    EXPECT_EQ (picture.getPixelAt (5, 5).getARGB(), 0x80000000u);
    // Pixel (5, 5) lies on the veil outside the panel; the panel's leftmost column carries the
    // frame colour, and 8 pixels in is the background.
    EXPECT_EQ (picture.getPixelAt (origin.x, origin.y + 300).getARGB(), MidiSettingsComponent::lightColour);
    EXPECT_EQ (picture.getPixelAt (origin.x + 8, origin.y + 300).getARGB(), MidiSettingsComponent::backgroundColour);
    // 450 pixels into the table and 5 below its top lands in the header.
    EXPECT_EQ (picture.getPixelAt (origin.x + 16 + 450, origin.y + 16 + 5).getARGB(), MidiSettingsComponent::headerColour);

    // The name column holds light text on the dark background; the row's own background stays dark.
    const int headerHeight = panel().table.getHeaderHeight();
    // The first row's name cell: 2 pixels in from the table's left, 196 wide inside the 200-wide
    // name column, one 32-pixel row high, just below the header.
    const juce::Rectangle<int> firstName (origin.x + 16 + 2, origin.y + 16 + headerHeight, 196, 32);
    EXPECT_GT (maximumAlpha (picture, firstName), 0);
    EXPECT_FALSE (isUniform (picture, juce::Colour (MidiSettingsComponent::backgroundColour), firstName));
    // 420 pixels into the table is past the three columns' combined 400 width, so that stretch of
    // the row shows only background.
    EXPECT_TRUE (isUniform (picture, juce::Colour (MidiSettingsComponent::backgroundColour),
                            firstName.withX (origin.x + 16 + 420).withWidth (400)));
}

// The message thread types mappings into the table while an audio thread plays blocks full of controller
// messages: the audio thread follows the table without waiting, and ends on the last mapping typed.
TEST_F (MidiPanelTest, CrossThreadTableEditsReachTheAudioThread)
{
    const int driveRow = rowOf (ZarvoIds::drive);
    const int bassRow = rowOf (ZarvoIds::bass);

    std::atomic<bool> done { false };
    std::atomic<int> blocks { 0 };
    // The audio thread plays blocks until done is set. Each block carries controllers 20 to 23 on
    // channel 1 at sample positions 20 to 23, with a value cycling through 0 to 99 by round.
    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, 64);
        juce::MidiBuffer midi;
        // Reserves room in the MIDI buffer once, before the loop adds events each round.
        midi.ensureSize (256);
        for (int round = 0; ! done.load(); ++round)
        {
            buffer.clear();
            midi.clear();
            for (int controller = 20; controller < 24; ++controller)
                midi.addEvent (juce::MidiMessage::controllerEvent (1, controller, round % 100), controller);
            processor->processBlock (buffer, midi);
            ++blocks;
        }
    });

    // At least 200 rounds of edits, and more until the audio thread has played 100 blocks, so the
    // edits run alongside many blocks.
    for (int i = 0; i < 200 || blocks.load() < 100; ++i)
    {
        // Drive and bass cycle through controllers 20 to 23 one step apart, and bass's channel
        // cycles through 0 (Omni), 1 and 2.
        type (driveRow, controllerColumn, juce::String (20 + i % 4));
        type (bassRow, controllerColumn, juce::String (20 + (i + 1) % 4));
        type (bassRow, channelColumn, juce::String (i % 3));
    }
    // Last: drive on 22, bass cleared.
    type (driveRow, controllerColumn, "22");
    type (bassRow, controllerColumn, "0");
    done = true;
    // After join no more blocks run, so the checks below see only the final table state.
    audio.join();

    // Both rows keep a mapping, and bass's mapping now has controller 0.
    EXPECT_EQ (processor->midiState.midiMappings.size(), 2);
    // Bass gets a known value so that any unwanted move would show.
    row (bassRow).parameter->setValueNotifyingHost (0.25f);
    for (const int controller : { 20, 21, 23, 22 })
        sendControlChange (1, controller, controller == 22 ? 127 : 0);
    EXPECT_FLOAT_EQ (valueOf (driveRow), 1.0f);
    EXPECT_FLOAT_EQ (valueOf (bassRow), 0.25f);
}
