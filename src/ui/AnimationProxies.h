#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Whether a component animator may slide a proxy picture in place of the component. The framework's proxy asks
// the display it lies on for its scale: with no display at all (a test or a snapshot without a screen) the
// components must slide themselves.
inline bool canAnimateWithProxies()
{
    return ! juce::Desktop::getInstance().getDisplays().displays.isEmpty();
}
