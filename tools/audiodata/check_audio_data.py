#!/usr/bin/python3
"""Measures the committed audio data and prints the tables; exits with 1 when a property fails.

    /usr/bin/python3 tools/audiodata/check_audio_data.py

It reads only the files under resources/ (the WAV files and the plain XML documents) and loads every
response the way the framework's convolution does (conversion to 48 kHz, normalisation), so the figures
are what the program plays."""

import os
import re
import sys
import xml.etree.ElementTree as ET

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from audiolib import (HEADER_BYTES, band_level, centroid, decay_time, energy_share, framework_loaded,  # noqa: E402
                      level_at, minimum_phase_error, passband_db, read_wav, smooth_db, spectrum_db, tail_db)
from designs import EQ_BANDS, EQ_PASSBANDS, band_db  # noqa: E402
from documents import MODELS, PARAMETER_IDS  # noqa: E402

ROOT = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
IR_DIR = os.path.join(ROOT, "resources", "ir")
DOC_DIR = os.path.join(ROOT, "resources", "documents")
MODEL_FILES = ["Zarvo-Tarnu-6120-Vemlo.xml", "Zarvo-Tarnu-6262-Vemlo-20.xml", "Zarvo-Tarnu-Korvan-Vemlo-20.xml",
               "Zarvo-Tarnu-Drov-Vemlo-20.xml"]
AMP_OF_FILE = {m["file"]: m["amp"] for m in MODELS}
PICTURES = {"6120.png", "6262.png", "korvan.png", "drov.png"}
KNOB_PREFIXES = {"_6171_knob_00", "krvn_knob_00", "drov_knob_00"}
MIC_PREFIXES = ["qx_mic_57_00", "qx_mic_121_00", "qx_mic_160_00", "qx_mic_421_00"]
# Where each band is measured: shelves well inside their shelf, the middle at its centre.
EQ_PROBE = {"Bas": lambda fc: 0.3 * fc, "Mid": lambda fc: fc, "Tre": lambda fc: 3.5 * fc,
            "Pre": lambda fc: min(2.0 * fc, 11000.0)}
DELAY_GAIN = 10.0 ** 0.2  # the delay line's +4 dB on every pass
# Every other file the resource table embeds; the identifiers' hashes of the whole table must differ.
OTHER_RESOURCES = (
    ["Zarvo-Tarnu-6120-Vemlo.zvmx", "Zarvo-Tarnu-6262-Vemlo-20.zvmx", "Zarvo-Tarnu-Korvan-Vemlo-20.zvmx",
     "Zarvo-Tarnu-Drov-Vemlo-20.zvmx", "CabSimSetup.zvmx", "amps.xml", "WorkSans-Regular.ttf"]
    + [f"{p}{i:04d}.png" for p in ("6171_knob_", "krvn_knob_", "drov_knob_", "PEDALKNOB") for i in range(60)]
    + [f"qx_mic_{m}_{i:04d}.png" for m in (57, 121, 160, 421) for i in range(15)]
    + sorted(PICTURES)
    + ["kaappidemo.png", "PEDALBOARD_BIG_2022.png", "zarvo_1600x100_topmenu.png", "zarvo_tuner_nelio.png",
       "input_led.png", "pedal-led-on.png", "mix-fader.png", "3way_on_1.png", "3way_off_1.png",
       "zarvo_1600x50_botmenu.png", "red_on.png", "red_off.png", "CHANNEL-LEFT.png", "CHANNEL-RIGHT.png"]
    + [f"stavik_7way_75x75_{i}.png" for i in range(7)]
    + [f"tarnu_icon_{s}.png" for s in (16, 32, 128, 256, 512, 1024)])

failures = []


def check(ok, text):
    if not ok:
        failures.append(text)
    return ok


def table(title, header, rows):
    print(f"\n## {title}\n")
    widths = [max(len(str(h)), *(len(str(r[i])) for r in rows)) for i, h in enumerate(header)]
    print("| " + " | ".join(str(h).ljust(w) for h, w in zip(header, widths)) + " |")
    print("|" + "|".join("-" * (w + 2) for w in widths) + "|")
    for r in rows:
        print("| " + " | ".join(str(c).ljust(w) for c, w in zip(r, widths)) + " |")


def load_ir(name):
    path = os.path.join(IR_DIR, name)
    x, fs, bits, channels, frames = read_wav(path)
    return dict(name=name, h=x, fs=fs, bits=bits, channels=channels, frames=frames, size=os.path.getsize(path))


