#!/usr/bin/env python3
"""Draws the spray stencils of the three controller models and writes their records.

A stencil is 1 to 3 layers, sprayed in order. Each layer is a mask over the
shell's whole texture: white where paint lands, transparent (white with alpha
0, so filtering leaves no dark fringe) where the mould covers the shell. The
shell's top is a planar projection from above of its footprint (x, z) into the
uv rectangle [0,1] x [0.25,1] with one uniform scale, centred, 0.03 free on
each side; the footprints below mirror scene/models/controllers.cpp and must be
kept in step with it. Shapes are drawn in the model's own (x, z) units, so they
sit on the controller as designed (grips toward -z, shoulders toward +z, which
is up in the picture), and are clipped to the footprint.

Output per model M (xbox, playstation, switch) and stencil S:
    OUT_DIR/M/S_<k>.png   layer k (from 1): 512x512 RGBA mask
    OUT_DIR/M/S.png       the whole stencil in its authored colours (128x96, top region only)
    OUT_DIR/M/S.json      the record ("DecalData"):
        {"icon": "content/stencils/M/S.png",
         "decals": [{"texture": "content/stencils/M/S_1.png", "color": [r, g, b, a]}, ...]}
Paths in records are catalogue paths (relative to assets/). Same inputs give
the same bytes (no randomness beyond fixed seeds).

Usage: make_stencils.py OUT_DIR [MODEL ...]    (e.g. assets/content/stencils)
"""

import json
import math
import os
import random
import sys
from multiprocessing import Pool

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from pngio import write_png  # noqa: E402

SIZE = 512                      # mask width and height
TOP_RECT = (0.0, 0.25, 1.0, 1.0)  # uv rectangle of the shell's top
TOP_MARGIN = 0.03
CLIP_OUTSIDE = 0.015            # masks reach this far past the outline, so the rim is sprayed too
ICON_W, ICON_H = 128, 96
CATALOGUE_PREFIX = "content/stencils/"  # OUT_DIR as a catalogue path


# ------------------------------------------------------------------ signed distances (negative inside)

def length(x, y):
    return math.sqrt(x * x + y * y)


def clamp(v, lo, hi):
    return lo if v < lo else (hi if v > hi else v)


def sd_circle(x, z, cx, cz, r):
    return length(x - cx, z - cz) - r


def sd_capsule(x, z, ax, az, bx, bz, r):
    pax, paz, bax, baz = x - ax, z - az, bx - ax, bz - az
    h = clamp((pax * bax + paz * baz) / max(bax * bax + baz * baz, 1e-12), 0.0, 1.0)
    return length(pax - bax * h, paz - baz * h) - r


def sd_round_rect(x, z, cx, cz, hx, hz, r):
    qx, qz = abs(x - cx) - hx + r, abs(z - cz) - hz + r
    return length(max(qx, 0.0), max(qz, 0.0)) + min(max(qx, qz), 0.0) - r


def sd_ellipse(x, z, cx, cz, rx, rz):
    dx, dz = x - cx, z - cz
    k0 = length(dx / rx, dz / rz)
    k1 = length(dx / (rx * rx), dz / (rz * rz))
    if k1 < 1e-9:
        return -min(rx, rz)
    return k0 * (k0 - 1.0) / k1


def smooth_union(a, b, k):
    h = clamp(0.5 + 0.5 * (b - a) / k, 0.0, 1.0)
    return b + (a - b) * h - k * h * (1.0 - h)


def sd_polygon(x, z, pts):
    """Exact distance to a closed polygon, negative inside (even-odd rule)."""
    d = (x - pts[0][0]) ** 2 + (z - pts[0][1]) ** 2
    s = 1.0
    j = len(pts) - 1
    for i in range(len(pts)):
        ex, ez = pts[j][0] - pts[i][0], pts[j][1] - pts[i][1]
        wx, wz = x - pts[i][0], z - pts[i][1]
        t = clamp((wx * ex + wz * ez) / max(ex * ex + ez * ez, 1e-12), 0.0, 1.0)
        bx, bz = wx - ex * t, wz - ez * t
        d = min(d, bx * bx + bz * bz)
        c1, c2, c3 = z >= pts[i][1], z < pts[j][1], ex * wz > ez * wx
        if (c1 and c2 and c3) or (not c1 and not c2 and not c3):
            s = -s
        j = i
    return s * math.sqrt(d)


