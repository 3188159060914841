// ZarvoSnapshot: pictures of the interface, drawn offline. Each mode is one entry of the table below.

#include "SnapshotModes.h"

#include <iostream>

namespace
{
const SnapshotMode modes[] = {
    { "controls", "OUT.png", "the contact sheet of the controls drawn by the look-and-feels", drawControlsSheet },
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
