#!/usr/bin/python3
"""Writes every picture the program embeds into resources/pictures/, and the
contact sheet docs/pictures.png.

    /usr/bin/python3 tools/pictures/generate.py

Options: --only FAMILY[,FAMILY] renders just those families (knobs, faces,
cabinet, mics, pedals, misc) and skips the contact sheet; --preview DIR also
writes full-size previews of the views with their controls laid on top;
--check only verifies resources/pictures/ against the inventory below.
The output is the same on every run (no randomness, fixed PNG encoding)."""

import argparse
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from common import REPO, load_png, png_info, save_png  # noqa: E402
import cabinet  # noqa: E402
import faces  # noqa: E402
import knobs  # noqa: E402
import mics  # noqa: E402
import misc  # noqa: E402
import pedals  # noqa: E402
import sheet  # noqa: E402

FAMILIES = {
    "knobs": knobs,
    "faces": faces,
    "cabinet": cabinet,
    "mics": mics,
    "pedals": pedals,
    "misc": misc,
}

OUT = os.path.join(REPO, "resources", "pictures")
SHEET = os.path.join(REPO, "docs", "pictures.png")


def inventory():
    """Every picture the program embeds, with its size, written out from the
    resource tables rather than from the drawing modules, so --check is an
    independent look at what the generator produced."""
    want = {}
    for prefix in ("6171_knob_", "krvn_knob_", "drov_knob_"):
        for i in range(60):
            want["%s%04d.png" % (prefix, i)] = (80, 80)
    for i in range(60):
        want["PEDALKNOB%04d.png" % i] = (70, 70)
    for model in (57, 121, 160, 421):
        for i in range(15):
            want["qx_mic_%d_%04d.png" % (model, i)] = (900, 900)
    for name in ("6120.png", "6262.png", "korvan.png", "drov.png", "kaappidemo.png"):
        want[name] = (1600, 900)
    want.update({
        "PEDALBOARD_BIG_2022.png": (1600, 460), "zarvo_1600x100_topmenu.png": (1600, 100),
        "zarvo_tuner_nelio.png": (922, 40), "input_led.png": (32, 32),
        "pedal-led-on.png": (60, 60), "mix-fader.png": (25, 50), "3way_on_1.png": (25, 40),
        "3way_off_1.png": (25, 40), "zarvo_1600x50_botmenu.png": (1600, 50),
        "red_on.png": (50, 50), "red_off.png": (50, 50), "CHANNEL-LEFT.png": (27, 14),
        "CHANNEL-RIGHT.png": (27, 14)})
    for i in range(7):
        want["stavik_7way_75x75_%d.png" % i] = (75, 75)
    for n in (16, 32, 128, 256, 512, 1024):
        want["tarnu_icon_%d.png" % n] = (n, n)
    return want


def check():
    want = inventory()
    have = {f for f in os.listdir(OUT) if not f.startswith(".")}
    problems = ["missing: " + n for n in sorted(set(want) - have)]
    problems += ["not in the inventory: " + n for n in sorted(have - set(want))]
    lower = {}
    for n in have:
        if n.lower() in lower:
            problems.append("names differ only in case: %s, %s" % (lower[n.lower()], n))
        lower[n.lower()] = n
    total = 0
    for n in sorted(set(want) & have):
        path = os.path.join(OUT, n)
        total += os.path.getsize(path)
        info = png_info(path)
        if info is None:
            problems.append("not a PNG: " + n)
            continue
        if info[:2] != want[n]:
            problems.append("%s is %dx%d, wants %dx%d" % (n, info[0], info[1], *want[n]))
        img = load_png(path)  # an independent decoder
        if (img.get_width(), img.get_height()) != want[n]:
            problems.append("%s does not decode at its size" % n)
    for p in problems:
        print("PROBLEM", p)
    print("%d of %d pictures present, %d bytes, %d problems" % (len(set(want) & have), len(want),
                                                              total, len(problems)))
    return not problems


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--only", default="", help="comma-separated families")
    ap.add_argument("--preview", default="", help="folder for full-size previews")
    ap.add_argument("--check", action="store_true", help="only verify the written pictures")
    args = ap.parse_args()
    if args.check:
        sys.exit(0 if check() else 1)
    chosen = [f for f in args.only.split(",") if f] or list(FAMILIES)
    for f in chosen:
        if f not in FAMILIES:
            sys.exit("unknown family %r; choose from %s" % (f, ", ".join(FAMILIES)))
    os.makedirs(OUT, exist_ok=True)
    t0 = time.time()
    total, count = 0, 0
    for fam in chosen:
        n0, b0 = count, total
        for job in FAMILIES[fam].all_pictures():
            name, surf = job()
            total += save_png(surf, os.path.join(OUT, name))
            count += 1
        print("%-8s %4d pictures %10d bytes" % (fam, count - n0, total - b0))
    print("written  %4d pictures %10d bytes in %.1f s" % (count, total, time.time() - t0))
    if not args.only:
        if not check():
            sys.exit(1)
        os.makedirs(os.path.dirname(SHEET), exist_ok=True)
        size = sheet.write(OUT, SHEET)
        print("contact sheet %s (%d bytes)" % (os.path.relpath(SHEET, REPO), size))
    if args.preview:
        os.makedirs(args.preview, exist_ok=True)
        names = sheet.write_previews(OUT, args.preview)
        print("previews in %s: %s" % (args.preview, ", ".join(os.path.basename(n) for n in names)))


if __name__ == "__main__":
    main()
