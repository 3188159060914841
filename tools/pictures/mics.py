"""Microphone pictures: four models, 15 angle steps each, 900x900 with a
transparent background.

The microphone view scales each picture about the point (720, 180), so the
front of the capsule sits exactly there in every frame and every model: the
point that is "on the speaker" stays put while the distance scales the
picture and the angle steps turn it. The body runs from that point towards
the lower left, its cable out of the picture (the view shows only the part
right of x 464 at position 0). Step 00 is the smallest angle (body nearly
level, facing the speaker straight), step 14 the largest."""

import math

from common import linear, rgb, rounded_rect, shade, soft_shadow, src, surface

SIZE = 900
PIVOT = (720, 180)
STEPS = 15
ANGLE_FIRST_DEG, ANGLE_LAST_DEG = 8.0, 50.0
PREFIXES = ["qx_mic_57_00", "qx_mic_121_00", "qx_mic_160_00", "qx_mic_421_00"]


def step_angle(i):
    return math.radians(ANGLE_FIRST_DEG + (ANGLE_LAST_DEG - ANGLE_FIRST_DEG) * i / (STEPS - 1))


def _to_local(ctx, tilt):
    """Origin at the capsule front, +x along the body, +y towards the lit side."""
    ctx.translate(*PIVOT)
    ctx.rotate(math.pi - tilt)
    # after the rotation +y points to the upper left on screen: the lit side


def _cyl(ctx, x0, x1, r0, r1, colour, gloss=0.55, round_front=0.0):
    """A turned part seen from the side: a tapered band shaded across its axis."""
    ctx.new_path()
    if round_front > 0:
        rf = min(round_front, r0)
        ctx.move_to(x0 + rf, -r0)
        ctx.line_to(x1, -r1)
        ctx.line_to(x1, r1)
        ctx.line_to(x0 + rf, r0)
        ctx.curve_to(x0, r0, x0, r0 - rf, x0, r0 - rf)
        ctx.line_to(x0, -r0 + rf)
        ctx.curve_to(x0, -r0, x0 + rf, -r0, x0 + rf, -r0)
    else:
        ctx.move_to(x0, -r0)
        ctx.line_to(x1, -r1)
        ctx.line_to(x1, r1)
        ctx.line_to(x0, r0)
    ctx.close_path()
    r = max(r0, r1)
    ctx.set_source(linear(0, -r, 0, r, [
        (0, shade(colour, 0.35)), (0.25, shade(colour, 0.8)), (0.62, shade(colour, 1.0 + gloss)),
        (0.74, shade(colour, 1.0 + gloss * 0.5)), (0.92, shade(colour, 0.75)), (1, shade(colour, 0.45))]))
    ctx.fill()


def _mesh(ctx, x0, x1, r, pitch=4.2, alpha=0.45, clip_front=0.0):
    """Wire mesh over a grille: a crossed pattern clipped to the grille."""
    ctx.save()
    rounded_rect(ctx, x0, -r, x1 - x0, 2 * r, clip_front)
    ctx.clip()
    ctx.set_line_width(1.1)
    src(ctx, (0, 0, 0, alpha))
    span = (x1 - x0) + 2 * r
    k = -2 * r
    while k < span:
        ctx.move_to(x0 + k, -r)
        ctx.line_to(x0 + k + 2 * r, r)
        ctx.move_to(x0 + k, r)
        ctx.line_to(x0 + k + 2 * r, -r)
        k += pitch
    ctx.stroke()
    ctx.restore()


def _slots(ctx, x0, x1, r, count, width, alpha=0.75, across=True):
    """Slots cut across (or along) a grille."""
    src(ctx, (0, 0, 0, alpha))
    if across:
        step = (x1 - x0) / count
        for k in range(count):
            cx = x0 + step * (k + 0.5)
            rounded_rect(ctx, cx - width / 2, -r * 0.78, width, r * 1.56, width / 2)
            ctx.fill()
    else:
        step = 2 * r * 0.8 / count
        for k in range(count):
            cy = -r * 0.8 + step * (k + 0.5)
            rounded_rect(ctx, x0 + 6, cy - width / 2, x1 - x0 - 12, width, width / 2)
            ctx.fill()


def _ring(ctx, x, r, w=3.0, colour=(1, 1, 1, 0.25)):
    ctx.rectangle(x - w / 2, -r, w, 2 * r)
    src(ctx, colour)
    ctx.fill()


def _cable(ctx, x0, r=6.0):
    _cyl(ctx, x0, 1400, r, r, rgb(0x1c1c1c), 0.6)


def _xlr(ctx, x0, x1, r):
    _cyl(ctx, x0, x1, r, r, rgb(0x9ea2a6), 0.7)
    _ring(ctx, x0 + 2, r, 2, (0, 0, 0, 0.4))
    _cyl(ctx, x1, x1 + 26, r * 0.92, 8.0, rgb(0x202020), 0.5)