def star_points(cx, cz, r_out, r_in, n=5, turn=0.0):
    pts = []
    for k in range(2 * n):
        a = math.pi / 2 + turn + k * math.pi / n
        r = r_out if k % 2 == 0 else r_in
        pts.append((cx + r * math.cos(a), cz + r * math.sin(a)))
    return pts


def heart_points(cx, cz, size, steps=48):
    """The classic heart curve, scaled so it is about `size` across."""
    pts = []
    for k in range(steps):
        t = 2 * math.pi * k / steps
        hx = 16 * math.sin(t) ** 3
        hz = 13 * math.cos(t) - 5 * math.cos(2 * t) - 2 * math.cos(3 * t) - math.cos(4 * t)
        pts.append((cx + hx * size / 34.0, cz + (hz + 2.0) * size / 34.0))
    return pts


class Shapes:
    """A union of polygons and circles with a bounding-circle skip, so scattered motifs stay cheap."""

    def __init__(self):
        self.items = []  # (cx, cz, radius, kind, data)

    def polygon(self, pts):
        cx = sum(p[0] for p in pts) / len(pts)
        cz = sum(p[1] for p in pts) / len(pts)
        r = max(length(p[0] - cx, p[1] - cz) for p in pts)
        self.items.append((cx, cz, r, "poly", pts))

    def circle(self, cx, cz, r):
        self.items.append((cx, cz, r, "circle", None))

    def __call__(self, x, z):
        best = 1e9
        for cx, cz, r, kind, data in self.items:
            bound = length(x - cx, z - cz) - r
            if bound > best:
                continue
            d = bound if kind == "circle" else sd_polygon(x, z, data)
            best = min(best, d)
        return best


# ------------------------------------------------------------------ value noise (for camouflage)

def _hash(ix, iz, seed):
    h = (ix * 374761393 + iz * 668265263 + seed * 144665) & 0xFFFFFFFF
    h = ((h ^ (h >> 13)) * 1274126177) & 0xFFFFFFFF
    return ((h ^ (h >> 16)) & 0xFFFF) / 65535.0


def value_noise(x, z, seed):
    ix, iz = math.floor(x), math.floor(z)
    fx, fz = x - ix, z - iz
    ux, uz = fx * fx * (3 - 2 * fx), fz * fz * (3 - 2 * fz)
    a, b = _hash(ix, iz, seed), _hash(ix + 1, iz, seed)
    c, d = _hash(ix, iz + 1, seed), _hash(ix + 1, iz + 1, seed)
    return a + (b - a) * ux + (c - a) * uz + (a - b - c + d) * ux * uz


def blobs(x, z, seed, freq):
    return 0.7 * value_noise(x * freq, z * freq, seed) + 0.3 * value_noise(x * freq * 2.3, z * freq * 2.3, seed + 7)


# ------------------------------------------------------------------ the three footprints

def xbox_field(x, z):
    body = sd_ellipse(x, z, 0.0, 0.06, 0.56, 0.34)
    gl = sd_capsule(x, z, -0.36, 0.0, -0.54, -0.36, 0.25)
    gr = sd_capsule(x, z, 0.36, 0.0, 0.54, -0.36, 0.25)
    return smooth_union(smooth_union(body, gl, 0.18), gr, 0.18)


def playstation_field(x, z):
    body = sd_round_rect(x, z, 0.0, 0.1, 0.5, 0.24, 0.2)
    gl = sd_capsule(x, z, -0.45, 0.06, -0.57, -0.5, 0.22)
    gr = sd_capsule(x, z, 0.45, 0.06, 0.57, -0.5, 0.22)
    return smooth_union(smooth_union(body, gl, 0.14), gr, 0.14)


