#!/usr/bin/python3
"""Generates the 24 tube transfer tables of the tube-amplifier model.

    /usr/bin/python3 tools/make_tube_tables.py            writes src/model/ZarvoTubeTables.cpp
    /usr/bin/python3 tools/make_tube_tables.py --fit      refits the tube parameters, then writes

Each table is the plate voltage of one tube stage as a function of the voltage driven onto its grid,
found on the stage's load line:

  * plate current: Koren's triode law (tables 0..11) or Koren's pentode law at a fixed screen voltage
    (tables 12..23);
  * load line: Vp = B+ - RL * Ip(Vg, Vp), solved for Vp;
  * grid: the source drives the grid through a grid resistor Rg. Once the grid passes its conduction
    onset Vgo, grid current flows (a thermionic diode law Is * (exp((Vg - Vgo) / Vt) - 1) plus a small
    leakage conductance) and the voltage lost across Rg holds the grid back. The table input is the
    source voltage, so Vin = Vg + Rg * Ig(Vg), solved for Vg.

The tables come in pairs of one tube: the even table with Rg = 68 kOhm, the odd one with Rg = 250 kOhm.
Below the onset no grid current flows and the two are the same; above it the larger resistor holds the
grid further back, so the odd table lies above the even one. Each table's k is the corner of the grid
resistor with the stage's input capacitance, so k(even) / k(odd) = 250 / 68 = 125 / 34.

The headers, the k values and the entries 0, 500, 1000, 1500 and 2000 of every table are fixed data of
the system. The tube parameters below were fitted to them (--fit). What the fit leaves (at most a few
tenths of a millivolt) is removed by a smooth monotone correction through those entries, so they are
met exactly. The script checks every fixed property before it writes the file.
"""
import sys
from pathlib import Path

import numpy as np
from scipy.interpolate import PchipInterpolator
from scipy.optimize import least_squares

ROOT = Path(__file__).resolve().parent.parent
OUTPUT = ROOT / 'src' / 'model' / 'ZarvoTubeTables.cpp'

COUNT = 2001
SAMPLE_INDICES = np.array([0, 500, 1000, 1500, 2000])
GRID_RESISTORS = (68e3, 250e3)  # even, odd
GRID_LEAKAGE = 1e-9             # siemens, above the onset

# Fixed data: k (Hz) and the entries 0, 500, 1000, 1500, 2000 of every table.
FIXED = [
    ('16264.863', ['338.49683', '275.3536', '133.59596', '112.99665', '106.65429']),
    ('4424.043', ['338.49683', '275.3536', '142.27621', '124.58502', '118.529236']),
    ('31628.566', ['238.03917', '156.57855', '77.83633', '67.83252', '64.79106']),
    ('8602.97', ['238.03917', '156.57855', '82.112236', '73.436264', '70.500336']),
    ('16367.2295', ['255.07993', '163.68227', '58.900887', '44.416355', '40.12113']),
    ('4451.8867', ['255.07993', '163.68227', '65.109474', '52.500286', '48.246998']),
    ('23405.139', ['339.75684', '290.2662', '159.91309', '141.33168', '135.59102']),
    ('6366.1978', ['339.75684', '290.2662', '167.73479', '151.7921', '146.32927']),
    ('19343.09', ['244.10661', '160.84276', '54.633514', '37.765213', '32.724876']),
    ('5261.3203', ['244.10661', '160.84276', '61.630917', '47.259678', '42.2801']),
    ('20352.295', ['339.87717', '294.76242', '160.45805', '141.22743', '135.28421']),
    ('5535.824', ['339.87717', '294.76242', '168.55156', '152.05418', '146.4004']),
    ('19834.863', ['380.27667', '275.5648', '150.06305', '146.57007', '146.00679']),
    ('5395.083', ['380.27667', '275.5648', '150.81935', '147.61465', '147.05452']),
    ('13223.242', ['413.5527', '290.89108', '118.62719', '113.89589', '113.13724']),
    ('3596.722', ['413.5527', '290.89108', '119.6573', '115.306076', '114.54937']),
    ('27535.457', ['467.58273', '412.6102', '165.77333', '157.82834', '156.54877']),
    ('7489.6445', ['467.58273', '412.6102', '167.49536', '160.20262', '158.92926']),
    ('20897.445', ['352.51288', '237.04343', '110.8334', '107.54498', '107.016495']),
    ('5684.105', ['352.51288', '237.04343', '111.547874', '108.5264', '107.99992']),
    ('15297.477', ['332.65372', '231.32042', '104.18257', '100.49103', '99.895905']),
    ('4160.9136', ['332.65372', '231.32042', '104.98198', '101.59484', '101.00292']),
    ('13528.981', ['345.98688', '223.78969', '61.455917', '56.408104', '55.59755']),
    ('3679.883', ['345.98688', '223.78969', '62.55189', '57.914326', '57.10619']),
]

