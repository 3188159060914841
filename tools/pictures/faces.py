"""The four amplifier fronts (1600x900), one per built-in amplifier model.

Each is an amplifier head seen close up: grille cloth and logo above, the
control panel below. The amplifier view lays its knob bar over the panel,
so the captions, scales and the clip LED's socket are painted exactly where
the knobs and the LED land:
  knob bar at y 580; eight 80x80 knobs from x 478, 80 px apart, top at 51
  within the bar (centres at y 671, x 518 .. 1078); the clip LED's 32x32
  picture at (503, 595), above the input knob.
The top 100 px lie under the top bar and y 820.. under the row of buttons,
so both are kept plain."""

import math

import cairo

import common
from common import (TAU, circle, linear, polar, radial, rgb, rounded_rect, screw, shade,
                    soft_shadow, src, surface, text, text_width)

W, H = 1600, 900
KNOB_CY = 580 + 51 + 40
KNOB_CX = [478 + 40 + 80 * k for k in range(8)]
CAPTIONS = ["INPUT", "DRIVE", "BASS", "MIDDLE", "TREBLE", "PRESENCE", "MASTER", "OUTPUT"]
LED_C = (503 + 16, 580 + 15 + 16)
SWEEP = math.radians(150)

AMP = (70, 116, 1460, 700)          # outer cabinet x, y, w, h
GRILLE = (122, 166, 1356, 388)      # cloth / grille area
PANEL = (122, 572, 1356, 196)       # control panel


# ---------------------------------------------------------------- backdrop

def backdrop(ctx, wall_top, wall_bottom, floor):
    ctx.set_source(linear(0, 0, 0, H, [(0, wall_top), (0.9, wall_bottom), (1, wall_bottom)]))
    ctx.paint()
    floor_y = AMP[1] + AMP[3] - 6
    ctx.rectangle(0, floor_y, W, H - floor_y)
    ctx.set_source(linear(0, floor_y, 0, H, [(0, floor), (1, shade(floor, 0.55))]))
    ctx.fill()
    # the amplifier's shadow on the floor
    x, y, w, h = AMP
    soft_shadow(ctx, W, H, lambda c: (c.rectangle(x + 20, y + h - 14, w - 40, 24), c.fill()),
                14, 0.75)


def cabinet(ctx, tolex, radius, edge_light=0.10):
    x, y, w, h = AMP
    soft_shadow(ctx, W, H, lambda c: (rounded_rect(c, x, y + 6, w, h, radius), c.fill()), 12, 0.5)
    rounded_rect(ctx, x, y, w, h, radius)
    ctx.set_source(linear(0, y, 0, y + h, [(0, shade(tolex, 1.0 + edge_light)), (0.08, tolex),
                                          (0.9, shade(tolex, 0.85)), (1, shade(tolex, 0.7))]))
    ctx.fill()
    # rolled edge: a lighter line just inside the outline
    rounded_rect(ctx, x + 3, y + 3, w - 6, h - 6, radius - 3)
    ctx.set_line_width(2.0)
    src(ctx, (1, 1, 1, edge_light))
    ctx.stroke()
    rounded_rect(ctx, x + 0.5, y + 0.5, w - 1, h - 1, radius)
    ctx.set_line_width(1.0)
    src(ctx, (0, 0, 0, 0.6))
    ctx.stroke()


def inset_shadow(ctx, rect, radius=4, depth=10, alpha=0.55):
    """Darken the inside edges of a recessed area (light from above)."""
    x, y, w, h = rect

    def draw(c):
        c.rectangle(x - 60, y - 60, w + 120, h + 120)
        rounded_rect(c, x, y + depth * 0.4, w, h, radius)
        c.set_fill_rule(cairo.FILL_RULE_EVEN_ODD)
        c.fill()
    ctx.save()
    rounded_rect(ctx, x, y, w, h, radius)
    ctx.clip()
    soft_shadow(ctx, W, H, draw, depth, alpha)
    ctx.restore()


