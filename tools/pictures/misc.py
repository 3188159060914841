"""The single pictures: top and bottom bars, the tuner scale, LEDs, the
slider thumb, toggle switches, the seven-way switch, lamps, channel badges
and the application icons."""

import math

import cairo

from common import (bat_lever, circle, hex_nut, jewel, linear, metal_disc, polar, radial, rgb,
                    rounded_rect, shade, soft_shadow, src, surface, text, text_width)

TEAL = rgb(0x18e0c4)
IN_TUNE = rgb(0x00ffd8)
INK = rgb(0xf2f2f2)


# ---------------------------------------------------------------- bars

def wordmark(ctx, x, baseline, size):
    """ZARVO in the embedded font, emboldened, with TARNU set light beside it."""
    w = text_width(ctx, "ZARVO", size, size * 0.16)
    text(ctx, "ZARVO", x, baseline, size, INK, size * 0.16, "left", size * 0.05)
    bar_x = x + w + size * 0.45
    ctx.rectangle(bar_x, baseline - size * 0.72, 2, size * 0.8)
    src(ctx, TEAL)
    ctx.fill()
    text(ctx, "TARNU", bar_x + size * 0.45, baseline, size, rgb(0x9aa0a4), size * 0.16, "left", 0)


def top_bar():
    """Behind the model and preset choices (right) and their captions."""
    W, H = 1600, 100
    s, ctx = surface(W, H)
    ctx.set_source(linear(0, 0, 0, H, [(0, rgb(0x1c1c1c)), (1, rgb(0x141414))]))
    ctx.paint()
    ctx.rectangle(0, H - 2, W, 1)
    src(ctx, rgb(0x050505))
    ctx.fill()
    ctx.rectangle(0, H - 1, W, 1)
    src(ctx, rgb(0x2c2c2c))
    ctx.fill()
    wordmark(ctx, 40, 62, 34)
    text(ctx, "GUITAR AMPLIFIER SIMULATOR", 41, 84, 10, rgb(0x6d7275), 3.2, "left", 0.2)
    # recessed wells around the two choice boxes
    for x in (1116, 1348):
        rounded_rect(ctx, x - 3, 30, 206, 45, 4)
        src(ctx, rgb(0x0b0b0b))
        ctx.fill()
        rounded_rect(ctx, x - 2.5, 30.5, 205, 44, 4)
        ctx.set_line_width(1)
        ctx.set_source(linear(0, 30, 0, 75, [(0, (0, 0, 0, 0.6)), (1, (1, 1, 1, 0.10))]))
        ctx.stroke()
    ctx.rectangle(1080, 14, 1, 72)
    src(ctx, rgb(0x2a2a2a))
    ctx.fill()
    return s


def bottom_bar():
    W, H = 1600, 50
    s, ctx = surface(W, H)
    ctx.set_source(linear(0, 0, 0, H, [(0, rgb(0x161616)), (1, rgb(0x0e0e0e))]))
    ctx.paint()
    ctx.rectangle(0, 0, W, 1)
    src(ctx, rgb(0x2c2c2c))
    ctx.fill()
    ctx.rectangle(0, 1, W, 1)
    src(ctx, rgb(0x050505))
    ctx.fill()
    text(ctx, "ZARVO", 1560, 31, 13, rgb(0x4a4e51), 4, "right", 0.4)
    return s


# ---------------------------------------------------------------- tuner

def tuner_scale():
    """-50 .. +50 cents over 922x40. The tuner panel moves a 20x20 needle
    whose centre runs from x 11 (-50) to x 911 (+50) of this picture, on
    its middle row (y 10..30); the ticks sit above and below that band."""
    W, H = 922, 40
    s, ctx = surface(W, H)
    x_of = lambda c: 461 + 9.0 * c  # noqa: E731
    # track
    rounded_rect(ctx, 1, 11, W - 2, 18, 9)
    src(ctx, rgb(0x1c1c1c))
    ctx.fill()
    rounded_rect(ctx, 1.5, 11.5, W - 3, 17, 8.5)
    ctx.set_line_width(1)
    ctx.set_source(linear(0, 11, 0, 29, [(0, (0, 0, 0, 0.7)), (1, (1, 1, 1, 0.12))]))
    ctx.stroke()
    # in-tune window (|cents| < 4)
    rounded_rect(ctx, x_of(-4), 13, x_of(4) - x_of(-4), 14, 6)
    src(ctx, (*IN_TUNE[:3], 0.22))
    ctx.fill()
    for c in range(-50, 51, 5):
        x = round(x_of(c)) + 0.5
        if c == 0:
            col, top, width = IN_TUNE, 10.0, 2.0
        elif c % 10 == 0:
            col, top, width = rgb(0xd8d8d8), 8.0, 1.4
        else:
            col, top, width = rgb(0x8a8a8a), 5.0, 1.0
        ctx.set_line_width(width)
        src(ctx, col)
        ctx.move_to(x, 0)
        ctx.line_to(x, top)
        ctx.move_to(x, H)
        ctx.line_to(x, H - top)
        ctx.stroke()
    # centre line through the track
    ctx.rectangle(x_of(0) - 0.75, 13, 1.5, 14)
    src(ctx, (*IN_TUNE[:3], 0.8))
    ctx.fill()
    return s


