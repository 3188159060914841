// What the editor costs the message thread: a full repaint of the whole editor into an image with the software
// renderer, at the smallest, default and largest sizes and at two sizes a host may impose, and the message
// thread's CPU time while the editor is open and idle. Run: build/bench/ZarvoBench --editor [--quick]

#include "engine/ZarvoAudioProcessor.h"
#include "ui/ZarvoAudioProcessorEditor.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace
{
double threadCpuSeconds()
{
    timespec ts {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &ts);
    return (double) ts.tv_sec + (double) ts.tv_nsec * 1.0e-9;
}

double wallSeconds() { return juce::Time::getMillisecondCounterHiRes() * 1.0e-3; }

// The median wall time of one full repaint of `editor` into an image of its size.
double fullRepaintMilliseconds (juce::Component& editor, int repeats)
{
    juce::Image image (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true, juce::SoftwareImageType());
    std::vector<double> times;
    for (int i = 0; i < repeats; ++i)
    {
        juce::Graphics g (image);
        const double start = wallSeconds();
        editor.paintEntireComponent (g, true);
        times.push_back ((wallSeconds() - start) * 1000.0);
    }
    std::sort (times.begin(), times.end());
    return times[times.size() / 2];
}
} // namespace

void printEditorCosts (bool quick)
{
    ZarvoAudioProcessor processor;
    processor.setPlayConfigDetails (2, 2, 48000.0, 128);
    processor.prepareToPlay (48000.0, 128);
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());

    std::printf ("%-44s %10s\n", "editor case", "ms");
    // The last two are sizes a host may impose: the design at the scale of 1200x675, on the ground around it.
    for (const auto [w, h] : { std::pair { 800, 450 }, { 1200, 675 }, { 1600, 900 }, { 1500, 675 }, { 1200, 800 } })
    {
        editor->setSize (w, h);
        fullRepaintMilliseconds (*editor, 3); // pictures into the picture cache first
        const auto label = "full repaint " + std::to_string (w) + "x" + std::to_string (h) + (w * 9 != h * 16 ? " (imposed)" : "");
        std::printf ("%-44s %10.2f\n", label.c_str(), fullRepaintMilliseconds (*editor, quick ? 9 : 31));
    }

    // The cabinet view, with its picture and both microphones scaled, in place of the amplifier view.
    auto& main = dynamic_cast<ZarvoAudioProcessorEditor&> (*editor).getMainComponent();
    main.buttonClicked (&main.cabButton);
    main.animator.cancelAllAnimations (true);
    editor->setSize (1200, 675);
    fullRepaintMilliseconds (*editor, 3);
    std::printf ("%-44s %10.2f\n", "full repaint 1200x675, cabinet view", fullRepaintMilliseconds (*editor, quick ? 9 : 31));

    // Idle: the message loop runs with the editor open and nothing changing; every timer of the editor and
    // the processor runs as it would in a host.
    editor->setSize (1200, 675);
    const double idleSeconds = quick ? 2.0 : 10.0;
    const double cpuStart = threadCpuSeconds();
    const double wallStart = wallSeconds();
    // The plain dispatch loop waits for messages as an application's does (a loop run for a set time polls
    // every millisecond instead); it can run only once per process, so this comes last.
    juce::Timer::callAfterDelay ((int) (idleSeconds * 1000.0), [] { juce::MessageManager::getInstance()->stopDispatchLoop(); });
    juce::MessageManager::getInstance()->runDispatchLoop();
    const double cpu = threadCpuSeconds() - cpuStart;
    const double wall = wallSeconds() - wallStart;
    const auto label = "idle message thread, " + std::to_string ((int) idleSeconds) + " s (% of a core)";
    std::printf ("%-44s %10.3f\n", label.c_str(), cpu / wall * 100.0);

    processor.editorBeingDeleted (editor.get());
    editor.reset();
    processor.releaseResources();
}