def piping(ctx, rect, colour, width=3.0, radius=6):
    x, y, w, h = rect
    rounded_rect(ctx, x - width / 2, y - width / 2, w + width, h + width, radius)
    ctx.set_line_width(width)
    src(ctx, colour)
    ctx.stroke()
    rounded_rect(ctx, x - width / 2, y - width / 2 + 1, w + width, h + width, radius)
    ctx.set_line_width(1.0)
    src(ctx, (0, 0, 0, 0.25))
    ctx.stroke()


# ---------------------------------------------------------------- cloth and grilles

def tile(w, h, draw):
    s = cairo.ImageSurface(cairo.FORMAT_ARGB32, w, h)
    c = cairo.Context(s)
    c.set_antialias(cairo.ANTIALIAS_GRAY)
    draw(c)
    p = cairo.SurfacePattern(s)
    p.set_extend(cairo.EXTEND_REPEAT)
    return p


def fill_pattern(ctx, rect, pattern, radius=4):
    x, y, w, h = rect
    ctx.save()
    rounded_rect(ctx, x, y, w, h, radius)
    ctx.clip()
    m = cairo.Matrix(x0=-x, y0=-y)
    pattern.set_matrix(m)
    ctx.set_source(pattern)
    ctx.paint()
    ctx.restore()


def twill(base, thread, size=6):
    """Diagonal twill weave."""
    def draw(c):
        src(c, base)
        c.paint()
        src(c, thread)
        for k in range(-1, 2):
            c.move_to(k * size - 1, 0)
            c.line_to(k * size + size - 1, size)
        c.set_line_width(size * 0.42)
        c.stroke()
        src(c, (0, 0, 0, 0.18))
        c.rectangle(0, size - 1, size, 1)
        c.fill()
    return tile(size, size, draw)


def basketweave(a, b, size=8):
    """Two-over-two basket weave of two thread colours."""
    def draw(c):
        h = size // 2
        for (x, y, horiz) in ((0, 0, True), (h, 0, False), (0, h, False), (h, h, True)):
            for k in range(2):
                if horiz:
                    src(c, a if k == 0 else shade(a, 0.7))
                    c.rectangle(x, y + k * h / 2, h, h / 2)
                else:
                    src(c, b if k == 0 else shade(b, 0.75))
                    c.rectangle(x + k * h / 2, y, h / 2, h)
                c.fill()
    return tile(size, size, draw)


def perforated(plate, hole, pitch=14, r=4.2):
    """Metal plate with staggered round holes."""
    def draw(c):
        src(c, plate)
        c.paint()
        for (x, y) in ((pitch / 2, pitch / 2), (0, 0), (pitch, 0), (0, pitch), (pitch, pitch)):
            circle(c, x, y + 0.9, r)
            src(c, (1, 1, 1, 0.08))
            c.fill()
            circle(c, x, y, r)
            src(c, hole)
            c.fill()
    return tile(pitch, pitch, draw)


def louvres(ctx, rect, base, pitch=22):
    """Horizontal slats of a machined grille, each with a lit top edge."""
    x, y, w, h = rect
    rounded_rect(ctx, x, y, w, h, 6)
    src(ctx, shade(base, 0.35))
    ctx.fill()
    yy = y + 8
    while yy + pitch - 6 <= y + h - 4:
        ctx.rectangle(x + 10, yy, w - 20, pitch - 8)
        ctx.set_source(linear(0, yy, 0, yy + pitch - 8,
                              [(0, shade(base, 1.55)), (0.12, shade(base, 1.15)),
                               (0.8, base), (1, shade(base, 0.7))]))
        ctx.fill()
        yy += pitch


# ---------------------------------------------------------------- panel furniture

