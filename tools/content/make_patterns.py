#!/usr/bin/env python3
"""Generates the texture-dip patterns: 512x512 RGB PNGs that tile seamlessly.

Every pattern is a function of the tile coordinate (u, v) in [0, 1) built only
from things that repeat with period 1 (lattice noise whose lattice wraps,
sines with integer frequencies, grids that divide the tile), so the right edge
continues into the left and the top into the bottom. All randomness comes
from fixed seeds: running the script again gives identical bytes.

Usage: make_patterns.py OUT_DIR [NAME ...]
"""

import math
import os
import random
import sys
from multiprocessing import Pool

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pngio import write_png  # noqa: E402

SIZE = 512
TAU = 2.0 * math.pi


# ---------------------------------------------------------------- helpers

def clamp01(x):
    return 0.0 if x < 0.0 else (1.0 if x > 1.0 else x)


def smoothstep(e0, e1, x):
    t = clamp01((x - e0) / (e1 - e0))
    return t * t * (3.0 - 2.0 * t)


def mix(a, b, t):
    return (a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t)


def hexc(s):
    s = s.lstrip("#")
    return (int(s[0:2], 16) / 255.0, int(s[2:4], 16) / 255.0, int(s[4:6], 16) / 255.0)


def ramp(stops, t):
    """Piecewise-linear colour ramp; stops = [(pos, colour), ...] sorted by pos."""
    if t <= stops[0][0]:
        return stops[0][1]
    for (p0, c0), (p1, c1) in zip(stops, stops[1:]):
        if t <= p1:
            return mix(c0, c1, (t - p0) / (p1 - p0) if p1 > p0 else 0.0)
    return stops[-1][1]


def hsv(h, s, v):
    h = (h % 1.0) * 6.0
    i = int(h)
    f = h - i
    p, q, t = v * (1 - s), v * (1 - s * f), v * (1 - s * (1 - f))
    return [(v, t, p), (q, v, p), (p, v, t), (p, q, v), (t, p, v), (v, p, q)][i % 6]


def frac(x):
    return x - math.floor(x)


class TileNoise:
    """Gradient noise on a lattice that wraps every `period` cells, summed over
    octaves; each octave doubles the lattice so every octave still tiles."""

    def __init__(self, seed, period, octaves, gain=0.5):
        rng = random.Random(seed)
        self.layers = []
        for o in range(octaves):
            p = period << o
            grads = []
            for _ in range(p * p):
                a = rng.random() * TAU
                grads.append((math.cos(a), math.sin(a)))
            self.layers.append((p, grads, gain ** o))
        self.norm = 1.0 / sum(w for _, _, w in self.layers)

    @staticmethod
    def _one(p, grads, x, y):
        x0, y0 = math.floor(x), math.floor(y)
        fx, fy = x - x0, y - y0
        ix0, iy0 = int(x0) % p, int(y0) % p
        ix1, iy1 = (ix0 + 1) % p, (iy0 + 1) % p
        g00, g10 = grads[iy0 * p + ix0], grads[iy0 * p + ix1]
        g01, g11 = grads[iy1 * p + ix0], grads[iy1 * p + ix1]
        n00 = g00[0] * fx + g00[1] * fy
        n10 = g10[0] * (fx - 1) + g10[1] * fy
        n01 = g01[0] * fx + g01[1] * (fy - 1)
        n11 = g11[0] * (fx - 1) + g11[1] * (fy - 1)
        sx = fx * fx * fx * (fx * (fx * 6 - 15) + 10)
        sy = fy * fy * fy * (fy * (fy * 6 - 15) + 10)
        a = n00 + (n10 - n00) * sx
        b = n01 + (n11 - n01) * sx
        return a + (b - a) * sy

    def __call__(self, u, v):
        """Roughly in [-0.7, 0.7]; u, v in tile units (period 1)."""
        total = 0.0
        for p, grads, w in self.layers:
            total += w * self._one(p, grads, u * p, v * p)
        return total * self.norm


# ---------------------------------------------------------------- patterns

