"""The designed impulse responses: every response the program embeds, described by its magnitude, rate and
length. The phase is always minimum phase (see audiolib.minimum_phase), so every response starts at once,
mixes with the dry signal without comb filtering, and has its energy at the start.

Each design is a sum of simple filter magnitudes in dB, chosen after the physics of the thing it stands for:
a guitar speaker in its cabinet seen by a microphone, a tone-control band, an output transformer, a lo-fi
delay repeat."""

from dataclasses import dataclass, field

import numpy as np

from audiolib import (band_limit, high_shelf, highpass1, highpass2, log_ripple, low_shelf, lowpass1,
                      lowpass2, peak)

SEED = 20240611


@dataclass
class Response:
    name: str  # file name in resources/ir
    fs: int
    length: int
    role: str  # "cab", "eq", "slot", "angle", "distance", "delay"
    mag: object = None  # f -> dB
    peak: float = 0.9  # largest sample in the file (responses loaded with normalisation: any level works)
    meta: dict = field(default_factory=dict)


# ---------------------------------------------------------------------------------------------------------
# Cabinets, microphones, positions.
#
# The speaker: a resonance hump over a high-pass below it (an open back adds the front/back cancellation, a
# further 6 dB per octave, and a low-mid comb from the wave leaving the back and bouncing off the wall);
# a low-mid dip, a presence region from cone break-up, and the steep fall above 5 kHz of a paper cone
# whose outer parts no longer follow the coil. The irregular peaks and dips of break-up are seeded ripple.
#
# The microphone: its own low cut, proximity bass (strongest for the figure-8 ribbon), presence peak (the
# dynamics), top roll-off (strongest for the ribbons).
#
# The position, from the dust cap centre (file 0) to the cone edge (file 4): on the cap the mic hears the
# cap and the coil's stiff centre, bright and with a sharp upper-mid spike; toward the edge the upper
# frequencies, radiated from the centre only, fall off axis and the cone's low-mid body dominates.

CABINETS = [
    dict(key="A", name="1x12 Open Back", res=(112.0, 5.0, 1.4), hp=(95.0, 0.65), dipole=70.0,
         comb=(0.0021, 0.16), body=[(480.0, -2.0, 1.1)],
         presence=[(2700.0, 4.5, 1.3), (4300.0, 3.0, 2.2)], top=[(5700.0, 0.85), (7200.0, 0.6), (8800.0, 0.6)],
         seed=11),
    dict(key="B", name="2x12 Closed Back", res=(96.0, 4.5, 1.3), hp=(80.0, 0.7), dipole=None,
         comb=None, body=[(175.0, 1.2, 1.0), (420.0, -2.0, 1.2)],
         presence=[(2400.0, 4.5, 1.2), (3800.0, 3.0, 2.0)], top=[(5400.0, 0.8), (6800.0, 0.6), (8400.0, 0.6)],
         seed=22),
    dict(key="C", name="4x12 Closed Back", res=(80.0, 5.5, 1.5), hp=(66.0, 0.75), dipole=None,
         comb=None, body=[(125.0, 1.5, 0.9), (380.0, -2.5, 1.0), (650.0, -1.5, 3.0)],
         presence=[(2100.0, 3.0, 1.2), (3400.0, 3.0, 1.8)], top=[(5000.0, 0.8), (6300.0, 0.6), (8000.0, 0.6)],
         seed=33),
]

MICROPHONES = [
    dict(key="1", name="Dynamic Cardioid", gfx="qx_mic_57_00", hp=(75.0, 0.65), prox=(150.0, 2.0),
         peaks=[(1800.0, -1.0, 1.0), (5200.0, 5.0, 1.6)], top=(11000.0, 0.7), shelf=None),
    dict(key="2", name="Ribbon Figure-8", gfx="qx_mic_121_00", hp=(32.0, 0.7), prox=(160.0, 3.5),
         peaks=[(2000.0, 1.2, 0.7)], top=(9500.0, 0.5), shelf=(2300.0, -2.0)),
    dict(key="3", name="Ribbon Hypercardioid", gfx="qx_mic_160_00", hp=(70.0, 0.7), prox=(170.0, 2.5),
         peaks=[(3000.0, 1.5, 0.8)], top=(10000.0, 0.6), shelf=(5000.0, -2.5)),
    dict(key="4", name="Dynamic Large Diaphragm", gfx="qx_mic_421_00", hp=(62.0, 0.7), prox=(140.0, 2.5),
         peaks=[(420.0, -1.5, 1.0), (2000.0, 1.0, 1.2), (3800.0, 3.0, 1.0)], top=(12000.0, 0.7), shelf=None),
]

POSITIONS = 5


def cab_file_name(cab, mic, position):
    return f"Cab{cab['key']}M{mic['key']}Pos{position}"


