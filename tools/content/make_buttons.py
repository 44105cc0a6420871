#!/usr/bin/env python3
"""Draws the button-set icon sheets and writes sets.json.

A sheet is a 256x256 RGBA PNG split into four 128x128 quadrants, one face
button each, in the order top-left, top-right, bottom-left, bottom-right.
White sheets are meant to be multiplied by the set's colour in the base
material; coloured sheets carry their own colours and get a white set colour.
Shapes are SVG drawn here; letters and digits use the shipped Quicksand Bold
(fontconfig is pointed at FONT_DIR alone, so no system font can stand in).
Rasterised by librsvg's rsvg-convert (Debian's librsvg2-bin).

Usage: make_buttons.py OUT_DIR FONT_DIR
"""

import json
import math
import os
import shutil
import subprocess
import sys
import tempfile

SIZE = 256
Q = 128  # one quadrant
WHITE = "#ffffff"
STROKE = 'stroke-linejoin="round" stroke-linecap="round"'


# ------------------------------------------------------------------ glyphs
# Each glyph returns SVG for a 128x128 box centred on (64, 64), in colour c.

def triangle(c):
    return '<path d="M64 26 L104 94 L24 94 Z" fill="none" stroke="%s" stroke-width="12" %s/>' % (c, STROKE)


def circle(c):
    return '<circle cx="64" cy="64" r="35" fill="none" stroke="%s" stroke-width="12"/>' % c


def cross(c):
    return '<path d="M36 36 L92 92 M92 36 L36 92" stroke="%s" stroke-width="13" %s/>' % (c, STROKE)


def square(c):
    return '<rect x="33" y="33" width="62" height="62" rx="5" fill="none" stroke="%s" stroke-width="12" %s/>' % (c, STROKE)


def text(ch, c, size=96):
    # Quicksand's caps are ~0.70 em tall; the baseline goes that much below centre by half.
    base = 64 + 0.35 * size
    return ('<text x="64" y="%.1f" text-anchor="middle" font-family="Quicksand" font-weight="bold" '
            'font-size="%d" fill="%s" stroke="%s" stroke-width="4" %s>%s</text>' % (base, size, c, c, STROKE, ch))


def arrow(c, angle):
    pts = "64,22 104,64 78,64 78,104 50,104 50,64 24,64"
    return ('<g transform="rotate(%d 64 64)"><polygon points="%s" fill="%s" stroke="%s" stroke-width="9" %s/></g>'
            % (angle, pts, c, c, STROKE))


def star_points(n, r_out, r_in, cx=64.0, cy=66.0, rot=-90.0):
    pts = []
    for k in range(2 * n):
        r = r_out if k % 2 == 0 else r_in
        a = math.radians(rot + 180.0 * k / n)
        pts.append("%.2f,%.2f" % (cx + r * math.cos(a), cy + r * math.sin(a)))
    return " ".join(pts)


def star5(c):
    return '<polygon points="%s" fill="%s" stroke="%s" stroke-width="8" %s/>' % (star_points(5, 44, 19), c, c, STROKE)


def star5_outline(c):
    return '<polygon points="%s" fill="none" stroke="%s" stroke-width="9" %s/>' % (star_points(5, 42, 18), c, STROKE)


def star6(c):
    return '<polygon points="%s" fill="%s" stroke="%s" stroke-width="7" %s/>' % (star_points(6, 44, 25, cy=64), c, c, STROKE)


def sparkle(c):
    d = ("M64 18 Q69 59 110 64 Q69 69 64 110 Q59 69 18 64 Q59 59 64 18 Z")
    return '<path d="%s" fill="%s" stroke="%s" stroke-width="4" %s/>' % (d, c, c, STROKE)


HEART = ("M64 104 C40 88 22 72 22 52 C22 38 32 28 44 28 C53 28 60 33 64 41 "
         "C68 33 75 28 84 28 C96 28 106 38 106 52 C106 72 88 88 64 104 Z")


def heart(c):
    return '<path d="%s" fill="%s" stroke="%s" stroke-width="4" %s/>' % (HEART, c, c, STROKE)


def heart_outline(c):
    return ('<g transform="translate(64 66) scale(0.9) translate(-64 -66)"><path d="%s" fill="none" stroke="%s" '
            'stroke-width="12" %s/></g>' % (HEART, c, STROKE))


def two_hearts(c):
    return ('<g transform="translate(10 26) scale(0.62)"><path d="%s" fill="%s"/></g>'
            '<g transform="translate(44 46) scale(0.58) rotate(12 64 64)"><path d="%s" fill="%s"/></g>'
            % (HEART, c, HEART, c))


def heart_sparkle(c, mask_id):
    spark = "M86 34 Q88 46 100 48 Q88 50 86 62 Q84 50 72 48 Q84 46 86 34 Z"
    return ('<mask id="%s"><rect width="128" height="128" fill="#fff"/>'
            '<path d="%s" fill="#000" stroke="#000" stroke-width="6" %s/></mask>'
            '<path d="%s" fill="%s" mask="url(#%s)"/>' % (mask_id, spark, STROKE, HEART, c, mask_id))