# ---------------------------------------------------------------- the four models

def mic_dynamic(ctx):
    """Slim dark dynamic with a silver mesh grille."""
    _cable(ctx, 330)
    _xlr(ctx, 286, 318, 16.5)
    _cyl(ctx, 84, 290, 20, 16.5, rgb(0x2c2f33), 0.5)
    _ring(ctx, 268, 17, 2, (0, 0, 0, 0.5))
    _cyl(ctx, 70, 86, 24, 21, rgb(0x8a8f94), 0.6)
    _cyl(ctx, 0, 72, 27, 27, rgb(0x9ca1a6), 0.55, round_front=9)
    _mesh(ctx, 0, 72, 27, 4.2, 0.42, 9)
    _ring(ctx, 36, 27, 2.5, (0, 0, 0, 0.18))


def mic_ribbon(ctx):
    """Side-address ribbon: a flat slotted head on a round body."""
    _cable(ctx, 362)
    _xlr(ctx, 318, 350, 17)
    _cyl(ctx, 196, 322, 18, 17, rgb(0x5c5e60), 0.45)
    _cyl(ctx, 168, 200, 12, 16, rgb(0x3a3b3c), 0.4)
    # the flat head: a rounded slab with a ribbon window
    ctx.new_path()
    rounded_rect(ctx, 0, -36, 172, 72, 30)
    ctx.set_source(linear(0, -36, 0, 36, [(0, rgb(0x7a7670)), (0.3, rgb(0xc9c4ba)),
                                          (0.6, rgb(0xf1ece2)), (1, rgb(0x6e6a64))]))
    ctx.fill()
    rounded_rect(ctx, 16, -22, 140, 44, 18)
    src(ctx, rgb(0x2a2724))
    ctx.fill()
    src(ctx, (0.85, 0.82, 0.76, 1))
    for k in range(13):
        x = 26 + k * 10
        rounded_rect(ctx, x, -20, 4, 40, 2)
        ctx.fill()
    rounded_rect(ctx, 0, -36, 172, 72, 30)
    ctx.set_line_width(1.5)
    src(ctx, (0, 0, 0, 0.45))
    ctx.stroke()


def mic_pencil(ctx):
    """Long black cylinder with a slotted silver front: the hypercardioid ribbon."""
    _cable(ctx, 350)
    _xlr(ctx, 306, 338, 18)
    _cyl(ctx, 112, 310, 21, 19, rgb(0x1d1e20), 0.7)
    _ring(ctx, 290, 19, 4, rgb(0xc8a24a, 0.9))
    _cyl(ctx, 98, 114, 22, 21, rgb(0x9ea3a8), 0.6)
    _cyl(ctx, 0, 100, 22, 22, rgb(0xaeb3b8), 0.55, round_front=5)
    _slots(ctx, 10, 92, 22, 9, 4.0, 0.7)
    _ring(ctx, 2, 22, 2, (1, 1, 1, 0.2))


def mic_large(ctx):
    """Large dynamic: a wide slotted grille and a pale body with a bass ring."""
    _cable(ctx, 372)
    _xlr(ctx, 330, 360, 19)
    _cyl(ctx, 176, 334, 27, 19, rgb(0xb9bbbd), 0.35)
    # bass roll-off ring
    _cyl(ctx, 150, 178, 31, 29, rgb(0x2a2b2c), 0.4)
    for k in range(6):
        _ring(ctx, 154 + k * 4, 30, 1.2, (1, 1, 1, 0.18))
    _cyl(ctx, 120, 152, 34, 31, rgb(0xaeb0b2), 0.4)
    _cyl(ctx, 0, 124, 38, 36, rgb(0x2e3033), 0.45, round_front=10)
    _slots(ctx, 8, 116, 38, 11, 4.6, 0.8)
    _ring(ctx, 2, 37, 2, (1, 1, 1, 0.16))


MODELS = [
    ("qx_mic_57_00", mic_dynamic),
    ("qx_mic_121_00", mic_ribbon),
    ("qx_mic_160_00", mic_pencil),
    ("qx_mic_421_00", mic_large),
]


def render(prefix, draw, i):
    s, ctx = surface(SIZE, SIZE)
    tilt = step_angle(i)

    def silhouette(c):
        c.save()
        c.set_source_rgba(0, 0, 0, 1)
        _to_local(c, tilt)
        draw(c)
        c.restore()
    # contact shadow on the speaker below and to the right
    soft_shadow(ctx, SIZE, SIZE, silhouette, 9, 0.5, 10, 16)
    ctx.save()
    _to_local(ctx, tilt)
    draw(ctx)
    ctx.restore()
    return "%s%02d.png" % (prefix, i), s


def all_pictures():
    for prefix, draw in MODELS:
        for i in range(STEPS):
            yield lambda p=prefix, d=draw, k=i: render(p, d, k)