def _speaker_db(f, cab, position):
    rng = np.random.default_rng(SEED + cab["seed"])
    fres, gres, qres = cab["res"]
    out = highpass2(f, cab["hp"][0], cab["hp"][1]) + peak(f, fres, gres, qres)
    if cab["dipole"]:
        out = out + highpass1(f, cab["dipole"])
    if cab["comb"]:
        tau, depth = cab["comb"]
        r = depth / (1.0 + (f / 600.0) ** 2)
        out = out + 20.0 * np.log10(np.abs(1.0 + r * np.exp(-2j * np.pi * f * tau)))
    for fc, g, q in cab["body"] + cab["presence"]:
        out = out + peak(f, fc, g, q)
    for fc, q in cab["top"]:
        out = out + lowpass2(f, fc, q)
    # Break-up ripple of this speaker, the same for every position and microphone ...
    out = out + log_ripple(f, rng, 700.0, 7000.0, 14, 1.6)
    # ... and the part that changes as the microphone moves over the cone.
    rng_pos = np.random.default_rng(SEED + cab["seed"] * 10 + position)
    out = out + log_ripple(f, rng_pos, 900.0, 6000.0, 8, 0.8)
    return out


def _mic_db(f, mic):
    out = highpass2(f, mic["hp"][0], mic["hp"][1]) + low_shelf(f, mic["prox"][0], mic["prox"][1])
    for fc, g, q in mic["peaks"]:
        out = out + peak(f, fc, g, q)
    out = out + lowpass2(f, mic["top"][0], mic["top"][1])
    if mic["shelf"]:
        out = out + high_shelf(f, mic["shelf"][0], mic["shelf"][1], 0.6)
    return out


def _position_db(f, position):
    t = position / (POSITIONS - 1)
    return (high_shelf(f, 4500.0 - 1500.0 * t, -9.0 * t, 0.6)
            + peak(f, 3600.0, 3.5 * (1.0 - t) - 0.5, 1.6)
            + peak(f, 320.0, 1.5 * t, 1.0)
            + lowpass1(f, 16000.0 - 8000.0 * t))


def cabinet_responses():
    out = []
    for cab in CABINETS:
        for mic in MICROPHONES:
            for p in range(POSITIONS):
                mag = (lambda f, c=cab, m=mic, p=p: _speaker_db(f, c, p) + _mic_db(f, m) + _position_db(f, p))
                out.append(Response(cab_file_name(cab, mic, p), 48000, 9600, "cab", mag,
                                    meta=dict(cab=cab["name"], mic=mic["name"], position=p)))
    return out


# ---------------------------------------------------------------------------------------------------------
# The microphone's angle (off-axis high loss) and distance (a short floor reflection) responses. They are
# loaded without normalisation and blended with the dry signal, so their passband is at most unity, and both
# are minimum phase (no delay of the direct sound, so the blend does not comb).


def angle_response():
    mag = lambda f: -0.15 + lowpass2(f, 5200.0, 0.55) + high_shelf(f, 2500.0, -2.5, 0.6)
    return Response("k_u_l.wav", 48000, 48, "angle", mag, peak=None, meta=dict(fade=0.35))


def distance_response():
    # Direct sound a little lower and softer, plus the floor bounce 0.5 ms later, duller and weaker.
    def h(_):
        n = np.arange(48)
        d = np.zeros(48)
        d[0] = 0.72
        d[1] = 0.05
        r = np.exp(-0.5 * ((n - 30.0) / 1.6) ** 2)
        r *= 0.2 / np.sum(r)
        return d + r
    return Response("e_ta.wav", 48000, 48, "distance", None, peak=None, meta=dict(direct=h))


# ---------------------------------------------------------------------------------------------------------
# The delay's lo-fi colouring: a dark, band-limited repeat (bucket-brigade like), 10 ms at 192 kHz.


def delay_response():
    mag = lambda f: (highpass2(f, 320.0, 0.6) + peak(f, 1100.0, 2.0, 0.8) + lowpass2(f, 2800.0, 0.9)
                     + lowpass2(f, 4200.0, 0.6) + band_limit(f))
    return Response("zarvo_delay_lofi_ir_10ms.wav", 192000, 1920, "delay", mag, meta=dict(fade=0.3))


# ---------------------------------------------------------------------------------------------------------
# Tone-control bands of the four amplifiers: for each band an extreme cut ("low", the knob at 0) and an
# extreme boost ("high", the knob at 1). Bass and treble are shelves, middle a peak, presence a high shelf
# set higher; each amplifier has its own corner frequencies, as the tone stacks of real amplifiers differ.

AMPS = ["6120", "6262", "Korv", "Drov"]

EQ_BANDS = {
    # amp: [(band, kind, fc, dB, q, length)]
    "6120": [("Bas", "low_shelf", 120.0, 12.0, 0.6), ("Mid", "peak", 500.0, 10.0, 0.8),
             ("Tre", "high_shelf", 2500.0, 12.0, 0.6), ("Pre", "high_shelf", 5500.0, 10.0, 0.7)],
    "6262": [("Bas", "low_shelf", 100.0, 12.0, 0.6), ("Mid", "peak", 700.0, 10.0, 0.9),
             ("Tre", "high_shelf", 2200.0, 12.0, 0.6), ("Pre", "high_shelf", 4200.0, 10.0, 0.7)],
    "Korv": [("Bas", "low_shelf", 90.0, 12.0, 0.65), ("Mid", "peak", 750.0, 10.0, 1.0),
             ("Tre", "high_shelf", 3000.0, 12.0, 0.65), ("Pre", "high_shelf", 4600.0, 10.0, 0.7)],
    "Drov": [("Bas", "low_shelf", 80.0, 12.0, 0.7), ("Mid", "peak", 850.0, 10.0, 1.2),
             ("Tre", "high_shelf", 3200.0, 12.0, 0.7), ("Pre", "high_shelf", 5000.0, 10.0, 0.75)],
}

