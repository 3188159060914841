#include "ui/MidiSettingsComponent.h"

#include "engine/midi/MidiState.h"
#include "lookandfeel/CustomFont.h"
#include "model/XmlReading.h"

MidiSettingsComponent::MidiSettingsComponent (MidiState& state)
    : midiState (state), cellFont (getCustomFont().withHeight (16.0f))
{
    // The model is set once the rows it reads are there.
    table.setModel (this);
    table.setColour (juce::ListBox::backgroundColourId, juce::Colour (backgroundColour));
    table.setOutlineThickness (0);
    table.setRowHeight (32);
    table.getVerticalScrollBar().setColour (juce::ScrollBar::thumbColourId, juce::Colour (0xffffffff));
    auto& header = table.getHeader();
    header.setColour (juce::TableHeaderComponent::backgroundColourId, juce::Colour (headerColour));
    header.setColour (juce::TableHeaderComponent::textColourId, juce::Colour (lightColour));

    const auto columnFlags = juce::TableHeaderComponent::notResizableOrSortable;
    header.addColumn ("Parameter", parameterColumn, 200, 50, 400, columnFlags, -1);
    header.addColumn ("Channel", channelColumn, 100, 50, 400, columnFlags, -1);
    header.addColumn ("CC Nr.", controllerColumn, 100, 50, 400, columnFlags, -1);
    addAndMakeVisible (table);

    lastControlChangeLabel.setJustificationType (juce::Justification::right);
    lastControlChangeLabel.setFont (getCustomFont().withHeight (14.0f));
    addAndMakeVisible (lastControlChangeLabel);

    closeButton = std::make_unique<CloseWindowButton>();
    closeButton->addListener (this);
    addAndMakeVisible (*closeButton);
}

MidiSettingsComponent::~MidiSettingsComponent()
{
    stopTimer();
    closeButton->removeListener (this);
    // The cells refer to this component: they go while it is whole.
    table.setModel (nullptr);
}

void MidiSettingsComponent::visibilityChanged()
{
    if (! isVisible())
    {
        stopTimer();
        return;
    }

    startTimer (timerIntervalMs);
    timerCallback();
    // A state restored while the panel was closed shows at once.
    table.updateContent();
    table.repaint();
}

void MidiSettingsComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (backgroundColour));
    g.setColour (juce::Colour (lightColour));
    g.drawRect (getLocalBounds(), 1);
}

void MidiSettingsComponent::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    table.setBounds (16, 16, w - 32, h - 72);
    lastControlChangeLabel.setBounds (16, h - 36, w - 32, 20);
    closeButton->setBounds (w - 44, 17, 24, 24);
}

void MidiSettingsComponent::buttonClicked (juce::Button* button)
{
    if (button == closeButton.get())
        if (auto* parent = getParentComponent())
            parent->setVisible (false);
}

void MidiSettingsComponent::timerCallback()
{
    // The label repaints only when the text changes.
    lastControlChangeLabel.setText (getLastControlChangeText(), juce::dontSendNotification);
}

juce::String MidiSettingsComponent::getLastControlChangeText (int ccNumber, int ccValue, int channel)
{
    if (ccNumber < 1 || channel < 1)
        return {};
    return "Last control change: " + juce::String (ccNumber) + " " + juce::String (ccValue) + " on channel: "
           + juce::String (channel);
}

juce::String MidiSettingsComponent::getLastControlChangeText() const
{
    // Three separate atomics: the line may pair numbers of two messages, which is harmless here.
    return getLastControlChangeText (midiState.lastCcNumber.load(), midiState.lastCcValue.load(),
                                     midiState.lastCcChannel.load());
}

int MidiSettingsComponent::getNumRows()
{
    return (int) midiState.midiParamViewData.size();
}

void MidiSettingsComponent::paintRowBackground (juce::Graphics&, int, int, int, bool)
{
    // Rows have no background of their own, and a selected row is not highlighted.
}

