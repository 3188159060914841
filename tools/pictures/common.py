"""Drawing helpers shared by every picture family: surfaces, text in the
embedded font, gradients, soft shadows and a compact deterministic PNG writer."""

import math
import os
import struct
import tempfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.normpath(os.path.join(HERE, "..", ".."))
FONT_DIR = os.path.join(REPO, "resources", "fonts")


def _use_only_the_embedded_font():
    # cairo's toy text API finds fonts through fontconfig; pointing fontconfig
    # at a configuration that knows nothing but resources/fonts makes every
    # caption come out in the font the program embeds, on any machine.
    if os.environ.get("ZARVO_PICTURES_FONTCONF"):
        return
    tmp = tempfile.mkdtemp(prefix="zarvo-fonts-")
    conf = os.path.join(tmp, "fonts.conf")
    with open(conf, "w") as f:
        f.write('<?xml version="1.0"?>\n<!DOCTYPE fontconfig SYSTEM "fonts.dtd">\n'
                "<fontconfig><dir>%s</dir><cachedir>%s</cachedir></fontconfig>\n"
                % (FONT_DIR, os.path.join(tmp, "cache")))
    os.environ["FONTCONFIG_FILE"] = conf
    os.environ["ZARVO_PICTURES_FONTCONF"] = conf


_use_only_the_embedded_font()

import cairo  # noqa: E402  (must follow the fontconfig set-up)
import numpy as np  # noqa: E402

FONT_FAMILY = "Work Sans"
TAU = 2.0 * math.pi


# ---------------------------------------------------------------- colours

def rgb(hexcolour, alpha=1.0):
    """0xRRGGBB -> (r, g, b, a) floats."""
    return (((hexcolour >> 16) & 255) / 255.0, ((hexcolour >> 8) & 255) / 255.0,
            (hexcolour & 255) / 255.0, alpha)


def mix(c1, c2, t):
    return tuple(a + (b - a) * t for a, b in zip(c1, c2))


def shade(c, f):
    """Scale the colour towards black (f < 1) or white (f > 1)."""
    if f <= 1.0:
        return (c[0] * f, c[1] * f, c[2] * f, c[3])
    t = f - 1.0
    return (c[0] + (1 - c[0]) * t, c[1] + (1 - c[1]) * t, c[2] + (1 - c[2]) * t, c[3])


def src(ctx, c):
    if len(c) == 3:
        ctx.set_source_rgb(*c)
    else:
        ctx.set_source_rgba(*c)


# ---------------------------------------------------------------- surfaces

def surface(w, h):
    s = cairo.ImageSurface(cairo.FORMAT_ARGB32, w, h)
    ctx = cairo.Context(s)
    fo = cairo.FontOptions()
    fo.set_antialias(cairo.ANTIALIAS_GRAY)
    fo.set_hint_style(cairo.HINT_STYLE_NONE)
    fo.set_hint_metrics(cairo.HINT_METRICS_OFF)
    ctx.set_font_options(fo)
    return s, ctx