_M1 = TileNoise(11, 2, 4)
_M2 = TileNoise(12, 3, 3)
_MARBLE = [(0.0, hexc("#ffffff")), (0.22, hexc("#ffd6e8")), (0.42, hexc("#ff6fae")),
           (0.60, hexc("#b388ff")), (0.80, hexc("#4dd0e1")), (1.0, hexc("#e0fbff"))]


def marble(u, v):
    # Bands that flow diagonally, bent by two layers of warped noise: the swirls
    # of paint floating on water before a dip.
    w = _M2(u, v)
    n = _M1(u + 0.35 * w, v + 0.35 * w)
    phase = TAU * (u + v) * 2 + 11.0 * n + 3.0 * w
    t = 0.5 + 0.5 * math.sin(phase)
    col = ramp(_MARBLE, t)
    # thin white veins where a second, finer band field crosses zero
    vein = abs(math.sin(TAU * (u - v) * 3 + 14.0 * n))
    col = mix(col, (1.0, 1.0, 1.0), (1.0 - smoothstep(0.0, 0.06, vein)) * 0.8)
    return col


_C = [TileNoise(21 + i, 3, 4, 0.55) for i in range(3)]
_CW = TileNoise(25, 2, 3)
_CAMO = [hexc("#9ccc3d"), hexc("#3f9b43"), hexc("#7b5a2c"), hexc("#1f3b22")]


def camouflage(u, v):
    wu, wv = u + 0.15 * _CW(u, v), v + 0.15 * _CW(v + 0.5, u + 0.5)
    col = _CAMO[0]
    for i, th in enumerate((0.02, 0.06, 0.10)):
        n = _C[i](wu, wv)
        col = mix(col, _CAMO[i + 1], smoothstep(th - 0.006, th + 0.006, n))
    return col


_CELLS = 32  # weave cells across the tile; a multiple of 4 keeps the 2x2 twill tiling
_FIBRE = TileNoise(31, 64, 2)


def carbon(u, v):
    x, y = u * _CELLS, v * _CELLS
    ix, iy = int(x), int(y)
    fx, fy = x - ix, y - iy
    horizontal = ((ix - iy) % 4) < 2
    across, along = (fy, fx) if horizontal else (fx, fy)
    # Each tow is a rounded bundle: brightest along its middle, dark in the gaps.
    bulge = math.sin(math.pi * across) ** 0.6
    streak = _FIBRE(u * (1 if horizontal else 8), v * (8 if horizontal else 1))
    sheen = 0.5 + 0.5 * math.cos(math.pi * (along - 0.5))
    # tows running one way catch more light than the other: that contrast is what reads as twill
    gloss = 1.0 if horizontal else 0.62
    light = gloss * bulge * (0.6 + 0.4 * sheen) + 0.14 * streak
    base = hexc("#0a0b0e")
    hi = hexc("#7d8aa6")
    return mix(base, hi, clamp01(light) ** 1.6)


_STRIPES = [hexc(c) for c in ("#ff3d71", "#ff9f1c", "#ffd93d", "#2ec4b6", "#3a86ff", "#8338ec")]
_BANDS = 12  # diagonal bands across the tile; a multiple of the colour count keeps colours tiling


def stripes(u, v):
    s = (u + v) * _BANDS
    i = int(math.floor(s)) % len(_STRIPES)
    f = frac(s)
    px = 1.0 / (SIZE / _BANDS * math.sqrt(0.5))  # one pixel, measured across a band
    gap = 0.10
    edge = min(smoothstep(0.0, px * 1.5, f - gap), smoothstep(0.0, px * 1.5, 1.0 - f))
    col = _STRIPES[i]
    shade = 0.92 + 0.08 * math.sin(math.pi * f)
    col = (col[0] * shade, col[1] * shade, col[2] * shade)
    return mix((1.0, 1.0, 1.0), col, edge)


