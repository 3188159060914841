#pragma once

#include "support/ComponentPixels.h"

#include <gtest/gtest.h>

namespace zarvo::test
{
// A veil shown over the whole editor with its panel in the middle: clicks at these points inside the panel
// leave it open, a click on the veil just outside the panel and one in the veil's far corner close it.
inline void expectVeilClosesOnClicksOutsideOnly (juce::Component& veil, const juce::Component& panel,
                                                 std::initializer_list<juce::Point<int>> inside)
{
    veil.setVisible (true);
    for (const auto point : inside)
    {
        ASSERT_TRUE (panel.getBounds().contains (point)) << point.toString();
        EXPECT_NE (clickAt (veil, point), &veil) << point.toString();
        EXPECT_TRUE (veil.isVisible()) << point.toString();
    }

    const auto bounds = panel.getBounds();
    for (const auto outside : { juce::Point<int> (bounds.getX() - 1, bounds.getCentreY()),
                                juce::Point<int> (veil.getWidth() - 5, veil.getHeight() - 5) })
    {
        veil.setVisible (true);
        EXPECT_EQ (clickAt (veil, outside), &veil) << outside.toString();
        EXPECT_FALSE (veil.isVisible()) << outside.toString();
    }
}
} // namespace zarvo::test
