#!/usr/bin/env python3
"""Copies the sticker SVGs out of the Twemoji npm package into sources/twemoji/.

The SVGs are committed, so rendering needs no network; run this only to
refresh them. It asks npm for one pinned tarball by name and version, checks
its SHA-1 against the one npm published, and extracts just the files that
stickers.py lists.

Usage: fetch_twemoji.py
"""

import hashlib
import os
import subprocess
import sys
import tarfile
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from stickers import SOURCE_PACKAGE, SOURCE_SHA1, SOURCE_VERSION, STICKERS  # noqa: E402

OUT = os.path.join(HERE, "sources", "twemoji")


def main():
    os.makedirs(OUT, exist_ok=True)
    with tempfile.TemporaryDirectory() as tmp:
        spec = "%s@%s" % (SOURCE_PACKAGE, SOURCE_VERSION)
        res = subprocess.run(["npm", "pack", spec, "--pack-destination", tmp],
                             capture_output=True, text=True)
        if res.returncode != 0:
            print("npm pack %s failed:\n%s" % (spec, res.stderr), file=sys.stderr)
            return 1
        tgz = os.path.join(tmp, res.stdout.strip().splitlines()[-1])
        with open(tgz, "rb") as f:
            digest = hashlib.sha1(f.read()).hexdigest()
        if digest != SOURCE_SHA1:
            print("tarball SHA-1 %s differs from the pinned %s" % (digest, SOURCE_SHA1), file=sys.stderr)
            return 1
        with tarfile.open(tgz) as tar:
            for name, code in STICKERS:
                member = tar.getmember("package/%s.svg" % code)
                data = tar.extractfile(member).read()
                with open(os.path.join(OUT, code + ".svg"), "wb") as out:
                    out.write(data)
                print("%-16s <- %s.svg" % (name, code))
    return 0


if __name__ == "__main__":
    sys.exit(main())