TRIODE_HEADER = (np.float32(-5), np.float32(5), np.float32(200))
PENTODE_HEADER = (np.float32(-42), np.float32(42), np.float32('23.8095'))

# Fitted tube parameters of each pair (--fit writes them anew).
# triode:  B+, RL, mu, Ex, Kg1, Kp, Kvb, Is, Vt, -Vgo
# pentode: B+, RL, mu, Ex, Kg1, Kp, Kvb, Vg2, Is, Vt, -Vgo
PARAMETERS = [
    [339.7054901534055, 102552.81094608858, 97.12697554528025, 1.5853886142045561, 1167.7966394043415, 577.0899964231346, 344.9493666838975, 2.8044730125541065e-13, 0.1290184429722751, 2.4000000111359263],  # pair 0
    [238.40695813341446, 80107.35182157022, 47.90386549251974, 1.2306920327173179, 1454.3830997305445, 9999.999924198653, 332.61239923166397, 1.341243765736981e-13, 0.12900874074875435, 2.4949999989849165],  # pair 1
    [325.3350217456482, 133308.27261923254, 59.15193872090496, 1.6890032786766829, 599.9183680441865, 289.7786543780529, 305.1330249663149, 2.6808750683769915e-13, 0.12902474042044368, 2.405913062881364],  # pair 2
    [339.8925781264524, 79017.78805777463, 93.8932585497501, 1.6939879964981088, 1610.8380364774657, 756.0873743955129, 228.17194374019013, 2.8026379678509195e-13, 0.12901326215443706, 2.400000043723983],  # pair 3
    [337.5844350081179, 158784.37490736195, 76.94930318047763, 1.100004581666044, 503.2429024873032, 230.0973517437201, 300.9341916500122, 2.6994804840593805e-13, 0.12907889474062023, 2.4060008007302334],  # pair 4
    [339.9478910139635, 84046.58332695237, 99.06428459810061, 1.5783365139196477, 1498.3713556259115, 819.7656557386582, 144.00874736177659, 2.8022243572831295e-13, 0.1290121395414758, 2.4000000369513406],  # pair 5
    [483.1732391044127, 1144.944776252252, 7.403203556758452, 1.2061843888061095, 1471.0220189094478, 27.3691292115513, 4.767175742381835, 441.9515327830866, 8.001589505391513e-13, 0.13012506533241, 2.299855773638436],  # pair 6
    [509.2366161625085, 1216.0922241132191, 8.494156257115652, 1.297200016726644, 1374.947719300879, 19.103297919724305, 7.829251456963899, 382.4841503657581, 4.048988531917978e-13, 0.12831165598900118, 2.340347119563477],  # pair 7
    [468.5577086676247, 1490.7766105731653, 9.162422543577849, 1.307480860965499, 1054.9185516477703, 42.94504696233076, 8.693634943048394, 239.59982136838835, 8.193095232963544e-13, 0.12921249554369696, 2.2646826711063635],  # pair 8
    [472.5086911990692, 1182.324331774604, 7.053150357704945, 1.188280466286813, 1397.1801089102319, 34.15204189311195, 6.587196010869324, 456.2419656602858, 1.0495921766360193e-12, 0.13028910735845287, 2.250000000590902],  # pair 9
    [498.927918286162, 1155.7908525357534, 7.819424634984294, 1.2344835605631042, 1445.1683227588467, 13.12839738478159, 1.0000005991791963, 430.4176324465225, 5.517418966240513e-13, 0.12839416499038836, 2.3014670067609213],  # pair 10
    [514.7341117779122, 1397.5491050885068, 10.830041235223328, 1.2944694578624953, 1226.342485023656, 9.28188208158926, 3.408007117136401, 333.3004671998503, 6.545869641065691e-12, 0.16132453432187, 2.451860200590313],  # pair 11
]

# Where a fit starts when there are no parameters yet: Koren's published 12AX7 and an EL34-like pentode.
TRIODE_START = [340, 1e5, 100, 1.4, 1060, 600, 300, 2.6e-13, 0.129, 2.41]
PENTODE_START = [483, 1144, 7.4, 1.2, 1473, 27.4, 4.8, 442, 9e-13, 0.129, 2.3]
TRIODE_ONSET = (2.40, 2.495)    # -Vgo: entries 501..520 stay equal
PENTODE_ONSET = (2.25, 2.5)     # -Vgo: entries 940..946 stay equal


