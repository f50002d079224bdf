#!/usr/bin/env python3
"""Holds the pipeline's decoders against ImageMagick's on a list of picture files.

Each file is decoded by decode_picture (the pipeline, upright, 8 bits a sample) and by
ImageMagick (its first frame, turned upright, 8 bits a sample); both are laid over the same grey,
so that the colour of a wholly transparent pixel does not count, and compared channel by
channel. Both apply a PNG's gAMA chunk where no sRGB or iCCP chunk says more; such files are
marked, as the two apply it differently (the pipeline as a power of 1 / (gamma x 2.2), as
libspng does, ImageMagick converting to sRGB's own curve).

Prints one line a file (match, the largest difference and where, a size that differs, or which
decoder refused it) and a summary; exits 1 when any file differs.
"""

import argparse
import os
import struct
import subprocess
import sys

GREY = 128
TIMEOUT = 120


def read_pam(data):
    """Width, height and RGBA bytes of a PAM of 8-bit RGB_ALPHA samples."""
    end = data.index(b"ENDHDR\n") + len(b"ENDHDR\n")
    fields = dict(line.split(" ", 1) for line in data[:end].decode().splitlines()[1:-1])
    width, height = int(fields["WIDTH"]), int(fields["HEIGHT"])
    if fields["DEPTH"] != "4" or fields["MAXVAL"] != "255":
        raise ValueError("not 8-bit RGBA")
    return width, height, data[end:end + width * height * 4]


def ours(decoder, path):
    run = subprocess.run([decoder, path], capture_output=True, timeout=TIMEOUT)
    if run.returncode != 0:
        return None, run.stderr.decode(errors="replace").strip()
    return read_pam(run.stdout), ""


def theirs(path):
    first = path + "[0]"
    size = subprocess.run(["convert", first, "-auto-orient", "-format", "%w %h", "info:"],
                          capture_output=True, timeout=TIMEOUT)
    if size.returncode != 0:
        return None, size.stderr.decode(errors="replace").strip()
    pixels = subprocess.run(["convert", first, "-auto-orient", "-depth", "8", "rgba:-"],
                            capture_output=True, timeout=TIMEOUT)
    if pixels.returncode != 0:
        return None, pixels.stderr.decode(errors="replace").strip()
    width, height = (int(v) for v in size.stdout.split())
    if len(pixels.stdout) != width * height * 4:
        return None, "ImageMagick gave %d bytes for %dx%d" % (len(pixels.stdout), width, height)
    return (width, height, pixels.stdout), ""


def png_chunks(path):
    """The chunk types of a PNG file up to its end, and the gamma its gAMA chunk gives."""
    with open(path, "rb") as f:
        data = f.read()
    types, gamma, at = set(), None, 8
    if not data.startswith(b"\x89PNG\r\n\x1a\n"):
        return types, gamma
    while at + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        types.add(kind)
        if kind == b"gAMA" and length == 4 and at + 12 <= len(data):
            gamma = struct.unpack(">I", data[at + 8:at + 12])[0] / 100000
        if kind == b"IEND":
            break
        at += 12 + length
    return types, gamma


def gamma_alone(path):
    """The gamma of a PNG's gAMA chunk where no sRGB or iCCP chunk says more; None otherwise."""
    types, gamma = png_chunks(path)
    if not gamma or b"sRGB" in types or b"iCCP" in types:
        return None
    return gamma


def over_grey(rgba, i):
    alpha = rgba[i + 3]
    return tuple((rgba[i + c] * alpha + GREY * (255 - alpha) + 127) // 255 for c in range(3))


def compare(a, b, width):
    """The largest channel difference over grey, where it is, and how many pixels differ."""
    worst, where, differing = 0, None, 0
    for i in range(0, len(a), 4):
        pa, pb = over_grey(a, i), over_grey(b, i)
        d = max(abs(x - y) for x, y in zip(pa, pb))
        if d:
            differing += 1
        if d > worst:
            worst, where = d, i // 4
    return worst, (None if where is None else (where % width, where // width)), differing


def verdict(decoder, path):
    """The result for one file, and whether it counts as a difference."""
    mine, my_error = ours(decoder, path)
    reference, their_error = theirs(path)
    if mine is None and reference is None:
        return "refused by both", False
    if mine is None:
        return "refused by the pipeline only (%s)" % my_error, True
    if reference is None:
        return "refused by ImageMagick only (%s)" % their_error.splitlines()[0], True
    (w, h, a), (tw, th, b) = mine, reference
    if (w, h) != (tw, th):
        return "size %dx%d, ImageMagick %dx%d" % (w, h, tw, th), True
    gamma = gamma_alone(path)
    note = "" if gamma is None else " (gAMA %.5g alone)" % gamma
    worst, where, differing = compare(a, b, w)
    if worst == 0:
        return "match" + note, False
    x, y = where
    i = (y * w + x) * 4
    return ("max channel difference %d over grey, %d of %d pixels differ; at %d,%d ours %s, "
            "ImageMagick's %s%s" % (worst, differing, w * h, x, y, a[i:i + 4].hex(), b[i:i + 4].hex(), note)), True


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("decoder", help="the decode_picture program")
    parser.add_argument("files", nargs="+")
    args = parser.parse_args()
    differ = []
    for path in args.files:
        text, differs = verdict(args.decoder, path)
        name = os.path.relpath(path)
        print("%s: %s" % (name, text), flush=True)
        if differs:
            differ.append(name)
    print("\n%d files, %d agree, %d differ" % (len(args.files), len(args.files) - len(differ), len(differ)))
    for name in differ:
        print("  " + name)
    return 1 if differ else 0


if __name__ == "__main__":
    sys.exit(main())
