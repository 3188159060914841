"""The contact sheet (docs/pictures.png) and full-size previews of the views.

Both are built from the PNG files just written, read back with cairo's own
PNG reader, so they also show that the files decode. The previews put the
controls where the program puts them (knob filmstrip frames on the amplifier
faces, microphones on the cabinet view, pedal knobs and LEDs on the board),
which is how the pictures are checked against each other."""

import os

import cairo

from common import load_png, rgb, rounded_rect, save_png, src, surface, text, text_width
import faces
import knobs
import mics

BG = rgb(0x1b1b1b)
INK = rgb(0xf2f2f2)
DIM = rgb(0x9a9a9a)


def _img(folder, name):
    path = os.path.join(folder, name)
    return load_png(path) if os.path.exists(path) else None


def _put(ctx, img, x, y, scale=1.0):
    if img is None:
        return
    ctx.save()
    ctx.translate(x, y)
    ctx.scale(scale, scale)
    ctx.set_source_surface(img, 0, 0)
    ctx.get_source().set_filter(cairo.FILTER_GOOD if scale != 1.0 else cairo.FILTER_NEAREST)
    ctx.paint()
    ctx.restore()


def _button(ctx, x, y, w, h, label):
    ctx.rectangle(x + 2, y + 2, w - 2, h - 2)
    src(ctx, rgb(0x111111))
    ctx.fill()
    ctx.rectangle(x, y, w - 2, h - 2)
    src(ctx, rgb(0x343434))
    ctx.fill()
    text(ctx, label, x + (w - 2) / 2, y + h / 2 + 6, 20, INK, 0, "centre")


def _chrome(ctx, folder, cab=False, model="6120"):
    """Top bar, the bottom buttons and the version label, as laid out."""
    _put(ctx, _img(folder, "zarvo_1600x100_topmenu.png"), 0, 0)
    for x, y, w, h in ((1116, 33, 200, 39), (1348, 33, 200, 39)):
        ctx.rectangle(x, y, w, h)
        src(ctx, rgb(0x111111))
        ctx.fill()
    text(ctx, "AMP", 1202, 24, 15, INK, 0, "centre")
    text(ctx, "PRESET", 1434, 24, 15, INK, 0, "centre")
    text(ctx, model, 1216, 58, 20, INK, 0, "centre")
    text(ctx, "Preset 1", 1448, 58, 20, INK, 0, "centre")
    for x, w, label in ((1395, 46, "SAVE"), (1447, 58, "DELETE")):
        ctx.rectangle(x, 81, w - 2, 14)
        src(ctx, rgb(0x343434))
        ctx.fill()
        text(ctx, label, x + w / 2, 92, 12, INK, 0, "centre")
    for x, label in ((690, "AMP" if cab else "CAB"), (454, "PEDALBOARD"), (218, "TUNER"), (926, "MIDI")):
        _button(ctx, x, 840, 220, 50, label)
    text(ctx, "2.0.0", 58, 895, 12, rgb(0x666666), 0, "right")


def amp_view(folder, face_name, frames=None, clip=True):
    s, ctx = surface(1600, 900)
    _put(ctx, _img(folder, face_name), 0, 0)
    prefix = faces.KNOB_SET_FOR[face_name]
    frames = frames or [29, 40, 22, 33, 36, 18, 45, 29]
    for k, fr in enumerate(frames):
        _put(ctx, _img(folder, "%s%02d.png" % (prefix, fr)), 478 + 80 * k, 580 + 51)
    if clip:
        _put(ctx, _img(folder, "input_led.png"), 503, 595)
    _chrome(ctx, folder, model=face_name[:-4].capitalize())
    return s


def _place_mic(ctx, img, slot, position, distance):
    if img is None:
        return
    ctx.save()
    ctx.rectangle(800 * slot, 0, 800, 900)
    ctx.clip()
    ctx.translate(800 * slot, 0)
    if slot == 1:
        ctx.translate(800, 0)
        ctx.scale(-1, 1)
    ctx.translate(-464 + int(195 * position), 220)
    sc = 0.7 + 0.5 * distance
    px, py = mics.PIVOT
    ctx.translate(px * (1 - sc), py * (1 - sc))
    ctx.scale(sc, sc)
    ctx.set_source_surface(img, 0, 0)
    ctx.get_source().set_filter(cairo.FILTER_GOOD)
    ctx.paint()
    ctx.restore()


