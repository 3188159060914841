#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Views whose own drawing comes later show a flat area with their name, so the layout around them can be
// seen and tested meanwhile.
inline void paintPlaceholder (juce::Graphics& g, juce::Rectangle<int> area, juce::Colour fill, const juce::String& name)
{
    g.setColour (fill);
    g.fillRect (area);
    g.setColour (juce::Colour (0xfff2f2f2));
    g.setFont (28.0f);
    g.drawText (name, area, juce::Justification::centred, false);
}

// A panel that lies centred on a half-transparent veil covering the whole editor; a click on the veil outside
// the panel hides it. Until the panel's own contents come, it is a flat area with its name.
class VeiledPanelPlaceholder : public juce::Component
{
public:
    VeiledPanelPlaceholder (const juce::String& panelName, int width, int height, juce::Colour fill)
        : name (panelName), panelWidth (width), panelHeight (height), panelFill (fill)
    {
    }

    // Where the panel lies in the veil: centred, never above or left of it.
    juce::Rectangle<int> getPanelBounds() const
    {
        return { juce::jmax (0, (getWidth() - panelWidth) / 2), juce::jmax (0, (getHeight() - panelHeight) / 2),
                 panelWidth, panelHeight };
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colour (0x80000000));
        paintPlaceholder (g, getPanelBounds(), panelFill, name);
    }

    void mouseUp (const juce::MouseEvent& event) override
    {
        if (! getPanelBounds().contains (event.getPosition()))
            setVisible (false);
    }

private:
    juce::String name;
    int panelWidth, panelHeight;
    juce::Colour panelFill;
};