def _skull_shape(c):
    return ('<circle cx="64" cy="54" r="34" fill="%s"/>'
            '<rect x="44" y="66" width="40" height="34" rx="9" fill="%s"/>' % (c, c))


def skull(c, mask_id, eyes="round"):
    if eyes == "round":
        holes = '<ellipse cx="51" cy="58" rx="10" ry="11"/><ellipse cx="77" cy="58" rx="10" ry="11"/>'
    else:  # crossed-out eyes
        holes = ('<path d="M44 51 L58 65 M58 51 L44 65 M70 51 L84 65 M84 51 L70 65" stroke="#000" '
                 'stroke-width="6" %s/>' % STROKE)
    holes += ('<path d="M64 70 L59 79 L69 79 Z" stroke="#000" stroke-width="3" %s/>'
              '<path d="M55 90 L55 101 M64 90 L64 101 M73 90 L73 101" stroke="#000" stroke-width="4" %s/>'
              % (STROKE, STROKE))
    return ('<mask id="%s"><rect width="128" height="128" fill="#fff"/><g fill="#000">%s</g></mask>'
            '<g mask="url(#%s)">%s</g>' % (mask_id, holes, mask_id, _skull_shape(c)))


def _bone(c, angle, length=84, width=12):
    h = length / 2.0
    return ('<g transform="rotate(%d 64 64)"><rect x="%.1f" y="%.1f" width="%.1f" height="%d" rx="4" fill="%s"/>'
            '<circle cx="%.1f" cy="%.1f" r="9" fill="%s"/><circle cx="%.1f" cy="%.1f" r="9" fill="%s"/>'
            '<circle cx="%.1f" cy="%.1f" r="9" fill="%s"/><circle cx="%.1f" cy="%.1f" r="9" fill="%s"/></g>'
            % (angle, 64 - h, 64 - width / 2, length, width, c,
               64 - h, 58, c, 64 - h, 70, c, 64 + h, 58, c, 64 + h, 70, c))


def crossbones(c):
    return _bone(c, 45) + _bone(c, -45)


def skull_and_bones(c, mask_id):
    # Bones behind a smaller skull: the bones are masked out wherever the skull
    # (grown by a margin) sits, so the skull's eye holes show no bone through them.
    small = 'transform="translate(64 64) scale(0.72) translate(-64 -62)"'
    bones_mask = ('<mask id="%sb"><rect width="128" height="128" fill="#fff"/><g %s>'
                  '<circle cx="64" cy="54" r="34" fill="#000" stroke="#000" stroke-width="14"/>'
                  '<rect x="44" y="66" width="40" height="34" rx="9" fill="#000" stroke="#000" stroke-width="14"/>'
                  '</g></mask>' % (mask_id, small))
    bones = '<g mask="url(#%sb)">%s</g>' % (mask_id, _bone(c, 45, 100, 11) + _bone(c, -45, 100, 11))
    return bones_mask + bones + '<g %s>%s</g>' % (small, skull(c, mask_id))


def spade(c):
    d = ("M64 20 C56 36 24 52 24 74 C24 86 34 94 45 94 C53 94 59 90 62 84 "
         "L56 106 L72 106 L66 84 C69 90 75 94 83 94 C94 94 104 86 104 74 C104 52 72 36 64 20 Z")
    return '<path d="%s" fill="%s" stroke="%s" stroke-width="4" %s/>' % (d, c, c, STROKE)


def diamond(c):
    return '<path d="M64 18 L100 64 L64 110 L28 64 Z" fill="%s" stroke="%s" stroke-width="8" %s/>' % (c, c, STROKE)


def club(c):
    return ('<circle cx="64" cy="40" r="19" fill="%s"/><circle cx="42" cy="72" r="19" fill="%s"/>'
            '<circle cx="86" cy="72" r="19" fill="%s"/><circle cx="64" cy="64" r="12" fill="%s"/>'
            '<path d="M60 70 L53 108 L75 108 L68 70 Z" fill="%s" stroke="%s" stroke-width="4" %s/>'
            % (c, c, c, c, c, c, STROKE))


def suit_heart(c):
    return '<g transform="translate(64 66) scale(0.95) translate(-64 -66)">%s</g>' % heart(c)


# ------------------------------------------------------------------ sets
# name -> (glyph makers for TL, TR, BL, BR, labels, set colour RGBA)
# Colours are the button colour the base material gets ("_Color").

GREEN, RED, BLUE, PINK, YELLOW, ORANGE = "#4be07a", "#ff4d5e", "#3d8bff", "#ff6fd0", "#ffd12e", "#ff9a1f"