def _switch_pad(x, z, side):
    qx = x * side
    outer = sd_round_rect(qx, z, -0.675, 0.0, 0.125, 0.32, 0.125)
    inner = sd_round_rect(qx, z, -0.6, 0.0, 0.065, 0.32, 0.02)
    return smooth_union(outer, inner, 0.01)


def switch_field(x, z):
    tablet = sd_round_rect(x, z, 0.0, 0.0, 0.52, 0.32, 0.04)
    return min(tablet, _switch_pad(x, z, 1.0), _switch_pad(x, z, -1.0))


FIELDS = {"xbox": xbox_field, "playstation": playstation_field, "switch": switch_field}


def footprint_bounds(field):
    """Bounds of field < 0, found on a grid and refined to a grid step of 1/1000."""
    lo_x = lo_z = 1e9
    hi_x = hi_z = -1e9
    step = 0.01
    for i in range(-120, 121):
        for j in range(-100, 101):
            x, z = i * step, j * step
            if field(x, z) < 0:
                lo_x, hi_x = min(lo_x, x), max(hi_x, x)
                lo_z, hi_z = min(lo_z, z), max(hi_z, z)

    def edge(x, z, dx, dz):
        a, b = 0.0, 2 * step  # march outward from an inside point to the boundary, then bisect
        for _ in range(30):
            m = 0.5 * (a + b)
            if field(x + dx * m, z + dz * m) < 0:
                a = m
            else:
                b = m
        return a

    def extreme(axis, sign):
        best = -1e9
        vals = [k * step * 0.5 for k in range(-240, 241)]
        for v in vals:
            if axis == "x":
                x, z = (hi_x if sign > 0 else lo_x), v
                if field(x, z) < 0:
                    best = max(best, sign * x + edge(x, z, sign, 0))
            else:
                x, z = v, (hi_z if sign > 0 else lo_z)
                if field(x, z) < 0:
                    best = max(best, sign * z + edge(x, z, 0, sign))
        return sign * best

    return (extreme("x", -1), extreme("z", -1)), (extreme("x", 1), extreme("z", 1))


class TopMap:
    """uv = offset + (xz - origin) * scale, as the shells fit their footprint into TOP_RECT."""

    def __init__(self, lo, hi):
        ax = TOP_RECT[2] - TOP_RECT[0] - 2 * TOP_MARGIN
        az = TOP_RECT[3] - TOP_RECT[1] - 2 * TOP_MARGIN
        self.scale = min(ax / (hi[0] - lo[0]), az / (hi[1] - lo[1]))
        self.origin = (0.5 * (lo[0] + hi[0]), 0.5 * (lo[1] + hi[1]))
        self.offset = (0.5 * (TOP_RECT[0] + TOP_RECT[2]), 0.5 * (TOP_RECT[1] + TOP_RECT[3]))

    def xz(self, u, v):
        return (self.origin[0] + (u - self.offset[0]) / self.scale,
                self.origin[1] + (v - self.offset[1]) / self.scale)


# ------------------------------------------------------------------ designs
# Each design gets the model's footprint bounds (lo, hi) and returns its layers: (colour, shape) where
# shape(x, z) is a signed distance in model units (negative inside).

def racing_stripes(lo, hi, along_x=False):
    """Two wide bands with pinstripes beside them, along the controller's depth (or its length)."""
    span = (hi[1] - lo[1]) if along_x else (hi[0] - lo[0])
    w, gap, pin = 0.075 * span, 0.02 * span, 0.012 * span
    c = 0.5 * (lo[1] + hi[1]) if along_x else 0.0

    def shape(x, z):
        t = abs((z if along_x else x) - c)
        band = abs(t - (gap / 2 + w / 2)) - w / 2
        pins = abs(t - (gap / 2 + w + gap + pin / 2)) - pin / 2
        return min(band, pins)
    return [((1.0, 1.0, 1.0, 1.0), shape)]


