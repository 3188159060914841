// ZarvoRender: plays WAV files through the processor offline, renders every factory preset, and prints the
// voicing measurements. A developer tool: run it without arguments for its usage.

#include "AudioFiles.h"
#include "Measurements.h"
#include "OfflineRender.h"
#include "ReferenceGuitar.h"
#include "VoicingTable.h"

#include <juce_events/juce_events.h>

#include <cstdio>
#include <cstdlib>

using namespace zarvo::render;

namespace
{
// Printed when no command is given (exit status 2) and for an unknown command, which also keeps
// status 2.
void usage()
{
    std::printf (
        "usage:\n"
        "  ZarvoRender list\n"
        "      the amplifier models and their factory presets, numbered\n"
        "  ZarvoRender make-di [--excerpt] [--rate HZ] OUT.wav\n"
        "      writes the synthesised guitar DI (peak -12 dBFS)\n"
        "  ZarvoRender render [--model M] [--preset P] [--set id=value]... [--tail S] [--block N] IN.wav OUT.wav\n"
        "      plays IN through a model and preset (number or name; default: model 0, its default preset),\n"
        "      with parameters set over the preset; OUT is stereo 24-bit, latency removed, S seconds of tail (1)\n"
        "  ZarvoRender presets [--tail S] IN.wav [OUTDIR]\n"
        "      plays IN through every factory preset of every model, prints loudness, levels and spectra against\n"
        "      the voicing targets, and writes OUTDIR/<model>-<nn>-<preset>.wav when OUTDIR is given\n"
        "  ZarvoRender sweep [--model M] [--preset P] [--set id=value]... [--knob ID] IN.wav\n"
        "      moves one knob (default drive) from 0 to 1 in tenths, everything else as the preset sets it (without\n"
        "      --preset: the model's neutral setting, every knob centred and every pedal off); loudness, levels,\n"
        "      spectrum and the THD of a 220 Hz sine at -12 dBFS with the cabinet off\n"
        "  ZarvoRender measure [IN.wav]\n"
        "      the voicing table of every model (default input: the synthesised DI)\n"
        "  --descriptions FOLDER (any command): play the plain model descriptions in FOLDER (such as\n"
        "      resources/documents) in place of the built-in ones, to hear a voicing change without a rebuild\n");
}

// `options` maps an option's name without its dashes to its value, so a repeated option keeps only
// its last value. `sets` keeps every --set in the order given.
struct Arguments
{
    juce::StringArray positional;
    juce::StringPairArray options;
    std::vector<juce::String> sets;
    bool excerpt = false;
};

// Reads argv from `first` onward. It stops at the first error, leaving `args` partly filled.
bool parseArguments (int argc, char** argv, int first, Arguments& args, juce::String& error)
{
    for (int i = first; i < argc; ++i)
    {
        const juce::String a (argv[i]);
        if (a == "--excerpt")
            args.excerpt = true;
        else if (a == "--model" || a == "--preset" || a == "--tail" || a == "--block" || a == "--rate" || a == "--set"
                 || a == "--knob" || a == "--descriptions")
        {
            // A value-taking option at the end of the line has no value to consume. Otherwise the
            // next word is taken whatever it is, so "--tail --excerpt" sets tail to "--excerpt",
            // which numberOption then rejects.
            if (i + 1 >= argc)
            {
                error = a + " needs a value";
                return false;
            }
            // --set can repeat, so it goes to a list instead of the map, where a second value
            // would replace the first.
            if (a == "--set")
                args.sets.push_back (argv[++i]);
            else
                args.options.set (a.substring (2), argv[++i]);
        }
        else if (a.startsWith ("--"))
        {
            error = "unknown option " + a;
            return false;
        }
        else
            args.positional.add (a);
    }
    return true;
}

// A number option within limits; false with a reason otherwise.
bool numberOption (const Arguments& args, const juce::String& key, double fallback, double lowest, double highest,
                   double& value, juce::String& error)
{
    // An absent option succeeds with the fallback.
    value = fallback;
    if (! args.options.containsKey (key))
        return true;
    const auto text = args.options[key].trim();
    char* end = nullptr;
    const std::string s = text.toStdString();
    value = std::strtod (s.c_str(), &end);
    // An empty value would parse as 0, so it is rejected. Text after the number ("1.5s") stops
    // `end` short, and "inf" or "nan" fail the finiteness check. The limits are inclusive, so
    // --tail 60 is accepted.
    if (s.empty() || *end != '\0' || ! std::isfinite (value) || value < lowest || value > highest)
    {
        error = "--" + key + " must be a number from " + juce::String (lowest) + " to " + juce::String (highest);
        return false;
    }
    return true;
}

// A file name made only of letters, digits and dashes, whatever the preset is called.
juce::String fileNamePart (const juce::String& name)
{
    juce::String out;
    // Each character that is not an ASCII letter or digit becomes a dash. "Crunch & Lead!" becomes
    // "Crunch---Lead-".
    for (auto c : name)
        out << (juce::CharacterFunctions::isLetterOrDigit (c) && c < 128 ? juce::String::charToString (c) : "-");
    // A single replace turns "---" into "--", hence the loop. The example above ends as
    // "Crunch-Lead" after trimming. A name with no letters or digits gives an empty part.
    while (out.contains ("--"))
        out = out.replace ("--", "-");
    return out.trimCharactersAtStart ("-").trimCharactersAtEnd ("-");
}

bool loadInput (const juce::String& path, MonoSignal& signal)
{
    juce::String error;
    // Relative paths resolve against the working directory. The error is printed here, so callers
    // return 2 without calling fail.
    if (! readWavFile (juce::File::getCurrentWorkingDirectory().getChildFile (path), signal, error))
    {
        std::fprintf (stderr, "error: %s\n", error.toRawUTF8());
        return false;
    }
    return true;
}

// Status 2 marks a usage or input error. commandPresets returns 1 for missed voicing targets.
int fail (const juce::String& error)
{
    std::fprintf (stderr, "error: %s\n", error.toRawUTF8());
    return 2;
}

int commandList()
{
    const auto models = listModels();
    for (size_t m = 0; m < models.size(); ++m)
    {
        // Models and presets are numbered from zero here, while the file names written by
        // `presets` count from one.
        std::printf ("%zu  %s\n", m, models[m].name.toRawUTF8());
        for (int p = 0; p < models[m].factoryPresets.size(); ++p)
            std::printf ("    %d  %s%s\n", p, models[m].factoryPresets[p].toRawUTF8(),
                         p == models[m].defaultPreset ? "  (default)" : "");
    }
    return 0;
}

int commandMakeDi (const Arguments& args)
{
    juce::String error;
    double rate = 48000.0;
    // The rate must be from 8 kHz to 384 kHz inclusive. It is checked before the output file.
    if (! numberOption (args, "rate", 48000.0, 8000.0, 384000.0, rate, error))
        return fail (error);
    if (args.positional.size() != 1)
        return fail ("make-di needs one output file");
    MonoSignal di { synthesiseGuitar (args.excerpt ? GuitarPhrase::excerpt : GuitarPhrase::full, rate), rate };
    if (! writeWavFile (juce::File::getCurrentWorkingDirectory().getChildFile (args.positional[0]), di, error))
        return fail (error);
    // The buffer refers to the vector's samples without copying them, so `di` must outlive it.
    float* channels[] = { di.samples.data() };
    const juce::AudioBuffer<float> buffer (channels, 1, (int) di.samples.size());
    const auto levels = measureLevels (buffer);
    const auto loudness = measureLoudness (buffer, rate);
    // The duration is samples over rate. For example, 144000 samples at 48000 Hz print as 3.00 s.
    std::printf ("%s: %.2f s, peak %.2f dBFS, RMS %.2f dBFS, %.2f LUFS, true peak %.2f dBTP\n",
                 args.positional[0].toRawUTF8(), (double) di.samples.size() / rate, levels.peakDb, levels.rmsDb,
                 loudness.integratedLufs, loudness.truePeakDb);
    return 0;
}

// The model, preset and parameter values of the options; without a preset and with `neutralWithoutPreset`,
// the model's neutral setting.
bool parseChoice (const Arguments& args, bool neutralWithoutPreset, RenderChoice& choice, juce::String& error)
{
    const auto models = listModels();
    int model = 0;
    // The assignment inside the condition runs only when --model is given. Otherwise the model
    // stays 0.
    if (args.options.containsKey ("model") && (model = findModel (models, args.options["model"])) < 0)
    {
        error = "no model \"" + args.options["model"] + "\" (see: ZarvoRender list)";
        return false;
    }
    // The neutral setting (drive 0.5) is used only when the caller asks for it and no preset is
    // named. Otherwise a default-constructed choice is used, which does not carry the model, hence
    // the next line.
    choice = neutralWithoutPreset && ! args.options.containsKey ("preset") ? neutralChoice (model, 0.5) : RenderChoice {};
    choice.model = model;
    // The preset is looked up within the chosen model, so the same name can resolve differently
    // under another --model.
    if (args.options.containsKey ("preset")
        && (choice.preset = findPreset (models[(size_t) model], args.options["preset"])) < 0)
    {
        error = "no preset \"" + args.options["preset"] + "\" in " + models[(size_t) model].name;
        return false;
    }
    // The --set values are appended after any neutral overrides, in command-line order. The first
    // one that does not parse ends the command.
    for (const auto& set : args.sets)
    {
        std::pair<juce::String, float> parsed;
        if (! parseOverride (set, parsed, error))
            return false;
        choice.overrides.push_back (parsed);
    }
    return true;
}

int commandRender (const Arguments& args)
{
    juce::String error;
    if (args.positional.size() != 2)
        return fail ("render needs an input and an output file");
    double tail = 1.0, block = 512;
    // Block sizes from 1 to 8192 samples. Options are checked before the input is read, so a bad
    // option costs no file access.
    if (! numberOption (args, "tail", 1.0, 0.0, 60.0, tail, error) || ! numberOption (args, "block", 512, 1, 8192, block, error))
        return fail (error);
    RenderChoice choice;
    if (! parseChoice (args, false, choice, error))
        return fail (error);

    MonoSignal input;
    if (! loadInput (args.positional[0], input))
        return 2;
    const auto result = renderOffline (input, choice, tail, (int) block);
    if (result.error.isNotEmpty())
        return fail (result.error);
    if (! writeWavFile (juce::File::getCurrentWorkingDirectory().getChildFile (args.positional[1]), result.output,
                        input.sampleRate, error))
        return fail (error);

    // Levels and loudness are measured over the input's length only, so the tail does not count.
    const auto levels = measureLevels (result.output, 0, (int) input.samples.size());
    const auto loudness = measureLoudness (result.output, input.sampleRate, 0, (int) input.samples.size());
    std::printf ("%s: %.2f LUFS, true peak %.2f dBTP, RMS %.2f dBFS, peak %.2f dBFS\n", args.positional[1].toRawUTF8(),
                 loudness.integratedLufs, loudness.truePeakDb, levels.rmsDb, levels.peakDb);
    return 0;
}

int commandPresets (const Arguments& args)
{
    juce::String error;
    if (args.positional.size() < 1 || args.positional.size() > 2)
        return fail ("presets needs an input file and optionally an output folder");
    double tail = 1.0;
    if (! numberOption (args, "tail", 1.0, 0.0, 60.0, tail, error))
        return fail (error);
    MonoSignal input;
    if (! loadInput (args.positional[0], input))
        return 2;

    juce::File folder;
    if (args.positional.size() == 2)
    {
        folder = juce::File::getCurrentWorkingDirectory().getChildFile (args.positional[1]);
        // The folder is created before any render, so a folder that cannot be created stops the
        // command before the long run.
        if (! folder.createDirectory())
            return fail ("cannot create " + folder.getFullPathName());
    }

    const auto rows = measureFactoryPresets (input, [&] (const PresetRow& row, const juce::AudioBuffer<float>& output) {
        // An empty File means no folder was given, so nothing is written.
        if (folder == juce::File())
            return;
        // For example, model 0, "Clean", preset 2, "Bright Chords" gives
        // "1-Clean-03-Bright-Chords.wav". The preset number is padded to two digits, the model
        // number is not.
        const auto name = juce::String (row.model + 1) + "-" + fileNamePart (row.modelName) + "-"
                          + juce::String (row.preset + 1).paddedLeft ('0', 2) + "-" + fileNamePart (row.presetName) + ".wav";
        juce::String writeError;
        // A file that fails to write is reported and the remaining presets still render.
        if (! writeWavFile (folder.getChildFile (name), output, input.sampleRate, writeError))
            std::fprintf (stderr, "error: %s\n", writeError.toRawUTF8());
    }, tail);
    std::printf ("%s", formatPresetTable (rows).toRawUTF8());
    // The mono input is copied into a one-channel buffer so the dry signal is measured by the same
    // functions and printed under the table for comparison.
    juce::AudioBuffer<float> dry (1, (int) input.samples.size());
    dry.copyFrom (0, 0, input.samples.data(), (int) input.samples.size());
    const auto levels = measureLevels (dry);
    const auto loudness = measureLoudness (dry, input.sampleRate);
    const auto balance = measureSpectralBalance (dry, input.sampleRate);
    std::printf ("\ninput: %.1f LUFS, true peak %.1f dBTP, RMS %.1f dBFS, peak %.1f dBFS, crest %.1f dB, <150 Hz %.1f dB, "
                 ">6 kHz %.1f dB\n",
                 loudness.integratedLufs, loudness.truePeakDb, levels.rmsDb, levels.peakDb, levels.crestDb(),
                 balance.lowShareDb, balance.highShareDb);
    // Exit status 1 tells a script that some preset missed its loudness or true-peak target.
    return presetTargetsMet (rows) ? 0 : 1;
}

int commandSweep (const Arguments& args)
{
    juce::String error;
    if (args.positional.size() != 1)
        return fail ("sweep needs an input file");
    RenderChoice choice;
    if (! parseChoice (args, true, choice, error))
        return fail (error);
    const auto knob = args.options.containsKey ("knob") ? args.options["knob"] : juce::String ("drive");
    std::pair<juce::String, float> probe;
    // Builds the override "knob=0" to check the knob name's form before the input is read.
    if (! parseOverride (knob + "=0", probe, error))
        return fail (error);
    MonoSignal input;
    if (! loadInput (args.positional[0], input))
        return 2;
    auto check = choice;
    check.overrides.push_back (probe);
    // A trial render of 64 silent samples with that override lets renderOffline refuse the choice
    // or knob before eleven full renders.
    if (const auto refused = renderOffline ({ std::vector<float> (64), input.sampleRate }, check).error; refused.isNotEmpty())
        return fail (refused);
    std::vector<double> values;
    // Computed as step / 10 instead of by repeated addition, so the last value is exactly 1.
    for (int step = 0; step <= 10; ++step)
        values.push_back (step / 10.0);
    const auto points = sweepKnob (input, choice, knob, values);
    std::printf ("%s", formatSweepTable (knob, points).toRawUTF8());
    return 0;
}

int commandMeasure (const Arguments& args)
{
    MonoSignal input;
    if (args.positional.size() > 1)
        return fail ("measure takes at most one input file");
    if (args.positional.size() == 1)
    {
        if (! loadInput (args.positional[0], input))
            return 2;
    }
    else
        input = { synthesiseGuitar (GuitarPhrase::full), 48000.0 };

    const auto table = measureModels (input);
    std::printf ("%s", formatModelTable (table).toRawUTF8());
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        usage();
        return 2;
    }

