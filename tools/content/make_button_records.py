#!/usr/bin/env python3
"""Writes one button-set record per entry of buttons/sets.json.

The catalogue delivers button sets as records ("ControllerData"): the icon
sheet, named by catalogue path (relative to assets/, where the catalogue's
manifest lives), and the button colour as four floats in 0..1:

    {"Icon": "content/buttons/letters.png", "color": [0.2, 0.62, 1.0, 1.0]}

Output: BUTTON_DIR/<name>.json for every set, in sets.json's order (which is
the catalogue order of the manifest). Same input gives the same bytes.

Usage: make_button_records.py BUTTON_DIR    (e.g. assets/content/buttons)
"""

import json
import os
import sys

CATALOGUE_PREFIX = "content/buttons/"  # BUTTON_DIR as a catalogue path


def main(argv):
    if len(argv) != 2:
        print(__doc__)
        return 2
    button_dir = argv[1]
    with open(os.path.join(button_dir, "sets.json"), encoding="utf-8") as f:
        sets = json.load(f)
    for s in sets:
        name, sheet, color = s["name"], s["file"], s["color"]
        if not os.path.isfile(os.path.join(button_dir, sheet)):
            print("set %s: icon sheet %s is missing" % (name, sheet), file=sys.stderr)
            return 1
        if len(color) != 4 or not all(0.0 <= float(c) <= 1.0 for c in color):
            print("set %s: colour must be four numbers 0..1" % name, file=sys.stderr)
            return 1
        record = {"Icon": CATALOGUE_PREFIX + sheet, "color": [float(c) for c in color]}
        path = os.path.join(button_dir, name + ".json")
        with open(path, "w", encoding="utf-8", newline="\n") as f:
            f.write(json.dumps(record) + "\n")
        print("button set %-14s -> %s" % (name, path))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
