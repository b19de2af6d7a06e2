#!/usr/bin/env python3
"""Writes the PNG files of tests/Port/ImageDecodings and what a second
decoder reads them as.

Each case is a small PNG made here, either by pypng's writer or by this
script's own encoder (which chooses each row's filter, as pypng's writer
always stores filter 0), and its decoding by pypng: <case>.png and
<case>.rgba, the pixels as R, G, B, A bytes, the top row first. pypng's
samples are reduced to 8 bits the way the game's reader must reduce them:
16-bit samples keep their high byte, 1, 2 and 4-bit grey is scaled by
255 / (2^depth - 1), rounded down.

Run it once when the cases change (Debian: apt-get install python3-png):
    /usr/bin/python3 tools/make-image-decodings.py
The tests read the files only; they never need Python.
"""
import os
import random
import struct
import sys
import zlib

import png

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "Port", "ImageDecodings")


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def pack_row(samples, depth):
    """One row of samples as bytes, sub-byte samples most significant first."""
    if depth == 16:
        return b"".join(struct.pack(">H", s) for s in samples)
    if depth == 8:
        return bytes(samples)
    out, acc, bits = bytearray(), 0, 0
    for s in samples:
        acc = (acc << depth) | s
        bits += depth
        if bits == 8:
            out.append(acc)
            acc, bits = 0, 0
    if bits:
        out.append(acc << (8 - bits))
    return bytes(out)


