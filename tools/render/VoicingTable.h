#pragma once

#include "AudioFiles.h"
#include "Loudness.h"
#include "Measurements.h"
#include "OfflineRender.h"

#include <functional>
#include <vector>

namespace zarvo::render
{
// The voicing targets every factory preset is held to, on the synthesised guitar and on the recorded one:
// one integrated loudness for all of them, so that switching presets does not jump in level (distortion
// moves energy where the ear is most sensitive, so equal RMS is not equal loudness), and headroom below
// clipping between the samples after the converter.
namespace targets
{
constexpr double presetLoudnessLufs = -17.0;
constexpr double presetLoudnessToleranceLu = 1.5;
constexpr double presetTruePeakCeilingDb = -1.0;
constexpr double cleanThdLimitPercent = 3.0;     // the clean model at drive 0.3
constexpr double highGainThdFloorPercent = 20.0; // the high-gain models at drive 0.7
constexpr double driveSweepSpreadDb = 6.0;       // output level across drive 0..1 at a fixed master
} // namespace targets

// One factory preset played over the reference input.
struct PresetRow
{
    int model = 0;
    juce::String modelName;
    int preset = 0;
    juce::String presetName;
    Levels levels;
    Loudness loudness;
    SpectralBalance balance;

    bool levelOk() const
    {
        return std::abs (loudness.integratedLufs - targets::presetLoudnessLufs) <= targets::presetLoudnessToleranceLu;
    }
    bool peakOk() const { return loudness.truePeakDb < targets::presetTruePeakCeilingDb; }
};

// Renders every factory preset of every model over `input`; `each` sees every output (with `tailSeconds` of
// tail; the levels are measured over the input's length only).
std::vector<PresetRow> measureFactoryPresets (
    const MonoSignal& input,
    const std::function<void (const PresetRow&, const juce::AudioBuffer<float>&)>& each = nullptr,
    double tailSeconds = 0.0);
juce::String formatPresetTable (const std::vector<PresetRow>& rows);
bool presetTargetsMet (const std::vector<PresetRow>& rows);

// The neutral setting a model is measured at: its default preset's cabinet and microphones, every knob but
// drive and master at the centre, every pedal off.
RenderChoice neutralChoice (int model, double drive, double master = 0.5, bool cabinet = true);

// One model at one drive setting.
struct DrivePoint
{
    double drive = 0.0;
    Levels levels;           // reference input, master 0.5
    Loudness loudness;
    double thdPercent = 0.0; // 220 Hz sine at -12 dBFS, cabinet off
    double masterSpanDb = 0.0; // output level at master 1 minus at master 0.25
    SpectralBalance balance;
};

struct ModelRow
{
    juce::String name;
    std::vector<DrivePoint> points; // drive 0, 0.5, 1
    double thdAt03 = 0.0, thdAt07 = 0.0;
    double driveSweepSpreadDb = 0.0; // highest minus lowest output level over drive 0, 0.1, .. 1 at master 0.5
};

std::vector<ModelRow> measureModels (const MonoSignal& input);
juce::String formatModelTable (const std::vector<ModelRow>& rows);

// The THD of a 220 Hz sine at -12 dBFS played through a choice (the cabinet as the choice sets it).
double measureThd (const RenderChoice& choice, double sampleRate = 48000.0);

// One knob moved over its travel with everything else as `base` sets it: levels, loudness and spectrum on the
// input, and the THD of the 220 Hz sine with the cabinet off.
struct SweepPoint
{
    double value = 0.0;
    Levels levels;
    Loudness loudness;
    SpectralBalance balance;
    double thdPercent = 0.0;
};
std::vector<SweepPoint> sweepKnob (const MonoSignal& input, const RenderChoice& base, const juce::String& knob,
                                   const std::vector<double>& values);
juce::String formatSweepTable (const juce::String& knob, const std::vector<SweepPoint>& points);
} // namespace zarvo::render