def memory_name(text):
    return text[len("memory:"):] if text.startswith("memory:") else text


# ---------------------------------------------------------------------------------------------------------


def check_files():
    names = sorted(os.listdir(IR_DIR))
    irs = {n: load_ir(n) for n in names}
    special = {"k_u_l.wav": (48000, 48, 224), "e_ta.wav": (48000, 48, 224),
               "zarvo_delay_lofi_ir_10ms.wav": (192000, 1920, 5840)}
    named = [n for n in names if n not in special]
    check(len(names) == 103, f"{len(names)} WAV files, expected 103")
    check(len(named) == 100, f"{len(named)} ten-character responses, expected 100")
    check(len({n.lower() for n in names}) == len(names), "file names not unique ignoring case")
    for n in named:
        check(re.fullmatch(r"[A-Za-z0-9]{10}", n) is not None, f"{n}: not ten ASCII letters and digits")
    for n, (fs, frames, size) in special.items():
        ir = irs.get(n)
        if check(ir is not None, f"{n} missing"):
            check((ir["fs"], ir["frames"], ir["size"]) == (fs, frames, size),
                  f"{n}: {ir['fs']} Hz, {ir['frames']} frames, {ir['size']} bytes")
    for ir in irs.values():
        check(ir["bits"] == 24 and ir["channels"] == 1, f"{ir['name']}: not mono 24-bit")
        check(ir["size"] == HEADER_BYTES + 3 * ir["frames"], f"{ir['name']}: unexpected size")
    forms = {}
    for n in named:
        key = (irs[n]["fs"], irs[n]["frames"])
        forms[key] = forms.get(key, 0) + 1
    at48 = forms.get((48000, 9600), 0)
    at192 = forms.get((192000, 7680), 0) + forms.get((192000, 3840), 0)
    check(at48 == 63 and at192 == 37 and at48 + at192 == 100, f"families {forms}")
    hashes = {}
    check(len(OTHER_RESOURCES) + len(names) == 441, "the resource table would not hold 441 entries")
    for n in OTHER_RESOURCES + names:
        ident = re.sub(r"[^A-Za-z0-9_]", "", n.replace(".", "_"))
        ident = "_" + ident if ident[0].isdigit() else ident
        h = 0
        for b in ident.encode():
            h = (h * 31 + (b - 256 if b > 127 else b)) & 0xFFFFFFFF
        check(h not in hashes, f"identifier hash of {n} equals that of {hashes.get(h)}")
        hashes[h] = n
    table("Files", ["form", "count"],
          [(f"{fs} Hz, {frames} frames", c) for (fs, frames), c in sorted(forms.items())]
          + [(n, f"{irs[n]['fs']} Hz, {irs[n]['frames']} frames, {irs[n]['size']} bytes") for n in special])
    return irs


# ---------------------------------------------------------------------------------------------------------


def read_documents():
    docs = {}
    for name in MODEL_FILES + ["CabSimSetup.xml"]:
        path = os.path.join(DOC_DIR, name)
        if check(os.path.exists(path), f"{name} missing"):
            docs[name] = ET.parse(path).getroot()
    return docs


