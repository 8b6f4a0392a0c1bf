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


# The certificate selection window's media buttons: 78 x 72 tiles, a glyph
# of the medium over its label, in three states (normal, hover, pressed).
MEDIA_BUTTON_W, MEDIA_BUTTON_H = 78, 72
FONT_KOREAN = "/usr/share/fonts/truetype/nanum/NanumGothicBold.ttf"
MEDIA_KINDS = [
    # name, Korean label, English label
    ("harddisk", "하드디스크", "Hard Disk"),
    ("removable", "이동식디스크", "Removable"),
    ("storagetoken", "저장토큰", "Smart Card"),
    ("securitytoken", "보안토큰", "HSM"),
    ("browse", "찾아보기", "Browse"),
    ("mobile", "모바일 유심", "Mobile USIM"),
]
MEDIA_STATES = ("normal", "hover", "pressed")


def media_glyph(kind, ink, fill):
    """Draw commands of a medium's glyph inside the upper 46 pixels."""
    d = ["-stroke", ink, "-strokewidth", "2", "-fill", fill]
    if kind == "harddisk":
        d += ["-draw", "roundrectangle 21,12 57,42 3,3", "-fill", "none",
              "-draw", "circle 39,25 39,33", "-fill", ink, "-draw", "circle 39,25 39,27",
              "-draw", "line 26,38 34,38"]
    elif kind == "removable":
        d += ["-draw", "roundrectangle 31,16 47,42 3,3", "-fill", "none",
              "-draw", "rectangle 34,8 44,16", "-fill", ink,
              "-draw", "rectangle 36,11 37,13", "-draw", "rectangle 41,11 42,13"]
    elif kind == "storagetoken":
        d += ["-draw", "roundrectangle 17,12 61,42 3,3", "-fill", AMBER,
              "-draw", "roundrectangle 23,20 35,30 2,2", "-fill", "none",
              "-draw", "line 40,34 55,34"]
    elif kind == "securitytoken":
        d += ["-draw", "roundrectangle 23,18 55,36 7,7", "-fill", "none",
              "-draw", "circle 31,27 31,31", "-fill", ink, "-draw", "rectangle 44,24 50,30",
              "-draw", "line 55,27 60,27"]
    elif kind == "browse":
        d += ["-draw", "polygon 18,16 32,16 36,20 60,20 60,42 18,42", "-fill", "none",
              "-draw", "circle 44,31 44,36", "-draw", "line 48,35 53,40"]
    else:  # mobile
        d += ["-draw", "roundrectangle 29,8 49,43 3,3", "-fill", "none",
              "-draw", "rectangle 32,13 46,35", "-fill", AMBER, "-draw", "rectangle 35,17 43,25",
              "-fill", ink, "-draw", "circle 39,39 39,40.5"]
    return d


def media_button(out, kind, label, state):
    w, h = MEDIA_BUTTON_W, MEDIA_BUTTON_H
    if state == "pressed":
        back, edge, ink, fill, text = BLUE, BLUE_DARK, WHITE, BLUE_DARK, WHITE
    elif state == "hover":
        back, edge, ink, fill, text = BLUE_LIGHT, BLUE, BLUE_DARK, WHITE, BLUE_DARK
    else:
        back, edge, ink, fill, text = WHITE, "#B8C4D0", BLUE_DARK, BLUE_LIGHT, INK
    size = 11 if len(label) <= 6 or not label.isascii() else 10
    if label.isascii() and len(label) > 9:
        size = 9
    run(["-size", f"{w}x{h}", f"xc:{back}", "-fill", "none", "-stroke", edge, "-strokewidth", "1",
         "-draw", f"roundrectangle 0,0 {w - 1},{h - 1} 5,5"]
        + media_glyph(kind, ink, fill)
        + ["-stroke", "none", "-fill", text, "-font", FONT_KOREAN, "-pointsize", str(size),
           "-gravity", "south", "-annotate", "+0+6", label]
        + bmp(out))


def media_buttons(folder):
    for kind, korean, english in MEDIA_KINDS:
        for state in MEDIA_STATES:
            media_button(os.path.join(folder, f"media_{kind}_{state}_ko.bmp"), kind, korean, state)
            media_button(os.path.join(folder, f"media_{kind}_{state}_en.bmp"), kind, english, state)


def selection_banner(out):
    """580 x 54: the selection window's banner, a blue band with a padlock and a title."""
    w, h = 580, 54
    run(["-size", f"{w}x{h}", f"gradient:{BLUE}-{BLUE_DARK}", "-rotate", "-90", "-resize", f"{w}x{h}!",
         "-stroke", WHITE, "-strokewidth", "3", "-fill", "none", "-draw", "arc 18,10 36,28 180,360",
         "-stroke", "none", "-fill", WHITE, "-draw", "roundrectangle 14,19 40,40 2,2",
         "-fill", BLUE_DARK, "-draw", "circle 27,28 27,31",
         "-fill", WHITE, "-font", FONT_KOREAN, "-pointsize", "17", "-annotate", "+54+26", "공동인증서 선택",
         "-fill", BLUE_LIGHT, "-pointsize", "11", "-annotate", "+54+43", "Certificate Selection",
         ] + bmp(out))


def row_mark(out, work, fill, edge, symbol):
    """Icon 16: a round mark of a certificate row (valid, close to its end, expired)."""
    png = os.path.join(work, os.path.basename(out) + ".png")
    cmd = ["-size", "16x16", "xc:none", "-fill", fill, "-stroke", edge, "-strokewidth", "1",
           "-draw", "circle 7.5,7.5 7.5,0.8", "-stroke", WHITE, "-strokewidth", "2", "-fill", "none"]
    if symbol == "check":
        cmd += ["-draw", "polyline 4,8 7,11 12,5"]
    elif symbol == "clock":
        cmd += ["-draw", "polyline 7.5,3.5 7.5,8 11,9.5"]
    else:
        cmd += ["-draw", "line 5,5 10,10", "-draw", "line 10,5 5,10"]
    run(cmd + ["PNG32:" + png])
    run([png, out])


def selection_pictures(folder, work):
    media_buttons(folder)
    selection_banner(os.path.join(folder, "selection_banner.bmp"))
    row_mark(os.path.join(folder, "row_valid.ico"), work, "#2E9E4F", "#1F6E37", "check")
    row_mark(os.path.join(folder, "row_expired.ico"), work, "#D0392B", "#8E2219", "cross")
    row_mark(os.path.join(folder, "row_ending.ico"), work, AMBER, AMBER_DARK, "clock")


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    with tempfile.TemporaryDirectory() as work:
        sign_password(os.path.join(folder, "sign_password.bmp"))
        caps_lock(os.path.join(folder, "caps_lock.bmp"))
        progress(os.path.join(folder, "progress.ico"), work)
        selection_pictures(folder, work)


if __name__ == "__main__":
    main()
