#!/usr/bin/env python3
"""Draws the library's pictures and icons with ImageMagick.

    draw_pictures.py OUTPUT_FOLDER

One look for every picture: flat square tiles in the product blue, white
and amber, with a one-pixel darker edge, drawn at their exact pixel sizes.
Bitmaps are written as 24-bit BMP (what LoadBitmap and SS_BITMAP take),
icons as ICO with an alpha channel at 32 and 16 pixels.
"""
import os
import shutil
import subprocess
import sys
import tempfile

BLUE = "#0F78D6"
BLUE_DARK = "#0A4F8F"
BLUE_LIGHT = "#E6F1FB"
AMBER = "#F2A900"
AMBER_DARK = "#B77F00"
WHITE = "#FFFFFF"
INK = "#1E2B3A"


def magick():
    for name in ("magick", "convert"):
        path = shutil.which(name)
        if path:
            return [path] if name == "convert" else [path, "convert"]
    sys.exit("draw_pictures: ImageMagick is not installed (scripts/setup installs it)")


def run(args):
    subprocess.run(magick() + args, check=True)


def bmp(out):
    # 24-bit, no colour space chunk, bottom-up rows: what Windows loaders expect.
    return ["-alpha", "off", "-type", "TrueColor", "-define", "bmp:format=bmp3", "BMP3:" + out]


def tile(size, fill, edge):
    return ["-size", f"{size}x{size}", f"xc:{fill}", "-fill", "none", "-stroke", edge,
            "-strokewidth", "1", "-draw", f"rectangle 0,0 {size - 1},{size - 1}"]


def sign_password(out):
    """64 x 64: a padlock over a password field on a light tile."""
    s = 64
    run(tile(s, BLUE_LIGHT, BLUE) + [
        # shackle
        "-stroke", BLUE_DARK, "-strokewidth", "5", "-fill", "none",
        "-draw", "arc 20,9 44,33 180,360",
        "-draw", "line 20,21 20,28", "-draw", "line 44,21 44,28",
        # body
        "-stroke", BLUE_DARK, "-strokewidth", "1", "-fill", BLUE,
        "-draw", "roundrectangle 14,27 50,49 3,3",
        # keyhole
        "-stroke", "none", "-fill", WHITE,
        "-draw", "circle 32,35 32,38.5", "-draw", "rectangle 30.5,37 33.5,43",
        # password field with four dots
        "-stroke", BLUE, "-fill", WHITE, "-draw", "roundrectangle 8,52 56,60 2,2",
        "-stroke", "none", "-fill", INK,
        "-draw", "circle 20,56 20,57.8", "-draw", "circle 28,56 28,57.8",
        "-draw", "circle 36,56 36,57.8", "-draw", "circle 44,56 44,57.8",
    ] + bmp(out))


def caps_lock(out):
    """32 x 32: a key cap with the Caps Lock arrow on an amber tile."""
    s = 32
    run(tile(s, AMBER, AMBER_DARK) + [
        "-stroke", AMBER_DARK, "-strokewidth", "1", "-fill", WHITE,
        "-draw", "roundrectangle 4,3 27,28 3,3",
        "-stroke", "none", "-fill", INK,
        # arrow head and stem, then the bar beneath
        "-draw", "polygon 16,6 24,15 19.5,15 19.5,20 12.5,20 12.5,15 8,15",
        "-draw", "rectangle 12.5,22 19.5,24",
    ] + bmp(out))


def progress(out, work):
    """Icon 32 and 16: an hourglass in a blue disc, for the please-wait window."""
    frames = []
    for s in (32, 16):
        k = s / 32.0
        png = os.path.join(work, f"progress{s}.png")

        def p(x, y):
            return f"{x * k:.2f},{y * k:.2f}"

        run(["-size", f"{s}x{s}", "xc:none",
             "-fill", BLUE, "-stroke", BLUE_DARK, "-strokewidth", f"{max(1, k):.0f}",
             "-draw", f"circle {p(16, 16)} {p(16, 1.5)}",
             "-stroke", "none", "-fill", WHITE,
             "-draw", f"rectangle {p(9, 6)} {p(23, 8)}",
             "-draw", f"rectangle {p(9, 24)} {p(23, 26)}",
             "-draw", f"polygon {p(10.5, 8)} {p(21.5, 8)} {p(17, 16)} {p(21.5, 24)} {p(10.5, 24)} {p(15, 16)}",
             "-fill", AMBER,
             "-draw", f"polygon {p(12.5, 10)} {p(19.5, 10)} {p(16, 14.5)}",
             "-draw", f"polygon {p(16, 19)} {p(20, 23.5)} {p(12, 23.5)}",
             "PNG32:" + png])
        frames.append(png)
    run(frames + [out])


def token(out, work):
    """Icon 32 and 16: a security token (a key fob with its plug and light)."""
    frames = []
    for s in (32, 16):
        k = s / 32.0
        png = os.path.join(work, f"token{s}.png")

        def p(x, y):
            return f"{x * k:.2f},{y * k:.2f}"

        run(["-size", f"{s}x{s}", "xc:none",
             # plug
             "-fill", WHITE, "-stroke", BLUE_DARK, "-strokewidth", f"{max(1, k):.0f}",
             "-draw", f"rectangle {p(12, 2)} {p(20, 9)}",
             # body
             "-fill", BLUE, "-draw", f"roundrectangle {p(7, 8)} {p(25, 30)} {p(4, 4)}",
             # light and chip
             "-stroke", "none", "-fill", AMBER, "-draw", f"circle {p(16, 14)} {p(16, 11.5)}",
             "-fill", WHITE, "-draw", f"rectangle {p(11, 19)} {p(21, 26)}",
             "PNG32:" + png])
        frames.append(png)
    run(frames + [out])


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    with tempfile.TemporaryDirectory() as work:
        sign_password(os.path.join(folder, "sign_password.bmp"))
        caps_lock(os.path.join(folder, "caps_lock.bmp"))
        progress(os.path.join(folder, "progress.ico"), work)
        token(os.path.join(folder, "token.ico"), work)


if __name__ == "__main__":
    main()
