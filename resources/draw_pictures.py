#!/usr/bin/env python3
"""Draws the library's pictures and icons with ImageMagick.

    draw_pictures.py OUTPUT_FOLDER

One look for every picture: flat shapes in the product blue, white, grey and
amber (green and red only for a certificate's state), each with a darker
edge, drawn at their exact pixel sizes. Pictures shown in statics are square
tiles; pictures painted with magenta transparent have hard edges.
Bitmaps are drawn as 24-bit BMP and then stored with a colour table at 4 or
8 bits a pixel (what LoadBitmap, LoadImage and SS_BITMAP take alike); a
picture with more than 256 colours is reduced to 256 first, which only its
anti-aliased text and gradients notice. That keeps the DLL small: most of
its size is pictures. Icons are ICO with an alpha channel at 32 and 16 pixels.
"""
import os
import shutil
import struct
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
GREEN = "#2E9E5B"
GREEN_DARK = "#1F6E3F"
RED = "#D64541"
RED_DARK = "#962E2B"
GREY = "#8A96A3"
GREY_LIGHT = "#DCE3EA"
MAGENTA = "#FF00FF"


def magick():
    for name in ("magick", "convert"):
        path = shutil.which(name)
        if path:
            return [path] if name == "convert" else [path, "convert"]
    sys.exit("draw_pictures: ImageMagick is not installed (scripts/setup installs it)")


def run(args):
    subprocess.run(magick() + args, check=True)
    if args[-1].startswith(BMP_PREFIX):
        store_with_colour_table(args[-1][len(BMP_PREFIX):])


BMP_PREFIX = "BMP3:"


def bmp(out):
    # 24-bit, no colour space chunk, bottom-up rows: what Windows loaders expect.
    return ["-alpha", "off", "-type", "TrueColor", "-define", "bmp:format=bmp3", BMP_PREFIX + out]


def read_bmp24(path):
    data = open(path, "rb").read()
    offset, = struct.unpack_from("<I", data, 10)
    width, height, _, bits, compression = struct.unpack_from("<iiHHI", data, 18)
    if bits != 24 or compression != 0 or height <= 0:
        sys.exit(f"draw_pictures: {path} is not a bottom-up 24-bit BMP")
    stride = (width * 3 + 3) & ~3
    rows = [data[offset + y * stride:offset + y * stride + width * 3] for y in range(height)]
    return width, height, rows  # bottom row first, each as B, G, R bytes


def store_with_colour_table(path):
    width, height, rows = read_bmp24(path)
    colours = {row[i:i + 3] for row in rows for i in range(0, len(row), 3)}
    if len(colours) > 256:
        # No dithering, so flat fills stay flat: only the in-between shades
        # of anti-aliased text and gradients merge.
        subprocess.run(magick() + [path, "-dither", "None", "-colors", "256"] + bmp(path), check=True)
        width, height, rows = read_bmp24(path)
        colours = {row[i:i + 3] for row in rows for i in range(0, len(row), 3)}
        if len(colours) > 256:
            sys.exit(f"draw_pictures: {path} keeps {len(colours)} colours after reduction")
    # Never one bit a pixel: a monochrome bitmap is drawn in the DC's text
    # colours, not its own.
    bits = 4 if len(colours) <= 16 else 8
    table = sorted(colours)
    index = {c: i for i, c in enumerate(table)}
    stride = ((width * bits + 31) // 32) * 4
    pixels = bytearray()
    for row in rows:
        ids = [index[row[i:i + 3]] for i in range(0, len(row), 3)]
        if bits == 4:
            ids.append(0)
            packed = bytes((ids[i] << 4) | ids[i + 1] for i in range(0, width, 2))
        else:
            packed = bytes(ids)
        pixels += packed + b"\0" * (stride - len(packed))
    palette = b"".join(c + b"\0" for c in table)
    offset = 14 + 40 + len(palette)
    header = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 0, len(pixels), 2835, 2835,
                       len(table), len(table))
    with open(path, "wb") as f:
        f.write(header + info + palette + pixels)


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


def icon(out, work, name, draw32):
    """An icon at 32 and 16 pixels from one drawing made at 32 (coordinates
    scaled by k)."""
    frames = []
    for size in (32, 16):
        k = size / 32.0
        png = os.path.join(work, f"{name}{size}.png")
        run(["-size", f"{size}x{size}", "xc:none"] + draw32(k) + ["PNG32:" + png])
        frames.append(png)
    run(frames + [out])


def pt(k, x, y):
    return f"{x * k:.2f},{y * k:.2f}"