def cab_view(folder, left=("qx_mic_57_00", 0.5, 0.5, 0.5), right=("qx_mic_121_00", 0.5, 0.5, 0.5)):
    s, ctx = surface(1600, 900)
    _put(ctx, _img(folder, "kaappidemo.png"), 0, 0)
    for slot, (prefix, pos, dist, ang) in enumerate((left, right)):
        idx = int(ang * 14 + 0.5)
        _place_mic(ctx, _img(folder, "%s%02d.png" % (prefix, idx)), slot, pos, dist)
    # the MIX slider: thumb only, inside its 160x40 bounds
    ctx.save()
    ctx.rectangle(720, 684, 160, 40)
    ctx.clip()
    _put(ctx, _img(folder, "mix-fader.png"), 720 + 68, 684)
    ctx.restore()
    text(ctx, "MIX", 800, 676, 24, INK, 0, "centre")
    for x, cap, item in ((150, "SPEAKER 1", "Cabinet 1"), (440, "MIC 1", "Microphone 1"),
                         (908, "SPEAKER 2", "Cabinet 2"), (1198, "MIC 2", "Microphone 2")):
        text(ctx, cap, x + 120, 785, 15, INK, 0, "centre")
        ctx.rectangle(x, 790, 240, 30)
        src(ctx, rgb(0x111111))
        ctx.fill()
        text(ctx, item, x + 120, 812, 20, INK, 0, "centre")
    _chrome(ctx, folder, cab=True)
    return s


PEDAL_KNOBS = [114, 374, 556, 634, 712, 818, 896, 974, 1080, 1158, 1236, 1342, 1420, 1498]
PEDAL_LEDS = [(119, 213), (379, 215), (641, 215), (900, 214), (1161, 212), (1423, 212)]


def board_view(folder, face_name="korvan.png"):
    s = amp_view(folder, face_name, clip=False)
    ctx = cairo.Context(s)
    _put(ctx, _img(folder, "PEDALBOARD_BIG_2022.png"), 0, 146)
    for k, x in enumerate(PEDAL_KNOBS):
        _put(ctx, _img(folder, "PEDALKNOB00%02d.png" % ((k * 17 + 10) % 60)), x, 146 + 80)
    for k, (x, y) in enumerate(PEDAL_LEDS):
        if k in (0, 2, 4):
            _put(ctx, _img(folder, "pedal-led-on.png"), x, 146 + y)
    return s


def tuner_view(folder, cents=7.0):
    s = amp_view(folder, "6262.png", clip=False)
    ctx = cairo.Context(s)
    ctx.rectangle(0, 0, 1600, 900)
    src(ctx, (0, 0, 0, 0.5))
    ctx.fill()
    ctx.rectangle(300, 270, 1000, 360)
    src(ctx, rgb(0x343434))
    ctx.fill()
    _put(ctx, _img(folder, "zarvo_tuner_nelio.png"), 300 + 39, 270 + 124)
    text(ctx, "TUNER", 800, 270 + 52, 32, INK, 0, "centre")
    text(ctx, "-50", 300 + 24, 270 + 120, 16, INK, 0, "left")
    text(ctx, "+50", 300 + 976, 270 + 120, 16, INK, 0, "right")
    text(ctx, "E", 800, 270 + 232, 48, INK, 0, "centre")
    text(ctx, "%.1f" % cents, 800, 270 + 256, 16, INK, 0, "centre")
    x = int(1000 * 0.04 + int(1000 - 1000 * 0.08 - 20) * (50 + cents) / 100)
    rounded_rect(ctx, 300 + x, 270 + 134, 20, 20, 4)
    src(ctx, rgb(0x00ffd8) if abs(cents) < 4 else rgb(0xf2f2f2))
    ctx.fill()
    return s


def write_previews(folder, out):
    views = [("amp_%s" % f[:-4], amp_view(folder, f)) for f, _ in faces.FACES]
    views.append(("cab", cab_view(folder)))
    views.append(("cab_extremes", cab_view(folder, ("qx_mic_160_00", 0.0, 1.0, 0.0),
                                           ("qx_mic_421_00", 1.0, 0.0, 1.0))))
    views.append(("board", board_view(folder)))
    views.append(("tuner", tuner_view(folder)))
    names = []
    for name, s in views:
        path = os.path.join(out, name + ".png")
        s.write_to_png(path)
        names.append(path)
    return names


# ---------------------------------------------------------------- contact sheet