def brushed(ctx, rect, top, bottom, lines=0.05, radius=4):
    """A brushed metal plate: a vertical gradient plus regular hairlines."""
    x, y, w, h = rect
    rounded_rect(ctx, x, y, w, h, radius)
    ctx.set_source(linear(0, y, 0, y + h, [(0, top), (1, bottom)]))
    ctx.fill()
    ctx.save()
    rounded_rect(ctx, x, y, w, h, radius)
    ctx.clip()
    ctx.set_line_width(1.0)
    for k in range(int(h)):
        v = math.sin(k * 1.91) + 0.6 * math.sin(k * 0.57 + 1.0)
        if abs(v) < 0.45:
            continue
        src(ctx, (1, 1, 1, lines) if v > 0 else (0, 0, 0, lines * 0.8))
        ctx.move_to(x, y + k + 0.5)
        ctx.line_to(x + w, y + k + 0.5)
        ctx.stroke()
    ctx.restore()


def knob_scales(ctx, colour, ticks=11, r0=33.5, r1=37.5, major_every=5):
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    for cx in KNOB_CX:
        for k in range(ticks):
            a = -SWEEP + 2 * SWEEP * k / (ticks - 1)
            major = k % major_every == 0
            x0, y0 = polar(cx, KNOB_CY, r0 - (1.5 if major else 0), a)
            x1, y1 = polar(cx, KNOB_CY, r1, a)
            ctx.set_line_width(1.7 if major else 1.1)
            src(ctx, colour)
            ctx.move_to(x0, y0)
            ctx.line_to(x1, y1)
            ctx.stroke()


def knob_wells(ctx, shadow_alpha=0.35):
    """A faint shadow ring where each knob sits on the panel."""
    for cx in KNOB_CX:
        circle(ctx, cx, KNOB_CY + 1.5, 31.5)
        src(ctx, (0, 0, 0, shadow_alpha * 0.4))
        ctx.fill()


def captions(ctx, colour, size=12.5, tracking=1.3, weight=0.45, baseline=KNOB_CY + 62):
    for cx, name in zip(KNOB_CX, CAPTIONS):
        text(ctx, name, cx, baseline, size, colour, tracking, "centre", weight)


def clip_led(ctx, caption_colour, bezel=rgb(0xb9bcbf)):
    common.led_socket(ctx, *LED_C, 10, bezel)
    text(ctx, "CLIP", LED_C[0] + 16, LED_C[1] + 4.2, 11, caption_colour, 1.2, "left", 0.35)


def jack(ctx, cx, cy, nut=rgb(0xc8cbce)):
    common.hex_nut(ctx, cx, cy, 17, nut)
    circle(ctx, cx, cy, 11.5)
    ctx.set_source(linear(cx, cy - 11, cx, cy + 11, [(0, shade(nut, 0.55)), (1, shade(nut, 1.25))]))
    ctx.fill()
    circle(ctx, cx, cy, 6.5)
    src(ctx, rgb(0x050505))
    ctx.fill()


def toggle(ctx, cx, cy, metal):
    common.metal_disc(ctx, cx, cy, 13, metal, 1.25)
    circle(ctx, cx, cy, 8)
    src(ctx, shade(metal, 0.35))
    ctx.fill()
    common.bat_lever(ctx, cx, cy, cy - 27, 6.5, 6, metal)


def panel_controls(ctx, ink, scale, jack_caption, power_caption, lamp, led_caption=None,
                   led_bezel=rgb(0xb9bcbf), metal=rgb(0xd4d7da), wells=0.35):
    """Everything on a control panel that all four amplifiers share: the knob
    scales and captions, the clip LED socket, the input jack, standby and
    power switches and the pilot lamp."""
    knob_wells(ctx, wells)
    knob_scales(ctx, scale)
    captions(ctx, ink)
    clip_led(ctx, led_caption or ink, led_bezel)
    jack(ctx, 385, KNOB_CY)
    toggle(ctx, 1215, KNOB_CY, metal)
    toggle(ctx, 1295, KNOB_CY, metal)
    for x, cap in ((385, jack_caption), (1215, "STANDBY"), (1295, power_caption)):
        text(ctx, cap, x, KNOB_CY + 62, 12.5, ink, 1.3, "centre", 0.45)
    pilot(ctx, 1395, KNOB_CY, lamp)


