#!/usr/bin/env python3
"""Draws the pictures of the shared cloud windows and of the cloud look.

    dialogs.py OUTPUT_FOLDER

The message boxes' icons and buttons, the wait box's picture, and the close
mark, cancel button and check boxes that every cloud dialog paints. Magenta
is where the dialog's background shows through.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import draw_pictures as dp  # noqa: E402

FONT = dp.FONT_KOREAN
CLOUD_BACK = "#F7F7F7"


def button(out, w, h, label, fill, edge, ink, radius=6, size=17):
    """A flat rounded button with a centred label on magenta corners."""
    dp.run(["-size", f"{w}x{h}", f"xc:{dp.MAGENTA}", "+antialias", "-fill", fill, "-stroke", edge,
            "-strokewidth", "1", "-draw", f"roundrectangle 0,0 {w - 1},{h - 1} {radius},{radius}",
            "-antialias", "-stroke", "none", "-fill", ink, "-font", FONT, "-pointsize", str(size),
            "-gravity", "center", "-annotate", "+0+0", label] + dp.bmp(out))


def bar(out, w, h, label, fill, ink, size=18):
    """A full-width bottom bar of a message box (square, no corners)."""
    dp.run(["-size", f"{w}x{h}", f"xc:{fill}", "-fill", ink, "-font", FONT, "-pointsize", str(size),
            "-gravity", "center", "-annotate", "+0+0", label] + dp.bmp(out))


def badge(out, fill, edge, mark):
    """40 x 40: a round badge, a cloud with an 'i', or an exclamation mark."""
    s = 40
    args = ["-size", f"{s}x{s}", f"xc:{dp.MAGENTA}", "+antialias", "-fill", fill, "-stroke", edge, "-strokewidth", "1",
            "-draw", "circle 19.5,19.5 19.5,1"]
    if mark == "info":
        # A small white cloud with the letter i on it.
        args += ["-stroke", "none", "-fill", dp.WHITE,
                 "-draw", "circle 14,22 14,16", "-draw", "circle 21,18 21,10", "-draw", "circle 27,22 27,17",
                 "-draw", "rectangle 14,22 27,28",
                 "-fill", fill, "-draw", "rectangle 19,19 21,27", "-draw", "circle 20,15.5 20,14"]
    else:
        args += ["-stroke", "none", "-fill", dp.WHITE,
                 "-draw", "roundrectangle 17,8 22,25 2,2", "-draw", "circle 19.5,30.5 19.5,28"]
    dp.run(args + dp.bmp(out))


def close_mark(out):
    """42 x 42: the X of a cloud dialog's title area."""
    s = 42
    dp.run(["-size", f"{s}x{s}", f"xc:{dp.MAGENTA}", "+antialias", "-stroke", dp.INK, "-strokewidth", "3",
            "-draw", "line 13,13 28,28", "-draw", "line 28,13 13,28"] + dp.bmp(out))


def check_box(out, on):
    """22 x 22: a square check box, ticked in the product blue."""
    s = 22
    if on:
        args = ["-size", f"{s}x{s}", f"xc:{CLOUD_BACK}", "-fill", dp.BLUE, "-stroke", dp.BLUE_DARK,
                "-strokewidth", "1", "-draw", f"roundrectangle 1,1 {s - 2},{s - 2} 3,3",
                "-fill", "none", "-stroke", dp.WHITE, "-strokewidth", "3",
                "-draw", "polyline 5,11 9,15 16,6"]
    else:
        args = ["-size", f"{s}x{s}", f"xc:{CLOUD_BACK}", "-fill", dp.WHITE, "-stroke", dp.GREY,
                "-strokewidth", "1", "-draw", f"roundrectangle 1,1 {s - 2},{s - 2} 3,3"]
    dp.run(args + dp.bmp(out))


def wait_picture(out):
    """24 x 24: eight dots in a ring, darker towards the head, on the wait box's grey."""
    s = 24
    import math
    args = ["-size", f"{s}x{s}", f"xc:{CLOUD_BACK}", "-stroke", "none"]
    shades = ["#0A4F8F", "#0F78D6", "#3A8FDD", "#66A7E4", "#8FBEEA", "#B3D3F0", "#D2E5F6", "#E6F1FB"]
    for i, shade in enumerate(shades):
        a = -math.pi / 2 + i * math.pi / 4
        x, y = 11.5 + 8 * math.cos(a), 11.5 + 8 * math.sin(a)
        args += ["-fill", shade, "-draw", f"circle {x:.1f},{y:.1f} {x + 2.2:.1f},{y:.1f}"]
    dp.run(args + dp.bmp(out))


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    p = lambda name: os.path.join(folder, name)  # noqa: E731
    badge(p("comment_icon.bmp"), dp.BLUE, dp.BLUE_DARK, "info")
    badge(p("comment_alert.bmp"), dp.AMBER, dp.AMBER_DARK, "alert")
    bar(p("comment_ok.bmp"), 300, 56, "확인", dp.BLUE, dp.WHITE)
    bar(p("comment2_ok.bmp"), 150, 56, "확인", dp.BLUE, dp.WHITE)
    bar(p("comment2_cancel.bmp"), 150, 56, "취소", "#8A96A3", dp.WHITE)
    button(p("cancel.bmp"), 128, 48, "취소", dp.WHITE, "#B8C4D0", dp.INK)
    close_mark(p("close.bmp"))
    check_box(p("check_off.bmp"), False)
    check_box(p("check_on.bmp"), True)
    wait_picture(p("wait.bmp"))


if __name__ == "__main__":
    main()
