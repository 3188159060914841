#include "lookandfeel/AmpLookAndFeelBase.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
struct NameCase
{
    float value;
    const char* expected;
};

// 0.5 * 59 = 29.5 and 0.999 * 59 = 58.94 truncate: frame 59 is reached only at the very top.
const NameCase nameCases[] = {
    { 0.0f, "krvn_knob_0000_png" },
    { 0.5f, "krvn_knob_0029_png" },
    { 0.999f, "krvn_knob_0058_png" },
    { 1.0f, "krvn_knob_0059_png" },
    { 1.0f / 59.0f, "krvn_knob_0001_png" },
    { 10.0f / 59.0f, "krvn_knob_0010_png" },
};

TEST (KnobImageName, TruncatesTheFrameNumberAndPadsItToTwoDigits)
{
    for (const auto& c : nameCases)
        EXPECT_EQ (AmpLookAndFeelBase::getKnobImageName ("krvn_knob_00", c.value), c.expected) << c.value;
}

TEST (KnobImageName, KeepsThePrefixAsGiven)
{
    EXPECT_EQ (AmpLookAndFeelBase::getKnobImageName ("", 0.5f), "29_png");
    EXPECT_EQ (AmpLookAndFeelBase::getKnobImageName ("PEDALKNOB00", 1.0f), "PEDALKNOB0059_png");
    EXPECT_EQ (AmpLookAndFeelBase::getKnobImageName ("_6171_knob_00", 0.0f), "_6171_knob_0000_png");
}

TEST (KnobImageName, OutOfRangeValuesNameNoFrameAndNeverOverflow)
{
    EXPECT_EQ (AmpLookAndFeelBase::getKnobImageName ("p", 2.0f), "p118_png");
    EXPECT_EQ (AmpLookAndFeelBase::getKnobImageName ("p", -0.5f), "p-29_png");
    EXPECT_EQ (AmpLookAndFeelBase::getKnobImageName ("p", std::numeric_limits<float>::quiet_NaN()), "p00_png");
    EXPECT_EQ (AmpLookAndFeelBase::getKnobImageName ("p", std::numeric_limits<float>::infinity()),
               "p1000000000000000_png");
}
} // namespace