def stars(lo, hi, seed):
    """Layer 1: a large star and a few medium ones; layer 2: small stars in the gaps."""
    rng = random.Random(seed)
    w, h = hi[0] - lo[0], hi[1] - lo[1]
    placed = []
    big, small = Shapes(), Shapes()

    def place(shapes, r_out, tries, count):
        n = 0
        for _ in range(tries):
            if n == count:
                break
            cx = lo[0] + w * rng.uniform(0.08, 0.92)
            cz = lo[1] + h * rng.uniform(0.1, 0.9)
            if FIELD(cx, cz) > -0.4 * r_out:
                continue  # keep motifs on the controller
            if any(length(cx - px, cz - pz) < (r_out + pr) * 1.15 for px, pz, pr in placed):
                continue
            placed.append((cx, cz, r_out))
            shapes.polygon(star_points(cx, cz, r_out, r_out * 0.45, 5, rng.uniform(-0.3, 0.3)))
            n += 1

    place(big, 0.16 * h, 400, 1)
    place(big, 0.085 * h, 800, 4)
    place(small, 0.05 * h, 1500, 10)
    place(small, 0.028 * h, 1500, 12)
    return [((1.0, 0.82, 0.1, 1.0), big), ((1.0, 1.0, 1.0, 1.0), small)]


def flames(lo, hi, seed):
    """Flames licking up from the grips: an outer flame, then a shorter inner one inside it."""
    rng = random.Random(seed)
    w, h = hi[0] - lo[0], hi[1] - lo[1]
    n = int(round(5.5 * w / h)) + 1  # tongues about as wide on every model
    tongues = [(i / (n - 1), rng.uniform(0.55, 1.0), rng.uniform(0.7, 1.1) / (n - 1)) for i in range(n)]
    reach = 0.85  # share of the depth the tallest tongue reaches
    unit = h * reach

    def height(s, scale):
        # s: position across the flame front in 0..1; returns the flame's reach in 0..1.
        best = 0.2 * scale
        for c, tip, width in tongues:
            t = abs(s - c) / width
            if t < 1.0:
                best = max(best, scale * (0.2 + (tip - 0.2) * (1.0 - t) ** 1.6))
        return best

    def make(scale, inset):
        def shape(x, z):
            across = (x - lo[0]) / w
            d = (z - lo[1]) / unit
            # Tongues wave as they rise and lean outward.
            sway = 0.035 * math.sin(d * 7.0 + across * 5.0) + 0.05 * d * d * (1 if across > 0.5 else -1)
            return (d - height(across + sway, scale)) * unit * 0.55 + inset
        return shape

    return [((0.95, 0.25, 0.08, 1.0), make(1.0, 0.0)), ((1.0, 0.85, 0.2, 1.0), make(0.6, 0.03))]


def camouflage(lo, hi, seed):
    """Three blob layers of different grain: sprayed in three colours they read as camouflage."""
    span = hi[0] - lo[0]
    freq = 8.0 / span
    grad = 1.6 * freq  # rough slope of the noise, turns its value into a distance

    def layer(s, threshold):
        return lambda x, z: (threshold - blobs(x, z, s, freq)) / grad

    return [((0.33, 0.4, 0.22, 1.0), layer(seed, 0.55)), ((0.45, 0.32, 0.2, 1.0), layer(seed + 1, 0.6)),
            ((0.1, 0.12, 0.08, 1.0), layer(seed + 2, 0.66))]


def lightning(lo, hi):
    """One bolt from shoulder to grip, a little off centre."""
    w, h = hi[0] - lo[0], hi[1] - lo[1]
    cx, top, bottom = lo[0] + 0.52 * w, hi[1] + 0.05, lo[1] + 0.2 * h
    k = 0.11 * w
    pts = [(cx + 1.1 * k, top), (cx - 1.2 * k, 0.5 * (top + bottom) - 0.02), (cx + 0.1 * k, 0.5 * (top + bottom) - 0.02),
           (cx - 1.0 * k, bottom), (cx + 1.6 * k, 0.5 * (top + bottom) + 0.09),
           (cx + 0.35 * k, 0.5 * (top + bottom) + 0.09), (cx + 2.0 * k, top)]
    s = Shapes()
    s.polygon(pts)
    return [((0.3, 0.85, 1.0, 1.0), s)]


