"""Knob filmstrips: 60 frames per set, frame 00 at the lowest position and
59 at the highest, over a 300 degree sweep. Lighting and shadows stay put
while the knob body, its ridges and its pointer turn, as on a real knob."""

import math

from common import (TAU, circle, conic_ring, linear, mix, polar, radial, rgb,
                    soft_shadow, src, surface)
import cairo

FRAMES = 60
SWEEP_DEG = 300.0
LIGHT = math.radians(-40.0)  # light comes from the upper left (clockwise from up)


def frame_angle(i):
    """Pointer angle of frame i, radians clockwise from 12 o'clock."""
    return math.radians(-SWEEP_DEG / 2 + SWEEP_DEG * i / (FRAMES - 1))


def _lit(theta, power=1.0):
    """0..1 brightness of a surface facing `theta` for the fixed light."""
    return max(0.0, math.cos(theta - LIGHT)) ** power


def _shadow(ctx, size, cx, cy, r, dy=2.5, blur=3.5, alpha=0.6):
    soft_shadow(ctx, size, size, lambda c: (circle(c, cx + 0.8, cy + dy, r), c.fill()),
                blur, alpha)


def _fluted_path(ctx, cx, cy, r, depth, flutes, rot, steps=720):
    ctx.new_path()
    for k in range(steps + 1):
        t = TAU * k / steps
        rr = r - depth * (0.5 + 0.5 * math.cos(flutes * (t - rot)))
        x, y = polar(cx, cy, rr, t)
        if k == 0:
            ctx.move_to(x, y)
        else:
            ctx.line_to(x, y)
    ctx.close_path()


def _flute_shading(ctx, cx, cy, r_in, r_out, flutes, rot, dark=0.55, light=0.22):
    """Ridges of a fluted skirt: a dark groove and a lit crest per flute,
    the crest brightness following the fixed light."""
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    for k in range(flutes):
        t = rot + TAU * (k + 0.5) / flutes  # groove
        x0, y0 = polar(cx, cy, r_in, t)
        x1, y1 = polar(cx, cy, r_out, t)
        ctx.set_line_width(1.3)
        src(ctx, (0, 0, 0, dark))
        ctx.move_to(x0, y0)
        ctx.line_to(x1, y1)
        ctx.stroke()
        t = rot + TAU * k / flutes  # crest
        a = light * (0.25 + 0.75 * _lit(t, 1.5))
        x0, y0 = polar(cx, cy, r_in + 0.5, t)
        x1, y1 = polar(cx, cy, r_out - 0.8, t)
        ctx.set_line_width(1.1)
        src(ctx, (1, 1, 1, a))
        ctx.move_to(x0, y0)
        ctx.line_to(x1, y1)
        ctx.stroke()


def _sheen(dark, light, base=0.5, twice=0.3, once=0.15, six=0.0):
    """Colour by angle for turned or brushed metal: the light's reflections
    repeat twice around the disc, as on a real turned surface."""
    def at(t):
        v = base + twice * math.cos(2 * (t - LIGHT)) + once * math.cos(t - LIGHT) \
            + six * math.cos(6 * (t - LIGHT))
        return mix(dark, light, max(0.0, min(1.0, v)))
    return at


def _turned_disc(ctx, cx, cy, r, sheen, rings, ring_colour, ring_width, steps=180):
    conic_ring(ctx, cx, cy, 0, r, sheen, steps)
    for rr in rings:
        ctx.set_line_width(ring_width)
        src(ctx, ring_colour)
        circle(ctx, cx, cy, rr)
        ctx.stroke()


def _fluted_body(ctx, size, r, depth, flutes, angle, stops, r_top, dark=0.55, light=0.22, dy=2.5,
                 blur=3.5):
    """Shadow, a fluted skirt that turns with the knob, and its ridges."""
    cx = cy = size / 2.0
    _shadow(ctx, size, cx, cy, r, dy, blur)
    _fluted_path(ctx, cx, cy, r, depth, flutes, angle)
    ctx.set_source(linear(cx - r * 0.8, cy - r * 0.8, cx + r * 0.8, cy + r * 0.8, stops))
    ctx.fill()
    _flute_shading(ctx, cx, cy, r_top, r - 0.5, flutes, angle, dark, light)