# ---------------------------------------------------------------- LEDs and lamps

def glow_led(size, lens_r, colour, glow_r, glow_alpha=0.55):
    s, ctx = surface(size, size)
    c = size / 2.0
    circle(ctx, c, c, glow_r)
    ctx.set_source(radial(c, c, lens_r * 0.6, c, c, glow_r,
                          [(0, (*colour[:3], glow_alpha)), (0.35, (*colour[:3], glow_alpha * 0.45)),
                           (1, (*colour[:3], 0.0))]))
    ctx.fill()
    circle(ctx, c, c, lens_r)
    ctx.set_source(radial(c - lens_r * 0.25, c - lens_r * 0.3, 0.5, c, c, lens_r,
                          [(0, rgb(0xfff4ee)), (0.35, shade(colour, 1.35)), (0.8, colour),
                           (1, shade(colour, 0.7))]))
    ctx.fill()
    circle(ctx, c - lens_r * 0.3, c - lens_r * 0.35, lens_r * 0.22)
    src(ctx, (1, 1, 1, 0.7))
    ctx.fill()
    return s


def input_led():
    """Clip LED, lit; laid over the unlit socket on the amplifier faces."""
    return glow_led(32, 7.2, rgb(0xff2a1e), 16, 0.6)


def pedal_led():
    """Pedal LED, lit; laid over the unlit LED of each pedal."""
    return glow_led(60, 6.4, rgb(0xff2a1e), 29, 0.55)


def jewel_lamp(on):
    s, ctx = surface(50, 50)
    jewel(ctx, 25.0, 25.0, 15.5, rgb(0xf0281c), on)
    return s


# ---------------------------------------------------------------- controls

def mix_fader():
    """Thumb of the horizontal MIX slider. The slider is 40 px high, so only
    the top 40 rows show: the cap lives there, the rest is its shadow."""
    s, ctx = surface(25, 50)
    soft_shadow(ctx, 25, 50, lambda c: (rounded_rect(c, 3, 4, 19, 36, 3), c.fill()), 2.5, 0.7, 0, 2)
    rounded_rect(ctx, 2.5, 2, 20, 36, 3)
    ctx.set_source(linear(2.5, 0, 22.5, 0, [(0, rgb(0x505254)), (0.35, rgb(0x3a3c3e)),
                                           (0.5, rgb(0x2a2b2c)), (0.65, rgb(0x3a3c3e)),
                                           (1, rgb(0x1e1f20))]))
    ctx.fill()
    for y in (8, 12, 28, 32):
        ctx.rectangle(4.5, y, 16, 1)
        src(ctx, (0, 0, 0, 0.45))
        ctx.fill()
        ctx.rectangle(4.5, y + 1, 16, 1)
        src(ctx, (1, 1, 1, 0.10))
        ctx.fill()
    ctx.rectangle(11.5, 5, 2, 30)
    src(ctx, rgb(0xf2f2f2))
    ctx.fill()
    rounded_rect(ctx, 3, 2.5, 19, 35, 2.5)
    ctx.set_line_width(1)
    src(ctx, (1, 1, 1, 0.12))
    ctx.stroke()
    return s


def toggle_switch(on):
    """A bat-lever toggle on its nut, lever up when on."""
    s, ctx = surface(25, 40)
    cx, cy = 12.5, 20.0
    hex_nut(ctx, cx, cy, 10.5, rgb(0xb0b4b8), 0.3)
    circle(ctx, cx, cy, 6.5)
    src(ctx, rgb(0x2a2c2e))
    ctx.fill()
    bat_lever(ctx, cx, cy, cy - 15.5 if on else cy + 15.5, 4, 3.6, rgb(0xc4c7ca))
    if on:
        circle(ctx, cx, 37, 1.8)
        src(ctx, TEAL)
        ctx.fill()
    return s


def seven_way(pos):
    """Rotary selector with seven detents, pointing at detent `pos`."""
    s, ctx = surface(75, 75)
    c = 37.5
    for k in range(7):
        a = math.radians(-135 + 45 * k)
        dx, dy = polar(c, c, 33, a)
        circle(ctx, dx, dy, 2.2 if k == pos else 1.5)
        src(ctx, TEAL if k == pos else rgb(0x8a8a8a))
        ctx.fill()
    soft_shadow(ctx, 75, 75, lambda cc: (circle(cc, c + 0.8, c + 2.5, 25), cc.fill()), 3, 0.6)
    circle(ctx, c, c, 25)
    ctx.set_source(linear(c - 20, c - 20, c + 20, c + 20, [(0, rgb(0x3a3a3c)), (1, rgb(0x070707))]))
    ctx.fill()
    circle(ctx, c, c, 19)
    ctx.set_source(radial(c - 6, c - 7, 1, c, c, 20, [(0, rgb(0x353535)), (1, rgb(0x101010))]))
    ctx.fill()
    a = math.radians(-135 + 45 * pos)
    # pointer bar across the knob, like a chicken-head lite
    x0, y0 = polar(c, c, -8, a)
    x1, y1 = polar(c, c, 23, a)
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    ctx.set_line_width(3.2)
    src(ctx, rgb(0xf2f2f2))
    ctx.move_to(x0, y0)
    ctx.line_to(x1, y1)
    ctx.stroke()
    return s


