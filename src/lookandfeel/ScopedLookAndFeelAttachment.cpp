#include "lookandfeel/ScopedLookAndFeelAttachment.h"

ScopedLookAndFeelAttachment::ScopedLookAndFeelAttachment (juce::Component& c, juce::LookAndFeel& l)
    : component (&c), lookAndFeel (&l)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED
    c.setLookAndFeel (&l);
}

ScopedLookAndFeelAttachment::ScopedLookAndFeelAttachment (juce::LookAndFeel& l) : lookAndFeel (&l), asDefault (true)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED
    juce::LookAndFeel::setDefaultLookAndFeel (&l);
}

ScopedLookAndFeelAttachment::~ScopedLookAndFeelAttachment() { reset(); }

void ScopedLookAndFeelAttachment::reset()
{
    if (! attached)
        return;
    attached = false;

    auto* attachedLookAndFeel = lookAndFeel.get();
    lookAndFeel = nullptr;

    // The look-and-feel was destroyed while attached: it must outlive this attachment (declare it earlier).
    jassert (attachedLookAndFeel != nullptr);
    if (attachedLookAndFeel == nullptr)
        return;

    if (asDefault)
    {
        // Without a message manager the framework's desktop, which holds the default, is gone already.
        if (juce::MessageManager::getInstanceWithoutCreating() != nullptr
            && &juce::LookAndFeel::getDefaultLookAndFeel() == attachedLookAndFeel)
            juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        return;
    }

    if (auto* c = component.getComponent(); c != nullptr && &c->getLookAndFeel() == attachedLookAndFeel)
        c->setLookAndFeel (nullptr);
    component = nullptr;
}