def to_rgba(s):
    """Unpremultiplied RGBA uint8 array of an ARGB32 surface."""
    s.flush()
    w, h, stride = s.get_width(), s.get_height(), s.get_stride()
    raw = np.frombuffer(s.get_data(), np.uint8).reshape(h, stride)[:, :w * 4].reshape(h, w, 4)
    b, g, r, a = (raw[..., i].astype(np.uint32) for i in range(4))
    out = np.empty((h, w, 4), np.uint8)
    nz = a > 0
    safe = np.where(nz, a, 1)
    for i, ch in enumerate((r, g, b)):
        v = np.where(nz, (ch * 255 + safe // 2) // safe, 0)
        out[..., i] = np.minimum(v, 255)
    out[..., 3] = a
    return out


def from_rgba(arr):
    """ARGB32 surface from an unpremultiplied RGBA array (for composing)."""
    h, w, _ = arr.shape
    s = cairo.ImageSurface(cairo.FORMAT_ARGB32, w, h)
    stride = s.get_stride()
    buf = np.frombuffer(s.get_data(), np.uint8).reshape(h, stride)
    a = arr[..., 3].astype(np.uint32)
    px = np.empty((h, w, 4), np.uint8)
    for i, ch in enumerate((2, 1, 0)):
        px[..., i] = ((arr[..., ch].astype(np.uint32) * a + 127) // 255).astype(np.uint8)
    px[..., 3] = arr[..., 3]
    buf[:, :w * 4] = px.reshape(h, w * 4)
    s.mark_dirty()
    return s


# ---------------------------------------------------------------- PNG writing

def _filter_rows(x, bpp):
    """Adaptive PNG row filtering (the usual minimum-sum-of-deltas rule)."""
    h, n = x.shape
    xi = x.astype(np.int16)
    left = np.zeros_like(xi)
    left[:, bpp:] = xi[:, :-bpp]
    up = np.zeros_like(xi)
    up[1:] = xi[:-1]
    upleft = np.zeros_like(xi)
    upleft[1:, bpp:] = xi[:-1, :-bpp]
    p = left + up - upleft
    pa, pb, pc = np.abs(p - left), np.abs(p - up), np.abs(p - upleft)
    paeth = np.where((pa <= pb) & (pa <= pc), left, np.where(pb <= pc, up, upleft))
    cands = [xi, xi - left, xi - up, xi - (left + up) // 2, xi - paeth]
    cands = [(c & 255).astype(np.uint8) for c in cands]
    costs = []
    for c in cands:
        sv = c.astype(np.int16)
        sv = np.where(sv > 127, 256 - sv, sv)
        costs.append(sv.sum(axis=1))
    choice = np.argmin(np.stack(costs), axis=0)
    out = np.empty((h, n + 1), np.uint8)
    out[:, 0] = choice
    stacked = np.stack(cands)
    out[:, 1:] = stacked[choice, np.arange(h)]
    return out


def _fixed_filter(x, bpp, kind):
    h, n = x.shape
    xi = x.astype(np.int16)
    if kind == 0:
        f = xi
    elif kind == 1:
        left = np.zeros_like(xi)
        left[:, bpp:] = xi[:, :-bpp]
        f = xi - left
    else:
        up = np.zeros_like(xi)
        up[1:] = xi[:-1]
        f = xi - up
    out = np.empty((h, n + 1), np.uint8)
    out[:, 0] = kind
    out[:, 1:] = (f & 255).astype(np.uint8)
    return out


def png_bytes(arr):
    """Encode an RGBA array; fully opaque pictures are written as RGB."""
    h, w, _ = arr.shape
    if (arr[..., 3] == 255).all():
        px, colour_type, bpp = arr[..., :3], 2, 3
    else:
        px, colour_type, bpp = arr, 6, 4
    x = np.ascontiguousarray(px).reshape(h, w * bpp)
    best = None
    for rows in (_filter_rows(x, bpp), _fixed_filter(x, bpp, 1), _fixed_filter(x, bpp, 2)):
        z = zlib.compress(rows.tobytes(), 9)
        if best is None or len(z) < len(best):
            best = z

    def chunk(tag, data):
        c = struct.pack(">I", len(data)) + tag + data
        return c + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)

    ihdr = struct.pack(">IIBBBBB", w, h, 8, colour_type, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", best) + chunk(b"IEND", b"")


def png_info(path):
    """(width, height, colour type) from a PNG file's header."""
    with open(path, "rb") as f:
        head = f.read(26)
    if head[:8] != b"\x89PNG\r\n\x1a\n" or head[12:16] != b"IHDR":
        return None
    w, h, _, ct = struct.unpack(">IIBB", head[16:26])
    return w, h, ct


def load_png(path):
    """Decode with cairo's own PNG reader (an independent check of ours)."""
    return cairo.ImageSurface.create_from_png(path)


# ---------------------------------------------------------------- shapes

def rounded_rect(ctx, x, y, w, h, r):
    r = max(0.0, min(r, w / 2.0, h / 2.0))
    ctx.new_sub_path()
    ctx.arc(x + w - r, y + r, r, -math.pi / 2, 0)
    ctx.arc(x + w - r, y + h - r, r, 0, math.pi / 2)
    ctx.arc(x + r, y + h - r, r, math.pi / 2, math.pi)
    ctx.arc(x + r, y + r, r, math.pi, 1.5 * math.pi)
    ctx.close_path()


def circle(ctx, cx, cy, r):
    ctx.new_sub_path()
    ctx.arc(cx, cy, r, 0, TAU)
    ctx.close_path()


def linear(x0, y0, x1, y1, stops):
    g = cairo.LinearGradient(x0, y0, x1, y1)
    for off, c in stops:
        g.add_color_stop_rgba(off, *(c if len(c) == 4 else (*c, 1.0)))
    return g


def radial(cx0, cy0, r0, cx1, cy1, r1, stops):
    g = cairo.RadialGradient(cx0, cy0, r0, cx1, cy1, r1)
    for off, c in stops:
        g.add_color_stop_rgba(off, *(c if len(c) == 4 else (*c, 1.0)))
    return g


def conic_ring(ctx, cx, cy, r_in, r_out, colour_at, steps=240):
    """Fill a ring whose colour depends on the angle (clockwise from up):
    the anisotropic sheen of turned or brushed metal, which cairo has no
    gradient for. Wedges overlap a little so no seams show."""
    for i in range(steps):
        a0 = TAU * i / steps
        a1 = TAU * (i + 1.6) / steps
        am = TAU * (i + 0.5) / steps
        src(ctx, colour_at(am))
        ctx.new_path()
        ctx.arc(cx, cy, r_out, a0 - math.pi / 2, a1 - math.pi / 2)
        if r_in > 0:
            ctx.arc_negative(cx, cy, r_in, a1 - math.pi / 2, a0 - math.pi / 2)
        else:
            ctx.line_to(cx, cy)
        ctx.close_path()
        ctx.fill()


def polar(cx, cy, r, angle):
    """Point at radius r and angle (radians, clockwise from 12 o'clock)."""
    return cx + r * math.sin(angle), cy - r * math.cos(angle)


# ---------------------------------------------------------------- shadows

def _box_blur(a, r, axis):
    if r <= 0:
        return a
    pad = [(0, 0), (0, 0)]
    pad[axis] = (r + 1, r)
    p = np.pad(a, pad)
    c = np.cumsum(p, axis=axis, dtype=np.float64)
    n = a.shape[axis]
    hi = np.take(c, np.arange(2 * r + 1, 2 * r + 1 + n), axis=axis)
    lo = np.take(c, np.arange(0, n), axis=axis)
    return (hi - lo) / (2 * r + 1)


def blurred_mask(w, h, draw, radius):
    """An A8 mask: whatever `draw(ctx)` fills, blurred (three box passes)."""
    s = cairo.ImageSurface(cairo.FORMAT_A8, w, h)
    c = cairo.Context(s)
    c.set_source_rgba(0, 0, 0, 1)
    draw(c)
    s.flush()
    stride = s.get_stride()
    buf = np.frombuffer(s.get_data(), np.uint8).reshape(h, stride)
    a = buf[:, :w].astype(np.float64)
    r = max(1, int(round(radius / 1.7)))
    for _ in range(3):
        a = _box_blur(a, r, 0)
        a = _box_blur(a, r, 1)
    buf[:, :w] = np.clip(np.round(a), 0, 255).astype(np.uint8)
    s.mark_dirty()
    return s


def soft_shadow(ctx, w, h, draw, radius, alpha, dx=0.0, dy=0.0, colour=(0, 0, 0)):
    m = blurred_mask(w, h, draw, radius)
    ctx.save()
    ctx.set_source_rgba(colour[0], colour[1], colour[2], alpha)
    ctx.mask_surface(m, dx, dy)
    ctx.restore()


# ---------------------------------------------------------------- text

def font(ctx, size):
    ctx.select_font_face(FONT_FAMILY, cairo.FONT_SLANT_NORMAL, cairo.FONT_WEIGHT_NORMAL)
    ctx.set_font_size(size)


def text_width(ctx, text, size, tracking=0.0):
    font(ctx, size)
    w = 0.0
    for ch in text:
        w += ctx.text_extents(ch).x_advance
    return w + tracking * max(0, len(text) - 1)


def text_path(ctx, text, x, baseline, size, tracking=0.0, align="left"):
    """Add the outline of `text` to the path. align: left, centre, right."""
    tw = text_width(ctx, text, size, tracking)
    if align == "centre":
        x -= tw / 2.0
    elif align == "right":
        x -= tw
    font(ctx, size)
    for ch in text:
        ctx.move_to(x, baseline)
        ctx.text_path(ch)
        x += ctx.text_extents(ch).x_advance + tracking
    return tw


def text(ctx, s, x, baseline, size, colour, tracking=0.0, align="left", weight=0.0):
    """Draw text; weight > 0 strokes the outline too, which emboldens the
    one regular face the program embeds."""
    ctx.new_path()
    text_path(ctx, s, x, baseline, size, tracking, align)
    src(ctx, colour)
    if weight > 0:
        ctx.fill_preserve()
        ctx.set_line_width(weight)
        ctx.set_line_join(cairo.LINE_JOIN_ROUND)
        ctx.stroke()
    else:
        ctx.fill()


def cap_height(size):
    return 0.66 * size


# ---------------------------------------------------------------- details

def screw(ctx, cx, cy, r, angle, base=rgb(0x9a9a9a)):
    """A slotted screw head, lit from the upper left."""
    ctx.save()
    circle(ctx, cx + 0.6, cy + 1.0, r + 0.8)
    src(ctx, (0, 0, 0, 0.45))
    ctx.fill()
    circle(ctx, cx, cy, r)
    ctx.set_source(radial(cx - r * 0.4, cy - r * 0.5, 0, cx, cy, r * 1.1,
                          [(0, shade(base, 1.45)), (0.6, base), (1, shade(base, 0.55))]))
    ctx.fill()
    ctx.set_line_width(max(1.0, r * 0.28))
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    x0, y0 = polar(cx, cy, r * 0.72, angle)
    x1, y1 = polar(cx, cy, r * 0.72, angle + math.pi)
    src(ctx, shade(base, 0.3))
    ctx.move_to(x0, y0)
    ctx.line_to(x1, y1)
    ctx.stroke()
    ctx.restore()


def save_png(s, path):
    data = png_bytes(to_rgba(s))
    with open(path, "wb") as f:
        f.write(data)
    return len(data)


def jewel(ctx, cx, cy, r, colour, lit, bezel=True):
    """A faceted pilot-lamp jewel in a chrome bezel."""
    if bezel:
        circle(ctx, cx, cy + 1.2, r + 6.5)
        src(ctx, (0, 0, 0, 0.45))
        ctx.fill()
        circle(ctx, cx, cy, r + 6)
        ctx.set_source(linear(cx, cy - r - 6, cx, cy + r + 6,
                              [(0, rgb(0xf4f4f4)), (0.5, rgb(0x9a9ea2)), (1, rgb(0x45484b))]))
        ctx.fill()
        circle(ctx, cx, cy, r + 1)
        src(ctx, (0, 0, 0, 0.6))
        ctx.fill()
    base = colour if lit else shade(colour, 0.32)
    circle(ctx, cx, cy, r)
    ctx.set_source(radial(cx - r * 0.2, cy - r * 0.25, r * 0.05, cx, cy, r,
                          [(0, shade(base, 1.75 if lit else 1.3)), (0.45, base), (1, shade(base, 0.4))]))
    ctx.fill()
    # facets: spokes and an inner table
    ctx.set_line_width(max(0.6, r * 0.05))
    for k in range(12):
        a = TAU * k / 12
        x0, y0 = polar(cx, cy, r * 0.38, a)
        x1, y1 = polar(cx, cy, r * 0.97, a)
        src(ctx, (0, 0, 0, 0.22) if k % 2 else (1, 1, 1, 0.16))
        ctx.move_to(x0, y0)
        ctx.line_to(x1, y1)
        ctx.stroke()
    ctx.new_path()
    for k in range(6):
        (ctx.move_to if k == 0 else ctx.line_to)(*polar(cx, cy, r * 0.38, TAU * k / 6))
    ctx.close_path()
    src(ctx, (1, 1, 1, 0.28 if lit else 0.12))
    ctx.stroke()
    ctx.save()
    ctx.translate(cx - r * 0.35, cy - r * 0.42)
    ctx.scale(1.0, 0.6)
    circle(ctx, 0, 0, r * 0.3)
    ctx.restore()
    src(ctx, (1, 1, 1, 0.55 if lit else 0.3))
    ctx.fill()


def metal_disc(ctx, cx, cy, r, metal, light=1.3, dark=0.45):
    """A disc of metal lit from the upper left."""
    circle(ctx, cx, cy, r)
    ctx.set_source(linear(cx - r, cy - r, cx + r, cy + r,
                          [(0, shade(metal, light)), (0.5, metal), (1, shade(metal, dark))]))
    ctx.fill()


def hex_nut(ctx, cx, cy, r, metal, outline=0.5):
    ctx.new_path()
    for k in range(6):
        (ctx.move_to if k == 0 else ctx.line_to)(*polar(cx, cy, r, TAU * k / 6 + TAU / 12))
    ctx.close_path()
    ctx.set_source(linear(cx - r * 0.9, cy - r * 0.9, cx + r * 0.9, cy + r * 0.9,
                          [(0, shade(metal, 1.3)), (0.5, metal), (1, shade(metal, 0.45))]))
    ctx.fill_preserve()
    ctx.set_line_width(1)
    src(ctx, (0, 0, 0, outline))
    ctx.stroke()


def led_socket(ctx, cx, cy, r, bezel, lens=rgb(0x4a0d0b)):
    """An unlit LED: a dark red lens in a metal bezel of radius r."""
    rl = r * 0.69
    circle(ctx, cx, cy + 1, r + 0.5)
    src(ctx, (0, 0, 0, 0.45))
    ctx.fill()
    circle(ctx, cx, cy, r)
    ctx.set_source(linear(cx, cy - r, cx, cy + r, [(0, shade(bezel, 1.3)), (1, shade(bezel, 0.5))]))
    ctx.fill()
    circle(ctx, cx, cy, rl)
    ctx.set_source(radial(cx - rl * 0.3, cy - rl * 0.35, 0.5, cx, cy, rl * 1.05,
                          [(0, shade(lens, 1.9)), (0.55, lens), (1, shade(lens, 0.45))]))
    ctx.fill()
    circle(ctx, cx - rl * 0.32, cy - rl * 0.37, rl * 0.25)
    src(ctx, (1, 1, 1, 0.35))
    ctx.fill()


def bat_lever(ctx, cx, cy, tip_y, width, ball, metal):
    """The lever of a toggle switch from its pivot to a ball tip, with its shadow."""
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    off = width * 0.4
    ctx.set_line_width(width * 1.25)
    src(ctx, (0, 0, 0, 0.35))
    ctx.move_to(cx + off, cy + off)
    ctx.line_to(cx + off * 1.4, tip_y + off * 1.4)
    ctx.stroke()
    ctx.set_line_width(width)
    ctx.set_source(linear(cx - width / 2, 0, cx + width / 2, 0,
                          [(0, shade(metal, 1.3)), (1, shade(metal, 0.55))]))
    ctx.move_to(cx, cy)
    ctx.line_to(cx, tip_y)
    ctx.stroke()
    circle(ctx, cx, tip_y, ball)
    ctx.set_source(radial(cx - ball / 3, tip_y - ball / 3, 0.3, cx, tip_y, ball * 1.05,
                          [(0, rgb(0xffffff)), (0.6, metal), (1, shade(metal, 0.5))]))
    ctx.fill()
