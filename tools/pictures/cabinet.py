"""The cabinet view's background (kaappidemo.png, 1600x900): a 2x12 cabinet
without its grille cloth, so the two speakers show.

The microphone views put each microphone's head on the line y 400; the left
one travels from x 256 (position 0) to x 451 (position 1), the right one,
mirrored, from x 1344 to 1149. Position 1 is the centre of the dust cap
and position 0 the outer part of the cone, so the speakers sit at
(451, 400) and (1149, 400) with cones about 200 px in radius.
The MIX slider (x 720..880, y 684..724) and its caption (above it) sit on a
plate between the speakers; the selection strip (y 770..890) and the
buttons (y 840..890) lie on the plain floor below the cabinet."""

import math

import cairo

from common import (TAU, circle, linear, polar, radial, rgb, rounded_rect, screw,
                    soft_shadow, src, surface, text)

W, H = 1600, 900
SPEAKERS = [(451, 400), (1149, 400)]
CAB = (150, 116, 1300, 644)
BAFFLE = (176, 140, 1248, 596)
FLOOR_Y = 772
FADER_TRACK = (732.5, 868.5, 704)  # thumb centre from .. to, groove y


def speaker(ctx, cx, cy):
    r_frame, r_surround, r_cone, r_cap = 238, 214, 199, 64
    soft_shadow(ctx, W, H, lambda c: (circle(c, cx + 4, cy + 8, r_frame), c.fill()), 10, 0.7)
    # stamped basket rim
    circle(ctx, cx, cy, r_frame)
    ctx.set_source(linear(cx - 150, cy - 200, cx + 150, cy + 200,
                          [(0, rgb(0x4a4b4e)), (0.5, rgb(0x2a2b2d)), (1, rgb(0x161718))]))
    ctx.fill()
    circle(ctx, cx, cy, r_frame - 1)
    ctx.set_line_width(1.5)
    src(ctx, (1, 1, 1, 0.12))
    ctx.stroke()
    for k in range(8):
        bx, by = polar(cx, cy, 226, TAU * (k + 0.5) / 8)
        screw(ctx, bx, by, 6.0, 0.3 + k * 0.7, rgb(0x8c8e91))
    # gasket ring
    circle(ctx, cx, cy, r_surround + 3)
    src(ctx, rgb(0x121212))
    ctx.fill()
    # surround: a rolled edge, lit from the upper left
    circle(ctx, cx, cy, r_surround)
    ctx.set_source(radial(cx, cy, r_cone, cx, cy, r_surround,
                          [(0, rgb(0x151515)), (0.45, rgb(0x3b3a38)), (1, rgb(0x121212))]))
    ctx.fill()
    ctx.save()
    circle(ctx, cx, cy, r_surround)
    circle(ctx, cx, cy, r_cone)
    ctx.set_fill_rule(cairo.FILL_RULE_EVEN_ODD)
    ctx.clip()
    ctx.set_source(linear(cx - 160, cy - 160, cx + 160, cy + 160,
                          [(0, (1, 1, 1, 0.10)), (0.5, (0, 0, 0, 0)), (1, (0, 0, 0, 0.25))]))
    ctx.paint()
    ctx.restore()
    # paper cone
    circle(ctx, cx, cy, r_cone)
    ctx.set_source(radial(cx, cy, r_cap, cx, cy, r_cone,
                          [(0, rgb(0x1d1c1b)), (0.6, rgb(0x2f2d2b)), (1, rgb(0x3a3835))]))
    ctx.fill()
    ctx.save()
    circle(ctx, cx, cy, r_cone)
    ctx.clip()
    # light falls on the far (lower right) wall of the cone
    ctx.set_source(linear(cx - 200, cy - 200, cx + 200, cy + 200,
                          [(0, (0, 0, 0, 0.22)), (0.5, (0, 0, 0, 0)), (1, (1, 1, 1, 0.07))]))
    ctx.paint()
    ctx.restore()
    for rr, a in ((184, 0.16), (168, 0.10), (150, 0.08), (128, 0.06), (104, 0.05)):
        circle(ctx, cx, cy, rr)
        ctx.set_line_width(1.4)
        src(ctx, (0, 0, 0, a * 1.6))
        ctx.stroke()
        circle(ctx, cx, cy, rr + 1.6)
        ctx.set_line_width(1.0)
        src(ctx, (1, 1, 1, a * 0.5))
        ctx.stroke()
    # dust cap
    circle(ctx, cx + 1, cy + 4, r_cap + 3)
    src(ctx, (0, 0, 0, 0.35))
    ctx.fill()
    circle(ctx, cx, cy, r_cap)
    ctx.set_source(radial(cx - 20, cy - 24, 4, cx, cy, r_cap + 6,
                          [(0, rgb(0x5a5753)), (0.55, rgb(0x2b2927)), (1, rgb(0x141312))]))
    ctx.fill()
    circle(ctx, cx, cy, r_cap)
    ctx.set_line_width(1.2)
    src(ctx, (0, 0, 0, 0.6))
    ctx.stroke()
    text(ctx, "ZARVO", cx, cy + 5, 13, (1, 1, 1, 0.16), 4, "centre", 0.3)


