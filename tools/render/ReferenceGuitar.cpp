#include "ReferenceGuitar.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace zarvo::render
{
namespace
{
constexpr double pi = 3.14159265358979323846;

// A small generator of our own: the standard library's distributions differ between implementations.
class Noise
{
public:
    explicit Noise (std::uint32_t seed) : state (seed != 0 ? seed : 0x9e3779b9u) {}

    double next() // -1 .. 1
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return (double) state / 2147483648.0 - 1.0;
    }

private:
    std::uint32_t state;
};

struct Note
{
    double start;  // seconds
    double length; // seconds until the string is damped
    int midiNote;
    double velocity; // 0..1
    bool palmMuted;
};

double noteFrequency (int midiNote) { return 440.0 * std::pow (2.0, (midiNote - 69) / 12.0); }

// One plucked string: a delay line closed by a two-point average (string losses, half a sample of delay),
// a first-order all-pass that tunes the fractional rest of the period, and a loop gain for the decay.
void pluck (std::vector<double>& out, const Note& note, double rate, Noise& noise)
{
    const double f0 = noteFrequency (note.midiNote);
    const double period = rate / f0;
    const int delayLength = (int) std::floor (period - 0.5 - 0.1);
    const double fraction = period - 0.5 - delayLength; // 0.1 .. 1.1 samples
    const double allpass = (1.0 - fraction) / (1.0 + fraction);

    // Ringing strings die away over a few seconds (faster up the neck); a palm on the strings or the
    // fretting hand lifting stops them within a fraction of a second.
    const double ringT60 = note.palmMuted ? 0.8 : 7.0 * std::pow (82.4 / f0, 0.5);
    const double dampedT60 = 0.09;
    const double ringGain = std::pow (10.0, -3.0 / (ringT60 * f0));
    const double dampedGain = std::pow (10.0, -3.0 / (dampedT60 * f0));

    // The pick pulls the string into a triangle with its apex a fifth of the way from the bridge, with a
    // little scrape of noise; a one-pole low-pass softens it (a hard attack is brighter, a palm on the
    // strings much darker). Most of the energy lands in the lowest partials, as on a real string.
    const int apex = std::max (1, (int) std::lround (0.2 * delayLength));
    const double softness = note.palmMuted ? 0.55 : 0.5 - 0.3 * note.velocity;
    std::vector<double> shaped ((size_t) delayLength);
    double smoothed = 0.0, mean = 0.0;
    for (int i = 0; i < delayLength; ++i)
    {
        const double triangle = i < apex ? (double) i / apex : (double) (delayLength - i) / (delayLength - apex);
        smoothed = (1.0 - softness) * (triangle + 0.08 * noise.next()) + softness * smoothed;
        shaped[(size_t) i] = smoothed;
        mean += smoothed / delayLength;
    }
    for (auto& e : shaped)
        e = note.velocity * (e - mean);

    std::vector<double> line ((size_t) delayLength, 0.0);
    size_t position = 0;
    double previousLineOut = 0.0, allpassIn1 = 0.0, allpassOut1 = 0.0;

    const auto first = (size_t) std::lround (note.start * rate);
    const auto dampAt = first + (size_t) std::lround (note.length * rate);
    for (size_t n = first; n < out.size(); ++n)
    {
        const double lineOut = line[position];
        const double averaged = 0.5 * (lineOut + previousLineOut);
        previousLineOut = lineOut;
        const double tuned = allpass * averaged + allpassIn1 - allpass * allpassOut1;
        allpassIn1 = averaged;
        allpassOut1 = tuned;

        const double gain = n < dampAt ? ringGain : dampedGain;
        const size_t k = n - first;
        const double y = (k < shaped.size() ? shaped[k] : 0.0) + gain * tuned;
        line[position] = y;
        position = (position + 1) % line.size();
        out[n] += y;

        // Once damped and quiet, the string has nothing more to give.
        if (n > dampAt + (size_t) rate && std::abs (y) < 1.0e-7)
            break;
    }
}

// Several strings struck one after another by a down-stroke.
void strum (std::vector<Note>& notes, double start, double length, std::initializer_list<int> strings, double velocity,
            double spread, bool palmMuted = false)
{
    int i = 0;
    for (int midiNote : strings)
    {
        const double offset = spread * i;
        notes.push_back ({ start + offset, length - offset, midiNote, velocity * (1.0 - 0.04 * i), palmMuted });
        ++i;
    }
}

std::vector<Note> fullPhrase (double& seconds)
{
    std::vector<Note> notes;
    // Single notes across the neck, eighths at 120 beats per minute.
    const int run[] = { 40, 43, 45, 47, 50, 52, 55, 57, 59, 62, 64, 67, 69, 71, 74, 76 };
    for (int i = 0; i < 16; ++i)
        notes.push_back ({ 0.25 * i, 0.25, run[i], (i % 2 == 0 ? 0.85 : 0.7) * (1.0 - 0.02 * i), false });

    // Four power chords, a bar each of three beats.
    const double chordStart = 4.0;
    strum (notes, chordStart + 0.0, 0.72, { 40, 47, 52 }, 0.95, 0.008);
    strum (notes, chordStart + 0.75, 0.72, { 43, 50, 55 }, 0.9, 0.008);
    strum (notes, chordStart + 1.5, 0.72, { 45, 52, 57 }, 0.9, 0.008);
    strum (notes, chordStart + 2.25, 0.72, { 50, 57, 62 }, 0.95, 0.008);

    // Eight palm-muted eighths on the low strings.
    for (int i = 0; i < 8; ++i)
        strum (notes, 7.0 + 0.25 * i, 0.22, { 40, 47, 52 }, i % 2 == 0 ? 0.9 : 0.8, 0.004, true);

    // An open E chord, strummed and left to ring.
    strum (notes, 9.0, 2.4, { 40, 47, 52, 56, 59, 64 }, 0.75, 0.015);

    // A lead line high on the neck; its last note rings.
    const int lead[] = { 76, 79, 81, 79, 83 };
    for (int i = 0; i < 5; ++i)
        notes.push_back ({ 11.5 + 0.3 * i, i == 4 ? 1.2 : 0.3, lead[i], 0.5, false });

    seconds = 14.5;
    return notes;
}

std::vector<Note> excerptPhrase (double& seconds)
{
    std::vector<Note> notes;
    const int singles[] = { 40, 52, 64, 76 };
    for (int i = 0; i < 4; ++i)
        notes.push_back ({ 0.3 * i, 0.3, singles[i], 0.85, false });
    strum (notes, 1.2, 0.58, { 45, 52, 57 }, 0.9, 0.008);
    for (int i = 0; i < 4; ++i)
        strum (notes, 1.8 + 0.15 * i, 0.13, { 40, 47, 52 }, 0.85, 0.004, true);
    strum (notes, 2.4, 1.0, { 40, 47, 52, 56, 59, 64 }, 0.9, 0.015);
    seconds = 3.5;
    return notes;
}

// Second-order sections by the cookbook formulas, run in direct form I.
struct Biquad
{
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;

    static Biquad lowPass (double rate, double frequency, double q)
    {
        const double w = 2.0 * pi * frequency / rate, alpha = std::sin (w) / (2.0 * q), c = std::cos (w);
        const double a0 = 1.0 + alpha;
        return { (1.0 - c) / 2.0 / a0, (1.0 - c) / a0, (1.0 - c) / 2.0 / a0, -2.0 * c / a0, (1.0 - alpha) / a0 };
    }

    static Biquad peak (double rate, double frequency, double q, double gainDb)
    {
        const double a = std::pow (10.0, gainDb / 40.0);
        const double w = 2.0 * pi * frequency / rate, alpha = std::sin (w) / (2.0 * q), c = std::cos (w);
        const double a0 = 1.0 + alpha / a;
        return { (1.0 + alpha * a) / a0, -2.0 * c / a0, (1.0 - alpha * a) / a0, -2.0 * c / a0, (1.0 - alpha / a) / a0 };
    }

    static Biquad highPass (double rate, double frequency, double q)
    {
        const double w = 2.0 * pi * frequency / rate, alpha = std::sin (w) / (2.0 * q), c = std::cos (w);
        const double a0 = 1.0 + alpha;
        return { (1.0 + c) / 2.0 / a0, -(1.0 + c) / a0, (1.0 + c) / 2.0 / a0, -2.0 * c / a0, (1.0 - alpha) / a0 };
    }

    void run (std::vector<double>& x) const
    {
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        for (auto& v : x)
        {
            const double y = b0 * v + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
            x2 = x1;
            x1 = v;
            y2 = y1;
            y1 = y;
            v = y;
        }
    }
};
} // namespace