def _pointer(ctx, cx, cy, r0, r1, angle, width, colour, outline=None):
    x0, y0 = polar(cx, cy, r0, angle)
    x1, y1 = polar(cx, cy, r1, angle)
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    if outline is not None:
        ctx.set_line_width(width + 1.6)
        src(ctx, outline)
        ctx.move_to(x0, y0)
        ctx.line_to(x1, y1)
        ctx.stroke()
    ctx.set_line_width(width)
    src(ctx, colour)
    ctx.move_to(x0, y0)
    ctx.line_to(x1, y1)
    ctx.stroke()


def _rim_light(ctx, cx, cy, r, width, strength):
    """A thin highlight along the upper-left edge and a shade at the lower right."""
    for k in range(90):
        t0 = TAU * k / 90
        t1 = TAU * (k + 1.3) / 90
        v = math.cos(t0 + TAU / 180 - LIGHT)
        if v >= 0:
            src(ctx, (1, 1, 1, strength * v))
        else:
            src(ctx, (0, 0, 0, strength * -v * 0.8))
        ctx.set_line_width(width)
        ctx.new_path()
        ctx.arc(cx, cy, r, t0 - math.pi / 2, t1 - math.pi / 2)
        ctx.stroke()


# ---------------------------------------------------------------- the sets

def knob_vintage(ctx, size, angle):
    """Chrome skirt under a black cap with a cream line: the two vintage amps."""
    cx = cy = size / 2.0
    _shadow(ctx, size, cx, cy, 30.5)
    # polished skirt: the light's reflections stay where they are
    _turned_disc(ctx, cx, cy, 30.5, _sheen(rgb(0x55585c), rgb(0xf4f5f6), 0.5, 0.32, 0.18), (), None, 0)
    circle(ctx, cx, cy, 30.5)
    ctx.set_line_width(1.0)
    src(ctx, (0, 0, 0, 0.55))
    ctx.stroke()
    # engraved index on the skirt
    _pointer(ctx, cx, cy, 23.5, 29.0, angle, 2.4, rgb(0x161616))
    # cap
    circle(ctx, cx, cy + 1.2, 22.5)
    src(ctx, (0, 0, 0, 0.5))
    ctx.fill()
    circle(ctx, cx, cy, 22)
    ctx.set_source(radial(cx - 7, cy - 9, 1, cx, cy, 23,
                          [(0, rgb(0x4a4644)), (0.55, rgb(0x1c1a19)), (1, rgb(0x070707))]))
    ctx.fill()
    _rim_light(ctx, cx, cy, 21.3, 1.2, 0.45)
    # glossy reflection on the cap
    ctx.save()
    ctx.translate(cx - 6.5, cy - 9)
    ctx.scale(1.0, 0.55)
    circle(ctx, 0, 0, 9)
    ctx.restore()
    ctx.set_source(radial(cx - 6.5, cy - 9, 0, cx - 6.5, cy - 9, 9,
                          [(0, (1, 1, 1, 0.32)), (1, (1, 1, 1, 0.0))]))
    ctx.fill()
    _pointer(ctx, cx, cy, 6.0, 19.5, angle, 3.2, rgb(0xf3ead2), outline=(0, 0, 0, 0.35))


def knob_highgain(ctx, size, angle):
    """Fluted black knob with a brass top and a red index: the high-gain amp."""
    cx = cy = size / 2.0
    _fluted_body(ctx, size, 29.5, 1.8, 20, angle,
                 [(0, rgb(0x3a3a3c)), (0.5, rgb(0x161617)), (1, rgb(0x050505))], 22.5)
    # top face
    circle(ctx, cx, cy, 22.3)
    ctx.set_source(linear(cx - 16, cy - 16, cx + 16, cy + 16,
                          [(0, rgb(0x2e2e30)), (1, rgb(0x0c0c0d))]))
    ctx.fill()
    _rim_light(ctx, cx, cy, 22.0, 1.1, 0.5)
    # red index across the black face
    _pointer(ctx, cx, cy, 15.5, 27.0, angle, 3.0, rgb(0xe8322b), outline=(0, 0, 0, 0.5))
    # brass insert with turned rings
    _turned_disc(ctx, cx, cy, 14.0, _sheen(rgb(0x7a5417), rgb(0xffe39a), 0.55),
                 (4.0, 7.0, 10.0, 12.6), (0.25, 0.16, 0.02, 0.22), 0.6, 160)
    circle(ctx, cx, cy, 14.0)
    ctx.set_line_width(1.0)
    src(ctx, (0.15, 0.1, 0.0, 0.8))
    ctx.stroke()
    _pointer(ctx, cx, cy, 3.0, 12.5, angle, 2.2, rgb(0x1a1208))