def cabinet_picture():
    s, ctx = surface(W, H)
    # studio wall and floor
    ctx.set_source(linear(0, 0, 0, FLOOR_Y, [(0, rgb(0x1c1d1f)), (1, rgb(0x141516))]))
    ctx.paint()
    ctx.rectangle(0, FLOOR_Y, W, H - FLOOR_Y)
    ctx.set_source(linear(0, FLOOR_Y, 0, H, [(0, rgb(0x26272a)), (1, rgb(0x1a1b1d))]))
    ctx.fill()
    ctx.rectangle(0, FLOOR_Y, W, 1)
    src(ctx, (1, 1, 1, 0.05))
    ctx.fill()
    x, y, w, h = CAB
    soft_shadow(ctx, W, H, lambda c: (c.rectangle(x + 30, y + h - 12, w - 60, 22), c.fill()), 14, 0.8)
    soft_shadow(ctx, W, H, lambda c: (rounded_rect(c, x, y + 6, w, h, 14), c.fill()), 12, 0.5)
    # tolex box
    rounded_rect(ctx, x, y, w, h, 14)
    ctx.set_source(linear(0, y, 0, y + h, [(0, rgb(0x262626)), (0.06, rgb(0x1b1b1b)),
                                          (0.94, rgb(0x151515)), (1, rgb(0x0d0d0d))]))
    ctx.fill()
    rounded_rect(ctx, x + 3, y + 3, w - 6, h - 6, 11)
    ctx.set_line_width(2)
    src(ctx, (1, 1, 1, 0.07))
    ctx.stroke()
    # baffle board, recessed behind the frame
    bx, by, bw, bh = BAFFLE
    rounded_rect(ctx, bx, by, bw, bh, 6)
    ctx.set_source(linear(0, by, 0, by + bh, [(0, rgb(0x18181a)), (1, rgb(0x121213))]))
    ctx.fill()
    ctx.save()
    rounded_rect(ctx, bx, by, bw, bh, 6)
    ctx.clip()

    def edge(c):
        c.rectangle(bx - 50, by - 50, bw + 100, bh + 100)
        rounded_rect(c, bx, by + 6, bw, bh, 6)
        c.set_fill_rule(cairo.FILL_RULE_EVEN_ODD)
        c.fill()
    soft_shadow(ctx, W, H, edge, 14, 0.8)
    ctx.restore()
    # piping around the baffle
    rounded_rect(ctx, bx - 2, by - 2, bw + 4, bh + 4, 8)
    ctx.set_line_width(2.5)
    src(ctx, rgb(0x5c5a55))
    ctx.stroke()
    for (sx, sy) in SPEAKERS:
        speaker(ctx, sx, sy)
    # corner protectors
    for (cx, cy, fx, fy) in ((x, y, 1, 1), (x + w, y, -1, 1), (x, y + h, 1, -1), (x + w, y + h, -1, -1)):
        corner(ctx, cx, cy, fx, fy)
    # name plate between the speakers
    name_plate(ctx, 800, 182)
    mix_plate(ctx)
    return s