std::vector<float> synthesiseGuitar (GuitarPhrase phrase, double sampleRate)
{
    double seconds = 0.0;
    const auto notes = phrase == GuitarPhrase::full ? fullPhrase (seconds) : excerptPhrase (seconds);

    std::vector<double> mix ((size_t) std::lround (seconds * sampleRate), 0.0);
    Noise noise (20240611u);
    for (const auto& note : notes)
        pluck (mix, note, sampleRate, noise);

    // The pickup: its resonance with the cable's capacitance lifts the upper mids, and above it the
    // output falls off steeply. The lowest notes lose a little body, as a bridge pickup does.
    Biquad::peak (sampleRate, 2200.0, 0.9, 6.0).run (mix);
    Biquad::lowPass (sampleRate, 3500.0, 1.5).run (mix);
    Biquad::lowPass (sampleRate, 6500.0, 0.7).run (mix);
    Biquad::highPass (sampleRate, 200.0, 0.7).run (mix);
    Biquad::highPass (sampleRate, 200.0, 0.7).run (mix);

    double peak = 0.0;
    for (double v : mix)
        peak = std::max (peak, std::abs (v));
    const double scale = peak > 0.0 ? std::pow (10.0, guitarPeakDb / 20.0) / peak : 0.0;

    std::vector<float> out (mix.size());
    for (size_t i = 0; i < mix.size(); ++i)
        out[i] = (float) (mix[i] * scale);
    return out;
}
} // namespace zarvo::render
