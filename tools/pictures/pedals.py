"""The pedal board (PEDALBOARD_BIG_2022.png, 1600x460): six pedals, left to
right noise gate, compressor, overdrive, chorus, delay and reverb.

The effects bar draws 70x70 knob frames, 60x60 LED pictures and invisible
226x145 footswitch click areas at fixed places; each pedal is painted
around them: captions above the knobs, the pedal's name below them, an
unlit LED where the lit LED picture lands and a footswitch in the middle
of its click area."""

import math

from common import (circle, hex_nut, led_socket, linear, polar, radial, rgb, rounded_rect, shade,
                    soft_shadow, src, surface, text)

W, H = 1600, 460
SWEEP = math.radians(150)
KNOB_TOP = 80
KNOB_FRAME = 70

# name, body colour, ink, knob x list with captions, LED top-left, footswitch area
PEDALS = [
    ("NOISE GATE", rgb(0x3a3e43), rgb(0xf2f2f2), [(114, "THRESHOLD")], (119, 213), (33, 299)),
    ("COMPRESSOR", rgb(0x1f4c8a), rgb(0xf2f2f2), [(374, "COMPRESSION")], (379, 215), (294, 295)),
    ("OVERDRIVE", rgb(0x2f7a4c), rgb(0xf4f4ee),
     [(556, "DRIVE"), (634, "TONE"), (712, "LEVEL")], (641, 215), (556, 297)),
    ("CHORUS", rgb(0x2b9ab0), rgb(0x0d2328),
     [(818, "RATE"), (896, "DEPTH"), (974, "MIX")], (900, 214), (818, 297)),
    ("DELAY", rgb(0xdcd8cd), rgb(0x1a1a1a),
     [(1080, "TIME"), (1158, "FEEDBACK"), (1236, "MIX")], (1161, 212), (1080, 297)),
    ("REVERB", rgb(0x5a2f6e), rgb(0xf2f2f2),
     [(1342, "TIME"), (1420, "TONE"), (1498, "MIX")], (1423, 212), (1342, 297)),
]
SWITCH_W, SWITCH_H = 226, 145
LED_SIZE = 60
BODY_W, BODY_TOP, BODY_BOTTOM = 250, 14, 448


def pedal_centre(p):
    return p[5][0] + SWITCH_W / 2.0


def board_background(ctx):
    ctx.set_source(linear(0, 0, 0, H, [(0, rgb(0x1d1e20)), (1, rgb(0x121314))]))
    ctx.paint()
    # aluminium rails of the board, seen between the pedals
    for y in range(24, H - 10, 48):
        ctx.rectangle(0, y, W, 36)
        ctx.set_source(linear(0, y, 0, y + 36, [(0, rgb(0x2c2e31)), (0.1, rgb(0x232427)),
                                              (0.9, rgb(0x1b1c1e)), (1, rgb(0x101112))]))
        ctx.fill()
    ctx.rectangle(0, 0, W, 3)
    ctx.set_source(linear(0, 0, 0, 3, [(0, rgb(0x6a6d70)), (1, rgb(0x2a2b2d))]))
    ctx.fill()
    ctx.rectangle(0, H - 3, W, 3)
    src(ctx, rgb(0x0a0a0a))
    ctx.fill()