def check_documents(docs, irs):
    cab_root = docs["CabSimSetup.xml"]
    cabs = []
    for cab in cab_root.findall("CabSetting"):
        mics = []
        for mic in cab.findall("MicSetup"):
            files = [memory_name(f.get("name", "")) for f in mic.find("IRFiles").findall("IRFile")]
            check(len(files) == 5, f"{cab.get('name')}/{mic.get('name')}: {len(files)} files")
            mics.append(dict(name=mic.get("name"), gfx=mic.get("gfxPrefix"), files=files))
        cabs.append(dict(name=cab.get("name"), mics=mics))
    check(len(cabs) == 3, f"{len(cabs)} cabinets")
    for cab in cabs:
        check([m["gfx"] for m in cab["mics"]] == MIC_PREFIXES, f"{cab['name']}: microphone prefixes or order")
        check([m["name"] for m in cab["mics"]] == [m["name"] for m in cabs[0]["mics"]],
              f"{cab['name']}: microphones differ from the first cabinet's")
        for mic in cab["mics"]:
            for f in mic["files"]:
                check(f in irs, f"cabinet setup names {f}, which is not embedded")
    models = []
    names = set()
    for file in MODEL_FILES:
        root = docs[file]
        name = root.get("name", "")
        check(name and name not in names and re.fullmatch(r"[A-Za-z0-9 ]+", name) is not None,
              f"{file}: model name {name!r} empty, repeated or not file-name safe")
        names.add(name)
        ui = root.find("UISettings")
        check(ui.get("knobFilename") in KNOB_PREFIXES, f"{file}: knob prefix {ui.get('knobFilename')}")
        check(memory_name(ui.get("mainBackgroundImageFileName")) in PICTURES, f"{file}: picture")
        check(len(list(root.find("MaxMinSettings"))) == 3, f"{file}: three gain ranges")
        internal = root.find("InternalAmpSettings")
        tubes = internal.find("TubeSettings")
        pre = list(tubes.find("PreAmpTubes"))
        check(int(tubes.get("amountOfPreampTubes")) == len(pre) and 1 <= len(pre) <= 4, f"{file}: tube count")
        for t in pre:
            check(0 <= int(t.get("tubeType")) <= 11, f"{file}: pre-amplifier table outside 0..11")
        power = tubes.find("PowerAmpTube").find("TubeSetting")
        check(12 <= int(power.get("tubeType")) <= 23, f"{file}: power table outside 12..23")
        slots = {}
        for s in internal.find("IRSettings").findall("IRSetting"):
            files = [(memory_name(f.get("irFileName")), float(f.get("gain"))) for f in s.findall("IRFile")]
            check(s.get("name") in ("ampIr", "gainIr", "masterIr") and s.get("type") in ("always", "blend"),
                  f"{file}: slot {s.get('name')} {s.get('type')}")
            for f, _ in files:
                check(f in irs, f"{file} names {f}, which is not embedded")
            slots[s.get("name")] = (s.get("type"), files)
        eqs = []
        for e in internal.find("EQSettings"):
            lo, hi = memory_name(e.get("lowIrFileName")), memory_name(e.get("highIrFileName"))
            check(lo in irs and hi in irs, f"{file}: EQ names {lo} / {hi}")
            eqs.append((lo, hi, float(e.get("gain")), float(e.get("realisticGain"))))
        check(len(eqs) == 4, f"{file}: {len(eqs)} EQ bands")
        presets = list(root.find("Presets"))
        check(len(presets) >= 5, f"{file}: {len(presets)} presets")
        for p in presets:
            state = p[0]
            ids = [e.get("id") for e in state.findall("PARAM")]
            check(state.tag == "ZarvoV2021.1" and ids == PARAMETER_IDS, f"{file}/{p.get('name')}: parameters")
            for e in state.findall("PARAM"):
                v = float(e.get("value"))
                check(0.0 <= v <= 1.0 and abs(v * 100 - round(v * 100)) < 1e-9,
                      f"{file}/{p.get('name')}: {e.get('id')}={v} off the 0.01 grid")
            ucs = state.findall("UserCabSettings")
            check(len(ucs) == 1 and [c.get("cabId") for c in ucs[0]] == ["0", "1"],
                  f"{file}/{p.get('name')}: UserCabSettings")
            for c in ucs[0]:
                ci, mi = int(c.get("currentCabIndex")), int(c.get("currentMicIndex"))
                check(c.get("cabState") == "0" and 0 <= ci < len(cabs) and 0 <= mi < len(cabs[ci]["mics"]),
                      f"{file}/{p.get('name')}: cabinet slot out of range")
        models.append(dict(file=file, name=name, slots=slots, eqs=eqs, presets=[p.get("name") for p in presets]))
    used = {f for cab in cabs for mic in cab["mics"] for f in mic["files"]}
    for m in models:
        used |= {f for _, files in m["slots"].values() for f, _ in files}
        used |= {f for lo, hi, _, _ in m["eqs"] for f in (lo, hi)}
    orphans = sorted(n for n in irs if n not in used and not n.endswith(".wav"))
    check(not orphans, f"responses no document names: {orphans}")
    table("Documents", ["document", "model", "presets", "slots"],
          [(m["file"], m["name"], len(m["presets"]), ", ".join(f"{k}:{v[0]}" for k, v in m["slots"].items()))
           for m in models] + [("CabSimSetup.xml", ", ".join(c["name"] for c in cabs),
                                ", ".join(m["name"] for m in cabs[0]["mics"]), "")])
    return cabs, models


# ---------------------------------------------------------------------------------------------------------