def is_pentode(pair):
    return pair >= 6


def header(table):
    return PENTODE_HEADER if is_pentode(table // 2) else TRIODE_HEADER


def inputs(table, indices=None):
    lo, _, ppu = header(table)
    j = np.arange(COUNT) if indices is None else np.asarray(indices)
    return float(lo) + j / float(ppu)


def bisect(f, lo, hi, iterations=64):
    for _ in range(iterations):
        mid = 0.5 * (lo + hi)
        above = f(mid) > 0
        hi = np.where(above, mid, hi)
        lo = np.where(above, lo, mid)
    return 0.5 * (lo + hi)


def koren_triode(vg, vp, mu, ex, kg1, kp, kvb):
    e1 = (vp / kp) * np.logaddexp(0, kp * (1 / mu + vg / np.sqrt(kvb + vp * vp)))
    return 2 * np.power(np.maximum(e1, 0), ex) / kg1


def koren_pentode(vg, vp, mu, ex, kg1, kp, kvb, vg2):
    e1 = (vg2 / kp) * np.logaddexp(0, kp * (1 / mu + vg / vg2))
    return 2 * np.power(np.maximum(e1, 0), ex) / kg1 * np.arctan(vp / kvb)


def grid_voltage(vin, rg, onset, i_s, vt):
    """The grid voltage for a source voltage vin driving the grid through rg."""
    def grid_current(vg):
        over = np.maximum(vg - onset, 0)
        return i_s * np.expm1(np.minimum(over / vt, 700)) + GRID_LEAKAGE * over
    return bisect(lambda vg: vg + rg * grid_current(vg) - vin, np.minimum(vin, onset), np.array(vin, dtype=float))


def plate_voltage(pair, p, rg, vin):
    if is_pentode(pair):
        bplus, rl, mu, ex, kg1, kp, kvb, vg2, i_s, vt, neg_onset = p
        current = lambda vg, vp: koren_pentode(vg, vp, mu, ex, kg1, kp, kvb, vg2)
    else:
        bplus, rl, mu, ex, kg1, kp, kvb, i_s, vt, neg_onset = p
        current = lambda vg, vp: koren_triode(vg, vp, mu, ex, kg1, kp, kvb)
    vg = grid_voltage(np.asarray(vin, dtype=float), rg, -neg_onset, i_s, vt)
    return bisect(lambda vp: vp + rl * current(vg, vp) - bplus, np.zeros_like(vg), np.full_like(vg, bplus))


def targets(table):
    return np.array([float(np.float32(v)) for v in FIXED[table][1]])


def fit(pair, start):
    even, odd = 2 * pair, 2 * pair + 1
    xs = inputs(even, SAMPLE_INDICES)
    te, to = targets(even), targets(odd)
    onset = PENTODE_ONSET if is_pentode(pair) else TRIODE_ONSET
    if is_pentode(pair):
        lower = [te[0], 100, 3, 1.0, 10, 1, 1, 50, 1e-30, 0.02, onset[0]]
        upper = [te[0] + 200, 5e4, 40, 2.0, 5e3, 5e3, 3e3, 800, 1e-2, 3, onset[1]]
    else:
        lower = [te[0], 5e3, 5, 1.0, 10, 10, 1, 1e-30, 0.02, onset[0]]
        upper = [te[0] + 100, 1e6, 300, 2.0, 5e4, 1e4, 1e5, 1e-2, 3, onset[1]]
    start = np.clip(start, np.array(lower) * 1.0000001, np.array(upper) * 0.9999999)

    def residuals(log_p):
        p = np.exp(log_p)
        a = plate_voltage(pair, p, GRID_RESISTORS[0], xs)
        b = plate_voltage(pair, p, GRID_RESISTORS[1], xs[2:])
        return np.concatenate([a - te, b - to[2:]])

    result = least_squares(residuals, np.log(start), bounds=(np.log(lower), np.log(upper)),
                           x_scale='jac', xtol=1e-12, ftol=1e-12, gtol=1e-12, max_nfev=2000)
    return [float(v) for v in np.exp(result.x)], np.abs(residuals(result.x)).max()


def corrected(values, indices, wanted):
    """values plus a smooth monotone correction that makes values[indices] == wanted."""
    correction = PchipInterpolator(indices, wanted - values[indices])
    return values + correction(np.arange(COUNT))


def make_pair(pair, p):
    even, odd = 2 * pair, 2 * pair + 1
    xs = inputs(even)
    raw_even = plate_voltage(pair, p, GRID_RESISTORS[0], xs)
    raw_odd = plate_voltage(pair, p, GRID_RESISTORS[1], xs)

    # The even table takes a smooth correction through its fixed entries. The odd table is the even one
    # plus the grid-current difference of the model, scaled smoothly so that it meets its own fixed entries:
    # exactly equal below the onset, above the even table after it.
    ve = corrected(raw_even, SAMPLE_INDICES, targets(even))
    difference = raw_odd - raw_even
    knots = SAMPLE_INDICES[2:]
    scale_at_knots = (targets(odd)[2:] - ve[knots]) / difference[knots]
    assert np.all(scale_at_knots > 0)
    scale = PchipInterpolator(knots, scale_at_knots)(np.clip(np.arange(COUNT), knots[0], knots[-1]))
    vo = ve + difference * scale

    te, to = ve.astype(np.float32), vo.astype(np.float32)
    # Where the grid current is still below float resolution the two may round a step apart either way:
    # they are one table there.
    apart = np.nonzero(to <= te)[0].max()
    to[:apart + 1] = te[:apart + 1]
    return te, to


def check(tables):
    for t, values in enumerate(tables):
        assert values.dtype == np.float32 and values.shape == (COUNT,)
        assert np.all(np.diff(values) < 0), f'table {t} is not strictly decreasing'
        assert np.array_equal(values[SAMPLE_INDICES], np.array(FIXED[t][1], dtype=np.float32)), f'table {t} samples'
    for pair in range(12):
        even, odd = tables[2 * pair], tables[2 * pair + 1]
        differs = np.nonzero(even != odd)[0]
        first = int(differs[0])
        assert np.array_equal(even[:first], odd[:first])
        assert np.all(odd[first:] > even[first:]), f'pair {pair}: odd table not above after the split'
        split_input = inputs(2 * pair, first - 1)
        assert -2.8 <= split_input <= -2.1, f'pair {pair}: split at {split_input}'
        lo_index, hi_index = (939, 949) if is_pentode(pair) else (438, 532)
        assert lo_index <= first - 1 <= hi_index, f'pair {pair}: split entry {first - 1}'
        ke, ko = np.float32(FIXED[2 * pair][0]), np.float32(FIXED[2 * pair + 1][0])
        assert abs(float(ke) / float(ko) / (125 / 34) - 1) < 1e-6
        print(f'pair {pair:2d}: equal through entry {first - 1} (input {split_input:+.3f} V)', file=sys.stderr)


def write(tables):
    lines = [
        '// Generated by tools/make_tube_tables.py: do not edit. Regenerate with',
        '//     /usr/bin/python3 tools/make_tube_tables.py',
        '#include "model/ZarvoTubeTables.h"',
        '',
        'namespace ZarvoTubes',
        '{',
        'const TubeTable tubeTables[numTubeTables] = {',
    ]
    for t, values in enumerate(tables):
        lo, hi, ppu = header(t)
        k = np.float32(FIXED[t][0])
        lines.append(f'    // table {t}')
        lines.append(f'    {{ {repr_float(lo)}, {repr_float(hi)}, {repr_float(ppu)}, {COUNT}, {repr_float(k)},')
        lines.append('      {')
        for row in range(0, COUNT, 8):
            lines.append('        ' + ' '.join(repr_float(v) + ',' for v in values[row:row + 8]))
        lines.append('      } },')
    lines += ['};', '} // namespace ZarvoTubes', '']
    OUTPUT.write_text('\n'.join(lines))


def repr_float(value):
    text = np.format_float_positional(np.float32(value), unique=True, trim='0')
    return text + 'f' if '.' in text else text + '.0f'


def main():
    global PARAMETERS
    if '--fit' in sys.argv:
        # --fit [PAIR ...]: refit the given pairs (all by default), each from its present parameters,
        # print the new parameter lines and stop; paste them into PARAMETERS.
        pairs = [int(a) for a in sys.argv[sys.argv.index('--fit') + 1:]] or list(range(12))
        for pair in pairs:
            start = PARAMETERS[pair] if len(PARAMETERS) == 12 else (PENTODE_START if is_pentode(pair) else TRIODE_START)
            p, worst = fit(pair, start)
            print(f'pair {pair}: largest residual {worst:.2e} V', file=sys.stderr)
            print(f'    [' + ', '.join(repr(v) for v in p) + f'],  # pair {pair}')
        return
    tables = []
    for pair in range(12):
        tables += make_pair(pair, PARAMETERS[pair])
    check(tables)
    write(tables)


if __name__ == '__main__':
    main()