def corner(ctx, cx, cy, fx, fy, size=40):
    ctx.save()
    ctx.translate(cx, cy)
    ctx.scale(fx, fy)
    ctx.new_path()
    ctx.move_to(0, size)
    ctx.line_to(0, 14)
    ctx.arc(14, 14, 14, math.pi, 1.5 * math.pi)
    ctx.line_to(size, 0)
    ctx.curve_to(size, size * 0.45, size * 0.45, size, 0, size)
    ctx.close_path()
    ctx.set_source(linear(0, 0, size, size, [(0, rgb(0xd8dadc)), (0.45, rgb(0x8d9093)),
                                             (1, rgb(0x3d3f41))]))
    ctx.fill_preserve()
    ctx.set_line_width(1)
    src(ctx, (0, 0, 0, 0.55))
    ctx.stroke()
    ctx.restore()
    screw(ctx, cx + fx * 13, cy + fy * 13, 3.4, 0.7, rgb(0x9a9c9e))


def name_plate(ctx, cx, cy):
    w, h = 150, 40
    x, y = cx - w / 2, cy - h / 2
    soft_shadow(ctx, W, H, lambda c: (rounded_rect(c, x, y + 3, w, h, 5), c.fill()), 4, 0.7)
    rounded_rect(ctx, x, y, w, h, 5)
    ctx.set_source(linear(0, y, 0, y + h, [(0, rgb(0xdadcde)), (1, rgb(0x8a8d90))]))
    ctx.fill()
    rounded_rect(ctx, x + 3, y + 3, w - 6, h - 6, 3)
    src(ctx, rgb(0x151515))
    ctx.fill()
    text(ctx, "ZARVO", cx, cy + 7, 19, rgb(0xe8e8e8), 6, "centre", 0.6)


def mix_plate(ctx):
    x, y, w, h = 704, 642, 192, 98
    soft_shadow(ctx, W, H, lambda c: (rounded_rect(c, x, y + 3, w, h, 8), c.fill()), 5, 0.6)
    rounded_rect(ctx, x, y, w, h, 8)
    ctx.set_source(linear(0, y, 0, y + h, [(0, rgb(0x2a2b2d)), (1, rgb(0x1c1d1f))]))
    ctx.fill()
    rounded_rect(ctx, x + 1, y + 1, w - 2, h - 2, 7)
    ctx.set_line_width(1)
    src(ctx, (1, 1, 1, 0.08))
    ctx.stroke()
    x0, x1, gy = FADER_TRACK
    # groove the thumb rides in
    rounded_rect(ctx, x0 - 4, gy - 3, x1 - x0 + 8, 6, 3)
    src(ctx, rgb(0x060606))
    ctx.fill()
    ctx.rectangle(x0 - 2, gy + 3.5, x1 - x0 + 4, 1)
    src(ctx, (1, 1, 1, 0.10))
    ctx.fill()
    for k in range(11):
        tx = x0 + (x1 - x0) * k / 10
        major = k in (0, 5, 10)
        ctx.rectangle(tx - 0.6, 727, 1.2, 7 if major else 4)
        src(ctx, rgb(0x9a9a9a) if major else rgb(0x6a6a6a))
        ctx.fill()
    text(ctx, "1", x0 - 18, gy + 5, 12, rgb(0x9a9a9a), 0, "centre", 0.3)
    text(ctx, "2", x1 + 18, gy + 5, 12, rgb(0x9a9a9a), 0, "centre", 0.3)


def all_pictures():
    yield lambda: ("kaappidemo.png", cabinet_picture())
