#!/usr/bin/python3
"""Makes the program's audio data: every impulse response under resources/ir and the plain XML of the
cabinet setup and the four amplifier-model descriptions under resources/documents (the build enciphers
those). Deterministic: fixed seeds, so a second run rewrites identical files.

    /usr/bin/python3 tools/audiodata/make_audio_data.py
"""

import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from audiolib import framework_loaded, minimum_phase, passband_db, to_pcm24, wav_bytes  # noqa: E402
from designs import EQ_PASSBANDS, all_responses  # noqa: E402
import documents  # noqa: E402

ROOT = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
IR_DIR = os.path.join(ROOT, "resources", "ir")
DOC_DIR = os.path.join(ROOT, "resources", "documents")


def render(response):
    """The samples of a response as they are stored (already on the 24-bit grid)."""
    if response.role == "distance":
        h = response.meta["direct"](None)
    else:
        h = minimum_phase(response.mag, response.fs, response.length, fade=response.meta.get("fade", 0.25))
    if response.peak is not None:
        h = h * (response.peak / np.max(np.abs(h)))
    return to_pcm24(h) / 8388608.0


def level_gains(stored):
    """Gains that bring each loaded (resampled and normalised) response back to the dry level in its
    passband. EQ bands: `gain` is the linear factor for the cut response (knob at 0); the boost response
    (knob at 1) is played at gain + realisticGain. Slots: the node plays (1 + gain) times the response."""
    eq, slots = {}, {}
    for r, h in stored:
        if r.role == "eq":
            loaded = framework_loaded(h, r.fs)
            level = passband_db(loaded, 48000, EQ_PASSBANDS[r.meta["band"]])
            eq[(r.meta["amp"], r.meta["band"], r.meta["side"])] = 10.0 ** (-level / 20.0)
        elif r.role == "slot":
            loaded = framework_loaded(h, r.fs)
            level = passband_db(loaded, 48000, [r.meta["ref"]])
            slots[r.name] = 10.0 ** (-level / 20.0) - 1.0
    bands = {}
    for (amp, band, side), g in eq.items():
        if side == "L":
            bands[(amp, band)] = (g, eq[(amp, band, "H")] - g)
    return bands, slots


def write_if_changed(path, data):
    if os.path.exists(path):
        with open(path, "rb") as fh:
            if fh.read() == data:
                return False
    with open(path, "wb") as fh:
        fh.write(data)
    return True


def main():
    os.makedirs(IR_DIR, exist_ok=True)
    os.makedirs(DOC_DIR, exist_ok=True)
    stored = [(r, render(r)) for r in all_responses()]
    names = [r.name for r, _ in stored]
    assert len(set(n.lower() for n in names)) == len(names), "response names must be unique"
    expected = set(names)
    for stale in set(os.listdir(IR_DIR)) - expected:
        os.remove(os.path.join(IR_DIR, stale))
    changed = sum(write_if_changed(os.path.join(IR_DIR, r.name), wav_bytes(h, r.fs)) for r, h in stored)
    bands, slots = level_gains(stored)
    for file_name, text in documents.all_documents(bands, slots).items():
        changed += write_if_changed(os.path.join(DOC_DIR, file_name), text.encode("utf-8"))
    print(f"{len(stored)} impulse responses and 5 documents made, {changed} files changed")


if __name__ == "__main__":
    main()
