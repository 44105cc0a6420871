"""The sticker list: our file name -> Twemoji code point (the SVG's file name).

Shared by fetch_twemoji.py (which copies these SVGs out of the npm package)
and make_stickers.py (which renders them). Order here is catalogue order.
"""

SOURCE_PACKAGE = "@twemoji/svg"
SOURCE_VERSION = "15.0.0"
# npm's recorded integrity of the tarball, so a changed upstream file is noticed
SOURCE_SHA1 = "0e3828c654726f1848fe11f31ef4e8a75854cc7f"

STICKERS = [
    # faces
    ("grin", "1f600"),
    ("cool", "1f60e"),
    ("heart_eyes", "1f60d"),
    ("silly", "1f61c"),
    ("star_struck", "1f929"),
    ("alien", "1f47d"),
    ("robot", "1f916"),
    ("ghost", "1f47b"),
    # stars
    ("star", "2b50"),
    ("glowing_star", "1f31f"),
    ("sparkles", "2728"),
    # hearts
    ("heart", "2764"),
    ("sparkling_heart", "1f496"),
    ("purple_heart", "1f49c"),
    # flames and bursts
    ("fire", "1f525"),
    ("lightning", "26a1"),
    ("boom", "1f4a5"),
    # animals
    ("cat", "1f431"),
    ("dog", "1f436"),
    ("panda", "1f43c"),
    ("unicorn", "1f984"),
    ("frog", "1f438"),
    ("fox", "1f98a"),
    ("tiger", "1f42f"),
    # fun things
    ("rainbow", "1f308"),
    ("rocket", "1f680"),
    ("crown", "1f451"),
    ("gem", "1f48e"),
    ("gamepad", "1f3ae"),
]