void MidiSettingsComponent::paintCell (juce::Graphics& g, int rowNumber, int columnId, int width, int height, bool)
{
    const auto& rows = midiState.midiParamViewData;
    if (rowNumber < 0 || rowNumber >= (int) rows.size() || rows[(size_t) rowNumber] == nullptr)
        return;

    juce::String text;
    if (columnId == parameterColumn)
    {
        if (const auto* parameter = rows[(size_t) rowNumber]->parameter)
            text = parameter->name;
    }
    else if (columnId == channelColumn || columnId == controllerColumn)
    {
        text = getCellText (columnId, rowNumber);
    }

    g.setColour (juce::Colour (lightColour));
    g.setFont (cellFont);
    g.drawText (text, 2, 0, width - 4, height, juce::Justification::centredLeft, true);
}

juce::Component* MidiSettingsComponent::refreshComponentForCell (int rowNumber, int columnId, bool,
                                                                 juce::Component* existingComponentToUpdate)
{
    if (columnId != channelColumn && columnId != controllerColumn)
    {
        delete existingComponentToUpdate;
        return nullptr;
    }

    auto* cell = dynamic_cast<EditableTextCustomComponent*> (existingComponentToUpdate);
    if (cell == nullptr)
    {
        delete existingComponentToUpdate;
        cell = new EditableTextCustomComponent (*this);
    }
    cell->setRowAndColumn (rowNumber, columnId);
    return cell;
}

juce::String MidiSettingsComponent::getCellText (int columnId, int rowNumber) const
{
    const auto& rows = midiState.midiParamViewData;
    if (rowNumber < 0 || rowNumber >= (int) rows.size() || rows[(size_t) rowNumber] == nullptr)
        return "Error";

    const auto& row = *rows[(size_t) rowNumber];
    if (columnId == channelColumn)
        return row.chNr < 1 ? juce::String ("Omni") : juce::String (row.chNr);
    if (columnId == controllerColumn)
        return row.ccNr < 1 ? juce::String ("Not set") : juce::String (row.ccNr);
    return "Error";
}

void MidiSettingsComponent::applyEdit (int rowNumber, int columnId, const juce::String& text)
{
    // Read as C's atoi reads, but an overlong number saturates (and so counts as out of range) instead of
    // overflowing into some other number.
    const int number = XmlReading::parseIntLikeAtoi (text);

    auto& rows = midiState.midiParamViewData;
    if (rowNumber < 0 || rowNumber >= (int) rows.size() || rows[(size_t) rowNumber] == nullptr)
        return;

    auto& row = *rows[(size_t) rowNumber];
    if (columnId == channelColumn)
        row.chNr = number >= 0 && number <= 16 ? number : 0;
    else if (columnId == controllerColumn)
        row.ccNr = number >= 1 && number <= 127 ? number : 0;
    else
        return;

    if (row.parameter == nullptr)
        return;

    // The parameter's mapping takes both numbers at once (a controller of 0 leaves it inactive); without one,
    // a mapping is made as soon as the row has a controller. A channel typed first waits in the row. The list
    // publishes every change for the audio thread, which never waits for it.
    midiState.midiMappings.changeOrAdd (row.parameter, row.ccNr, row.chNr, false);
}

MidiSettingsComponent::EditableTextCustomComponent::EditableTextCustomComponent (MidiSettingsComponent& o) : owner (o)
{
    // Double-click to edit; leaving the cell keeps what was typed.
    setEditable (false, true, false);
}

void MidiSettingsComponent::EditableTextCustomComponent::mouseDown (const juce::MouseEvent& event)
{
    owner.table.selectRowsBasedOnModifierKeys (row, event.mods, false);
}

void MidiSettingsComponent::EditableTextCustomComponent::textWasEdited()
{
    owner.applyEdit (row, columnId, getText());
    // The cell shows what was stored, not what was typed, so it never shows a mapping that does not exist.
    setText (owner.getCellText (columnId, row), juce::dontSendNotification);
}

void MidiSettingsComponent::EditableTextCustomComponent::setRowAndColumn (int newRow, int newColumnId)
{
    row = newRow;
    columnId = newColumnId;
    setText (owner.getCellText (columnId, row), juce::dontSendNotification);
}
