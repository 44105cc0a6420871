#!/usr/bin/env python3
"""Checks the generated content under assets/ without any imaging library.

- stickers:  >= 12 PNGs, each decodes, 256x256 RGBA, with both clear and solid pixels
- patterns:  >= 8 PNGs, each decodes, 512x512, and tiles (edges match as well as
             neighbouring pixels do)
- buttons:   sets.json lists >= 8 sets (name, file, colour of four floats in 0..1);
             each sheet decodes, 256x256 RGBA, every quadrant holds a drawing
- stencils:  every stencil record of each model's catalogue label reads; it has 1 to N layers, N being
             the shell's layer materials (customers.colourLayers in scene/data/workshop.json), since
             a layer beyond them cannot be sprayed; each layer decodes, 512x512 RGBA, with a shape
             (both clear and solid pixels), and the icon decodes
- sounds:    the six expected WAVs; RIFF/fmt/data headers consistent, PCM 16-bit
             44.1 kHz mono, short, not silent
- fonts:     a TTF/OTF with a valid header and a licence file beside it
- NOTICE present; all of assets/ under the size budget

Prints one line per check and a closing "N passed, N failed"; exits 1 on any failure.
Usage: check.py [REPO_ROOT]   (default: the repository holding this script)
"""

import json
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from pngio import PngError, read_png  # noqa: E402

SOUNDS = ["click", "done", "scrape", "spray", "splash", "coin"]
MAX_ASSETS_BYTES = 15 * 1024 * 1024
MAX_SOUND_SECONDS = 3.0


class Checker:
    def __init__(self):
        self.passed = 0
        self.failed = 0

    def check(self, ok, what, detail=""):
        if ok:
            self.passed += 1
            print("ok    %s" % what)
        else:
            self.failed += 1
            print("FAIL  %s%s" % (what, (": " + detail) if detail else ""))
        return ok


def pngs_in(folder):
    if not os.path.isdir(folder):
        return []
    return sorted(f for f in os.listdir(folder) if f.endswith(".png"))


def load_png(c, path, width, height, need_alpha):
    """Decodes path and checks its size and channels; returns the decode or None."""
    name = os.path.relpath(path)
    try:
        img = read_png(path)
    except (OSError, PngError) as e:
        c.check(False, name, "does not decode (%s)" % e)
        return None
    problems = []
    if (img["width"], img["height"]) != (width, height):
        problems.append("is %dx%d, expected %dx%d" % (img["width"], img["height"], width, height))
    if need_alpha and img["color_type"] != 6:
        problems.append("colour type %d, expected 6 (RGBA)" % img["color_type"])
    if not need_alpha and img["color_type"] not in (2, 6):
        problems.append("colour type %d, expected RGB or RGBA" % img["color_type"])
    if problems:
        c.check(False, name, "; ".join(problems))
        return None
    return img


def alpha_counts(img, x0=0, y0=0, x1=None, y1=None):
    x1 = img["width"] if x1 is None else x1
    y1 = img["height"] if y1 is None else y1
    clear = solid = 0
    for y in range(y0, y1):
        row = img["rows"][y]
        for a in row[x0 * 4 + 3:x1 * 4:4]:
            if a == 0:
                clear += 1
            elif a == 255:
                solid += 1
    return clear, solid


def check_stickers(c, root):
    folder = os.path.join(root, "assets", "content", "stickers")
    files = pngs_in(folder)
    c.check(len(files) >= 12, "stickers: %d found (at least 12)" % len(files))
    for f in files:
        img = load_png(c, os.path.join(folder, f), 256, 256, True)
        if img is None:
            continue
        clear, solid = alpha_counts(img)
        c.check(clear > 1000 and solid > 1000, "sticker %s: 256x256 RGBA with a cut-out shape" % f,
                "%d clear and %d solid pixels" % (clear, solid))
    lic = os.path.join(folder, "LICENSE.txt")
    c.check(os.path.isfile(lic) and os.path.getsize(lic) > 1000, "stickers: LICENSE.txt beside them")