def own_png(width, height, depth, colour, rows, palette=None, trns=None, idat_pieces=3):
    """A PNG of this script's encoder: row r stored with filter r % 5, the
    image data split over several IDAT chunks."""
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[colour]
    distance = max(1, depth * channels // 8)
    raw, previous = bytearray(), None
    for r, row in enumerate(rows):
        line = pack_row(row, depth)
        above = previous if previous is not None else bytes(len(line))
        kind = r % 5
        out = bytearray([kind])
        for x in range(len(line)):
            a = line[x - distance] if x >= distance else 0
            b = above[x]
            c = above[x - distance] if x >= distance else 0
            predictor = [0, a, b, (a + b) // 2, paeth(a, b, c)][kind]
            out.append((line[x] - predictor) & 0xFF)
        raw += out
        previous = line
    data = zlib.compress(bytes(raw), 9)
    file = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, depth, colour, 0, 0, 0))
    if palette is not None:
        file += chunk(b"PLTE", b"".join(bytes(p) for p in palette))
    if trns is not None:
        file += chunk(b"tRNS", trns)
    step = max(1, (len(data) + idat_pieces - 1) // idat_pieces)
    for i in range(0, len(data), step):
        file += chunk(b"IDAT", data[i:i + step])
    return file + chunk(b"IEND", b"")


def pypng_png(width, height, depth, colour, rows, palette=None, transparent=None):
    """A PNG of pypng's writer; rows hold flat samples."""
    import io
    kw = dict(bitdepth=depth)
    if colour == 3:
        kw["palette"] = palette
    else:
        kw["greyscale"] = colour in (0, 4)
        kw["alpha"] = colour in (4, 6)
    if transparent is not None:
        kw["transparent"] = transparent
    out = io.BytesIO()
    png.Writer(width, height, **kw).write(out, rows)
    return out.getvalue()


def decode(file):
    """pypng's decoding, as 8-bit RGBA."""
    width, height, rows, info = png.Reader(bytes=file).asDirect()
    planes, depth = info["planes"], info["bitdepth"]

    def eight(v):
        if depth == 16:
            return v >> 8
        if depth < 8:
            return v * 255 // ((1 << depth) - 1)
        return v

    out = bytearray()
    for row in rows:
        row = list(row)
        for x in range(width):
            s = [eight(v) for v in row[x * planes:(x + 1) * planes]]
            if planes == 1:
                out += bytes([s[0], s[0], s[0], 255])
            elif planes == 2:
                out += bytes([s[0], s[0], s[0], s[1]])
            elif planes == 3:
                out += bytes(s + [255])
            else:
                out += bytes(s)
    assert len(out) == width * height * 4
    return width, height, bytes(out)


def noise(rng, width, height, channels, top):
    return [[rng.randrange(top + 1) for _ in range(width * channels)] for _ in range(height)]


def cases():
    rng = random.Random(20261228)
    made = []

    def add(name, file):
        made.append((name, file))

    # Grey at every depth, by both writers; odd widths leave part of the
    # last byte of a row unused.
    for depth in (1, 2, 4, 8, 16):
        top = (1 << depth) - 1
        rows = noise(rng, 13, 5, 1, top)
        add("grey%d" % depth, pypng_png(13, 5, depth, 0, rows))
        add("grey%d-filtered" % depth, own_png(13, 5, depth, 0, rows))
    # Grey with a key: the samples equal to it are transparent. At 16 bits
    # a sample that only shares the key's high byte stays opaque.
    for depth, key in ((2, 1), (8, 77), (16, 0x1234)):
        top = (1 << depth) - 1
        rows = noise(rng, 7, 4, 1, top)
        rows[0][0] = rows[2][3] = key
        if depth == 16:
            rows[1][1] = 0x12FF
        trns = struct.pack(">H", key)
        add("grey%d-key" % depth, pypng_png(7, 4, depth, 0, rows, transparent=key))
        add("grey%d-key-filtered" % depth, own_png(7, 4, depth, 0, rows, trns=trns))
    # RGB, plain and with a key that only the full three samples match.
    for depth in (8, 16):
        top = (1 << depth) - 1
        rows = noise(rng, 6, 5, 3, top)
        add("rgb%d" % depth, pypng_png(6, 5, depth, 2, rows))
        add("rgb%d-filtered" % depth, own_png(6, 5, depth, 2, rows))
        key = (10, 200, 30) if depth == 8 else (0x0A0B, 0xC8C9, 0x1E1F)
        rows[0][0:3] = list(key)
        rows[3][6:9] = list(key)
        rows[2][3:6] = [key[0], key[1], (key[2] + 1) & top]
        if depth == 16:
            rows[4][0:3] = [key[0] | 0xFF, key[1], key[2]]
        trns = struct.pack(">HHH", *key)
        add("rgb%d-key" % depth, pypng_png(6, 5, depth, 2, rows, transparent=key))
        add("rgb%d-key-filtered" % depth, own_png(6, 5, depth, 2, rows, trns=trns))
    # Palettes at every depth, with an alpha table shorter than the palette.
    for depth in (1, 2, 4, 8):
        entries = min(1 << depth, 20)
        palette = [(rng.randrange(256), rng.randrange(256), rng.randrange(256)) for _ in range(entries)]
        rows = noise(rng, 11, 4, 1, entries - 1)
        add("palette%d" % depth, pypng_png(11, 4, depth, 3, rows, palette=palette))
        add("palette%d-filtered" % depth, own_png(11, 4, depth, 3, rows, palette=palette))
        alphas = [rng.randrange(256) for _ in range(max(1, entries // 2))]
        with_alpha = [p + (alphas[i],) if i < len(alphas) else p + (255,) for i, p in enumerate(palette)]
        add("palette%d-alpha" % depth, pypng_png(11, 4, depth, 3, rows, palette=with_alpha))
        add("palette%d-alpha-filtered" % depth,
            own_png(11, 4, depth, 3, rows, palette=palette, trns=bytes(alphas)))
    # Grey with alpha and RGBA at 8 and 16 bits.
    for colour, channels, name in ((4, 2, "greyalpha"), (6, 4, "rgba")):
        for depth in (8, 16):
            rows = noise(rng, 5, 6, channels, (1 << depth) - 1)
            add("%s%d" % (name, depth), pypng_png(5, 6, depth, colour, rows))
            add("%s%d-filtered" % (name, depth), own_png(5, 6, depth, colour, rows))
    return made


def main():
    os.makedirs(OUT, exist_ok=True)
    listing = []
    for name, file in cases():
        width, height, pixels = decode(file)
        with open(os.path.join(OUT, name + ".png"), "wb") as f:
            f.write(file)
        with open(os.path.join(OUT, name + ".rgba"), "wb") as f:
            f.write(pixels)
        listing.append("%s %d %d" % (name, width, height))
    with open(os.path.join(OUT, "cases.txt"), "w") as f:
        f.write("# case width height: <case>.png reads as <case>.rgba\n")
        f.write("\n".join(listing) + "\n")
    print("%d cases in %s" % (len(listing), os.path.normpath(OUT)), file=sys.stderr)


if __name__ == "__main__":
    main()
