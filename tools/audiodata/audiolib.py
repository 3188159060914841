"""Shared pieces of the audio-data tools: filter shapes, minimum-phase design, the WAV form the program
embeds, and a model of what the framework's convolution does to a response when it loads one.

Run with Debian's /usr/bin/python3 (numpy and scipy from apt)."""

import struct

import numpy as np
from scipy import signal

# ---------------------------------------------------------------------------------------------------------
# Magnitude building blocks. Each returns the gain in dB on an array of frequencies in Hz. They are the
# analogue prototypes of the usual audio filters, evaluated on the j-omega axis; the designs below add them
# up and turn the sum into a minimum-phase response, so only their magnitudes matter.


def _db(h):
    return 20.0 * np.log10(np.maximum(np.abs(h), 1e-12))


def _s(f, fc):
    return 1j * np.asarray(f, dtype=float) / fc


def highpass2(f, fc, q=0.7071):
    s = _s(f, fc)
    return _db(s * s / (s * s + s / q + 1.0))


def lowpass2(f, fc, q=0.7071):
    s = _s(f, fc)
    return _db(1.0 / (s * s + s / q + 1.0))


def highpass1(f, fc):
    s = _s(f, fc)
    return _db(s / (s + 1.0))


def lowpass1(f, fc):
    s = _s(f, fc)
    return _db(1.0 / (s + 1.0))


def peak(f, fc, gain_db, q):
    s = _s(f, fc)
    a = 10.0 ** (gain_db / 40.0)
    return _db((s * s + s * a / q + 1.0) / (s * s + s / (a * q) + 1.0))


def low_shelf(f, fc, gain_db, q=0.7071):
    s = _s(f, fc)
    a = 10.0 ** (gain_db / 40.0)
    ra = np.sqrt(a)
    return _db(a * (s * s + ra / q * s + a) / (a * s * s + ra / q * s + 1.0))


def high_shelf(f, fc, gain_db, q=0.7071):
    s = _s(f, fc)
    a = 10.0 ** (gain_db / 40.0)
    ra = np.sqrt(a)
    return _db(a * (a * s * s + ra / q * s + 1.0) / (s * s + ra / q * s + a))


def band_limit(f, fc=30000.0, order=4):
    """Gentle Butterworth low-pass for the 192 kHz responses. The framework converts them to 48 kHz with a
    second-order low-pass at 24 kHz and a pick of every fourth sample, which folds whatever lies above
    24 kHz back into the audio band; this keeps the folded part some 25 dB down below 8 kHz, while its own
    phase lag in the audio band stays small enough for the dry/wet blends of the EQ and slot nodes."""
    x = np.asarray(f, dtype=float) / fc
    return -10.0 * np.log10(1.0 + x ** (2 * order))


def log_ripple(f, rng, f_lo, f_hi, count, depth_db, width_oct=(0.08, 0.3)):
    """Smooth random ripple on a logarithmic frequency axis (a sum of Gaussian bumps), used for the
    irregular peaks and dips of a real cone. `rng` is a seeded generator so every run gives the same data."""
    f = np.maximum(np.asarray(f, dtype=float), 1.0)
    lf = np.log2(f)
    out = np.zeros_like(lf)
    centres = rng.uniform(np.log2(f_lo), np.log2(f_hi), count)
    widths = rng.uniform(width_oct[0], width_oct[1], count)
    gains = rng.normal(0.0, depth_db, count)
    for c, w, g in zip(centres, widths, gains):
        out += g * np.exp(-0.5 * ((lf - c) / w) ** 2)
    return out


# ---------------------------------------------------------------------------------------------------------
# Minimum-phase design from a magnitude.