def edge_seam_ratio(img):
    """Mean colour jump across the wrap-around seams, over the mean jump between
    neighbouring pixels inside the tile; about 1 for a tile that wraps cleanly."""
    ch, w, h, rows = img["channels"], img["width"], img["height"], img["rows"]

    def px(x, y):
        return rows[y][x * ch:x * ch + 3]

    def jump(a, b):
        return sum(abs(p - q) for p, q in zip(a, b))

    seam = inner = 0
    for k in range(h):
        seam += jump(px(w - 1, k), px(0, k)) + jump(px(k, h - 1), px(k, 0))
        inner += jump(px(w // 2 - 1, k), px(w // 2, k)) + jump(px(k, h // 2 - 1), px(k, h // 2))
    return (seam + 1.0) / (inner + 1.0)


def check_patterns(c, root):
    folder = os.path.join(root, "assets", "content", "patterns")
    files = pngs_in(folder)
    c.check(len(files) >= 8, "patterns: %d found (at least 8)" % len(files))
    for f in files:
        img = load_png(c, os.path.join(folder, f), 512, 512, False)
        if img is None:
            continue
        ratio = edge_seam_ratio(img)
        c.check(ratio < 2.5, "pattern %s: 512x512, tiles (seam/inner jump %.2f)" % (f, ratio))


def check_buttons(c, root):
    folder = os.path.join(root, "assets", "content", "buttons")
    path = os.path.join(folder, "sets.json")
    try:
        with open(path, encoding="utf-8") as fh:
            sets = json.load(fh)
    except (OSError, ValueError) as e:
        c.check(False, "buttons: sets.json reads", str(e))
        return
    if not c.check(isinstance(sets, list) and len(sets) >= 8, "buttons: sets.json lists %d sets (at least 8)"
                   % (len(sets) if isinstance(sets, list) else 0)):
        return
    names, listed = set(), set()
    for i, rec in enumerate(sets):
        label = "buttons: set %d (%s)" % (i, rec.get("name") if isinstance(rec, dict) else "?")
        if not isinstance(rec, dict):
            c.check(False, label, "not an object")
            continue
        colour = rec.get("color")
        good = (isinstance(rec.get("name"), str) and rec["name"] and rec["name"] not in names
                and isinstance(rec.get("file"), str)
                and isinstance(colour, list) and len(colour) == 4
                and all(isinstance(v, (int, float)) and 0.0 <= v <= 1.0 for v in colour))
        c.check(good, label + ": unique name, file, RGBA colour in 0..1", json.dumps(rec))
        if not good:
            continue
        names.add(rec["name"])
        listed.add(rec["file"])
        img = load_png(c, os.path.join(folder, rec["file"]), 256, 256, True)
        if img is None:
            continue
        empty = [q for q, (x, y) in enumerate([(0, 0), (128, 0), (0, 128), (128, 128)])
                 if alpha_counts(img, x, y, x + 128, y + 128)[1] < 200]
        c.check(not empty, "buttons %s: 256x256 RGBA, a drawing in each quadrant" % rec["file"],
                "quadrant(s) %s look empty" % empty)
    unlisted = [f for f in pngs_in(folder) if f not in listed]
    c.check(not unlisted, "buttons: every sheet is listed in sets.json", ", ".join(unlisted))


def read_wav(path):
    """Parses the RIFF chunks; returns (fmt fields, data bytes) or raises ValueError."""
    with open(path, "rb") as f:
        data = f.read()
    if len(data) < 12 or data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        raise ValueError("not a RIFF/WAVE file")
    (riff_size,) = struct.unpack("<I", data[4:8])
    if riff_size != len(data) - 8:
        raise ValueError("RIFF size %d, file holds %d" % (riff_size, len(data) - 8))
    pos, fmt, pcm = 12, None, None
    while pos + 8 <= len(data):
        kind = data[pos:pos + 4]
        (size,) = struct.unpack("<I", data[pos + 4:pos + 8])
        body = data[pos + 8:pos + 8 + size]
        if len(body) != size:
            raise ValueError("chunk %r runs past the end" % kind)
        if kind == b"fmt ":
            if size < 16:
                raise ValueError("fmt chunk too short")
            fmt = struct.unpack("<HHIIHH", body[:16])
        elif kind == b"data":
            pcm = body
        pos += 8 + size + (size & 1)
    if fmt is None or pcm is None:
        raise ValueError("missing fmt or data chunk")
    return fmt, pcm


def check_sounds(c, root):
    folder = os.path.join(root, "assets", "sounds")
    for name in SOUNDS:
        path = os.path.join(folder, name + ".wav")
        label = "sound %s.wav" % name
        try:
            fmt, pcm = read_wav(path)
        except (OSError, ValueError) as e:
            c.check(False, label, str(e))
            continue
        tag, channels, rate, byte_rate, align, bits = fmt
        problems = []
        if (tag, channels, rate, bits) != (1, 1, 44100, 16):
            problems.append("format %d, %d ch, %d Hz, %d bit; expected PCM mono 44100 Hz 16 bit"
                            % (tag, channels, rate, bits))
        if byte_rate != rate * channels * bits // 8 or align != channels * bits // 8:
            problems.append("byte rate %d / block align %d inconsistent" % (byte_rate, align))
        if len(pcm) % 2:
            problems.append("odd data size")
        seconds = len(pcm) / 2.0 / 44100.0
        if not 0.01 <= seconds <= MAX_SOUND_SECONDS:
            problems.append("%.2f s long" % seconds)
        samples = struct.unpack("<%dh" % (len(pcm) // 2), pcm[:len(pcm) // 2 * 2])
        peak = max((abs(s) for s in samples), default=0) / 32768.0
        if peak < 0.1:
            problems.append("nearly silent (peak %.3f)" % peak)
        c.check(not problems, "%s: PCM 16-bit 44.1 kHz mono, %.2f s, peak %.2f" % (label, seconds, peak),
                "; ".join(problems))


STENCIL_LABELS = {"stencils_xbox": "xbox", "stencils_playstation": "playstation", "stencils_switch": "switch"}
STENCIL_SIZE = 512


def layer_limit(root):
    """The shell's layer materials: how many layers a stencil may have."""
    with open(os.path.join(root, "scene", "data", "workshop.json"), encoding="utf-8") as fh:
        return int(json.load(fh)["customers"]["colourLayers"])


def check_stencils(c, root):
    try:
        limit = layer_limit(root)
    except (OSError, ValueError, KeyError, TypeError) as e:
        c.check(False, "stencils: the layer limit reads from scene/data/workshop.json", str(e))
        return
    try:
        with open(os.path.join(root, "assets", "catalog.json"), encoding="utf-8") as fh:
            items = json.load(fh)["items"]
    except (OSError, ValueError, KeyError) as e:
        c.check(False, "stencils: assets/catalog.json reads", str(e))
        return
    assets = os.path.join(root, "assets")
    for label, model in sorted(STENCIL_LABELS.items()):
        records = [i["file"] for i in items if i.get("kind") == "DecalData" and label in i.get("labels", [])]
        c.check(len(records) >= 4, "stencils %s: %d records (at least 4)" % (model, len(records)))
        for path in records:
            name = os.path.relpath(os.path.join(assets, path))
            try:
                with open(os.path.join(assets, path), encoding="utf-8") as fh:
                    rec = json.load(fh)
                decals = rec["decals"]
                icon = rec["icon"]
            except (OSError, ValueError, KeyError, TypeError) as e:
                c.check(False, name, "does not read as a stencil (%s)" % e)
                continue
            c.check(isinstance(decals, list) and 1 <= len(decals) <= limit,
                    "stencil %s: %d layer(s), within the shell's %d layer materials"
                    % (name, len(decals) if isinstance(decals, list) else 0, limit))
            if not isinstance(decals, list):
                continue
            for k, layer in enumerate(decals):
                texture = layer.get("texture") if isinstance(layer, dict) else None
                img = load_png(c, os.path.join(assets, texture), STENCIL_SIZE, STENCIL_SIZE, True) if texture else None
                if img is None:
                    if not texture:
                        c.check(False, "%s layer %d" % (name, k + 1), "names no texture")
                    continue
                clear, solid = alpha_counts(img)
                c.check(clear > 1000 and solid > 1000, "%s layer %d: a shape (%d clear, %d solid pixels)"
                        % (name, k + 1, clear, solid))
            try:
                read_png(os.path.join(assets, icon))
                c.check(True, "%s: icon decodes" % name)
            except (OSError, PngError, TypeError) as e:
                c.check(False, "%s: icon decodes" % name, str(e))


def check_fonts(c, root):
    folder = os.path.join(root, "assets", "fonts")
    fonts = sorted(f for f in os.listdir(folder) if f.lower().endswith((".ttf", ".otf"))) if os.path.isdir(folder) else []
    c.check(bool(fonts), "fonts: %d TTF/OTF file(s)" % len(fonts))
    for f in fonts:
        with open(os.path.join(folder, f), "rb") as fh:
            magic = fh.read(4)
        c.check(magic in (b"\x00\x01\x00\x00", b"OTTO", b"true"), "font %s: sfnt header" % f, repr(magic))
    lic = [f for f in os.listdir(folder) if f.upper().startswith(("OFL", "LICENSE"))] if os.path.isdir(folder) else []
    c.check(bool(lic), "fonts: licence file beside the fonts")


def check_budget(c, root):
    total = 0
    for base, _dirs, files in os.walk(os.path.join(root, "assets")):
        total += sum(os.path.getsize(os.path.join(base, f)) for f in files)
    c.check(total <= MAX_ASSETS_BYTES, "assets/: %.1f MB (budget %.0f MB)" % (total / 1048576.0, MAX_ASSETS_BYTES / 1048576.0))
    c.check(os.path.isfile(os.path.join(root, "NOTICE")), "NOTICE present")


def main(argv):
    root = os.path.abspath(argv[1]) if len(argv) > 1 else os.path.dirname(os.path.dirname(HERE))
    c = Checker()
    check_stickers(c, root)
    check_patterns(c, root)
    check_buttons(c, root)
    check_stencils(c, root)
    check_sounds(c, root)
    check_fonts(c, root)
    check_budget(c, root)
    print("%d passed, %d failed" % (c.passed, c.failed))
    return 1 if c.failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
