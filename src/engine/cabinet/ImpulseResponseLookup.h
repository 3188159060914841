#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// Finds the bytes of an impulse response by the name a document or the code gives it: returns them and
// stores the size, or returns null. Used on the message thread only.
using ImpulseResponseLookup = std::function<const char* (const juce::String& name, int& size)>;

// The embedded resource table: a file name with or without "memory:", or a resource identifier.
const char* findEmbeddedImpulseResponse (const juce::String& name, int& size);