def pedal(ctx, spec):
    name, body, ink, knob_list, led, sw = spec
    cx = pedal_centre(spec)
    x0, y0 = cx - BODY_W / 2, BODY_TOP
    w, h = BODY_W, BODY_BOTTOM - BODY_TOP
    soft_shadow(ctx, W, H, lambda c: (rounded_rect(c, x0 + 2, y0 + 7, w, h, 16), c.fill()), 9, 0.85)
    rounded_rect(ctx, x0, y0, w, h, 16)
    ctx.set_source(linear(0, y0, 0, y0 + h, [(0, shade(body, 1.18)), (0.5, body), (1, shade(body, 0.78))]))
    ctx.fill()
    # bevel: light top edge, dark lower edge
    rounded_rect(ctx, x0 + 1.5, y0 + 1.5, w - 3, h - 3, 14.5)
    ctx.set_line_width(2)
    ctx.set_source(linear(0, y0, 0, y0 + h, [(0, (1, 1, 1, 0.38)), (0.2, (1, 1, 1, 0.08)),
                                            (0.85, (0, 0, 0, 0.1)), (1, (0, 0, 0, 0.45))]))
    ctx.stroke()
    # lower stomp section, a shade darker
    sy = 286
    ctx.save()
    rounded_rect(ctx, x0, y0, w, h, 16)
    ctx.clip()
    ctx.rectangle(x0, sy, w, BODY_BOTTOM - sy)
    ctx.set_source(linear(0, sy, 0, BODY_BOTTOM, [(0, shade(body, 0.72)), (1, shade(body, 0.6))]))
    ctx.fill()
    ctx.rectangle(x0, sy, w, 1.5)
    src(ctx, (0, 0, 0, 0.35))
    ctx.fill()
    ctx.rectangle(x0, sy + 1.5, w, 1)
    src(ctx, (1, 1, 1, 0.12))
    ctx.fill()
    ctx.restore()
    # knobs: captions and scales around where the frames land
    for kx, cap in knob_list:
        kcx, kcy = kx + KNOB_FRAME / 2.0, KNOB_TOP + KNOB_FRAME / 2.0
        text(ctx, cap, kcx, KNOB_TOP - 12, 11.5, ink, 1.2, "centre", 0.45)
        for k in range(11):
            a = -SWEEP + 2 * SWEEP * k / 10
            dx, dy = polar(kcx, kcy, 31.5, a)
            circle(ctx, dx, dy, 1.5 if k in (0, 5, 10) else 1.0)
            src(ctx, (*ink[:3], 0.85))
            ctx.fill()
    # name
    text(ctx, name, cx, 197, 21, ink, 2.5, "centre", 0.9)
    ctx.rectangle(cx - 36, 207, 72, 1.5)
    src(ctx, (*ink[:3], 0.5))
    ctx.fill()
    # unlit LED
    lcx, lcy = led[0] + LED_SIZE / 2.0, led[1] + LED_SIZE / 2.0
    led_socket(ctx, lcx, lcy, 9, rgb(0xc8cbce))
    # footswitch
    footswitch(ctx, sw[0] + SWITCH_W / 2.0, sw[1] + SWITCH_H / 2.0)
    lower = shade(body, 0.66)
    light_lower = 0.3 * lower[0] + 0.59 * lower[1] + 0.11 * lower[2] > 0.45
    brand = (0, 0, 0, 0.55) if light_lower else (1, 1, 1, 0.5)
    text(ctx, "ZARVO", cx, BODY_BOTTOM - 12, 9.5, brand, 3, "centre", 0.2)
    # jacks on the top edge
    for jx in (x0 + 34, x0 + w - 34):
        rounded_rect(ctx, jx - 11, y0 - 8, 22, 12, 2)
        ctx.set_source(linear(jx - 11, 0, jx + 11, 0, [(0, rgb(0x6f7276)), (0.4, rgb(0xd9dcdf)),
                                                    (1, rgb(0x55585b))]))
        ctx.fill()


def footswitch(ctx, cx, cy):
    soft_shadow(ctx, W, H, lambda c: (circle(c, cx + 2, cy + 5, 31), c.fill()), 5, 0.7)
    hex_nut(ctx, cx, cy, 31, rgb(0xb4b8bc))
    # threaded collar
    circle(ctx, cx, cy, 24)
    ctx.set_source(linear(cx, cy - 24, cx, cy + 24, [(0, rgb(0x5a5d60)), (1, rgb(0xc9ccd0))]))
    ctx.fill()
    # domed push button
    circle(ctx, cx, cy, 19)
    ctx.set_source(radial(cx - 6, cy - 7, 1, cx, cy, 20,
                          [(0, rgb(0xffffff)), (0.35, rgb(0xd5d8db)), (0.85, rgb(0x8a8e92)),
                           (1, rgb(0x5a5d60))]))
    ctx.fill()
    circle(ctx, cx, cy, 19)
    ctx.set_line_width(1)
    src(ctx, (0, 0, 0, 0.45))
    ctx.stroke()


def board_picture():
    s, ctx = surface(W, H)
    board_background(ctx)
    for spec in PEDALS:
        pedal(ctx, spec)
    return s


def all_pictures():
    yield lambda: ("PEDALBOARD_BIG_2022.png", board_picture())