def status_badge(fill, edge, mark):
    """Certificate states: a disc with a check, a cross or an exclamation."""
    def draw(k):
        w = f"{max(1.0, 3.2 * k):.2f}"
        cmds = ["-fill", fill, "-stroke", edge, "-strokewidth", f"{max(1.0, k):.2f}",
                "-draw", f"circle {pt(k, 16, 16)} {pt(k, 16, 2)}",
                "-stroke", WHITE, "-strokewidth", w, "-fill", "none",
                "-draw"]
        if mark == "check":
            cmds.append("stroke-linejoin round stroke-linecap round "
                        f"polyline {pt(k, 9, 16.5)} {pt(k, 14, 21.5)} {pt(k, 23, 11)}")
        elif mark == "cross":
            cmds += [f"line {pt(k, 10.5, 10.5)} {pt(k, 21.5, 21.5)}", "-draw",
                     f"line {pt(k, 21.5, 10.5)} {pt(k, 10.5, 21.5)}"]
        else:
            cmds += [f"line {pt(k, 16, 8.5)} {pt(k, 16, 18)}", "-stroke", "none", "-fill", WHITE, "-draw",
                     f"circle {pt(k, 16, 23)} {pt(k, 16, 24.8)}"]
        return cmds
    return draw


def token(k):
    """A security token: a key-fob body with a ring and a chip."""
    return ["-fill", BLUE, "-stroke", BLUE_DARK, "-strokewidth", f"{max(1.0, k):.2f}",
            "-draw", f"roundrectangle {pt(k, 7, 9)} {pt(k, 29, 27)} {3 * k:.2f},{3 * k:.2f}",
            "-fill", "none", "-stroke", GREY, "-strokewidth", f"{max(1.0, 2 * k):.2f}",
            "-draw", f"circle {pt(k, 5, 18)} {pt(k, 5, 14)}",
            "-stroke", AMBER_DARK, "-strokewidth", f"{max(0.5, 0.8 * k):.2f}", "-fill", AMBER,
            "-draw", f"roundrectangle {pt(k, 13, 13)} {pt(k, 24, 23)} {1.5 * k:.2f},{1.5 * k:.2f}",
            "-stroke", AMBER_DARK, "-draw", f"line {pt(k, 13, 18)} {pt(k, 24, 18)}",
            "-draw", f"line {pt(k, 18.5, 13)} {pt(k, 18.5, 23)}"]


def media_strip(out):
    """275 x 48: five 55-pixel images on magenta (transparent): hard disk,
    removable drive, storage token, HSM and a spare folder."""
    # No antialiasing: a blended edge would not be magenta and would show.
    cmds = ["-size", "275x48", f"xc:{MAGENTA}", "+antialias"]

    def at(i, x, y):
        return f"{i * 55 + x},{y}"

    # hard disk
    cmds += ["-fill", GREY_LIGHT, "-stroke", GREY, "-strokewidth", "1.5",
             "-draw", f"roundrectangle {at(0, 8, 12)} {at(0, 47, 38)} 4,4",
             "-fill", BLUE, "-stroke", "none", "-draw", f"rectangle {at(0, 12, 30)} {at(0, 30, 33)}",
             "-fill", GREEN, "-draw", f"circle {at(0, 41, 31.5)} {at(0, 41, 33.5)}",
             "-fill", "none", "-stroke", GREY, "-strokewidth", "1",
             "-draw", f"line {at(0, 12, 24)} {at(0, 43, 24)}"]
    # removable drive (a USB stick)
    cmds += ["-fill", BLUE, "-stroke", BLUE_DARK, "-strokewidth", "1.5",
             "-draw", f"roundrectangle {at(1, 17, 14)} {at(1, 38, 42)} 4,4",
             "-fill", GREY_LIGHT, "-stroke", GREY, "-draw", f"rectangle {at(1, 21, 5)} {at(1, 34, 14)}",
             "-fill", GREY, "-stroke", "none", "-draw", f"rectangle {at(1, 24, 8)} {at(1, 26, 10)}",
             "-draw", f"rectangle {at(1, 29, 8)} {at(1, 31, 10)}",
             "-fill", WHITE, "-draw", f"circle {at(1, 27.5, 30)} {at(1, 27.5, 34)}"]
    # storage token (key fob)
    cmds += ["-fill", BLUE, "-stroke", BLUE_DARK, "-strokewidth", "1.5",
             "-draw", f"roundrectangle {at(2, 14, 12)} {at(2, 46, 38)} 5,5",
             "-fill", "none", "-stroke", GREY, "-strokewidth", "2.5",
             "-draw", f"circle {at(2, 10, 25)} {at(2, 10, 19)}",
             "-fill", AMBER, "-stroke", AMBER_DARK, "-strokewidth", "1",
             "-draw", f"roundrectangle {at(2, 23, 18)} {at(2, 38, 32)} 2,2",
             "-draw", f"line {at(2, 23, 25)} {at(2, 38, 25)}", "-draw", f"line {at(2, 30.5, 18)} {at(2, 30.5, 32)}"]
    # HSM (a hardware module with a display and a key pad)
    cmds += ["-fill", GREY_LIGHT, "-stroke", GREY, "-strokewidth", "1.5",
             "-draw", f"roundrectangle {at(3, 13, 6)} {at(3, 42, 43)} 4,4",
             "-fill", BLUE_DARK, "-stroke", "none", "-draw", f"rectangle {at(3, 17, 10)} {at(3, 38, 19)}",
             "-fill", AMBER, "-draw", f"rectangle {at(3, 19, 13)} {at(3, 27, 16)}",
             "-fill", BLUE]
    for row in range(3):
        for col in range(3):
            x, y = 19 + col * 7, 23 + row * 6
            cmds += ["-draw", f"rectangle {at(3, x, y)} {at(3, x + 4, y + 3)}"]
    # spare: a folder
    cmds += ["-fill", AMBER, "-stroke", AMBER_DARK, "-strokewidth", "1.5",
             "-draw", f"polygon {at(4, 9, 14)} {at(4, 22, 14)} {at(4, 26, 18)} {at(4, 46, 18)} {at(4, 46, 38)} {at(4, 9, 38)}",
             "-fill", "#F7C64A", "-draw", f"rectangle {at(4, 9, 22)} {at(4, 46, 38)}"]
    run(cmds + bmp(out))


