"""Minimal PNG reading and writing in pure Python (zlib only).

The content tools run on a bare Python 3 with no imaging library, so this
module carries the two halves they need: an 8-bit RGB/RGBA writer that picks
a row filter per scanline (keeps the committed files small), and a reader
that decodes any non-interlaced 8-bit greyscale/RGB/RGBA file back to rows,
used by the checker to prove each file really decodes.
"""

import struct
import zlib

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"
_CHANNELS = {0: 1, 2: 3, 4: 2, 6: 4}  # colour type -> samples per pixel


def _chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def _paeth_row(cur, prev, bpp):
    out = bytearray(len(cur))
    for i in range(len(cur)):
        a = cur[i - bpp] if i >= bpp else 0
        b = prev[i]
        c = prev[i - bpp] if i >= bpp else 0
        p = a + b - c
        pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
        pred = a if (pa <= pb and pa <= pc) else (b if pb <= pc else c)
        out[i] = (cur[i] - pred) & 0xFF
    return out


def _filtered_rows(rows, bpp):
    """Yields each row prefixed with the filter byte whose output has the smallest
    sum of signed magnitudes (the usual libpng heuristic)."""
    prev = bytes(len(rows[0]))
    for cur in rows:
        cur = bytes(cur)
        cands = [(0, cur)]
        cands.append((1, bytes((cur[i] - (cur[i - bpp] if i >= bpp else 0)) & 0xFF for i in range(len(cur)))))
        cands.append((2, bytes((c - p) & 0xFF for c, p in zip(cur, prev))))
        cands.append((4, bytes(_paeth_row(cur, prev, bpp))))
        best = min(cands, key=lambda fc: sum(v if v < 128 else 256 - v for v in fc[1]))
        yield bytes([best[0]]) + best[1]
        prev = cur


def write_png(path, width, height, pixels, channels):
    """Writes an 8-bit PNG. pixels: bytes-like of width*height*channels samples,
    rows top to bottom; channels 3 (RGB) or 4 (RGBA)."""
    assert channels in (3, 4), "only RGB and RGBA are written"
    stride = width * channels
    assert len(pixels) == stride * height, "pixel buffer size does not match the image size"
    rows = [pixels[y * stride:(y + 1) * stride] for y in range(height)]
    raw = b"".join(_filtered_rows(rows, channels))
    ctype = 6 if channels == 4 else 2
    ihdr = struct.pack(">IIBBBBB", width, height, 8, ctype, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(PNG_SIGNATURE)
        f.write(_chunk(b"IHDR", ihdr))
        f.write(_chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(_chunk(b"IEND", b""))


class PngError(Exception):
    pass


def read_png(path):
    """Decodes a non-interlaced 8-bit PNG (grey, grey+alpha, RGB, RGBA; palette is
    reported but not expanded). Returns dict(width, height, color_type, channels,
    rows) where rows is a list of bytes; raises PngError on any damage."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != PNG_SIGNATURE:
        raise PngError("not a PNG signature")
    pos, ihdr, idat, seen_end = 8, None, [], False
    while pos + 8 <= len(data):
        (length,) = struct.unpack(">I", data[pos:pos + 4])
        kind = data[pos + 4:pos + 8]
        body = data[pos + 8:pos + 8 + length]
        crc_bytes = data[pos + 8 + length:pos + 12 + length]
        if len(body) != length or len(crc_bytes) != 4:
            raise PngError("truncated chunk %r" % kind)
        if zlib.crc32(kind + body) & 0xFFFFFFFF != struct.unpack(">I", crc_bytes)[0]:
            raise PngError("bad CRC in chunk %r" % kind)
        if kind == b"IHDR":
            ihdr = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat.append(body)
        elif kind == b"IEND":
            seen_end = True
            break
        pos += 12 + length
    if ihdr is None or not idat or not seen_end:
        raise PngError("missing IHDR, IDAT or IEND")
    width, height, depth, ctype, _comp, _filt, interlace = ihdr
    if depth != 8 or interlace != 0:
        raise PngError("only 8-bit non-interlaced files are read (depth %d, interlace %d)" % (depth, interlace))
    if ctype == 3:
        return {"width": width, "height": height, "color_type": 3, "channels": 1, "rows": None}
    if ctype not in _CHANNELS:
        raise PngError("unknown colour type %d" % ctype)
    bpp = _CHANNELS[ctype]
    stride = width * bpp
    try:
        raw = zlib.decompress(b"".join(idat))
    except zlib.error as e:
        raise PngError("image data does not inflate: %s" % e)
    if len(raw) != (stride + 1) * height:
        raise PngError("image data is %d bytes, expected %d" % (len(raw), (stride + 1) * height))
    rows, prev = [], bytearray(stride)
    for y in range(height):
        ftype = raw[y * (stride + 1)]
        cur = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = cur[i - bpp] if i >= bpp else 0
            b = prev[i]
            if ftype == 0:
                continue
            elif ftype == 1:
                cur[i] = (cur[i] + a) & 0xFF
            elif ftype == 2:
                cur[i] = (cur[i] + b) & 0xFF
            elif ftype == 3:
                cur[i] = (cur[i] + ((a + b) >> 1)) & 0xFF
            elif ftype == 4:
                c = prev[i - bpp] if i >= bpp else 0
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                cur[i] = (cur[i] + (a if (pa <= pb and pa <= pc) else (b if pb <= pc else c))) & 0xFF
            else:
                raise PngError("row %d has unknown filter %d" % (y, ftype))
        rows.append(bytes(cur))
        prev = cur
    return {"width": width, "height": height, "color_type": ctype, "channels": bpp, "rows": rows}
