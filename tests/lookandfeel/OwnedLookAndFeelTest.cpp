/*
 * Checks the lifetime rules of OwnedLookAndFeel and ScopedLookAndFeelAttachment by counting
 * assertion lines in the framework's log. A holder attaches its look-and-feel to components and
 * can install it as the default. When it goes, components that outlive it fall back to the
 * default, a component given another look-and-feel meanwhile keeps it, and a default installed
 * meanwhile stays. The fixture clears the log before each test and resets the default after it.
 * The last test shows that the wrong orders do log, so zero counts elsewhere mean something.
 */
#include "lookandfeel/AmpLookAndFeel.h"
#include "lookandfeel/EffectsLookAndFeel.h"
#include "lookandfeel/OwnedLookAndFeel.h"
#include "lookandfeel/ScopedLookAndFeelAttachment.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

using namespace zarvo::test;

namespace
{
// The framework asserts (a logged line in these builds) when a look-and-feel is destroyed while a component or
// the default still points at it; the attachment asserts when its look-and-feel went before it.
int lookAndFeelAssertions() { return logger().countStartingWith ("JUCE Assertion failure in juce_LookAndFeel.cpp"); }
// Counts failures reported from the attachment's own source file.
int attachmentAssertions()
{
    return logger().countStartingWith ("JUCE Assertion failure in ScopedLookAndFeelAttachment.cpp");
}

// The framework's current default, which components fall back to once a holder is gone.
juce::LookAndFeel* frameworkDefault() { return &juce::LookAndFeel::getDefaultLookAndFeel(); }

// The holder declared last is destroyed first, while the members that the owner's own lookAndFeelChanged uses
// still exist.
struct OwnerWithHolderLast : public juce::Component
{
    OwnerWithHolderLast()
    {
        addAndMakeVisible (child);
        lookAndFeel.attachTo (*this);
        lookAndFeel.attachTo (child);
    }

    // Records each look-and-feel the owner sees, so the test can check that the last one was the
    // holder's.
    void lookAndFeelChanged() override { seen.push_back (&getLookAndFeel()); }

    juce::Label child;
    std::vector<juce::LookAndFeel*> seen;
    OwnedLookAndFeel<AmpLookAndFeel> lookAndFeel;
};

// The holder declared first (as the editor declares its look-and-feel) is destroyed after the children.
struct OwnerWithHolderFirst : public juce::Component
{
    OwnerWithHolderFirst()
    {
        lookAndFeel.attachTo (*this);
        addAndMakeVisible (label);
        addAndMakeVisible (box);
        boxLookAndFeel.attachTo (box);
    }