def knob_modern(ctx, size, angle):
    """Machined aluminium with a knurled edge and a teal slot: the modern amp."""
    cx = cy = size / 2.0
    _shadow(ctx, size, cx, cy, 29.5, dy=2.0)
    circle(ctx, cx, cy, 29.5)
    src(ctx, rgb(0x6c7075))
    ctx.fill()
    # knurl: fine ridges that turn with the knob
    n = 56
    for k in range(n):
        t = angle + TAU * k / n
        a0, a1 = t - TAU / n * 0.25, t + TAU / n * 0.25
        lit = _lit(t)
        src(ctx, mix(rgb(0x3d4044), rgb(0xe9ecef), 0.25 + 0.7 * lit))
        ctx.new_path()
        ctx.arc(cx, cy, 29.5, a0 - math.pi / 2, a1 - math.pi / 2)
        ctx.arc_negative(cx, cy, 25.0, a1 - math.pi / 2, a0 - math.pi / 2)
        ctx.close_path()
        ctx.fill()
    circle(ctx, cx, cy, 29.5)
    ctx.set_line_width(0.9)
    src(ctx, (0, 0, 0, 0.5))
    ctx.stroke()
    # chamfer
    circle(ctx, cx, cy, 25.2)
    ctx.set_source(linear(cx - 18, cy - 18, cx + 18, cy + 18,
                          [(0, rgb(0xf4f6f8)), (0.5, rgb(0x9ea3a8)), (1, rgb(0x4c5055))]))
    ctx.fill()
    # radially brushed top
    _turned_disc(ctx, cx, cy, 23.0, _sheen(rgb(0x8d9297), rgb(0xe3e6e9), 0.5, 0.28, 0.0, 0.1),
                 (6.0, 11.0, 16.0, 20.0), (1, 1, 1, 0.18), 0.5, 200)
    # teal slot, milled into the top
    _pointer(ctx, cx, cy, 7.5, 21.0, angle, 4.6, rgb(0x1b1f22))
    _pointer(ctx, cx, cy, 7.5, 21.0, angle, 2.8, rgb(0x18e0c4))


def knob_pedal(ctx, size, angle):
    """Ribbed black plastic knob with a white line: the pedals."""
    cx = cy = size / 2.0
    _fluted_body(ctx, size, 25.5, 1.4, 24, angle,
                 [(0, rgb(0x3c3c3c)), (0.5, rgb(0x1a1a1a)), (1, rgb(0x070707))], 19.0, 0.5, 0.2,
                 2.2, 3.0)
    circle(ctx, cx, cy, 19.0)
    ctx.set_source(radial(cx - 6, cy - 7, 1, cx, cy, 20,
                          [(0, rgb(0x383838)), (0.7, rgb(0x1a1a1a)), (1, rgb(0x0e0e0e))]))
    ctx.fill()
    _rim_light(ctx, cx, cy, 18.6, 1.1, 0.4)
    _pointer(ctx, cx, cy, 5.0, 24.0, angle, 3.2, rgb(0xf5f5f5), outline=(0, 0, 0, 0.3))


SETS = [
    # (file name prefix, frame size, drawing)
    ("6171_knob_00", 80, knob_vintage),
    ("krvn_knob_00", 80, knob_highgain),
    ("drov_knob_00", 80, knob_modern),
    ("PEDALKNOB00", 70, knob_pedal),
]


def render(prefix, size, draw, i):
    s, ctx = surface(size, size)
    draw(ctx, size, frame_angle(i))
    return "%s%02d.png" % (prefix, i), s


def all_pictures():
    for prefix, size, draw in SETS:
        for i in range(FRAMES):
            yield lambda p=prefix, z=size, d=draw, k=i: render(p, z, d, k)
