#pragma once

#include "lookandfeel/ScopedLookAndFeelAttachment.h"

#include <memory>
#include <vector>

// A look-and-feel together with every place it was set, for the component that owns it. When the holder goes,
// it first takes the look-and-feel off every component it was attached to that still exists, and off the
// framework's default, and only then destroys it. So "a look-and-feel destroyed while something still points at
// it" cannot happen through it, whatever the order of the owner's members:
//
//     class CabSelectionControls : public juce::Component
//     {
//         ...
//         juce::ComboBox cabBox1, micBox1;
//         OwnedLookAndFeel<ComboBoxPopUpOpsitionUpwardsLnF> comboLookAndFeel;
//     };
//     // constructor:  comboLookAndFeel.attachTo (cabBox1);  comboLookAndFeel.attachTo (micBox1);
//     // destructor:   nothing to write
//
// A child destroyed before the holder is skipped; one destroyed after it was detached first. The application's
// window look-and-feel uses makeDefault() the same way.
//
// One case needs care. Attached to the owner itself (MainComponent, EffectsBar), the holder's detaching calls the
// owner's lookAndFeelChanged() and colourChanged(), and repaints it. An owner that overrides those with code
// that uses its other members either declares the holder as its last member (it is then destroyed first), or
// calls detachAll() first thing in its destructor.
//
// Message thread only, like every component.
template <typename LookAndFeelType>
class OwnedLookAndFeel
{
public:
    OwnedLookAndFeel() = default;
    ~OwnedLookAndFeel() { detachAll(); }

    // Sets the look-and-feel on the component (its children without their own inherit it) until the holder goes
    // or detachAll() is called.
    void attachTo (juce::Component& component)
    {
        attachments.push_back (std::make_unique<ScopedLookAndFeelAttachment> (component, lookAndFeel));
    }

    // Makes it the framework's default look-and-feel until the holder goes or detachAll() is called.
    void makeDefault() { attachments.push_back (std::make_unique<ScopedLookAndFeelAttachment> (lookAndFeel)); }

    // Takes the look-and-feel off everything it was attached to, the latest attachment first.
    void detachAll()
    {
        while (! attachments.empty())
            attachments.pop_back();
    }

    LookAndFeelType& get() noexcept { return lookAndFeel; }
    const LookAndFeelType& get() const noexcept { return lookAndFeel; }
    LookAndFeelType* operator->() noexcept { return &lookAndFeel; }
    LookAndFeelType& operator*() noexcept { return lookAndFeel; }

private:
    LookAndFeelType lookAndFeel;
    // Declared after the look-and-feel, so even without the destructor's detachAll they would go first.
    std::vector<std::unique_ptr<ScopedLookAndFeelAttachment>> attachments;

    JUCE_DECLARE_NON_COPYABLE (OwnedLookAndFeel)
    JUCE_DECLARE_NON_MOVEABLE (OwnedLookAndFeel)
};
