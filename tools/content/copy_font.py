#!/usr/bin/env python3
"""Copies the interface font (Quicksand, SIL OFL 1.1) from Debian's fonts-quicksand
package into OUT_DIR, with the licence text beside it.

The licence file is built from the package's own copyright file: its OFL-1.1
paragraph, with Debian's one-space indent and '.' blank-line markers undone,
under the font's copyright line, which the OFL asks to travel with the font.

Usage: copy_font.py OUT_DIR
"""

import os
import shutil
import sys

FONT_DIR = "/usr/share/fonts/truetype/quicksand"
COPYRIGHT = "/usr/share/doc/fonts-quicksand/copyright"
FILES = ["Quicksand-Bold.ttf", "Quicksand-Regular.ttf"]


def ofl_text():
    with open(COPYRIGHT, encoding="utf-8") as f:
        lines = f.read().splitlines()
    copyright_line, out, inside = None, [], False
    for line in lines:
        if line.startswith("Copyright:") and copyright_line is None:
            copyright_line = line.split(":", 1)[1].strip()
        if line.startswith("License: OFL-1.1"):
            inside = True
            continue
        if inside:
            if not line.startswith(" "):
                break
            body = line[1:]
            out.append("" if body == "." else body)
    if not out or copyright_line is None:
        raise ValueError("no OFL-1.1 paragraph in %s" % COPYRIGHT)
    head = ["Copyright %s (Quicksand)" % copyright_line, "",
            "This Font Software is licensed under the SIL Open Font License, Version 1.1.",
            "This license is copied below, and is also available with a FAQ at:",
            "https://openfontlicense.org", "", "-" * 59,
            "SIL OPEN FONT LICENSE Version 1.1 - 26 February 2007", "-" * 59, ""]
    return "\n".join(head + out) + "\n"


def main(argv):
    if len(argv) != 2:
        print(__doc__)
        return 2
    missing = [f for f in FILES if not os.path.exists(os.path.join(FONT_DIR, f))]
    if missing:
        print("missing %s: apt-get install fonts-quicksand" % ", ".join(missing), file=sys.stderr)
        return 1
    out_dir = argv[1]
    os.makedirs(out_dir, exist_ok=True)
    for f in FILES:
        shutil.copyfile(os.path.join(FONT_DIR, f), os.path.join(out_dir, f))
        print("font %s -> %s" % (f, out_dir))
    with open(os.path.join(out_dir, "OFL.txt"), "w", encoding="utf-8") as f:
        f.write(ofl_text())
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
