// The options for playing a response whatever blocks the host sends, side by side: the framework convolution
// prepared for the block it gets (what it costs at its best) and for the stages' bound (512), its non-uniform
// form with a short head, and the partitioned engine the system plays on, by response length and call size.
// Run: build/bench/ZarvoBench --convolutions

#include "engine/convolution/NonUniformConvolver.h"

#include <juce_dsp/juce_dsp.h>

#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

namespace
{
double cpuSeconds()
{
    timespec ts {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &ts);
    return (double) ts.tv_sec + (double) ts.tv_nsec * 1.0e-9;
}

// Nanoseconds per sample of `work` over `seconds` of 48 kHz audio in calls of `call` samples; the best of three.
double nsPerSample (int call, double seconds, const std::function<void (float*, int)>& work)
{
    std::vector<float> buffer ((size_t) call);
    juce::Random random (3);
    const int calls = (int) (48000.0 * seconds / call) + 1;
    double best = 1.0e9;
    for (int round = 0; round < 3; ++round)
    {
        const double start = cpuSeconds();
        for (int c = 0; c < calls; ++c)
        {
            for (auto& x : buffer)
                x = random.nextFloat() - 0.5f;
            work (buffer.data(), call);
        }
        best = std::min (best, (cpuSeconds() - start) / ((double) calls * call) * 1.0e9);
    }
    return best;
}

// A framework convolution prepared for `prepared` samples (0: the call size), uniform or with a head of
// `head` samples, fed calls in pieces no longer than it was prepared for.
double frameworkCost (const std::vector<float>& response, int prepared, int head, int call, double seconds)
{
    const int maximum = prepared > 0 ? prepared : call;
    auto convolution = head > 0 ? std::make_unique<juce::dsp::Convolution> (juce::dsp::Convolution::NonUniform { head })
                                : std::make_unique<juce::dsp::Convolution>();
    juce::AudioBuffer<float> samples (1, (int) response.size());
    samples.copyFrom (0, 0, response.data(), (int) response.size());
    convolution->loadImpulseResponse (std::move (samples), 48000.0, juce::dsp::Convolution::Stereo::no,
                                      juce::dsp::Convolution::Trim::no, juce::dsp::Convolution::Normalise::no);
    convolution->prepare ({ 48000.0, (juce::uint32) maximum, 1 });
    return nsPerSample (call, seconds, [&] (float* x, int n) {
        for (int start = 0; start < n; start += maximum)
        {
            float* piece = x + start;
            juce::dsp::AudioBlock<float> block (&piece, 1, (size_t) std::min (maximum, n - start));
            convolution->process (juce::dsp::ProcessContextReplacing<float> (block));
        }
    });
}
} // namespace

void printConvolutionTable (double seconds)
{
    juce::ScopedNoDenormals noDenormals;
    const int calls[] = { 32, 128, 512 };
    std::printf ("\nconvolution at 48000 Hz, ns/sample by call size (responses: the delay's 480, an EQ band's 1920,"
                 " a cabinet position's 9600 samples)\n");

    for (int length : { 480, 1920, 9600 })
    {
        std::vector<float> response ((size_t) length);
        juce::Random random (length);
        for (int i = 0; i < length; ++i)
            response[(size_t) i] = (random.nextFloat() - 0.5f) * std::exp (-3.0f * (float) i / (float) length);

        std::printf ("\nresponse of %d samples%*s", length, 30, "");
        for (int call : calls)
            std::printf (" %8d", call);
        std::printf ("\n");

        const auto row = [&] (const char* name, const std::function<double (int)>& cost) {
            std::printf ("  %-48s", name);
            for (int call : calls)
                std::printf (" %8.1f", cost (call));
            std::printf ("\n");
            std::fflush (stdout);
        };
        row ("framework, prepared for the call", [&] (int call) { return frameworkCost (response, 0, 0, call, seconds); });
        row ("framework, prepared for 512", [&] (int call) { return frameworkCost (response, 512, 0, call, seconds); });
        row ("framework, prepared for 8192", [&] (int call) { return frameworkCost (response, 8192, 0, call, seconds); });
        row ("framework, prepared for 32, head of 512", [&] (int call) { return frameworkCost (response, 32, 512, call, seconds); });
        row ("framework, prepared for 64, head of 512", [&] (int call) { return frameworkCost (response, 64, 512, call, seconds); });
        row ("framework, prepared for 128, head of 1024", [&] (int call) { return frameworkCost (response, 128, 1024, call, seconds); });

        juce::String layout;
        for (const auto& level : NonUniformConvolver::layoutFor (length))
            layout << " " << level.blockSize << "x" << level.partitions;
        const auto name = "partitioned (64 direct," + layout.toStdString() + ")";
        row (name.c_str(), [&] (int call) {
            NonUniformConvolver convolver (response.data(), length);
            return nsPerSample (call, seconds, [&] (float* x, int n) { convolver.process (x, x, n); });
        });
    }
}
