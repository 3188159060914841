#pragma once

#include "ui/MainComponent.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

class ZarvoAudioProcessor;

// The plug-in's editor: the 1600 x 900 design of MainComponent scaled to the window, resizable by the user and
// the host within 800 x 450 .. 1600 x 900 at 16:9. A host may impose any other size: the whole design is then
// scaled to fit it and centred, on the interface's dark ground. It opens at the size its predecessor had and
// tells the processor its size at every resize, for the saved state.
class ZarvoAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    explicit ZarvoAudioProcessorEditor (ZarvoAudioProcessor& processor);
    ~ZarvoAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // Called by the processor's refresh jobs on the message thread after a model or preset change or a state
    // restore: the first refreshes the top bar's amplifier-model and preset lists, the second shows the preset
    // choice as not set.
    void updateTopBarLists();
    void showTopBarPresetNotSet();

    MainComponent& getMainComponent() noexcept { return mainComponent; }
    AmpTopBar& getTopBar() noexcept { return mainComponent.getTopBar(); }

    // Where the design goes in an editor of this size: the scale that fits both sides (between 0.5 and 1, the
    // limits of the editor's own sizes) and the top-left corner, in whole pixels, that centres it.
    struct DesignPlacement
    {
        float scale = 1.0f;
        juce::Point<int> origin;

        juce::Rectangle<float> area() const;
    };
    static DesignPlacement placeDesign (int width, int height);

    // The ground around the design where the editor is not 16:9: the dark of the top bar and of the window
    // around it.
    static constexpr juce::uint32 groundColour = 0xff1a1a1a;

    // The size a new editor opens at: the saved size when it fits into the display's user area (a size equal
    // to it fits), else the smallest size. Without a display the default size.
    static juce::Point<int> chooseInitialSize (juce::Point<int> savedSize, std::optional<juce::Rectangle<int>> userArea);
    // The user area of the display marked as main, else of the first display, else none.
    static std::optional<juce::Rectangle<int>> findMainUserArea (const juce::Array<juce::Displays::Display>& displays);

private:
    ZarvoAudioProcessor& audioProcessor;
    MainComponent mainComponent;
    std::unique_ptr<juce::ComponentBoundsConstrainer> constrainer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZarvoAudioProcessorEditor)
};