def pilot(ctx, cx, cy, colour):
    common.jewel(ctx, cx, cy, 13.5, colour, True)
    circle(ctx, cx, cy, 34)
    ctx.set_source(radial(cx, cy, 14, cx, cy, 34, [(0, (*colour[:3], 0.22)), (1, (*colour[:3], 0.0))]))
    ctx.fill()


def corner_guards(ctx, colour, size=46):
    x, y, w, h = AMP
    for (cx, cy, sx, sy) in ((x, y, 1, 1), (x + w, y, -1, 1), (x, y + h, 1, -1), (x + w, y + h, -1, -1)):
        ctx.save()
        ctx.translate(cx, cy)
        ctx.scale(sx, sy)
        ctx.new_path()
        ctx.move_to(-2, -2)
        ctx.line_to(size, -2)
        ctx.curve_to(size, size * 0.35, size * 0.35, size, -2, size)
        ctx.close_path()
        ctx.set_source(linear(0, 0, size * 0.7, size * 0.7,
                              [(0, shade(colour, 1.4)), (0.5, colour), (1, shade(colour, 0.5))]))
        ctx.fill()
        ctx.restore()
        screw(ctx, cx + sx * 14, cy + sy * 14, 3.6, 0.6, shade(colour, 1.1))


def badge(ctx, cx, cy, label, plate_top, plate_bottom, ink, size=22, pad=16):
    tw = text_width(ctx, label, size, 3)
    w, h = tw + 2 * pad, size + 16
    x, y = cx - w / 2, cy - h / 2
    soft_shadow(ctx, W, H, lambda c: (rounded_rect(c, x, y + 2, w, h, 5), c.fill()), 3, 0.5)
    rounded_rect(ctx, x, y, w, h, 5)
    ctx.set_source(linear(0, y, 0, y + h, [(0, plate_top), (1, plate_bottom)]))
    ctx.fill()
    rounded_rect(ctx, x + 1.5, y + 1.5, w - 3, h - 3, 4)
    ctx.set_line_width(1)
    src(ctx, (1, 1, 1, 0.35))
    ctx.stroke()
    text(ctx, label, cx, cy + size * 0.35, size, ink, 3, "centre", 0.6)
    for sx in (x + 7, x + w - 7):
        screw(ctx, sx, cy, 2.6, 0.3, rgb(0xb0b0b0))


def logo(ctx, word, cx, baseline, size, fill, outline, tracking, outline_w=3.0, weight=3.0,
         shadow=0.6):
    soft_shadow(ctx, W, H, lambda c: (c.new_path(), _word_path(c, word, cx, baseline + 4, size,
                                                              tracking), c.fill()), 6, shadow)
    if outline is not None:
        ctx.new_path()
        _word_path(ctx, word, cx, baseline, size, tracking)
        ctx.set_line_width(weight + 2 * outline_w)
        ctx.set_line_join(cairo.LINE_JOIN_ROUND)
        src(ctx, outline)
        ctx.stroke()
    text(ctx, word, cx, baseline, size, fill, tracking, "centre", weight)


def _word_path(ctx, word, cx, baseline, size, tracking):
    from common import text_path
    text_path(ctx, word, cx, baseline, size, tracking, "centre")


# ---------------------------------------------------------------- the four amplifiers