def hearts(lo, hi, seed):
    """Layer 1: a few big hearts; layer 2: a scatter of small ones."""
    rng = random.Random(seed)
    w, h = hi[0] - lo[0], hi[1] - lo[1]
    placed = []
    big, small = Shapes(), Shapes()

    def place(shapes, size, count):
        n = 0
        for _ in range(2000):
            if n == count:
                break
            cx, cz = lo[0] + w * rng.uniform(0.08, 0.92), lo[1] + h * rng.uniform(0.1, 0.9)
            if FIELD(cx, cz) > -0.35 * size:
                continue
            if any(length(cx - px, cz - pz) < (size + ps) * 0.62 for px, pz, ps in placed):
                continue
            placed.append((cx, cz, size))
            shapes.polygon(heart_points(cx, cz, size))
            n += 1

    place(big, 0.26 * h, 3)
    place(small, 0.1 * h, 14)
    return [((1.0, 0.3, 0.55, 1.0), big), ((1.0, 0.75, 0.85, 1.0), small)]


def zigzag(lo, hi):
    """A zigzag band along the full length."""
    w, h = hi[0] - lo[0], hi[1] - lo[1]
    period, amp, half = 0.11 * w, 0.16 * h, 0.06 * h
    cz = 0.5 * (lo[1] + hi[1])

    def shape(x, z):
        t = (x - lo[0]) / period
        f = abs(2.0 * (t - math.floor(t + 0.5)))  # triangle wave 0..1
        centre = cz + amp * (f - 0.5) * 2.0
        slope = 4.0 * amp / period
        return (abs(z - centre) - half) / math.sqrt(1.0 + slope * slope)
    return [((0.2, 1.0, 0.45, 1.0), shape)]


# The stencils of each model in catalogue order: name -> design.
def designs(model, lo, hi):
    if model == "xbox":
        return [("racing_stripes", racing_stripes(lo, hi)), ("stars", stars(lo, hi, 11)),
                ("flames", flames(lo, hi, 12)), ("camouflage", camouflage(lo, hi, 13)),
                ("lightning", lightning(lo, hi))]
    if model == "playstation":
        return [("racing_stripes", racing_stripes(lo, hi)), ("stars", stars(lo, hi, 21)),
                ("flames", flames(lo, hi, 22)), ("camouflage", camouflage(lo, hi, 23)),
                ("hearts", hearts(lo, hi, 24))]
    return [("racing_bands", racing_stripes(lo, hi, along_x=True)), ("stars", stars(lo, hi, 31)),
            ("flames", flames(lo, hi, 32)), ("camouflage", camouflage(lo, hi, 33)),
            ("zigzag", zigzag(lo, hi))]


# ------------------------------------------------------------------ rendering

FIELD = None   # the footprint of the model being set up (designs place motifs with it)
_STATE = {}    # model -> (TopMap, field, [(stencil, layers)]), rebuilt in every worker process


def setup(model):
    global FIELD
    if model not in _STATE:
        field = FIELDS[model]
        FIELD = field
        lo, hi = footprint_bounds(field)
        _STATE[model] = (TopMap(lo, hi), field, designs(model, lo, hi))
    FIELD = _STATE[model][1]
    return _STATE[model]


def coverage(d, px):
    return clamp(0.5 - d / px, 0.0, 1.0)


def render_rows(job):
    """Alpha bytes of rows y0..y1 (from the top) of one layer's mask."""
    model, stencil_index, layer_index, y0, y1 = job
    top, field, stencils = setup(model)
    shape = stencils[stencil_index][1][layer_index][1]
    px = 1.0 / (SIZE * top.scale)  # one texel in model units
    out = bytearray()
    for y in range(y0, y1):
        v = 1.0 - (y + 0.5) / SIZE
        for x in range(SIZE):
            u = (x + 0.5) / SIZE
            if v < TOP_RECT[1]:
                out.append(0)
                continue
            mx, mz = top.xz(u, v)
            clip = field(mx, mz) - CLIP_OUTSIDE
            if clip > px:
                out.append(0)
                continue
            d = shape(mx, mz)
            if abs(d) < 1.5 * px:
                # Near an edge: 4x4 samples, so non-exact distances still give clean edges.
                hits = 0
                for sy in range(4):
                    for sx in range(4):
                        qx, qz = top.xz(u + (sx - 1.5) / (4 * SIZE), v + (sy - 1.5) / (4 * SIZE))
                        hits += shape(qx, qz) < 0
                a = hits / 16.0
            else:
                a = 1.0 if d < 0 else 0.0
            a *= coverage(clip, px)
            out.append(int(a * 255 + 0.5))
    return bytes(out)


