#pragma once

#include "engine/DspBase.h"

#include <memory>

// Level detector of the noise gate: a peak follower with 1 ms attack and 50 ms release.
struct NoiseGateDetector
{
    explicit NoiseGateDetector (int rate = 48000);

    double ratio = 1.0;
    double envelope = 0.0;
    int sampleRate = 48000;
    double attackCoefficient = 0.0;
    double releaseCoefficient = 0.0;
};

// A downward expander around a pivot level about 18 dB below full scale, in double precision:
// quieter signals are pushed down, louder ones lifted, by an amount the threshold knob sets.
class NoisegatePedal : public DspAMPWrapperBase<float>
{
public:
    NoisegatePedal() = default;
    ~NoisegatePedal() override = default;

    void attachParameters (juce::AudioProcessorValueTreeState* tree) override;

    // Preparation: scratch for blocks of `blockSize` samples, and a fresh detector.
    void prepare (int blockSize, int sampleRate = 48000);

    void process (juce::AudioBuffer<float>& buffer);

    // While the pedal is out: the detector keeps following the signal (without computing any gain), so
    // the gate comes back in at the gain it would have now.
    void followLevel (const juce::AudioBuffer<float>& buffer);

    // The gain for one sample: advances the detector with the sample's level.
    static double computeGain (NoiseGateDetector& detector, double sample);
    static void followLevel (NoiseGateDetector& detector, double sample);

    std::atomic<float>* thresholdValue = nullptr;
    std::unique_ptr<NoiseGateDetector> detector;

    // The detector listens 18 dB hotter than the signal.
    static constexpr double detectorGain = 7.94328;
};