def face_clean():
    """Blonde vintage tolex, oxblood twill cloth, chrome panel: the clean amp."""
    s, ctx = surface(W, H)
    backdrop(ctx, rgb(0x1d1b19), rgb(0x141312), rgb(0x242120))
    tolex = rgb(0xd9cba8)
    cabinet(ctx, tolex, 34, 0.18)
    fill_pattern(ctx, GRILLE, twill(rgb(0x5b2a22), rgb(0xb08a5a, 0.55), 6), 10)
    inset_shadow(ctx, GRILLE, 10, 14, 0.6)
    piping(ctx, GRILLE, rgb(0xf1e7cf), 3.5, 11)
    logo(ctx, "zarvo", 800, 398, 150, rgb(0xf3e9d0), rgb(0x8a6a3a), -5, 2.5, 5.0)
    badge(ctx, 1330, 508, "6120", rgb(0xe8e8e8), rgb(0x9fa3a6), rgb(0x2a1a10), 20)
    brushed(ctx, PANEL, rgb(0xe1e3e4), rgb(0xa9adb0), 0.06, 6)
    inset_shadow(ctx, PANEL, 6, 8, 0.35)
    piping(ctx, PANEL, rgb(0xf1e7cf), 3.0, 7)
    ink = rgb(0x1d1d1d)
    text(ctx, "TARNU  SIX-TWENTY", 800, 600, 12, rgb(0x5a5a5a), 3, "centre", 0.3)
    panel_controls(ctx, ink, rgb(0x232323), "GUITAR", "POWER", rgb(0xffb23a))
    text(ctx, "6120", 230, KNOB_CY + 12, 34, rgb(0x2a2a2a), 2, "centre", 1.2)
    return s


def face_crunch():
    """Black tolex, basket-weave cloth, gold panel: the crunch amp."""
    s, ctx = surface(W, H)
    backdrop(ctx, rgb(0x191a1c), rgb(0x111213), rgb(0x1f2022))
    tolex = rgb(0x1b1b1b)
    cabinet(ctx, tolex, 16, 0.10)
    fill_pattern(ctx, GRILLE, basketweave(rgb(0x6e6a60), rgb(0x3a3836), 8), 6)
    inset_shadow(ctx, GRILLE, 6, 16, 0.7)
    piping(ctx, GRILLE, rgb(0xe9e6dc), 3.0, 7)
    logo(ctx, "ZARVO", 800, 410, 132, rgb(0xf4f1e8), rgb(0x111111), 10, 3.0, 4.0)
    badge(ctx, 1330, 508, "6262", rgb(0xe6c978), rgb(0xa7842f), rgb(0x15120a), 20)
    corner_guards(ctx, rgb(0xb8bbbe))
    brushed(ctx, PANEL, rgb(0xe8cd86), rgb(0xb18c3c), 0.07, 4)
    rounded_rect(ctx, PANEL[0] + 10, PANEL[1] + 10, PANEL[2] - 20, PANEL[3] - 20, 3)
    ctx.set_line_width(1.6)
    src(ctx, rgb(0x2a2208, 0.85))
    ctx.stroke()
    inset_shadow(ctx, PANEL, 4, 8, 0.4)
    piping(ctx, PANEL, rgb(0xe9e6dc), 3.0, 5)
    ink = rgb(0x17130a)
    text(ctx, "TARNU  SUPER LEAD  6262", 800, 601, 12, rgb(0x3b3012), 3, "centre", 0.35)
    panel_controls(ctx, ink, ink, "HIGH", "MAINS", rgb(0xff3b2b), led_bezel=rgb(0x2a2a2a))
    text(ctx, "6262", 230, KNOB_CY + 12, 34, rgb(0x241c08), 2, "centre", 1.2)
    return s