def icon_pixels(top, field, layers, alphas):
    """The stencil's picture: a light shell with every layer in its colour, top region only."""
    out = bytearray()
    region = (TOP_RECT[3] - TOP_RECT[1]) * SIZE  # mask rows holding the top
    for iy in range(ICON_H):
        for ix in range(ICON_W):
            my0, mx0 = int(iy * region / ICON_H), int(ix * SIZE / ICON_W)
            my1, mx1 = int((iy + 1) * region / ICON_H), int((ix + 1) * SIZE / ICON_W)
            n = (my1 - my0) * (mx1 - mx0)
            u = (ix + 0.5) / ICON_W
            v = TOP_RECT[3] - (iy + 0.5) / ICON_H * (TOP_RECT[3] - TOP_RECT[1])
            inside = coverage(field(*top.xz(u, v)), 1.0 / (ICON_W * top.scale))
            col = [0.86, 0.87, 0.9]
            for (colour, _), alpha in zip(layers, alphas):
                a = sum(alpha[my * SIZE + mx] for my in range(my0, my1) for mx in range(mx0, mx1)) / (255.0 * n)
                col = [c + (colour[i] - c) * a for i, c in enumerate(col)]
            out += bytes(int(clamp(c, 0, 1) * 255 + 0.5) for c in col) + bytes([int(inside * 255 + 0.5)])
    return bytes(out)


def main(argv):
    if len(argv) < 2:
        print(__doc__)
        return 2
    out_dir = argv[1]
    models = argv[2:] or list(FIELDS)
    unknown = [m for m in models if m not in FIELDS]
    if unknown:
        print("unknown model(s): %s" % ", ".join(unknown), file=sys.stderr)
        return 2
    step = 16
    jobs = []
    for m in models:
        _, _, stencils = setup(m)
        for si, (_, layers) in enumerate(stencils):
            assert 1 <= len(layers) <= 3, "a stencil has 1 to 3 layers"
            for li in range(len(layers)):
                jobs += [(m, si, li, y, min(SIZE, y + step)) for y in range(0, SIZE, step)]
    with Pool() as pool:
        parts = pool.map(render_rows, jobs, chunksize=1)
    per = SIZE // step
    k = 0
    for m in models:
        top, field, stencils = setup(m)
        folder = os.path.join(out_dir, m)
        os.makedirs(folder, exist_ok=True)
        for name, layers in stencils:
            alphas, decals = [], []
            for li, (colour, _) in enumerate(layers):
                alpha = b"".join(parts[k * per:(k + 1) * per])
                k += 1
                alphas.append(alpha)
                rgba = bytearray(SIZE * SIZE * 4)
                rgba[0::4] = rgba[1::4] = rgba[2::4] = b"\xff" * (SIZE * SIZE)
                rgba[3::4] = alpha
                file = "%s_%d.png" % (name, li + 1)
                write_png(os.path.join(folder, file), SIZE, SIZE, bytes(rgba), 4)
                decals.append({"texture": CATALOGUE_PREFIX + m + "/" + file, "color": list(colour)})
            write_png(os.path.join(folder, name + ".png"), ICON_W, ICON_H, icon_pixels(top, field, layers, alphas), 4)
            record = {"icon": CATALOGUE_PREFIX + m + "/" + name + ".png", "decals": decals}
            with open(os.path.join(folder, name + ".json"), "w", encoding="utf-8", newline="\n") as f:
                f.write(json.dumps(record) + "\n")
            print("stencil %-11s %-15s %d layer(s)" % (m, name, len(layers)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
