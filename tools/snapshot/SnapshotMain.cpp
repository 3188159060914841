// ZarvoSnapshot: pictures of the interface, drawn offline. Each mode is one entry of the table below.

#include "SnapshotModes.h"

#include <cstdlib>
#include <iostream>

namespace
{
const SnapshotMode modes[] = {
    { "controls", "OUT.png", "the contact sheet of the controls drawn by the look-and-feels", drawControlsSheet },
    { "editor", "OUT.png [--size WxH | --host-size WxH] [--model NUMBER|NAME] [--preset NUMBER|NAME] [--show cab|pedalboard|tuner|midi]...\n"
      "      [--set PARAMETER=VALUE]... [--bypass 1|2]... [--mic SLOT=MICROPHONE]...\n"
      "      [--play IN.wav [--until SECONDS]]",
      "the editor as a user sees it (default 1200x675, the first model's default preset, factory presets only);\n"
      "      --size goes through the editor's own limits, --host-size is taken as it is, as a host may impose it;\n"
      "      each --show clicks that button in turn; --set sets a parameter over the preset (such as\n"
      "      cab_mic_1_angle=0.7), --bypass bypasses a cabinet slot, --mic gives a slot another microphone (from 0);\n"
      "      --play plays a WAV file (up to SECONDS) through the processor with them open, so the tuner reads it",
      drawEditor },
};

void printUsage()
{
    std::cerr << "usage: ZarvoSnapshot MODE ARGUMENTS\n\n";
    for (const auto& mode : modes)
        std::cerr << "  ZarvoSnapshot " << mode.name << " " << mode.arguments << "\n      " << mode.description << "\n";
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc < 2)
    {
        printUsage();
        return 2;
    }

    const juce::String name (argv[1]);
    juce::StringArray arguments;
    for (int i = 2; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));

    // The pictures are drawn offline. Given no display, the framework would look for one at ":0.0" anyway and
    // could find somebody else's server there (a virtual display of a test running beside this program, ended
    // while this one draws): a name the X library refuses without connecting keeps this program to itself.
    if (const char* display = std::getenv ("DISPLAY"); display == nullptr || *display == 0)
        ::setenv ("DISPLAY", "none", 1);

    for (const auto& mode : modes)
        if (name == mode.name)
        {
            const juce::ScopedJuceInitialiser_GUI framework;
            return mode.run (arguments);
        }

    std::cerr << "Unknown mode '" << name << "'\n\n";
    printUsage();
    return 2;
}
