/*
 * Measures the processor's voicing through offline renders: every factory preset over one
 * reference input, each model at a neutral setting across its drive travel, and one knob swept
 * over chosen values. Each measurement calls renderOffline and reads levels, loudness and spectral
 * balance from the rendered output. THD comes from a separate render of a 220 Hz sine.
 * neutralChoice builds the fixed setting that models are compared at, and the format functions
 * only turn the rows the measure functions return into Markdown table text.
 */
#include "VoicingTable.h"

#include "model/ZarvoConstants.h"

#include <algorithm>

namespace zarvo::render
{
namespace
{
// Renders the choice and measures the whole output. If the render fails, it returns
// default-constructed Levels and leaves `*keep` as it was, so the caller's buffer stays empty and
// the loudness and balance measured on it come from no samples.
Levels renderLevels (const MonoSignal& input, const RenderChoice& choice, juce::AudioBuffer<float>* keep = nullptr)
{
    auto result = renderOffline (input, choice);
    if (result.error.isNotEmpty())
        return {};
    if (keep != nullptr)
        *keep = result.output;
    return measureLevels (result.output);
}
} // namespace

// Thirteen overrides: drive and master as given, the four tone knobs at 0.5, every pedal off, and
// the cabinet on or off. No preset is set, and the microphones are not overridden.
RenderChoice neutralChoice (int model, double drive, double master, bool cabinet)
{
    RenderChoice choice;
    choice.model = model;
    choice.overrides = { { ZarvoIds::drive, (float) drive },        { ZarvoIds::master, (float) master },
                         { ZarvoIds::bass, 0.5f },                  { ZarvoIds::middle, 0.5f },
                         { ZarvoIds::trebble, 0.5f },               { ZarvoIds::presence, 0.5f },
                         { ZarvoIds::odOn, 0.0f },                  { ZarvoIds::ngOn, 0.0f },
                         { ZarvoIds::compressorOn, 0.0f },          { ZarvoIds::chorusOn, 0.0f },
                         { ZarvoIds::dlyOn, 0.0f },                 { ZarvoIds::reverbOn, 0.0f },
                         { ZarvoIds::cabOn, cabinet ? 1.0f : 0.0f } };
    return choice;
}

// Model-major order. Every preset yields one row even when its render fails, but only successful
// renders get measurements and a call to `each`.
std::vector<PresetRow> measureFactoryPresets (const MonoSignal& input,
                                              const std::function<void (const PresetRow&, const juce::AudioBuffer<float>&)>& each,
                                              double tailSeconds)
{
    std::vector<PresetRow> rows;
    const auto models = listModels();
    for (int m = 0; m < (int) models.size(); ++m)
        for (int p = 0; p < models[(size_t) m].factoryPresets.size(); ++p)
        {
            RenderChoice choice;
            choice.model = m;
            choice.preset = p;
            auto result = renderOffline (input, choice, tailSeconds);
            PresetRow row;
            row.model = m;
            row.modelName = models[(size_t) m].name;
            row.preset = p;
            row.presetName = models[(size_t) m].factoryPresets[p];
            if (result.error.isEmpty())
            {
                // Only the first input-length samples are measured, so the tail adds nothing to
                // the levels or loudness.
                row.levels = measureLevels (result.output, 0, (int) input.samples.size());
                row.loudness = measureLoudness (result.output, input.sampleRate, 0, (int) input.samples.size());
                // Refers to the output's first two channels cut to the input's length, so the
                // spectral balance also leaves the tail out.
                juce::AudioBuffer<float> span (result.output.getArrayOfWritePointers(), 2, (int) input.samples.size());
                row.balance = measureSpectralBalance (span, input.sampleRate);
                if (each)
                    each (row, result.output);
            }
            rows.push_back (row);
        }
    return rows;
}

bool presetTargetsMet (const std::vector<PresetRow>& rows)
{
    // Each row must meet both the loudness window (-17 LUFS ± 1.5 LU) and the true-peak ceiling.
    // An empty list passes.
    return std::all_of (rows.begin(), rows.end(), [] (const PresetRow& r) { return r.levelOk() && r.peakOk(); });
}

juce::String formatPresetTable (const std::vector<PresetRow>& rows)
{
    juce::String out;
    // The number columns are right-aligned. The last column names whichever targets a row missed,
    // or "ok".
    out << "| model | preset | LUFS | true peak dBTP | RMS dBFS | peak dBFS | crest dB | <150 Hz dB | >6 kHz dB | "
           "targets |\n"
        << "|---|---|---:|---:|---:|---:|---:|---:|---:|---|\n";
    for (const auto& r : rows)
        out << "| " << r.modelName << " | " << r.presetName << " | " << juce::String (r.loudness.integratedLufs, 1)
            << " | " << juce::String (r.loudness.truePeakDb, 1) << " | " << juce::String (r.levels.rmsDb, 1) << " | "
            << juce::String (r.levels.peakDb, 1) << " | " << juce::String (r.levels.crestDb(), 1) << " | "
            << juce::String (r.balance.lowShareDb, 1) << " | " << juce::String (r.balance.highShareDb, 1) << " | "
            << (r.levelOk() ? (r.peakOk() ? "ok" : "PEAK") : (r.peakOk() ? "LOUDNESS" : "LOUDNESS, PEAK")) << " |\n";
    return out;
}

double measureThd (const RenderChoice& choice, double sampleRate)
{
    // One second of a 220 Hz sine at -12 dBFS.
    const MonoSignal sine { makeSine (220.0, -12.0, 1.0, sampleRate), sampleRate };
    const auto result = renderOffline (sine, choice);
    // A failed render reads as 0 % THD.
    if (result.error.isNotEmpty())
        return 0.0;
    // The last half second: the tone has settled.
    const int length = (int) std::lround (0.5 * sampleRate);
    const int start = result.output.getNumSamples() - length;
    return thdPercent (result.output.getReadPointer (0, start), length, sampleRate, 220.0);
}

std::vector<SweepPoint> sweepKnob (const MonoSignal& input, const RenderChoice& base, const juce::String& knob,
                                   const std::vector<double>& values)
{
    std::vector<SweepPoint> points;
    for (double value : values)
    {
        auto choice = base;
        // Each value is appended after the base overrides, so the knob entry comes last.
        choice.overrides.push_back ({ knob, (float) value });
        SweepPoint point;
        point.value = value;
        juce::AudioBuffer<float> output;
        point.levels = renderLevels (input, choice, &output);
        point.loudness = measureLoudness (output, input.sampleRate);
        point.balance = measureSpectralBalance (output, input.sampleRate);
        // Pushed only after the input render, so only the THD render runs without the cabinet,
        // with the same knob value.
        choice.overrides.push_back ({ ZarvoIds::cabOn, 0.0f });
        point.thdPercent = measureThd (choice, input.sampleRate);
        points.push_back (point);
    }
    return points;
}

juce::String formatSweepTable (const juce::String& knob, const std::vector<SweepPoint>& points)
{
    juce::String out;
    out << "| " << knob
        << " | LUFS | true peak dBTP | RMS dBFS | peak dBFS | crest dB | THD 220 Hz % | <150 Hz dB | >6 kHz dB |\n"
        << "|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n";
    for (const auto& p : points)
        out << "| " << juce::String (p.value, 2) << " | " << juce::String (p.loudness.integratedLufs, 1) << " | "
            << juce::String (p.loudness.truePeakDb, 1) << " | " << juce::String (p.levels.rmsDb, 1) << " | "
            << juce::String (p.levels.peakDb, 1) << " | " << juce::String (p.levels.crestDb(), 1) << " | "
            << juce::String (p.thdPercent, 1) << " | " << juce::String (p.balance.lowShareDb, 1) << " | "
            << juce::String (p.balance.highShareDb, 1) << " |\n";
    return out;
}

std::vector<ModelRow> measureModels (const MonoSignal& input)
{
    std::vector<ModelRow> rows;
    const auto models = listModels();
    for (int m = 0; m < (int) models.size(); ++m)
    {
        ModelRow row;
        row.name = models[(size_t) m].name;
        // Three renders at drive 0, 0.5 and 1 give the table rows. Each point also costs a THD
        // render and two master renders.
        for (double drive : { 0.0, 0.5, 1.0 })
        {
            DrivePoint point;
            point.drive = drive;
            juce::AudioBuffer<float> output;
            point.levels = renderLevels (input, neutralChoice (m, drive), &output);
            point.loudness = measureLoudness (output, input.sampleRate);
            point.balance = measureSpectralBalance (output, input.sampleRate);
            point.thdPercent = measureThd (neutralChoice (m, drive, 0.5, false), input.sampleRate);
            // RMS at master 1 minus RMS at master 0.25. For example, -10 dBFS and -22 dBFS give 12
            // dB.
            point.masterSpanDb = renderLevels (input, neutralChoice (m, drive, 1.0)).rmsDb
                                 - renderLevels (input, neutralChoice (m, drive, 0.25)).rmsDb;
            row.points.push_back (point);
        }
        // Drive 0.3 and 0.7 are the settings at which the clean THD limit and the high-gain THD
        // floor are judged.
        row.thdAt03 = measureThd (neutralChoice (m, 0.3, 0.5, false), input.sampleRate);
        row.thdAt07 = measureThd (neutralChoice (m, 0.7, 0.5, false), input.sampleRate);

        double lowest = 1000.0, highest = -1000.0;
        // Eleven drive steps. step / 10.0 gives exactly 0, 0.5 and 1 at those steps, so the three
        // rendered points are found and reused, and only eight new renders are made.
        for (int step = 0; step <= 10; ++step)
        {
            const double drive = step / 10.0;
            auto found = std::find_if (row.points.begin(), row.points.end(),
                                       [drive] (const DrivePoint& p) { return std::abs (p.drive - drive) < 1.0e-9; });
            const double rms = found != row.points.end() ? found->levels.rmsDb
                                                         : renderLevels (input, neutralChoice (m, drive)).rmsDb;
            lowest = std::min (lowest, rms);
            highest = std::max (highest, rms);
        }
        // For example, if the highest RMS is -14 dBFS and the lowest is -19 dBFS, the spread is 5
        // dB, within the 6 dB target. The ±1000 start values are replaced at the first step.
        row.driveSweepSpreadDb = highest - lowest;
        rows.push_back (row);
    }
    return rows;
}

juce::String formatModelTable (const std::vector<ModelRow>& rows)
{
    juce::String out;
    // Two tables: one row per model and drive point, then one row per model with its THD checks
    // and drive spread.
    out << "| model | drive | LUFS | true peak dBTP | RMS dBFS | crest dB | THD 220 Hz % | master 0.25->1 dB | <150 Hz dB | "
           ">6 kHz dB |\n"
        << "|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n";
    for (const auto& r : rows)
        for (const auto& p : r.points)
            out << "| " << r.name << " | " << juce::String (p.drive, 1) << " | "
                << juce::String (p.loudness.integratedLufs, 1) << " | " << juce::String (p.loudness.truePeakDb, 1)
                << " | " << juce::String (p.levels.rmsDb, 1) << " | " << juce::String (p.levels.crestDb(), 1) << " | "
                << juce::String (p.thdPercent, 1) << " | " << juce::String (p.masterSpanDb, 1) << " | " << juce::String (p.balance.lowShareDb, 1) << " | "
                << juce::String (p.balance.highShareDb, 1) << " |\n";
    out << "\n| model | THD at drive 0.3 % | THD at drive 0.7 % | level spread over drive 0..1 dB |\n"
        << "|---|---:|---:|---:|\n";
    for (const auto& r : rows)
        out << "| " << r.name << " | " << juce::String (r.thdAt03, 1) << " | " << juce::String (r.thdAt07, 1) << " | "
            << juce::String (r.driveSweepSpreadDb, 1) << " |\n";
    return out;
}
} // namespace zarvo::render