def transfer(out, to_phone):
    """340 x 60, magenta ground: a PC and a phone with an arrow between them
    pointing the way the certificate travels."""
    w, h = 340, 60
    # no antialiasing: blended edges would not be magenta and would show
    cmds = ["-size", f"{w}x{h}", f"xc:{MAGENTA}", "+antialias",
            # PC: screen and stand
            "-stroke", BLUE_DARK, "-strokewidth", "1.5", "-fill", BLUE_LIGHT,
            "-draw", "roundrectangle 20,6 92,46 3,3",
            "-fill", BLUE_DARK, "-draw", "rectangle 48,46 64,52", "-draw", "rectangle 36,52 76,55",
            "-stroke", "none", "-fill", BLUE, "-draw", "rectangle 26,12 86,40",
            # phone
            "-stroke", BLUE_DARK, "-strokewidth", "1.5", "-fill", INK,
            "-draw", "roundrectangle 268,4 300,56 4,4",
            "-stroke", "none", "-fill", BLUE_LIGHT, "-draw", "rectangle 271,10 297,48"]
    # the arrow and a certificate on its way
    if to_phone:
        arrow = "polygon 110,26 220,26 220,16 246,30 220,44 220,34 110,34"
    else:
        arrow = "polygon 246,26 136,26 136,16 110,30 136,44 136,34 246,34"
    cmds += ["-fill", GREEN, "-stroke", GREEN_DARK, "-strokewidth", "1", "-draw", arrow,
             "-fill", WHITE, "-stroke", AMBER_DARK, "-draw", "rectangle 166,6 190,22",
             "-fill", AMBER, "-stroke", "none", "-draw", "circle 178,14 178,17"]
    run(cmds + bmp(out))
# The certificate selection window's media buttons: 78 x 72 tiles, a glyph
# of the medium over its label, in three states (normal, hover, pressed).
MEDIA_BUTTON_W, MEDIA_BUTTON_H = 78, 72
MEDIA_BUTTON_CORNER = "#F0F0F0"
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
    # The window loads these with its top-left colour turned into the window
    # colour, so the corners outside the rounded tile have a colour of their
    # own that nothing inside uses.
    run(["-size", f"{w}x{h}", f"xc:{MEDIA_BUTTON_CORNER}", "-fill", back, "-stroke", edge, "-strokewidth", "1",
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


def selection_pictures(folder):
    media_buttons(folder)
    selection_banner(os.path.join(folder, "selection_banner.bmp"))


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    with tempfile.TemporaryDirectory() as work:
        sign_password(os.path.join(folder, "sign_password.bmp"))
        caps_lock(os.path.join(folder, "caps_lock.bmp"))
        progress(os.path.join(folder, "progress.ico"), work)
        icon(os.path.join(folder, "token.ico"), work, "token", token)
        icon(os.path.join(folder, "cert_valid.ico"), work, "valid", status_badge(GREEN, GREEN_DARK, "check"))
        icon(os.path.join(folder, "cert_expired.ico"), work, "expired", status_badge(RED, RED_DARK, "cross"))
        icon(os.path.join(folder, "cert_expiring.ico"), work, "expiring", status_badge(AMBER, AMBER_DARK, "bang"))
        media_strip(os.path.join(folder, "media_strip.bmp"))
        transfer(os.path.join(folder, "auth_to_phone.bmp"), True)
        transfer(os.path.join(folder, "auth_from_phone.bmp"), False)
        selection_pictures(folder)


if __name__ == "__main__":
    main()
