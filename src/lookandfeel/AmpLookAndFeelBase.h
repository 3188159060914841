#pragma once

#include "lookandfeel/PictureCache.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <string>

// Base of every look-and-feel of the editor. It carries the naming of the knob filmstrips, which the amplifier
// knobs and the pedal knobs share.
class AmpLookAndFeelBase : public juce::LookAndFeel_V4
{
public:
    // The embedded identifier of one filmstrip frame: the set prefix (in identifier form, such as "krvn_knob_00"),
    // then trunc (value * 59) in decimal with at least two digits, then "_png". Values 0..1 give frames 00 to 59;
    // 59 is reached only at exactly 1. A value that is not a number counts as 0.
    static std::string getKnobImageName (const std::string& prefix, float value);

protected:
    // Draws the frame of the set `prefix` for a knob's proportional position, unscaled with its top-left corner
    // at (0, 0). A frame that is not embedded or does not decode draws nothing. Builds the name on the stack
    // and takes the picture from the picture cache, so a paint allocates nothing once the frame has been
    // decoded.
    void drawKnobFrame (juce::Graphics& g, const char* prefix, float proportionalPosition);

    // The decoded pictures every look-and-feel draws from; held as long as the look-and-feel lives.
    PictureCache::Holder pictureCache;
};