def face_highgain():
    """All black, perforated steel grille, red accents: the high-gain amp."""
    s, ctx = surface(W, H)
    backdrop(ctx, rgb(0x161616), rgb(0x0d0d0d), rgb(0x1a1a1a))
    tolex = rgb(0x121212)
    cabinet(ctx, tolex, 10, 0.08)
    fill_pattern(ctx, GRILLE, perforated(rgb(0x2b2c2e), rgb(0x070707), 14, 4.4), 4)
    ctx.save()
    rounded_rect(ctx, *GRILLE, 4)
    ctx.clip()
    gx, gy, gw, gh = GRILLE
    ctx.set_source(linear(0, gy, 0, gy + gh, [(0, (1, 1, 1, 0.06)), (0.5, (0, 0, 0, 0)),
                                             (1, (0, 0, 0, 0.35))]))
    ctx.paint()
    ctx.restore()
    inset_shadow(ctx, GRILLE, 4, 14, 0.8)
    piping(ctx, GRILLE, rgb(0x7a0f0c), 3.0, 5)
    # logo plate across the grille
    px, py, pw, ph = 350, 296, 900, 132
    soft_shadow(ctx, W, H, lambda c: (rounded_rect(c, px, py + 5, pw, ph, 8), c.fill()), 10, 0.8)
    brushed(ctx, (px, py, pw, ph), rgb(0x2a2b2d), rgb(0x111213), 0.05, 8)
    rounded_rect(ctx, px + 1, py + 1, pw - 2, ph - 2, 8)
    ctx.set_line_width(1.5)
    src(ctx, (1, 1, 1, 0.12))
    ctx.stroke()
    logo(ctx, "KORVAN", 800, 395, 96, rgb(0xe9ebee), None, 22, 0, 2.6, 0.9)
    ctx.rectangle(px + 120, py + ph - 22, pw - 240, 4)
    src(ctx, rgb(0xd8261f))
    ctx.fill()
    for sx in (px + 18, px + pw - 18):
        for sy in (py + 18, py + ph - 18):
            screw(ctx, sx, sy, 4.2, 0.8, rgb(0x8a8c8f))
    corner_guards(ctx, rgb(0x2c2d2f), 54)
    brushed(ctx, PANEL, rgb(0x232425), rgb(0x0e0f10), 0.05, 4)
    inset_shadow(ctx, PANEL, 4, 8, 0.5)
    piping(ctx, PANEL, rgb(0x7a0f0c), 2.0, 5)
    # red frame around the knob group
    rounded_rect(ctx, KNOB_CX[0] - 52, 590, KNOB_CX[-1] - KNOB_CX[0] + 104, 162, 8)
    ctx.set_line_width(1.5)
    src(ctx, rgb(0xc4221c, 0.8))
    ctx.stroke()
    ink = rgb(0xeeeeee)
    panel_controls(ctx, ink, rgb(0xbdbdbd), "INPUT", "POWER", rgb(0xff2a22), rgb(0xd8261f),
                   rgb(0x6a6c6e), rgb(0xbfc2c5), 0.6)
    text(ctx, "KORVAN", 225, KNOB_CY - 6, 22, ink, 5, "centre", 0.8)
    text(ctx, "HIGH GAIN", 225, KNOB_CY + 18, 12, rgb(0xd8261f), 4, "centre", 0.4)
    return s


