#!/usr/bin/python3
"""Reference magnitudes for the Chebyshev II low-pass test of the filter layer.

Run with Debian's interpreter: /usr/bin/python3 tools/filter_reference.py
Prints |H| of scipy's sixth-order Chebyshev II low-pass (9 dB stop band, stop-band edge at the
cutoff) at the normalised frequencies the test uses; the numbers are pasted into
tests/engine/dsp/ZarvoFiltersTest.cpp.
"""
import numpy as np
from scipy import signal

FREQUENCIES = np.array([0.0, 0.02, 0.05, 0.1, 0.2, 0.24, 0.26, 0.3, 0.4, 0.45, 0.49])

for cutoff in (0.25, 0.125, 0.0625, 0.3):
    sos = signal.cheby2(6, 9, 2 * cutoff, btype='low', output='sos')
    _, h = signal.sosfreqz(sos, worN=2 * np.pi * FREQUENCIES)
    print(cutoff, ', '.join('%.12g' % v for v in np.abs(h)))