    OwnedLookAndFeel<AmpLookAndFeel> lookAndFeel;
    OwnedLookAndFeel<EffectsLookAndFeel> boxLookAndFeel;
    juce::Label label;
    juce::ComboBox box;
};

// Clearing the log per test keeps counts from leaking between tests, and resetting the default
// removes any default a test left behind.
class OwnedLookAndFeelTest : public ::testing::Test
{
protected:
    void SetUp() override { logger().clear(); }
    void TearDown() override { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }
};

// Both member orders must tear down without a single assertion.
TEST_F (OwnedLookAndFeelTest, OwnersTearDownCleanlyWhateverTheOrderOfTheirMembers)
{
    {
        OwnerWithHolderLast owner;
        EXPECT_EQ (&owner.child.getLookAndFeel(), &owner.lookAndFeel.get());
        EXPECT_EQ (owner.seen.back(), &owner.lookAndFeel.get());
    }
    {
        OwnerWithHolderFirst owner;
        EXPECT_EQ (&owner.label.getLookAndFeel(), &owner.lookAndFeel.get());
        EXPECT_EQ (&owner.box.getLookAndFeel(), &owner.boxLookAndFeel.get());
    }
    EXPECT_EQ (lookAndFeelAssertions(), 0);
    EXPECT_EQ (attachmentAssertions(), 0);
}

// The panel falls back to the default when the holder goes, and its child, which inherits from it,
// follows.
TEST_F (OwnedLookAndFeelTest, AComponentThatOutlivesTheHolderFallsBackToTheDefault)
{
    juce::Component panel;
    juce::Label label;
    panel.addAndMakeVisible (label);
    {
        OwnedLookAndFeel<AmpLookAndFeel> holder;
        holder.attachTo (panel);
        EXPECT_EQ (&label.getLookAndFeel(), &holder.get());
    }
    EXPECT_EQ (&panel.getLookAndFeel(), frameworkDefault());
    EXPECT_EQ (&label.getLookAndFeel(), frameworkDefault());
    EXPECT_EQ (lookAndFeelAssertions(), 0);
}

// detachAll must not touch the destroyed button, and a second call must do nothing.
TEST_F (OwnedLookAndFeelTest, ComponentsThatWentFirstAreSkipped)
{
    OwnedLookAndFeel<AmpLookAndFeel> holder;
    auto button = std::make_unique<juce::TextButton>();
    holder.attachTo (*button);
    button.reset();
    holder.detachAll();
    holder.detachAll();
    EXPECT_EQ (lookAndFeelAssertions(), 0);
}

// The holder leaves the panel alone on destruction because the panel no longer uses the holder's
// look-and-feel.
TEST_F (OwnedLookAndFeelTest, AComponentGivenAnotherLookAndFeelMeanwhileKeepsIt)
{
    AmpLookAndFeel other;
    juce::Component panel;
    {
        OwnedLookAndFeel<EffectsLookAndFeel> holder;
        holder.attachTo (panel);
        panel.setLookAndFeel (&other);
    }
    EXPECT_EQ (&panel.getLookAndFeel(), &other);
    panel.setLookAndFeel (nullptr);
}

// While installed, the holder's look-and-feel is also what an unattached component gets.
TEST_F (OwnedLookAndFeelTest, ADefaultLookAndFeelIsTakenBackBeforeItIsDestroyed)
{
    juce::Component loose;
    {
        OwnedLookAndFeel<AmpLookAndFeel> holder;
        holder.makeDefault();
        EXPECT_EQ (frameworkDefault(), &holder.get());
        EXPECT_EQ (&loose.getLookAndFeel(), &holder.get());
    }
    // Afterwards the default is a V4 look-and-feel of the framework's own, not the holder's.
    EXPECT_NE (dynamic_cast<juce::LookAndFeel_V4*> (frameworkDefault()), nullptr);
    EXPECT_EQ (dynamic_cast<AmpLookAndFeel*> (frameworkDefault()), nullptr);
    EXPECT_EQ (&loose.getLookAndFeel(), frameworkDefault());
    EXPECT_EQ (lookAndFeelAssertions(), 0);

    // A default someone else installed meanwhile stays.
    AmpLookAndFeel other;
    {
        OwnedLookAndFeel<EffectsLookAndFeel> holder;
        holder.makeDefault();
        // Another default is installed before the holder goes, and the holder must not undo it.
        juce::LookAndFeel::setDefaultLookAndFeel (&other);
    }
    EXPECT_EQ (frameworkDefault(), &other);
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

// reset puts the panel back on the default immediately, and the attachment's destruction later
// must not undo a look-and-feel the panel was given after that.
TEST_F (OwnedLookAndFeelTest, AnAttachmentResetsOnceAndEarlyOnRequest)
{
    AmpLookAndFeel lookAndFeel;
    juce::Component panel;
    ScopedLookAndFeelAttachment attachment (panel, lookAndFeel);
    EXPECT_EQ (&panel.getLookAndFeel(), &lookAndFeel);
    attachment.reset();
    EXPECT_EQ (&panel.getLookAndFeel(), frameworkDefault());

    panel.setLookAndFeel (&lookAndFeel);
    attachment.reset(); // does nothing more: the owner's own later choice stays
    EXPECT_EQ (&panel.getLookAndFeel(), &lookAndFeel);
    panel.setLookAndFeel (nullptr);
}

// The faults themselves are loud, so the clean runs above are not clean by accident.
TEST_F (OwnedLookAndFeelTest, ALookAndFeelDestroyedWhileInUseIsReported)
{
    juce::Component panel;
    {
        AmpLookAndFeel lookAndFeel;
        panel.setLookAndFeel (&lookAndFeel);
    }
    // Destroying a look-and-feel a component still uses logs exactly one assertion, and the panel
    // falls back to the default.
    EXPECT_EQ (lookAndFeelAssertions(), 1);
    EXPECT_EQ (&panel.getLookAndFeel(), frameworkDefault());

    struct AttachmentBeforeItsLookAndFeel
    {
        explicit AttachmentBeforeItsLookAndFeel (juce::Component& c)
        {
            attachment = std::make_unique<ScopedLookAndFeelAttachment> (c, lookAndFeel);
        }

        std::unique_ptr<ScopedLookAndFeelAttachment> attachment; // wrong: outlives the look-and-feel
        AmpLookAndFeel lookAndFeel;
    };
    // Cleared so that only the wrong member order's assertions are counted.
    logger().clear();
    {
        AttachmentBeforeItsLookAndFeel wrongOrder (panel);
    }
    // The look-and-feel is destroyed first while the panel still uses it, and then the attachment
    // finds it gone, so each source logs once.
    EXPECT_EQ (lookAndFeelAssertions(), 1);
    EXPECT_EQ (attachmentAssertions(), 1);
}
} // namespace