# Where each band's passband lies (the level there must not move when the band is turned).
EQ_PASSBANDS = {"Bas": [(1000.0, 5000.0)], "Mid": [(40.0, 90.0), (5000.0, 8000.0)],
                "Tre": [(60.0, 300.0)], "Pre": [(80.0, 600.0)]}
EQ_LENGTHS = {"Bas": 7680, "Mid": 7680, "Tre": 3840, "Pre": 3840}


def eq_file_name(amp, band, side):
    return f"Eq{amp}{band}{side}"


def band_db(kind, f, fc, g, q):
    if kind == "low_shelf":
        return low_shelf(f, fc, g, q)
    if kind == "high_shelf":
        return high_shelf(f, fc, g, q)
    return peak(f, fc, g, q)


def eq_responses():
    out = []
    for amp in AMPS:
        for band, kind, fc, g, q in EQ_BANDS[amp]:
            for side, sign in (("L", -1.0), ("H", 1.0)):
                mag = (lambda f, k=kind, fc=fc, g=sign * g, q=q: band_db(k, f, fc, g, q) + band_limit(f))
                out.append(Response(eq_file_name(amp, band, side), 192000, EQ_LENGTHS[band], "eq", mag,
                                    meta=dict(amp=amp, band=band, side=side, fc=fc, design_db=sign * g)))
    return out


# ---------------------------------------------------------------------------------------------------------
# The amplifiers' impulse-response slots: "ampIr" (always on; output transformer and power-amp voicing),
# "gainIr" (blended in by the drive knob above its centre: tightens and tames the top of a driven preamp),
# "masterIr" (blended in by the master knob above its centre: the low bloom of a power amp working hard).
# Each response's `ref` band is where its level is matched to the dry signal.

SLOT_DESIGNS = [
    # name, rate, length, reference band, magnitude
    ("Amp6120Out", 48000, 9600, (400.0, 1600.0),
     lambda f: highpass2(f, 45.0, 0.7) + peak(f, 110.0, 1.5, 1.0) + peak(f, 2600.0, 1.2, 0.8)
     + lowpass2(f, 14000.0, 0.7)),
    ("MastBloomO", 48000, 9600, (500.0, 1500.0),
     lambda f: highpass2(f, 38.0, 0.7) + peak(f, 110.0, 4.0, 1.2) + peak(f, 2500.0, -1.5, 0.8)
     + lowpass2(f, 12000.0, 0.7)),
    ("MastBloomT", 48000, 9600, (500.0, 1500.0),
     lambda f: highpass2(f, 45.0, 0.8) + peak(f, 85.0, 3.5, 1.6) + peak(f, 400.0, -1.5, 1.0)
     + peak(f, 1800.0, 1.0, 1.0) + lowpass2(f, 10000.0, 0.7)),
    ("Amp6262Out", 192000, 7680, (400.0, 1600.0),
     lambda f: highpass2(f, 60.0, 0.7) + peak(f, 800.0, 1.5, 0.9) + peak(f, 3000.0, 1.0, 1.5)
     + lowpass2(f, 11000.0, 0.7)),
    ("AmpKorvOut", 192000, 7680, (600.0, 2000.0),
     lambda f: highpass2(f, 70.0, 0.8) + peak(f, 400.0, -1.5, 1.0) + peak(f, 1500.0, 1.5, 1.0)
     + lowpass2(f, 9000.0, 0.7)),
    ("AmpDrovOut", 192000, 7680, (1000.0, 2500.0),
     lambda f: highpass2(f, 85.0, 0.9) + peak(f, 600.0, -2.0, 1.2) + peak(f, 2200.0, 1.5, 1.2)
     + lowpass2(f, 8500.0, 0.7)),
    ("GainPush62", 192000, 3840, (600.0, 1400.0),
     lambda f: highpass2(f, 110.0, 0.7) + peak(f, 900.0, 3.0, 0.9) + lowpass2(f, 6500.0, 0.7)),
    ("GainTightK", 192000, 3840, (700.0, 1600.0),
     lambda f: highpass2(f, 150.0, 0.8) + peak(f, 1200.0, 2.0, 0.8) + lowpass2(f, 5500.0, 0.8)),
]


def slot_responses():
    out = []
    for name, fs, n, ref, mag in SLOT_DESIGNS:
        if fs > 48000:
            mag = (lambda f, m=mag: m(f) + band_limit(f))
        out.append(Response(name, fs, n, "slot", mag, meta=dict(ref=ref)))
    return out


def all_responses():
    return (cabinet_responses() + eq_responses() + slot_responses()
            + [angle_response(), distance_response(), delay_response()])
