#!/usr/bin/env python3
"""Renders the stickers: each Twemoji SVG in sources/twemoji/ becomes a 256x256
RGBA PNG with a white die-cut border, like a real vinyl sticker.

The emoji artwork is placed unchanged inside a wrapper SVG; the border comes
from an SVG filter (blur the artwork's alpha, then cut it at a low level, which
grows the shape evenly with round corners) and librsvg's rsvg-convert rasterises
the result. Needs Debian's librsvg2-bin.

Usage: make_stickers.py OUT_DIR
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from stickers import SOURCE_PACKAGE, SOURCE_VERSION, STICKERS  # noqa: E402

SRC = os.path.join(HERE, "sources", "twemoji")
CC_BY = os.path.join(HERE, "sources", "licenses", "CC-BY-4.0.txt")

ATTRIBUTION = """Sticker artwork: Twemoji
Copyright 2014-2021 Twitter, Inc and other contributors;
Copyright 2022-present Jason Sofonia & Justine De Caires and other contributors.
Graphics licensed under CC-BY 4.0 (https://creativecommons.org/licenses/by/4.0/).
Taken from the npm package {package} {version} (Twemoji's SVG files).

Changes made for this game: each SVG was scaled into a 256x256 canvas, given a
white die-cut border with a thin grey rim, and rendered to PNG
(tools/content/make_stickers.py).

Files and the emoji they show (Unicode code point):
{files}

The licence text follows.

"""
SIZE = 256
ART = 196  # the artwork's size inside the canvas; the rest is border and margin

WRAPPER = """<svg xmlns="http://www.w3.org/2000/svg" width="{size}" height="{size}" viewBox="0 0 {size} {size}">
  <defs>
    <filter id="diecut" x="-25%" y="-25%" width="150%" height="150%" color-interpolation-filters="sRGB">
      <feGaussianBlur in="SourceAlpha" stdDeviation="6" result="spread"/>
      <feComponentTransfer in="spread" result="mask">
        <feFuncA type="linear" slope="14" intercept="-0.35"/>
      </feComponentTransfer>
      <feFlood flood-color="#7a7a7a" flood-opacity="0.55"/>
      <feComposite in2="mask" operator="in" result="rim"/>
      <feMorphology in="mask" operator="erode" radius="1.2" result="inner"/>
      <feFlood flood-color="#ffffff"/>
      <feComposite in2="inner" operator="in" result="white"/>
      <feMerge>
        <feMergeNode in="rim"/>
        <feMergeNode in="white"/>
        <feMergeNode in="SourceGraphic"/>
      </feMerge>
    </filter>
  </defs>
  <g filter="url(#diecut)">
    <g transform="translate({off} {off}) scale({scale})">{body}</g>
  </g>
</svg>
"""


def inner_svg(text):
    """The children of the root <svg> element (Twemoji files are one flat root)."""
    m = re.search(r"<svg\b[^>]*>(.*)</svg>\s*$", text, re.S)
    if not m:
        raise ValueError("no <svg> root element")
    vb = re.search(r'viewBox="0 0 ([\d.]+) ([\d.]+)"', text)
    if not vb or vb.group(1) != vb.group(2):
        raise ValueError("expected a square viewBox starting at 0 0")
    return m.group(1), float(vb.group(1))


def main(argv):
    if len(argv) != 2:
        print(__doc__)
        return 2
    if shutil.which("rsvg-convert") is None:
        print("rsvg-convert not found: apt-get install librsvg2-bin", file=sys.stderr)
        return 1
    out_dir = argv[1]
    os.makedirs(out_dir, exist_ok=True)
    with tempfile.TemporaryDirectory() as tmp:
        for name, code in STICKERS:
            with open(os.path.join(SRC, code + ".svg"), encoding="utf-8") as f:
                body, box = inner_svg(f.read())
            svg = WRAPPER.format(size=SIZE, off=(SIZE - ART) / 2, scale=ART / box, body=body)
            wrapped = os.path.join(tmp, name + ".svg")
            with open(wrapped, "w", encoding="utf-8") as f:
                f.write(svg)
            out = os.path.join(out_dir, name + ".png")
            subprocess.run(["rsvg-convert", "--width", str(SIZE), "--height", str(SIZE),
                            "--format", "png", "--output", out, wrapped], check=True)
            print("sticker %-16s -> %s" % (name, out))
    with open(CC_BY, encoding="utf-8") as f:
        licence = f.read()
    files = "\n".join("  %s.png  U+%s" % (name, code.upper()) for name, code in STICKERS)
    with open(os.path.join(out_dir, "LICENSE.txt"), "w", encoding="utf-8") as f:
        f.write(ATTRIBUTION.format(package=SOURCE_PACKAGE, version=SOURCE_VERSION, files=files) + licence)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
