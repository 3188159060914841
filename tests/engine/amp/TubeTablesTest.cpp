/*
 * Pins the 24 built-in tube tables against copied reference data. Tables 0 to 11 span -5..5 at 200
 * points per unit and tables 12 to 23 span -42..42 at 23.8095, each with 2001 entries. The tests
 * check the header layout, exact sampled entries, strict decrease, and how tables 2n and 2n+1
 * agree and then part.
 */
#include "model/ZarvoConstants.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>

using ZarvoTubes::tubeTables;

namespace
{
// The reference `k` and the entries at every 500th index of one table, compared by exact float
// equality.
struct Fixed
{
    float k;
    float entries[5]; // 0, 500, 1000, 1500, 2000
};

const Fixed fixedData[24] = {
    { 16264.863f, { 338.49683f, 275.3536f, 133.59596f, 112.99665f, 106.65429f } },
    { 4424.043f, { 338.49683f, 275.3536f, 142.27621f, 124.58502f, 118.529236f } },
    { 31628.566f, { 238.03917f, 156.57855f, 77.83633f, 67.83252f, 64.79106f } },
    { 8602.97f, { 238.03917f, 156.57855f, 82.112236f, 73.436264f, 70.500336f } },
    { 16367.2295f, { 255.07993f, 163.68227f, 58.900887f, 44.416355f, 40.12113f } },
    { 4451.8867f, { 255.07993f, 163.68227f, 65.109474f, 52.500286f, 48.246998f } },
    { 23405.139f, { 339.75684f, 290.2662f, 159.91309f, 141.33168f, 135.59102f } },
    { 6366.1978f, { 339.75684f, 290.2662f, 167.73479f, 151.7921f, 146.32927f } },
    { 19343.09f, { 244.10661f, 160.84276f, 54.633514f, 37.765213f, 32.724876f } },
    { 5261.3203f, { 244.10661f, 160.84276f, 61.630917f, 47.259678f, 42.2801f } },
    { 20352.295f, { 339.87717f, 294.76242f, 160.45805f, 141.22743f, 135.28421f } },
    { 5535.824f, { 339.87717f, 294.76242f, 168.55156f, 152.05418f, 146.4004f } },
    { 19834.863f, { 380.27667f, 275.5648f, 150.06305f, 146.57007f, 146.00679f } },
    { 5395.083f, { 380.27667f, 275.5648f, 150.81935f, 147.61465f, 147.05452f } },
    { 13223.242f, { 413.5527f, 290.89108f, 118.62719f, 113.89589f, 113.13724f } },
    { 3596.722f, { 413.5527f, 290.89108f, 119.6573f, 115.306076f, 114.54937f } },
    { 27535.457f, { 467.58273f, 412.6102f, 165.77333f, 157.82834f, 156.54877f } },
    { 7489.6445f, { 467.58273f, 412.6102f, 167.49536f, 160.20262f, 158.92926f } },
    { 20897.445f, { 352.51288f, 237.04343f, 110.8334f, 107.54498f, 107.016495f } },
    { 5684.105f, { 352.51288f, 237.04343f, 111.547874f, 108.5264f, 107.99992f } },
    { 15297.477f, { 332.65372f, 231.32042f, 104.18257f, 100.49103f, 99.895905f } },
    { 4160.9136f, { 332.65372f, 231.32042f, 104.98198f, 101.59484f, 101.00292f } },
    { 13528.981f, { 345.98688f, 223.78969f, 61.455917f, 56.408104f, 55.59755f } },
    { 3679.883f, { 345.98688f, 223.78969f, 62.55189f, 57.914326f, 57.10619f } },
};
} // namespace

TEST (TubeTables, HeadersAreFiveThirtyTwoBitFields)
{
    // Five 4-byte header fields and then 2001 4-byte entries: 20 + 8004 = 8024 bytes, with the
    // entries starting at offset 20.
    EXPECT_EQ (sizeof (ZarvoTubes::TubeTable), 5u * 4u + 2001u * 4u);
    EXPECT_EQ (offsetof (ZarvoTubes::TubeTable, entries), 20u);

    for (int t = 0; t < 24; ++t)
    {
        const auto& table = tubeTables[t];
        const bool triode = t < 12;
        EXPECT_EQ (table.lo, triode ? -5.0f : -42.0f) << t;
        EXPECT_EQ (table.hi, triode ? 5.0f : 42.0f) << t;
        // The stored single-precision 23.8095, not 2000/84.
        EXPECT_EQ (table.pointsPerUnit, triode ? 200.0f : 23.8095f) << t;
        EXPECT_EQ (table.count, 2001) << t;
        EXPECT_EQ (table.k, fixedData[t].k) << t;
    }
}

TEST (TubeTables, SampleEntriesAreExact)
{
    for (int t = 0; t < 24; ++t)
        for (int s = 0; s < 5; ++s)
            EXPECT_EQ (tubeTables[t].entries[s * 500], fixedData[t].entries[s]) << "table " << t << " entry " << s * 500;
}

// An `ASSERT` here ends the whole test at the first entry that fails to fall, rather than
// reporting all 2000 steps of every table.
TEST (TubeTables, EveryTableDecreasesStrictly)
{
    for (int t = 0; t < 24; ++t)
        for (int j = 0; j < 2000; ++j)
            ASSERT_GT (tubeTables[t].entries[j], tubeTables[t].entries[j + 1]) << "table " << t << " entry " << j;
}

TEST (TubeTables, PairsAreEqualUpToTheSplitThenTheOddTableLiesAbove)
{
    for (int pair = 0; pair < 12; ++pair)
    {
        const auto& even = tubeTables[2 * pair];
        const auto& odd = tubeTables[2 * pair + 1];

        // Counts the leading entries the two tables share; it stays -1 if entry 0 already differs.
        int lastEqual = -1;
        while (lastEqual + 1 < 2001 && even.entries[lastEqual + 1] == odd.entries[lastEqual + 1])
            ++lastEqual;

        const bool triode = pair < 6;
        EXPECT_GE (lastEqual, triode ? 438 : 939) << pair;
        EXPECT_LE (lastEqual, triode ? 532 : 949) << pair;

        // Converts the split index back to an input voltage: triode index 500 gives -5 + 500 / 200
        // = -2.5, and pentode index 945 gives about -42 + 39.69 = -2.31.
        const double splitInput = even.lo + lastEqual / (double) even.pointsPerUnit;
        EXPECT_GE (splitInput, -2.8) << pair;
        EXPECT_LE (splitInput, -2.1) << pair;

        // Past the split, every entry of the odd table must be strictly greater than the even
        // table's.
        for (int j = lastEqual + 1; j < 2001; ++j)
            ASSERT_GT (odd.entries[j], even.entries[j]) << "pair " << pair << " entry " << j;

        // The even table's input low-pass is 125/34 times the odd one's.
        EXPECT_NEAR ((double) even.k / (double) odd.k, 125.0 / 34.0, 125.0 / 34.0 * 1e-6) << pair;
    }
}
