#pragma once

#include "lookandfeel/CloseWindowButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class MidiState;

// The MIDI mapping table: one row per mappable parameter with its MIDI channel and controller number, which
// the user types into the cells (double-click to edit), and below it the last control change the processor
// received, so the user can find out what a pedal or knob sends. Edits go straight to the processor's
// mappings, which the audio thread follows from its next block.
class MidiSettingsComponent : public juce::Component,
                              public juce::TableListBoxModel,
                              public juce::Button::Listener,
                              public juce::Timer
{
public:
    explicit MidiSettingsComponent (MidiState& midiState);
    ~MidiSettingsComponent() override;

    void visibilityChanged() override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;
    void timerCallback() override;

    int getNumRows() override;
    void paintRowBackground (juce::Graphics&, int rowNumber, int width, int height, bool rowIsSelected) override;
    void paintCell (juce::Graphics&, int rowNumber, int columnId, int width, int height, bool rowIsSelected) override;
    juce::Component* refreshComponentForCell (int rowNumber, int columnId, bool isRowSelected,
                                              juce::Component* existingComponentToUpdate) override;

    // What a channel or controller cell shows for a row: the number, "Omni" for any channel, "Not set" for no
    // controller; "Error" for a row or column that does not exist.
    juce::String getCellText (int columnId, int rowNumber) const;

    // Applies text typed into a channel or controller cell: the row takes the number it reads as (out of range
    // or not a number: any channel, or no controller), and the parameter's mapping follows.
    void applyEdit (int rowNumber, int columnId, const juce::String& text);

    // The line under the table for a control change; empty until one with a controller and channel above 0.
    static juce::String getLastControlChangeText (int ccNumber, int ccValue, int channel);
    juce::String getLastControlChangeText() const;

    // One editable channel or controller cell.
    class EditableTextCustomComponent : public juce::Label
    {
    public:
        explicit EditableTextCustomComponent (MidiSettingsComponent& owner);

        void mouseDown (const juce::MouseEvent&) override;
        void textWasEdited() override;

        // Shows the cell text of this row and column.
        void setRowAndColumn (int newRow, int newColumnId);

        int row = 0;
        int columnId = 0;

    private:
        MidiSettingsComponent& owner;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditableTextCustomComponent)
    };

    enum ColumnIds
    {
        parameterColumn = 1,
        channelColumn = 2,
        controllerColumn = 3
    };

    static constexpr int timerIntervalMs = 83;
    static constexpr juce::uint32 backgroundColour = 0xff1a1a1a;
    static constexpr juce::uint32 lightColour = 0xfff2f2f2;
    static constexpr juce::uint32 headerColour = 0xff303030;

    // Members in construction order; public for the tests, which edit cells and probe the children.
    juce::TableListBox table;
    MidiState& midiState;
    juce::Label lastControlChangeLabel { {}, {} };
    std::unique_ptr<CloseWindowButton> closeButton;
    juce::Font cellFont;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiSettingsComponent)
};