def face_modern():
    """Gunmetal chassis, machined louvres, teal accents: the tight modern amp."""
    s, ctx = surface(W, H)
    backdrop(ctx, rgb(0x17191b), rgb(0x0e0f10), rgb(0x1b1d1f))
    x, y, w, h = AMP
    body = rgb(0x33373b)
    # chamfered steel chassis
    soft_shadow(ctx, W, H, lambda c: (_chamfer(c, x, y + 6, w, h, 30), c.fill()), 12, 0.55)
    _chamfer(ctx, x, y, w, h, 30)
    ctx.set_source(linear(0, y, 0, y + h, [(0, shade(body, 1.18)), (0.5, body), (1, shade(body, 0.7))]))
    ctx.fill()
    _chamfer(ctx, x + 8, y + 8, w - 16, h - 16, 24)
    ctx.set_line_width(1.2)
    src(ctx, (1, 1, 1, 0.10))
    ctx.stroke()
    for sx in (x + 22, x + w - 22):
        for sy in (y + 40, y + h - 40):
            _hex_screw(ctx, sx, sy)
    louvres(ctx, GRILLE, rgb(0x2a2e32), 22)
    inset_shadow(ctx, GRILLE, 6, 12, 0.7)
    # centre logo plate
    px, py, pw, ph = 520, 294, 560, 130
    soft_shadow(ctx, W, H, lambda c: (rounded_rect(c, px, py + 4, pw, ph, 4), c.fill()), 8, 0.75)
    brushed(ctx, (px, py, pw, ph), rgb(0x1a1c1f), rgb(0x0f1113), 0.04, 4)
    text(ctx, "PRECISION HIGH GAIN", 800, py + 25, 10, rgb(0x8b949a), 5, "centre", 0.3)
    logo(ctx, "DROV", 800, py + 100, 76, rgb(0xdfe3e6), None, 40, 0, 0.8, 0.0)
    ctx.rectangle(px + 40, py + ph - 16, pw - 80, 2.5)
    src(ctx, rgb(0x18e0c4))
    ctx.fill()
    # panel: matte black with an aluminium lip
    px, py, pw, ph = PANEL
    rounded_rect(ctx, px, py, pw, ph, 4)
    ctx.set_source(linear(0, py, 0, py + ph, [(0, rgb(0x17191b)), (1, rgb(0x0d0e0f))]))
    ctx.fill()
    inset_shadow(ctx, PANEL, 4, 8, 0.6)
    ctx.rectangle(px, py, pw, 4)
    ctx.set_source(linear(0, py, 0, py + 4, [(0, rgb(0xe0e4e7)), (1, rgb(0x80868b))]))
    ctx.fill()
    ctx.rectangle(KNOB_CX[0] - 40, py + 14, KNOB_CX[-1] - KNOB_CX[0] + 80, 2)
    src(ctx, rgb(0x18e0c4, 0.8))
    ctx.fill()
    ink = rgb(0xd5dadd)
    panel_controls(ctx, ink, rgb(0x8b949a), "INPUT", "POWER", rgb(0x18e0c4), rgb(0x18e0c4),
                   rgb(0x5a5f63), rgb(0xc6cbcf), 0.6)
    text(ctx, "DROV", 225, KNOB_CY + 8, 30, ink, 12, "centre", 0.4)
    return s


def _chamfer(ctx, x, y, w, h, c):
    ctx.new_path()
    ctx.move_to(x + c, y)
    ctx.line_to(x + w - c, y)
    ctx.line_to(x + w, y + c)
    ctx.line_to(x + w, y + h - c)
    ctx.line_to(x + w - c, y + h)
    ctx.line_to(x + c, y + h)
    ctx.line_to(x, y + h - c)
    ctx.line_to(x, y + c)
    ctx.close_path()


def _hex_screw(ctx, cx, cy, r=6.5):
    circle(ctx, cx, cy + 1, r + 1)
    src(ctx, (0, 0, 0, 0.5))
    ctx.fill()
    circle(ctx, cx, cy, r)
    ctx.set_source(linear(cx - r, cy - r, cx + r, cy + r, [(0, rgb(0xd0d4d8)), (1, rgb(0x4c5054))]))
    ctx.fill()
    ctx.new_path()
    for k in range(6):
        px, py = polar(cx, cy, r * 0.5, TAU * k / 6)
        (ctx.move_to if k == 0 else ctx.line_to)(px, py)
    ctx.close_path()
    src(ctx, rgb(0x1a1c1e))
    ctx.fill()


FACES = [
    ("6120.png", face_clean),
    ("6262.png", face_crunch),
    ("korvan.png", face_highgain),
    ("drov.png", face_modern),
]

# which knob filmstrip each face is drawn for (for previews and the contact sheet)
KNOB_SET_FOR = {"6120.png": "6171_knob_00", "6262.png": "6171_knob_00",
                "korvan.png": "krvn_knob_00", "drov.png": "drov_knob_00"}


def all_pictures():
    for name, fn in FACES:
        yield lambda n=name, f=fn: (n, f())
