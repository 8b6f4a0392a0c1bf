#!/usr/bin/env python3
"""Draws the pictures of the cloud certificate list and of the certificate
summary shown before an upload.

    selection.py OUTPUT_FOLDER

Buttons are painted with magenta transparent, so their corners are magenta
and their edges hard; the row icons sit on magenta too.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import draw_pictures as dp  # noqa: E402

GREY_BACK = "#F7F7F7"


def button(out, w, h, fill, edge, label, text, size, radius=6):
    dp.run(["-size", f"{w}x{h}", f"xc:{dp.MAGENTA}", "+antialias",
            "-fill", fill, "-stroke", edge, "-strokewidth", "1",
            "-draw", f"roundrectangle 0,0 {w - 1},{h - 1} {radius},{radius}",
            "-stroke", "none", "-fill", text, "-font", dp.FONT_KOREAN, "-pointsize", str(size),
            "-gravity", "center", "-annotate", "+0+0", label] + dp.bmp(out))


def upload_button(out):
    """465 x 53: a dashed white field with a plus and the upload label."""
    w, h = 465, 53
    dp.run(["-size", f"{w}x{h}", f"xc:{dp.MAGENTA}", "+antialias",
            "-fill", dp.WHITE, "-stroke", dp.BLUE, "-strokewidth", "1",
            "-draw", f"roundrectangle 0,0 {w - 1},{h - 1} 6,6",
            "-fill", dp.BLUE, "-stroke", "none", "-draw", "circle 150,26 150,14",
            "-fill", dp.WHITE, "-draw", "rectangle 144,25 156,27", "-draw", "rectangle 149,20 151,32",
            "-fill", dp.BLUE_DARK, "-font", dp.FONT_KOREAN, "-pointsize", "16",
            "-annotate", "+172+32", "PC의 인증서 클라우드에 올리기"] + dp.bmp(out))


def row_icon(out, fill, edge, mark):
    """32 x 32 on magenta: a certificate sheet with a seal in the state's colour."""
    draw = ["-size", "32x32", f"xc:{dp.MAGENTA}", "+antialias",
            "-fill", dp.WHITE, "-stroke", dp.GREY, "-strokewidth", "1",
            "-draw", "rectangle 4,3 25,28",
            "-stroke", dp.GREY_LIGHT, "-draw", "line 8,9 21,9", "-draw", "line 8,13 21,13",
            "-draw", "line 8,17 16,17",
            "-fill", fill, "-stroke", edge, "-draw", "circle 23,23 23,16"]
    if mark == "check":
        draw += ["-stroke", dp.WHITE, "-strokewidth", "2", "-fill", "none",
                 "-draw", "polyline 19.5,23 22,25.5 26.5,20.5"]
    elif mark == "bang":
        draw += ["-stroke", "none", "-fill", dp.WHITE,
                 "-draw", "rectangle 22,18.5 24,24", "-draw", "rectangle 22,25.5 24,27.5"]
    else:
        draw += ["-stroke", dp.WHITE, "-strokewidth", "2",
                 "-draw", "line 20,20 26,26", "-draw", "line 26,20 20,26"]
    dp.run(draw + dp.bmp(out))


def info_background(out):
    """402 x 310: the summary's grey ground with a white card for the
    certificate's details, tiled as the dialog's brush."""
    w, h = 402, 310
    dp.run(["-size", f"{w}x{h}", f"xc:{GREY_BACK}",
            "-fill", dp.WHITE, "-stroke", dp.GREY_LIGHT, "-strokewidth", "1",
            "-draw", "roundrectangle 24,88 378,172 8,8",
            "-fill", dp.BLUE, "-stroke", "none", "-draw", "rectangle 24,88 29,172"] + dp.bmp(out))


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    row_icon(os.path.join(folder, "row_normal.bmp"), dp.GREEN, dp.GREEN_DARK, "check")
    row_icon(os.path.join(folder, "row_warning.bmp"), dp.AMBER, dp.AMBER_DARK, "bang")
    row_icon(os.path.join(folder, "row_expired.bmp"), dp.RED, dp.RED_DARK, "cross")
    button(os.path.join(folder, "select_button.bmp"), 257, 48, dp.BLUE, dp.BLUE_DARK, "선택", dp.WHITE, 17)
    upload_button(os.path.join(folder, "upload_button.bmp"))
    info_background(os.path.join(folder, "cert_info_background.bmp"))


if __name__ == "__main__":
    main()