_G1 = TileNoise(41, 2, 6, 0.55)
_G2 = TileNoise(42, 3, 5)
_G3 = TileNoise(43, 4, 4)
_NEBULA = [(0.0, hexc("#070322")), (0.35, hexc("#1b0f5e")), (0.55, hexc("#5b1fa6")),
           (0.72, hexc("#d63fa3")), (0.86, hexc("#ff9ad5")), (1.0, hexc("#ffffff"))]


def _make_stars():
    rng = random.Random(44)
    stars = []
    for _ in range(900):
        stars.append((rng.random() * SIZE, rng.random() * SIZE, 0.6 + rng.random() * 0.9,
                      0.35 + 0.65 * rng.random() ** 3, rng.random()))
    for _ in range(22):
        stars.append((rng.random() * SIZE, rng.random() * SIZE, 2.2 + rng.random() * 1.8, 1.0, rng.random()))
    grid = {}
    for s in stars:
        grid.setdefault((int(s[0]) // 32, int(s[1]) // 32), []).append(s)
    return grid


_STAR_GRID = _make_stars()


def galaxy(u, v):
    warp = _G2(u, v)
    n = _G1(u + 0.25 * warp, v + 0.25 * _G3(v, u))
    t = clamp01(0.5 + 1.35 * n)
    col = ramp(_NEBULA, t ** 1.25)
    glow = clamp01(0.5 + 1.6 * _G3(u * 1.0 + 0.4 * warp, v))
    col = mix(col, hexc("#28d7ff"), 0.35 * smoothstep(0.62, 0.95, glow) * (1 - t))
    # Stars: sum the glow of those in nearby cells, measuring distance on the torus.
    x, y = u * SIZE, v * SIZE
    cx, cy = int(x) // 32, int(y) // 32
    light = 0.0
    for gy in (cy - 1, cy, cy + 1):
        for gx in (cx - 1, cx, cx + 1):
            for sx, sy, r, b, hue in _STAR_GRID.get((gx % 16, gy % 16), ()):
                dx = (x - sx + SIZE / 2) % SIZE - SIZE / 2
                dy = (y - sy + SIZE / 2) % SIZE - SIZE / 2
                d2 = dx * dx + dy * dy
                if d2 > 400:
                    continue
                light += b * math.exp(-d2 / (r * r))
                if r > 2.0:  # bright stars get a soft four-point flare
                    light += 0.5 * b * (math.exp(-abs(dx) / 1.2 - dy * dy / 90.0) + math.exp(-abs(dy) / 1.2 - dx * dx / 90.0))
    light = clamp01(light)
    return mix(col, (1.0, 0.97, 0.92), light)


_CHECK_A, _CHECK_B = hexc("#ff4f9a"), hexc("#fff1f6")


def checks(u, v):
    n = 8
    x, y = u * n, v * n
    ix, iy = int(x), int(y)
    fx, fy = x - ix, y - iy
    col = _CHECK_A if (ix + iy) % 2 == 0 else _CHECK_B
    # A soft pillow bevel so the squares read as glossy tiles.
    e = min(fx, 1 - fx, fy, 1 - fy)
    bevel = smoothstep(0.0, 0.12, e)
    light = 0.86 + 0.14 * bevel + 0.06 * (0.5 - fy)
    return (clamp01(col[0] * light), clamp01(col[1] * light), clamp01(col[2] * light))


_WAVE = [(0.0, hexc("#0b3c91")), (0.45, hexc("#1565c0")), (0.75, hexc("#29b6f6")), (0.93, hexc("#80deea")), (1.0, hexc("#e0f7fa"))]


def waves(u, v):
    rows = 8
    s = v * rows + 0.28 * math.sin(TAU * (3 * u)) + 0.12 * math.sin(TAU * (7 * u + 2 * v))
    f = frac(s)
    col = ramp(_WAVE, f)
    px = rows / SIZE
    crest = smoothstep(0.90, 0.90 + 2 * px, f) * (1 - smoothstep(0.97, 0.97 + 2 * px, f))
    return mix(col, (1.0, 1.0, 1.0), crest)


_DOT_BG = hexc("#ffcc33")
_DOT_COLS = [hexc("#ff4f79"), hexc("#ffffff"), hexc("#2ec4b6"), hexc("#ffffff")]


def dots(u, v):
    n = 8  # dots per row; rows alternate a half-cell shift, so the row count is even
    y = v * n
    iy = int(y)
    x = u * n + (0.5 if iy % 2 else 0.0)
    ix = int(math.floor(x))
    fx, fy = x - ix - 0.5, y - iy - 0.5
    d = math.sqrt(fx * fx + fy * fy) * (SIZE / n)  # pixels from the dot's centre
    r = 0.30 * SIZE / n
    col = _DOT_BG
    sd = math.sqrt((fx - 0.05) ** 2 + (fy - 0.06) ** 2) * (SIZE / n)
    col = mix(col, hexc("#e0a020"), 1 - smoothstep(r - 2, r + 3, sd))  # drop shadow
    dot = _DOT_COLS[(ix % n + 2 * (iy % 2)) % len(_DOT_COLS)]
    return mix(col, dot, 1 - smoothstep(r - 1.0, r + 1.0, d))


_T1 = TileNoise(61, 2, 5)
_T2 = TileNoise(62, 3, 4)


def tiedye(u, v):
    w = _T2(u, v)
    n = _T1(u + 0.3 * w, v - 0.3 * w)
    h = frac(2.0 * (u + v) + 1.6 * n)
    sat = 0.72 + 0.28 * smoothstep(-0.3, 0.3, _T2(v, u))
    return hsv(h, sat, 1.0)


_HEX_COLS, _HEX_ROWS = 8, 10  # a whole number of hexagons each way; rows even so the offset tiles


def honeycomb(u, v):
    # Work in hexagon units; the tiny anisotropy needed to fit whole cells is invisible.
    x = u * _HEX_COLS * math.sqrt(3.0)
    y = v * _HEX_ROWS * 1.5
    best, second, cell = 9.0, 9.0, (0, 0)
    row = int(math.floor(y / 1.5))
    for r in (row - 1, row, row + 1):
        cy = r * 1.5 + 0.75
        off = (math.sqrt(3.0) / 2.0) if r % 2 else 0.0
        col_i = int(math.floor((x - off) / math.sqrt(3.0)))
        for c in (col_i - 1, col_i, col_i + 1):
            cx = c * math.sqrt(3.0) + off + math.sqrt(3.0) / 2.0
            dx, dy = x - cx, y - cy
            # hexagon distance (pointy-top): max of the three face projections
            d = max(abs(dx) * 2.0 / math.sqrt(3.0), abs(dx) / math.sqrt(3.0) + abs(dy))
            if d < best:
                second, best, cell = best, d, (c % _HEX_COLS, r % _HEX_ROWS)
            elif d < second:
                second = d
    rng = random.Random(cell[0] * 131 + cell[1] * 7 + 5)
    fill = mix(hexc("#ffb300"), hexc("#ffe082"), rng.random() * 0.6)
    inner = mix(fill, hexc("#fff8e1"), (1 - smoothstep(0.0, 0.8, best)) * 0.5)
    wall = 1 - smoothstep(0.80, 0.86, best)
    return mix(hexc("#8d4a00"), inner, wall)


def _make_rosettes():
    rng = random.Random(71)
    out = []
    n = 7
    for gy in range(n):
        for gx in range(n):
            cx = (gx + 0.1 + 0.8 * rng.random()) / n
            cy = (gy + 0.1 + 0.8 * rng.random()) / n
            r = 0.026 + 0.018 * rng.random()
            shape = (rng.choice((2, 3, 3)), rng.random() * TAU, rng.random() * TAU, rng.random() * TAU,
                     r * (0.22 + 0.10 * rng.random()))
            out.append((cx, cy, r, shape))
    return out


_ROSETTES = _make_rosettes()
_LN = TileNoise(72, 8, 3)


def leopard(u, v):
    col = mix(hexc("#f2a93b"), hexc("#fcd98a"), clamp01(0.5 + 1.2 * _LN(u * 0.5, v * 0.5)))
    px = 1.2 / SIZE
    for cx, cy, r, shape in _ROSETTES:
        dx = (u - cx + 0.5) % 1.0 - 0.5
        dy = (v - cy + 0.5) % 1.0 - 0.5
        if abs(dx) > 2 * r or abs(dy) > 2 * r:
            continue
        count, p1, p2, p3, thick = shape
        d = math.sqrt(dx * dx + dy * dy)
        ang = math.atan2(dy, dx)
        # an irregular outline, a core of warm brown, and a ring broken into a few arcs
        rr = r * (1 + 0.20 * math.sin(2 * ang + p1) + 0.10 * math.sin(3 * ang + p2))
        core = 1 - smoothstep(rr * 0.9 - px, rr * 0.9 + px, d)
        col = mix(col, hexc("#c8742a"), core * 0.8)
        t = thick * (0.75 + 0.45 * math.sin(ang * 2 + p3))
        band = 1 - smoothstep(t - px, t + px, abs(d - rr))
        gaps = smoothstep(-0.35, -0.1, math.sin(count * ang + p1) + 0.4 * math.sin(ang + p2))
        col = mix(col, hexc("#2b1709"), band * gaps)
    return col


_ZIG = [hexc(c) for c in ("#7b2ff7", "#00c2a8", "#ffd23f", "#ff6b35", "#ff3e8a")]


def zigzag(u, v):
    teeth, bands = 8, 20  # bands a multiple of the colour count so colours tile
    tri = abs(frac(u * teeth) - 0.5) * 2.0
    s = v * bands + tri * 1.6
    i = int(math.floor(s)) % len(_ZIG)
    f = frac(s)
    px = bands / SIZE * 1.3
    col = _ZIG[i]
    edge = smoothstep(0.0, px, f) * smoothstep(0.0, px, 1 - f)
    return mix(mix(col, (0, 0, 0), 0.25), col, edge)


PATTERNS = {
    "marble": marble, "camouflage": camouflage, "carbon": carbon, "stripes": stripes,
    "galaxy": galaxy, "checks": checks, "waves": waves, "dots": dots,
    "tiedye": tiedye, "honeycomb": honeycomb, "leopard": leopard, "zigzag": zigzag,
}

SUPERSAMPLE = {"stripes", "checks", "dots", "zigzag", "honeycomb", "carbon", "waves"}


def render_rows(args):
    name, y0, y1 = args
    fn = PATTERNS[name]
    ss = 2 if name in SUPERSAMPLE else 1
    out = bytearray()
    inv = 1.0 / (SIZE * ss)
    for y in range(y0, y1):
        for x in range(SIZE):
            r = g = b = 0.0
            for sy in range(ss):
                for sx in range(ss):
                    c = fn((x * ss + sx + 0.5) * inv, (y * ss + sy + 0.5) * inv)
                    r += c[0]
                    g += c[1]
                    b += c[2]
            k = 255.0 / (ss * ss)
            out += bytes((int(clamp01(r * k / 255.0) * 255 + 0.5), int(clamp01(g * k / 255.0) * 255 + 0.5),
                          int(clamp01(b * k / 255.0) * 255 + 0.5)))
    return out


def main(argv):
    if len(argv) < 2:
        print(__doc__)
        return 2
    out_dir = argv[1]
    names = argv[2:] or list(PATTERNS)
    unknown = [n for n in names if n not in PATTERNS]
    if unknown:
        print("unknown pattern(s): %s" % ", ".join(unknown), file=sys.stderr)
        return 2
    os.makedirs(out_dir, exist_ok=True)
    step = 16
    jobs = [(n, y, min(SIZE, y + step)) for n in names for y in range(0, SIZE, step)]
    with Pool() as pool:
        parts = pool.map(render_rows, jobs, chunksize=1)
    per = SIZE // step
    for k, name in enumerate(names):
        pixels = b"".join(parts[k * per:(k + 1) * per])
        path = os.path.join(out_dir, name + ".png")
        write_png(path, SIZE, SIZE, pixels, 3)
        print("pattern %-11s -> %s (%d bytes)" % (name, path, os.path.getsize(path)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