def minimum_phase(mag_db_of_f, fs, length, n_fft=None, fade=0.25, floor_db=-150.0):
    """Minimum-phase impulse response of `length` samples whose magnitude follows `mag_db_of_f`.

    The real cepstrum of the log magnitude is folded onto positive quefrencies (the homomorphic method) on a
    long FFT, so the cepstrum does not alias; the result is cut to `length` with a half-Hann fade over the
    last `fade` share, by which point the response must already have decayed (the checks measure it)."""
    if n_fft is None:
        n_fft = 1 << int(np.ceil(np.log2(length * 16)))
    f = np.fft.rfftfreq(n_fft, 1.0 / fs)
    mag_db = np.maximum(mag_db_of_f(f), floor_db)
    log_mag = mag_db * (np.log(10.0) / 20.0)
    cep = np.fft.irfft(log_mag, n_fft)
    fold = np.zeros(n_fft)
    fold[0] = 1.0
    fold[1:n_fft // 2] = 2.0
    fold[n_fft // 2] = 1.0
    h = np.fft.irfft(np.exp(np.fft.rfft(cep * fold)), n_fft)[:length].copy()
    n_fade = int(length * fade)
    if n_fade > 0:
        h[length - n_fade:] *= 0.5 * (1.0 + np.cos(np.pi * np.arange(n_fade) / n_fade))
    return h


# ---------------------------------------------------------------------------------------------------------
# WAV files: mono 24-bit PCM in the extensible format with a fact chunk, an 80-byte header. That gives the
# 224 bytes of the 48-frame responses and the 5840 bytes of the 1920-frame delay response.

_PCM_GUID = bytes.fromhex("0100000000001000800000aa00389b71")
HEADER_BYTES = 80


def to_pcm24(x):
    """Quantise to 24-bit integers the way the file stores them (round to nearest, clamp)."""
    q = np.round(np.asarray(x, dtype=float) * 8388608.0)
    return np.clip(q, -8388608, 8388607).astype(np.int64)


def wav_bytes(samples, fs):
    q = to_pcm24(samples)
    n = len(q)
    data = bytearray()
    for v in q:
        data += int(v & 0xFFFFFF).to_bytes(3, "little")
    fmt = struct.pack("<HHIIHHHHI16s", 0xFFFE, 1, fs, fs * 3, 3, 24, 22, 24, 0x4, _PCM_GUID)
    fact = struct.pack("<I", n)
    body = (b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"fact" + struct.pack("<I", len(fact))
            + fact + b"data" + struct.pack("<I", len(data)) + bytes(data))
    out = b"RIFF" + struct.pack("<I", len(body)) + body
    assert len(out) == HEADER_BYTES + 3 * n
    return out


def read_wav(path):
    """Read a mono or multichannel PCM/float WAV the way the framework's reader does: walk the chunks, take
    "fmt " and "data", skip the rest. Returns (first channel as float, sample rate, bits, channels, frames)."""
    with open(path, "rb") as fh:
        raw = fh.read()
    if raw[:4] != b"RIFF" or raw[8:12] != b"WAVE":
        raise ValueError(f"{path}: not a RIFF/WAVE file")
    pos, fmt, data = 12, None, None
    while pos + 8 <= len(raw):
        tag, size = raw[pos:pos + 4], struct.unpack("<I", raw[pos + 4:pos + 8])[0]
        body = raw[pos + 8:pos + 8 + size]
        if tag == b"fmt ":
            fmt = body
        elif tag == b"data":
            data = body
        pos += 8 + size + (size & 1)
    if fmt is None or data is None:
        raise ValueError(f"{path}: no fmt or data chunk")
    tag, channels, fs, _, block, bits = struct.unpack("<HHIIHH", fmt[:16])
    is_float = tag == 3 or (tag == 0xFFFE and fmt[24:40] == bytes.fromhex("0300000000001000800000aa00389b71"))
    frames = len(data) // block
    width = bits // 8
    b = np.frombuffer(data[:frames * block], dtype=np.uint8).reshape(frames, channels, width)[:, 0, :]
    if is_float:
        x = np.frombuffer(b.tobytes(), dtype="<f4" if width == 4 else "<f8").astype(float)
    else:
        acc = np.zeros(frames, dtype=np.int64)
        for k in range(width):
            acc |= b[:, k].astype(np.int64) << (8 * k)
        if width == 1:
            x = (acc - 128) / 128.0
        else:
            top = 1 << (8 * width - 1)
            acc = np.where(acc >= top, acc - 2 * top, acc)
            x = acc / float(top)
    return x, fs, bits, channels, frames


# ---------------------------------------------------------------------------------------------------------
# What the framework's convolution does with a loaded response (Stereo::no, Trim::no, whole length): convert
# it to the processing rate with its resampling source (a second-order low-pass at the output Nyquist, then
# linear interpolation, which for 192 kHz -> 48 kHz is a plain pick of every fourth sample), then either
# scale it to an energy of 1/64 (Normalise::yes: 0.125 / sqrt(sum of squares)) or by the rate ratio.

PROCESS_RATE = 48000


def framework_resample(h, fs_in, fs_out=PROCESS_RATE):
    h = np.asarray(h, dtype=float)
    if fs_in == fs_out:
        return h.copy()
    ratio = fs_in / fs_out
    final = int(round(max(1.0, len(h) / ratio)))
    prop = 0.5 / ratio if ratio > 1.0 else 0.5 * ratio
    n = 1.0 / np.tan(np.pi * max(0.001, prop))
    c1 = 1.0 / (1.0 + np.sqrt(2.0) * n + n * n)
    b = [c1, 2.0 * c1, c1]
    a = [1.0, c1 * 2.0 * (1.0 - n * n), c1 * (1.0 - np.sqrt(2.0) * n + n * n)]
    padded = np.concatenate([h, np.zeros(int(np.ceil(final * ratio)) + 8)])
    if ratio > 1.0001:
        padded = signal.lfilter(b, a, padded)
    pos = np.arange(final) * ratio
    i = np.floor(pos).astype(int)
    alpha = pos - i
    out = padded[i] + alpha * (padded[i + 1] - padded[i])
    if ratio < 0.9999:
        out = signal.lfilter(b, a, out)
    return out


def framework_loaded(h, fs_in, normalise=True):
    """The response as the convolution engine will run it at 48 kHz."""
    r = framework_resample(h, fs_in)
    if normalise:
        energy = float(np.sum(r.astype(np.float32) ** 2))
        return r * (1.0 if energy < 1e-8 else 0.125 / np.sqrt(energy))
    return r * (fs_in / PROCESS_RATE)


# ---------------------------------------------------------------------------------------------------------
# Measurements.


def spectrum_db(h, fs, n_fft=1 << 16):
    H = np.fft.rfft(h, n_fft)
    return np.fft.rfftfreq(n_fft, 1.0 / fs), _db(H)


def smooth_db(f, mag_db, fraction=6):
    """Fractional-octave smoothing (power average) of a magnitude in dB."""
    p = 10.0 ** (mag_db / 10.0)
    out = np.empty_like(mag_db)
    half = 2.0 ** (0.5 / fraction)
    cs = np.concatenate([[0.0], np.cumsum(p)])
    lo = np.searchsorted(f, f / half)
    hi = np.searchsorted(f, f * half, side="right")
    hi = np.maximum(hi, lo + 1)
    out[:] = 10.0 * np.log10((cs[hi] - cs[lo]) / (hi - lo))
    return out


def level_at(f, mag_db, freq):
    return float(np.interp(np.log(freq), np.log(np.maximum(f, 1e-3)), mag_db))


def band_level(f, mag_db, f_lo, f_hi):
    """Power-average level in dB over a band."""
    sel = (f >= f_lo) & (f <= f_hi)
    return float(10.0 * np.log10(np.mean(10.0 ** (mag_db[sel] / 10.0))))


def centroid(h, fs, f_lo=20.0, f_hi=20000.0):
    f, m = spectrum_db(h, fs)
    sel = (f >= f_lo) & (f <= f_hi)
    p = 10.0 ** (m[sel] / 10.0)
    return float(np.sum(f[sel] * p) / np.sum(p))


def energy_share(h, fs, seconds):
    n = int(round(fs * seconds))
    e = np.asarray(h, dtype=float) ** 2
    return float(np.sum(e[:n]) / np.sum(e))


def tail_db(h, share=0.05):
    """Largest sample of the last `share` of the response, in dB relative to the largest sample."""
    h = np.abs(np.asarray(h, dtype=float))
    n = max(1, int(len(h) * share))
    return float(_db(np.max(h[-n:]) / np.max(h)))


def decay_time(h, fs, drop_db=60.0):
    """Time at which the backwards-integrated energy (Schroeder curve) has fallen by `drop_db`."""
    e = np.asarray(h, dtype=float) ** 2
    sch = np.cumsum(e[::-1])[::-1]
    sch_db = 10.0 * np.log10(np.maximum(sch / sch[0], 1e-30))
    idx = np.argmax(sch_db <= -drop_db)
    return idx / fs if sch_db[idx] <= -drop_db else float("inf")


def minimum_phase_error(h, fs):
    """Relative difference between a response and the minimum-phase response of the same magnitude (0 for a
    minimum-phase response)."""
    n = len(h)
    n_fft = 1 << int(np.ceil(np.log2(n * 8)))
    H = np.abs(np.fft.rfft(h, n_fft))
    ref = minimum_phase(lambda f: _db(np.interp(f, np.fft.rfftfreq(n_fft, 1.0 / fs), H)), fs, n, n_fft, fade=0.0)
    return float(np.linalg.norm(h - ref) / np.linalg.norm(h))


def passband_db(h, fs, bands):
    """Power-average level in dB of a response over one or more (low, high) bands."""
    f, m = spectrum_db(h, fs)
    p = [10.0 ** (band_level(f, m, lo, hi) / 10.0) for lo, hi in bands]
    return float(10.0 * np.log10(np.mean(p)))