def write(folder, path):
    W = 1640
    s, ctx = surface(W, 3980)
    src(ctx, BG)
    ctx.paint()
    y = 20

    def heading(label, note=""):
        nonlocal y
        text(ctx, label, 20, y + 24, 24, INK, 1, "left", 0.6)
        if note:
            text(ctx, note, 20 + 14 + _w(ctx, label), y + 24, 14, DIM, 0.5)
        y += 40

    heading("Zarvo - Tarnu: embedded pictures", "generated by tools/pictures/generate.py")
    heading("Amplifier views", "6120.png, 6262.png, korvan.png, drov.png with their knob sets")
    for k, (name, _) in enumerate(faces.FACES):
        v = amp_view(folder, name)
        _put(ctx, v, 20 + (k % 2) * 810, y + (k // 2) * 480, 0.5)
        text(ctx, name, 20 + (k % 2) * 810, y + (k // 2) * 480 + 468, 13, DIM)
    y += 2 * 480 + 10
    heading("Cabinet view and pedal board", "kaappidemo.png with microphones; PEDALBOARD_BIG_2022.png")
    _put(ctx, cab_view(folder), 20, y, 0.5)
    _put(ctx, board_view(folder), 830, y, 0.5)
    y += 470
    heading("Knob filmstrips", "60 frames each; shown: every fifth and the last")
    shown = list(range(0, 60, 5)) + [59]
    for prefix, size, _ in knobs.SETS:
        for k, fr in enumerate(shown):
            _put(ctx, _img(folder, "%s%02d.png" % (prefix, fr)), 20 + k * 86, y)
        text(ctx, "%s00 .. %s59" % (prefix, prefix), 20 + len(shown) * 86 + 10, y + size / 2 + 5, 14, DIM)
        y += size + 10
    y += 10
    heading("Microphones", "15 angle steps each, 900x900 (shown at 1/9); + marks the pivot")
    for prefix in mics.PREFIXES:
        for i in range(15):
            img = _img(folder, "%s%02d.png" % (prefix, i))
            x0 = 20 + i * 104
            ctx.rectangle(x0, y, 100, 100)
            src(ctx, rgb(0x2a2a2a))
            ctx.fill()
            _put(ctx, img, x0, y, 100 / 900.0)
            px, py = mics.PIVOT
            ctx.set_line_width(1)
            src(ctx, rgb(0x18e0c4))
            ctx.move_to(x0 + px / 9 - 4, y + py / 9)
            ctx.line_to(x0 + px / 9 + 4, y + py / 9)
            ctx.move_to(x0 + px / 9, y + py / 9 - 4)
            ctx.line_to(x0 + px / 9, y + py / 9 + 4)
            ctx.stroke()
        y += 106
        text(ctx, "%s00 .. %s14" % (prefix, prefix), 20, y + 4, 13, DIM)
        y += 14
    y += 16
    heading("Bars, tuner and single pictures")
    _put(ctx, _img(folder, "zarvo_1600x100_topmenu.png"), 20, y, 1.0)
    y += 110
    _put(ctx, _img(folder, "zarvo_1600x50_botmenu.png"), 20, y, 1.0)
    y += 60
    ctx.rectangle(20, y, 962, 60)
    src(ctx, rgb(0x343434))
    ctx.fill()
    _put(ctx, _img(folder, "zarvo_tuner_nelio.png"), 40, y + 10)
    text(ctx, "zarvo_tuner_nelio.png", 1000, y + 36, 13, DIM)
    y += 80
    singles = ["input_led.png", "pedal-led-on.png", "mix-fader.png", "3way_on_1.png",
               "3way_off_1.png", "red_on.png", "red_off.png", "CHANNEL-LEFT.png",
               "CHANNEL-RIGHT.png"] + ["stavik_7way_75x75_%d.png" % i for i in range(7)]
    x = 20
    for name in singles:
        img = _img(folder, name)
        if img is None:
            continue
        w, h = img.get_width(), img.get_height()
        sc = 2 if max(w, h) <= 40 else 1
        ctx.rectangle(x, y, max(76, w * sc) + 8, 108)
        src(ctx, rgb(0x2a2a2a))
        ctx.fill()
        _put(ctx, img, x + 4 + (max(76, w * sc) - w * sc) / 2, y + 4 + (80 - h * sc) / 2, sc)
        text(ctx, name.replace(".png", ""), x + 4, y + 100, 9, DIM)
        x += max(76, w * sc) + 14
    y += 124
    heading("Application icons", "tarnu_icon_16 .. 1024 (the 1024 shown at half size)")
    x = 20
    for n in (16, 32, 128, 256, 512, 1024):
        img = _img(folder, "tarnu_icon_%d.png" % n)
        sc = 0.5 if n == 1024 else 1.0
        _put(ctx, img, x, y, sc)
        x += n * sc + 20
    y += 532
    final = surface(W, y)
    final[1].set_source_surface(s, 0, 0)
    final[1].paint()
    return save_png(final[0], path)


def _w(ctx, label):
    return text_width(ctx, label, 24, 1)