def cab_measures(ir):
    h = framework_loaded(ir["h"], ir["fs"])
    f, m = spectrum_db(h, 48000)
    sm = smooth_db(f, m, 6)
    low = (f >= 50.0) & (f <= 200.0)
    i = np.argmax(sm[low])
    fres, lres = f[low][i], sm[low][i]
    pres = (f >= 1500.0) & (f <= 5000.0)
    ref13 = band_level(f, m, 1000.0, 3000.0)
    return dict(h=h, f=f, sm=sm, fres=fres, fall=lres - level_at(f, sm, fres / 2.0),
                fall40=lres - level_at(f, sm, 40.0),
                presence=f[pres][np.argmax(sm[pres])], presence_db=np.max(sm[pres]) - band_level(f, m, 300.0, 800.0),
                drop10k=ref13 - level_at(f, sm, 10000.0), centroid=centroid(h, 48000), ref13=ref13,
                e10=energy_share(h, 48000, 0.010), t60=decay_time(h, 48000), tail=tail_db(ir["h"], 0.25),
                mp=minimum_phase_error(ir["h"], ir["fs"]))


def check_cabinets(cabs, irs):
    rows, pos_rows, measures = [], [], {}
    for cab in cabs:
        for mic in cab["mics"]:
            cents = []
            for p, name in enumerate(mic["files"]):
                c = cab_measures(irs[name])
                measures[name] = c
                cents.append(c["centroid"])
                ok = (check(70.0 <= c["fres"] <= 130.0, f"{name}: resonance {c['fres']:.0f} Hz")
                      & check(c["fall"] >= 6.0 and c["fall40"] >= 10.0, f"{name}: no fall below the resonance")
                      & check(c["drop10k"] >= 24.0, f"{name}: 10 kHz only {c['drop10k']:.1f} dB down")
                      & check(1500.0 <= c["presence"] <= 5000.0 and c["presence_db"] > 0.0, f"{name}: presence")
                      & check(c["e10"] >= 0.95, f"{name}: {c['e10']:.3f} of the energy in 10 ms")
                      & check(c["t60"] < 0.75 * len(irs[name]["h"]) / irs[name]["fs"], f"{name}: no -60 dB decay")
                      & check(c["tail"] <= -60.0, f"{name}: tail {c['tail']:.0f} dB")
                      & check(c["mp"] <= 0.05, f"{name}: {c['mp']:.3f} away from minimum phase"))
                rows.append((name, cab["name"], mic["name"], p, f"{c['fres']:.0f}", f"{c['fall']:.1f}",
                             f"{c['presence']:.0f}", f"{c['presence_db']:+.1f}", f"{c['drop10k']:.1f}",
                             f"{c['centroid']:.0f}", f"{100 * c['e10']:.1f}", f"{1000 * c['t60']:.0f}",
                             "silent" if c["tail"] < -140.0 else f"{c['tail']:.0f}", f"{c['mp']:.3f}",
                             "ok" if ok else "FAIL"))
            mono = all(a > b for a, b in zip(cents, cents[1:]))
            check(mono, f"{cab['name']}/{mic['name']}: centroid not falling along the positions")
            pos_rows.append((cab["name"], mic["name"]) + tuple(f"{c:.0f}" for c in cents) + ("yes" if mono else "NO",))
    table("Cabinet responses (after loading: 48 kHz, normalised)",
          ["file", "cabinet", "microphone", "pos", "resonance Hz", "fall to f/2 dB", "presence Hz",
           "presence dB", "10 kHz drop dB", "centroid Hz", "energy 10 ms %", "T60 ms", "last quarter dB", "min-phase err",
           ""], rows)
    table("Spectral centroid along the positions (file 0 = dust cap centre ... file 4 = cone edge), Hz",
          ["cabinet", "microphone", "0", "1", "2", "3", "4", "falling"], pos_rows)

    # Microphones: the same cabinets and positions, averaged; levels relative to the 1..3 kHz average.
    probes = [80.0, 200.0, 500.0, 2000.0, 4000.0, 6000.0, 8000.0]
    mic_rows, spectra = [], {}
    for k, mic in enumerate(cabs[0]["mics"]):
        curves = [measures[cab["mics"][k]["files"][p]] for cab in cabs for p in range(5)]
        avg = [np.mean([level_at(c["f"], c["sm"], x) - c["ref13"] for c in curves]) for x in probes]
        spectra[mic["name"]] = np.array(avg)
        mic_rows.append((mic["name"],) + tuple(f"{a:+.1f}" for a in avg)
                        + (f"{np.mean([c['centroid'] for c in curves]):.0f}",))
    table("Microphones (mean over cabinets and positions; dB relative to the 1-3 kHz average)",
          ["microphone"] + [f"{int(x)} Hz" for x in probes] + ["centroid Hz"], mic_rows)
    names = list(spectra)
    for i in range(len(names)):
        for j in range(i + 1, len(names)):
            d = np.max(np.abs(spectra[names[i]] - spectra[names[j]]))
            check(d >= 2.0, f"microphones {names[i]} and {names[j]} differ by only {d:.1f} dB")

    cab_rows = []
    for cab in cabs:
        curves = [measures[f] for m in cab["mics"] for f in m["files"]]
        cab_rows.append((cab["name"], f"{np.mean([c['fres'] for c in curves]):.0f}",
                         f"{min(c['fres'] for c in curves):.0f}-{max(c['fres'] for c in curves):.0f}",
                         f"{np.mean([level_at(c['f'], c['sm'], 60.0) - c['ref13'] for c in curves]):+.1f}",
                         f"{np.mean([level_at(c['f'], c['sm'], 100.0) - c['ref13'] for c in curves]):+.1f}",
                         f"{np.mean([c['drop10k'] for c in curves]):.1f}"))
    table("Cabinets (mean over microphones and positions)",
          ["cabinet", "resonance Hz", "range Hz", "60 Hz dB", "100 Hz dB", "10 kHz drop dB"], cab_rows)
    res = [float(r[1]) for r in cab_rows]
    check(all(a - b >= 8.0 for a, b in zip(res, res[1:])), "cabinets do not differ in resonance")