    // The processor reads and writes settings and user presets below the home folder: a render runs in a
    // fresh one, so it neither sees the developer's own presets nor leaves files behind.
    char folderTemplate[] = "/tmp/zarvo-render-home-XXXXXX";
    // mkdtemp replaces the X's inside `folderTemplate` itself, so `home` points into that array.
    // If it fails, HOME is left as it was.
    const char* home = ::mkdtemp (folderTemplate);
    if (home != nullptr)
        ::setenv ("HOME", home, 1);

    // JUCE is initialised after HOME is changed.
    juce::ScopedJuceInitialiser_GUI juce;
    // Drops every log message except those starting "WARNING: ", which go to standard error.
    struct QuietLogger : juce::Logger
    {
        void logMessage (const juce::String& message) override
        {
            if (message.startsWith ("WARNING: "))
                std::fprintf (stderr, "%s\n", message.toRawUTF8());
        }
    } logger;
    // `logger` is a local, so it is unregistered further down before it goes out of scope.
    juce::Logger::setCurrentLogger (&logger);

    const juce::String command (argv[1]);
    Arguments args;
    juce::String error;
    int status = 2;
    // Options are parsed for every command, so even "list" fails on an unknown option.
    const bool parsed = parseArguments (argc, argv, 2, args, error);
    if (parsed && args.options.containsKey ("descriptions"))
        setDescriptionFolder (juce::File::getCurrentWorkingDirectory().getChildFile (args.options["descriptions"]));
    // A parse error is reported first, then a --descriptions value that is not a folder, then the
    // command is dispatched.
    if (! parsed)
        status = fail (error);
    else if (args.options.containsKey ("descriptions")
             && ! juce::File::getCurrentWorkingDirectory().getChildFile (args.options["descriptions"]).isDirectory())
        status = fail ("--descriptions needs a folder");
    else if (command == "list")
        status = commandList();
    else if (command == "make-di")
        status = commandMakeDi (args);
    else if (command == "render")
        status = commandRender (args);
    else if (command == "presets")
        status = commandPresets (args);
    else if (command == "sweep")
        status = commandSweep (args);
    else if (command == "measure")
        status = commandMeasure (args);
    else
        usage();

    juce::Logger::setCurrentLogger (nullptr);
    // The temporary home and everything the processor wrote to it are deleted before exiting.
    if (home != nullptr)
        juce::File (home).deleteRecursively();
    return status;
}