def sets():
    return [
        ("symbols", [triangle, circle, cross, square], ["triangle", "circle", "cross", "square"],
         (0.18, 0.20, 0.26, 1.0)),
        ("symbols_color", [lambda m: triangle(GREEN), lambda m: circle(RED), lambda m: cross(BLUE),
                           lambda m: square(PINK)], ["triangle", "circle", "cross", "square"],
         (1.0, 1.0, 1.0, 1.0)),
        ("letters", [lambda c: text("A", c), lambda c: text("B", c), lambda c: text("X", c), lambda c: text("Y", c)],
         ["A", "B", "X", "Y"], (0.20, 0.62, 1.00, 1.0)),
        ("letters_color", [lambda m: text("A", GREEN), lambda m: text("B", RED), lambda m: text("X", BLUE),
                           lambda m: text("Y", YELLOW)], ["A", "B", "X", "Y"], (1.0, 1.0, 1.0, 1.0)),
        ("arrows", [lambda c: arrow(c, 0), lambda c: arrow(c, 90), lambda c: arrow(c, 270), lambda c: arrow(c, 180)],
         ["up", "right", "left", "down"], (1.00, 0.55, 0.10, 1.0)),
        ("stars", [star5, sparkle, star6, star5_outline], ["star", "sparkle", "six-point star", "star outline"],
         (1.00, 0.80, 0.12, 1.0)),
        ("hearts", [heart, heart_outline, two_hearts, "heart_sparkle"],
         ["heart", "heart outline", "two hearts", "sparkly heart"], (1.00, 0.32, 0.55, 1.0)),
        ("skulls", ["skull", crossbones, "skull_x", "skull_and_bones"],
         ["skull", "crossbones", "x-eyed skull", "skull and bones"], (0.55, 0.25, 0.85, 1.0)),
        ("numbers", [lambda c: text("1", c), lambda c: text("2", c), lambda c: text("3", c), lambda c: text("4", c)],
         ["1", "2", "3", "4"], (0.12, 0.78, 0.62, 1.0)),
        ("suits", [spade, suit_heart, diamond, club], ["spade", "heart", "diamond", "club"],
         (0.90, 0.16, 0.22, 1.0)),
        ("suits_color", [lambda m: spade(BLUE), lambda m: suit_heart(RED), lambda m: diamond(ORANGE),
                         lambda m: club(GREEN)], ["spade", "heart", "diamond", "club"], (1.0, 1.0, 1.0, 1.0)),
    ]


def glyph_svg(maker, index):
    mask_id = "m%d" % index
    if maker == "heart_sparkle":
        return heart_sparkle(WHITE, mask_id)
    if maker == "skull":
        return skull(WHITE, mask_id)
    if maker == "skull_x":
        return skull(WHITE, mask_id, eyes="x")
    if maker == "skull_and_bones":
        return skull_and_bones(WHITE, mask_id)
    return maker(WHITE)


def sheet_svg(makers):
    parts = ['<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">' % (SIZE, SIZE, SIZE, SIZE)]
    for i, maker in enumerate(makers):
        ox, oy = (i % 2) * Q, (i // 2) * Q
        parts.append('<g transform="translate(%d %d)">%s</g>' % (ox, oy, glyph_svg(maker, i)))
    parts.append("</svg>")
    return "\n".join(parts)


def main(argv):
    if len(argv) != 3:
        print(__doc__)
        return 2
    if shutil.which("rsvg-convert") is None:
        print("rsvg-convert not found: apt-get install librsvg2-bin", file=sys.stderr)
        return 1
    out_dir, font_dir = argv[1], os.path.abspath(argv[2])
    if not os.path.exists(os.path.join(font_dir, "Quicksand-Bold.ttf")):
        print("Quicksand-Bold.ttf not in %s: run copy_font.py first" % font_dir, file=sys.stderr)
        return 1
    os.makedirs(out_dir, exist_ok=True)
    records = []
    with tempfile.TemporaryDirectory() as tmp:
        conf = os.path.join(tmp, "fonts.conf")
        with open(conf, "w", encoding="utf-8") as f:
            f.write('<?xml version="1.0"?><!DOCTYPE fontconfig SYSTEM "fonts.dtd"><fontconfig>'
                    '<dir>%s</dir><cachedir>%s</cachedir></fontconfig>' % (font_dir, os.path.join(tmp, "cache")))
        env = dict(os.environ, FONTCONFIG_FILE=conf)
        for name, makers, labels, colour in sets():
            svg_path = os.path.join(tmp, name + ".svg")
            with open(svg_path, "w", encoding="utf-8") as f:
                f.write(sheet_svg(makers))
            out = os.path.join(out_dir, name + ".png")
            subprocess.run(["rsvg-convert", "--width", str(SIZE), "--height", str(SIZE), "--format", "png",
                            "--output", out, svg_path], check=True, env=env)
            records.append({"name": name, "file": name + ".png", "color": [round(c, 4) for c in colour],
                            "quadrants": labels})
            print("buttons %-14s -> %s" % (name, out))
    with open(os.path.join(out_dir, "sets.json"), "w", encoding="utf-8") as f:
        json.dump(records, f, indent=2)
        f.write("\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
