#pragma once

#include <juce_core/juce_core.h>

namespace zarvo::test
{
// "call: what the system said (errno N)".
juce::String systemError (const char* call, int error);

// Gives the calling process a mount namespace of its own, so that what it mounts nobody else sees and it goes
// with the process: as a user who may (root), else in a user namespace of its own where this user keeps its own
// user and group numbers. Call while the process has one thread only (a child scenario's set-up). Empty when it
// worked (`how` then says which way), else why not.
juce::String enterMountNamespace (juce::String& how);

// Mounts an empty tmpfs of `megabytes` on `folder` (an existing folder) in the process's own mount namespace,
// read-only when asked. Empty when it worked, else why not.
juce::String mountEmptyTmpfs (const char* folder, int megabytes, bool readOnly, const char* mode = "0700");
} // namespace zarvo::test