# ---------------------------------------------------------------------------------------------------------


def check_short_responses(irs):
    rows = []
    for name, what in (("k_u_l.wav", "angle"), ("e_ta.wav", "distance")):
        ir = irs[name]
        h = framework_loaded(ir["h"], ir["fs"], normalise=False)
        f, m = spectrum_db(h, 48000)
        peak_db = float(np.max(m))
        check(peak_db <= 0.0, f"{name}: passband gain {peak_db:+.2f} dB above unity")
        rows.append((name, what, f"{m[0]:+.2f}", f"{level_at(f, m, 1000.0):+.2f}", f"{level_at(f, m, 4000.0):+.2f}",
                     f"{level_at(f, m, 8000.0):+.2f}", f"{level_at(f, m, 12000.0):+.2f}", f"{peak_db:+.2f}",
                     f"{minimum_phase_error(ir['h'], ir['fs']):.3f}"))
    table("Microphone angle and distance responses (loaded without normalisation)",
          ["file", "role", "DC dB", "1 kHz dB", "4 kHz dB", "8 kHz dB", "12 kHz dB", "max dB", "min-phase err"], rows)
    k = framework_loaded(irs["k_u_l.wav"]["h"], 48000, normalise=False)
    f, m = spectrum_db(k, 48000)
    check(level_at(f, m, 8000.0) <= level_at(f, m, 500.0) - 6.0, "angle response: no off-axis high loss")

    ir = irs["zarvo_delay_lofi_ir_10ms.wav"]
    h = framework_loaded(ir["h"], ir["fs"])
    f, m = spectrum_db(h, 48000)
    loop_db = float(np.max(m)) + 20.0 * np.log10(DELAY_GAIN)
    loop = 10.0 ** (loop_db / 20.0)
    band = f[m >= np.max(m) - 3.0]
    check(loop < 0.9, f"delay loop peak {loop:.3f}")
    table("Delay colouring response (after conversion to 48 kHz, normalisation and the +4 dB of every pass)",
          ["file", "loaded length", "-3 dB band Hz", "peak at Hz", "loop peak", "loop peak dB", "T60 ms",
           "10 kHz dB"],
          [(ir["name"], len(h), f"{band.min():.0f}-{band.max():.0f}", f"{f[np.argmax(m)]:.0f}", f"{loop:.3f}",
            f"{loop_db:+.2f}", f"{1000 * decay_time(h, 48000):.1f}", f"{level_at(f, m, 10000.0) + loop_db - np.max(m):+.1f}")])


# ---------------------------------------------------------------------------------------------------------