def channel_badge(left):
    """Small L / R badge with an arrow."""
    s, ctx = surface(27, 14)
    rounded_rect(ctx, 0.5, 0.5, 26, 13, 6.5)
    src(ctx, rgb(0x2a2a2a))
    ctx.fill_preserve()
    ctx.set_line_width(1)
    src(ctx, rgb(0x4a4a4a))
    ctx.stroke()
    ctx.new_path()
    if left:
        ctx.move_to(5, 7)
        ctx.line_to(10, 3.5)
        ctx.line_to(10, 10.5)
        label, lx = "L", 17.5
    else:
        ctx.move_to(22, 7)
        ctx.line_to(17, 3.5)
        ctx.line_to(17, 10.5)
        label, lx = "R", 9.5
    ctx.close_path()
    src(ctx, TEAL)
    ctx.fill()
    text(ctx, label, lx, 11, 10, INK, 0, "centre", 0.4)
    return s


# ---------------------------------------------------------------- icons

def icon(n):
    """Application icon: a dark rounded tile holding a teal-ringed knob."""
    s, ctx = surface(n, n)
    k = n / 1024.0
    ctx.scale(k, k)
    if n >= 64:
        soft_shadow(ctx, 1024, 1024, lambda c: (rounded_rect(c, 64, 84, 896, 896, 200), c.fill()),
                    24, 0.5)
    rounded_rect(ctx, 64, 64, 896, 896, 200)
    ctx.set_source(linear(0, 64, 0, 960, [(0, rgb(0x2c2d30)), (1, rgb(0x111214))]))
    ctx.fill()
    rounded_rect(ctx, 70, 70, 884, 884, 194)
    ctx.set_line_width(8)
    ctx.set_source(linear(0, 64, 0, 960, [(0, (1, 1, 1, 0.14)), (1, (1, 1, 1, 0.02))]))
    ctx.stroke()
    c = 512.0
    # scale ring: 300 degrees, filled to two thirds in teal
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    ctx.set_line_width(46)
    src(ctx, rgb(0x3a3c3f))
    ctx.new_path()
    ctx.arc(c, c, 330, math.radians(120), math.radians(60))
    ctx.stroke()
    src(ctx, TEAL)
    ctx.new_path()
    ctx.arc(c, c, 330, math.radians(120), math.radians(320))
    ctx.stroke()
    # knob
    circle(ctx, c, c + 14, 232)
    src(ctx, (0, 0, 0, 0.5))
    ctx.fill()
    metal_disc(ctx, c, c, 232, rgb(0x9da2a7), 1.45, 0.55)
    circle(ctx, c, c, 196)
    ctx.set_source(radial(c - 70, c - 80, 10, c, c, 200,
                          [(0, rgb(0xf7f8f9)), (0.7, rgb(0xb8bcc0)), (1, rgb(0x8a8e92))]))
    ctx.fill()
    a = math.radians(50)
    x0, y0 = polar(c, c, 40, a)
    x1, y1 = polar(c, c, 170, a)
    ctx.set_line_width(44 if n >= 64 else 64)
    src(ctx, rgb(0x15171a))
    ctx.move_to(x0, y0)
    ctx.line_to(x1, y1)
    ctx.stroke()
    return s


def all_pictures():
    yield lambda: ("zarvo_1600x100_topmenu.png", top_bar())
    yield lambda: ("zarvo_1600x50_botmenu.png", bottom_bar())
    yield lambda: ("zarvo_tuner_nelio.png", tuner_scale())
    yield lambda: ("input_led.png", input_led())
    yield lambda: ("pedal-led-on.png", pedal_led())
    yield lambda: ("mix-fader.png", mix_fader())
    yield lambda: ("3way_on_1.png", toggle_switch(True))
    yield lambda: ("3way_off_1.png", toggle_switch(False))
    yield lambda: ("red_on.png", jewel_lamp(True))
    yield lambda: ("red_off.png", jewel_lamp(False))
    yield lambda: ("CHANNEL-LEFT.png", channel_badge(True))
    yield lambda: ("CHANNEL-RIGHT.png", channel_badge(False))
    for i in range(7):
        yield lambda k=i: ("stavik_7way_75x75_%d.png" % k, seven_way(k))
    for n in (16, 32, 128, 256, 512, 1024):
        yield lambda k=n: ("tarnu_icon_%d.png" % k, icon(k))
