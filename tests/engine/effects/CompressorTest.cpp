#include "engine/effects/CompressorPedal.h"
#include "engine/effects/EffectsTestSupport.h"
#include "model/ZarvoConstants.h"

using namespace zarvo::test;

namespace
{
class CompressorTest : public ProcessorFixture
{
protected:
    void SetUp() override
    {
        ProcessorFixture::SetUp();
        compressor.attachParameters (&processor->parameterTree);
        compressor.prepare ({ 48000.0, 512, 1 });
    }

    CompressorPedal compressor;
};
} // namespace

// Ratio 4 above a threshold of −(20 + 30c) dB, then +12c dB of make-up; steady levels after 2 s.
TEST_F (CompressorTest, SteadyStateLevels)
{
    const struct { float compression; double inputDb, outputDb; } cases[] = {
        { 0.0f, 0.0, -15.0 },    // 20 dB over −20 dB, a quarter of it left
        { 0.0f, -12.0, -18.0 },
        { 0.0f, -30.0, -30.0 },  // below the threshold: untouched
        { 1.0f, 0.0, -25.5 },    // −50 + 50/4 + 12
        { 1.0f, -30.0, -33.0 },  // −50 + 20/4 + 12
        { 1.0f, -60.0, -48.0 },  // below: only the make-up
        { 0.5f, 0.0, -20.25 },   // threshold −35: −35 + 35/4 + 6
    };
    for (const auto& c : cases)
    {
        setParameter (ZarvoIds::compressorCompression, c.compression);
        compressor.prepare ({ 48000.0, 512, 1 });
        const float level = (float) std::pow (10.0, c.inputDb / 20.0);
        const auto out = runMono (compressor, constantSignal (96000, level), 512);
        EXPECT_NEAR (toDecibels (out.back()), c.outputDb, 0.05)
            << "compression " << c.compression << " input " << c.inputDb << " dB";
    }
}

TEST_F (CompressorTest, FixedBallistics)
{
    // A step from −40 dB to 0 dB at compression 0: settling to the compressed level takes the 60 ms
    // attack, not an instant.
    setParameter (ZarvoIds::compressorCompression, 0.0f);
    auto in = constantSignal (48000, 0.01f);
    std::fill (in.begin() + 24000, in.end(), 1.0f);
    const auto out = runMono (compressor, in, 512);
    EXPECT_GT (out[24000 + 48], 0.5f);                      // 1 ms in: still nearly uncompressed
    EXPECT_NEAR (toDecibels (out.back()), -15.0, 0.1);      // 0.5 s in: settled
}