def check_eq(models, irs):
    rows = []
    for model in models:
        amp = AMP_OF_FILE[model["file"]]
        for (lo, hi, gain, realistic), (band, kind, fc, design_db, q) in zip(model["eqs"], EQ_BANDS[amp]):
            spectra = {}
            for side, name in (("L", lo), ("H", hi)):
                h = framework_loaded(irs[name]["h"], irs[name]["fs"])
                spectra[side] = np.fft.rfft(h, 1 << 16)
            f = np.fft.rfftfreq(1 << 16, 1.0 / 48000)

            def response(k):
                mix = abs(2.0 * k - 1.0)
                if k < 0.5:
                    side, g = "L", gain
                else:
                    u = np.float32(2.0 * (k - 0.5))
                    side, g = "H", (2.0 - u) * u * realistic + gain
                return 20.0 * np.log10(np.abs(mix * g * spectra[side] + (1.0 - mix)) + 1e-12)

            probe = EQ_PROBE[band](fc)
            bands = EQ_PASSBANDS[band]
            cut = level_at(f, response(0.0), probe)
            boost = level_at(f, response(1.0), probe)
            dev = {}
            for k in (0.0, 0.25, 0.5, 0.75, 1.0):
                r = response(k)
                dev[k] = max(abs(band_level(f, r, a, b)) for a, b in bands)
            worst_mid = max(max(abs(band_level(f, response(k), a, b)) for a, b in bands)
                            for k in np.linspace(0.5, 1.0, 21))
            ok = (check(-13.5 <= cut <= -8.0 and 8.0 <= boost <= 13.5,
                        f"{model['name']} {band}: cut {cut:.1f} / boost {boost:.1f} dB")
                  & check(max(dev[0.0], dev[0.5], dev[1.0]) <= 1.0, f"{model['name']} {band}: passband moves"))
            design_cut = float(band_db(kind, np.array([probe]), fc, -design_db, q)[0])
            design_boost = float(band_db(kind, np.array([probe]), fc, design_db, q)[0])
            rows.append((model["name"], band, f"{fc:.0f}", f"{probe:.0f}", f"{design_cut:+.1f} / {design_boost:+.1f}",
                         f"{cut:+.1f}", f"{boost:+.1f}", f"{gain:.3f}", f"{realistic:.3f}",
                         " / ".join(f"{dev[k]:.2f}" for k in (0.0, 0.25, 0.5, 0.75, 1.0)), f"{worst_mid:.2f}",
                         "ok" if ok else "FAIL"))
    table("EQ bands (knob 0 = cut response at `gain`, knob 1 = boost response at `gain` + `realisticGain`)",
          ["model", "band", "corner Hz", "measured at Hz", "design cut / boost dB there", "cut dB (knob 0)", "boost dB (knob 1)",
           "gain", "realisticGain", "passband dev dB at knob 0/.25/.5/.75/1", "worst dev 0.5-1", ""], rows)


def check_slots(models, irs):
    rows = []
    users = {}
    for model in models:
        for slot, (kind, files) in model["slots"].items():
            for name, gain in files:
                users.setdefault((name, gain), []).append(f"{model['name']} {slot} ({kind})")
    for (name, gain), who in sorted(users.items()):
        ir = irs[name]
        h = framework_loaded(ir["h"], ir["fs"]) * (1.0 + gain)
        f, m = spectrum_db(h, 48000)
        lvl = {x: level_at(f, smooth_db(f, m, 3), x) for x in (60.0, 100.0, 300.0, 1000.0, 3000.0, 6000.0)}
        mid = band_level(f, m, 500.0, 1500.0)
        check(abs(mid) <= 1.5, f"{name}: level {mid:+.1f} dB at 500-1500 Hz")
        rows.append((name, f"{ir['fs']}", ir["frames"], f"{gain:.3f}") + tuple(f"{v:+.1f}" for v in lvl.values())
                    + (f"{1000 * decay_time(h, 48000):.0f}", "; ".join(who)))
    table("Amplifier impulse-response slots (level after loading and the slot gain 1 + gain)",
          ["file", "rate", "frames", "gain", "60 Hz", "100 Hz", "300 Hz", "1 kHz", "3 kHz", "6 kHz", "T60 ms", "used by"],
          rows)


def main():
    irs = check_files()
    docs = read_documents()
    cabs, models = check_documents(docs, irs)
    check_cabinets(cabs, irs)
    check_short_responses(irs)
    check_eq(models, irs)
    check_slots(models, irs)
    print()
    if failures:
        print(f"{len(failures)} FAILURES:")
        for f in failures:
            print("  " + f)
        return 1
    print("all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
