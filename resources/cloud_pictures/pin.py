#!/usr/bin/env python3
"""Draws the pictures of the cloud PIN dialogs.

    pin.py OUTPUT_FOLDER

The keypad's digit keys (black is their transparent colour, so nothing in
them is pure black), the shuffle and remove keys and the stage captions
(white transparent), the dialogs' backgrounds on the cloud grey, and the
renewal hint. Every file is named pin_*.bmp.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import draw_pictures as dp  # noqa: E402

FONT = dp.FONT_KOREAN
BACK = "#F7F7F7"
EDGE = "#D5DCE4"
TEXT = "#333333"
SUBTLE = "#6B7785"
KEY_W, KEY_H = 128, 48
# The dialogs are drawn a little larger than their client areas; the pattern
# brush shows the top-left part.
KEYPAD_W, KEYPAD_H = 500, 620


def key(out, label, size=24):
    # The shape without smoothing, so that no edge pixel comes near black.
    dp.run(["-size", f"{KEY_W}x{KEY_H}", "xc:#000000", "+antialias", "-fill", dp.WHITE, "-stroke", EDGE,
            "-strokewidth", "1", "-draw", f"roundrectangle 2,2 {KEY_W - 3},{KEY_H - 3} 6,6",
            "-antialias", "-stroke", "none", "-fill", dp.BLUE_DARK, "-font", FONT, "-pointsize", str(size),
            "-gravity", "center", "-annotate", "+0+0", label] + dp.bmp(out))


def function_key(out, label):
    dp.run(["-size", f"{KEY_W}x{KEY_H}", f"xc:{dp.WHITE}", "-fill", dp.BLUE_LIGHT, "-stroke", EDGE,
            "-strokewidth", "1", "-draw", f"roundrectangle 2,2 {KEY_W - 3},{KEY_H - 3} 6,6",
            "-stroke", "none", "-fill", dp.BLUE_DARK, "-font", FONT, "-pointsize", "15",
            "-gravity", "center", "-annotate", "+0+0", label] + dp.bmp(out))


def caption(out, label):
    dp.run(["-size", "322x30", f"xc:{dp.WHITE}", "-fill", dp.BLUE, "-draw", "roundrectangle 0,0 321,29 14,14",
            "-fill", dp.WHITE, "-font", FONT, "-pointsize", "14", "-gravity", "center",
            "-annotate", "+0+0", label] + dp.bmp(out))


def page(out, w, h, title, extra):
    dp.run(["-size", f"{w}x{h}", f"xc:{BACK}", "-fill", dp.BLUE, "-draw", f"rectangle 0,0 {w - 1},5",
            "-fill", dp.BLUE_DARK, "-font", FONT, "-pointsize", "17", "-annotate", "+16+34", title]
           + extra + dp.bmp(out))


def card(top, bottom, right=455):
    return ["-fill", dp.WHITE, "-stroke", EDGE, "-strokewidth", "1",
            "-draw", f"roundrectangle 12,{top} {right},{bottom} 8,8", "-stroke", "none"]


def box(x0, y0, x1, y1):
    return ["-fill", dp.WHITE, "-stroke", EDGE, "-strokewidth", "1",
            "-draw", f"roundrectangle {x0},{y0} {x1},{y1} 8,8", "-stroke", "none"]


def note(x, y, text, size=12, ink=SUBTLE):
    return ["-fill", ink, "-font", FONT, "-pointsize", str(size), "-annotate", f"+{x}+{y}", text]


def keypad_panel():
    return ["-fill", dp.WHITE, "-draw", f"rectangle 0,285 {KEYPAD_W - 1},{KEYPAD_H - 1}"]


def pictures(folder):
    for digit in "0123456789":
        key(os.path.join(folder, f"pin_key_{digit}.bmp"), digit)
    function_key(os.path.join(folder, "pin_key_shuffle.bmp"), "재배열")
    function_key(os.path.join(folder, "pin_key_back.bmp"), "← 지움")
    caption(os.path.join(folder, "pin_caption_new.bmp"), "새 간편비밀번호 6자리를 눌러 주세요")
    caption(os.path.join(folder, "pin_caption_confirm.bmp"), "같은 간편비밀번호를 한 번 더 눌러 주세요")
    page(os.path.join(folder, "pin_keypad_back.bmp"), KEYPAD_W, KEYPAD_H, "클라우드 인증서 간편비밀번호",
         card(52, 104) + note(16, 275, "간편비밀번호 6자리를 아래 숫자판으로 눌러 주세요.") + keypad_panel())
    page(os.path.join(folder, "pin_keypad_new_back.bmp"), KEYPAD_W, KEYPAD_H, "간편비밀번호 등록",
         note(16, 70, "클라우드에 보관할 인증서에 쓸 간편비밀번호를 정합니다.", 13, TEXT)
         + note(16, 92, "- 연속된 숫자 3자리 이상 불가 (예: 123, 987)")
         + note(16, 110, "- 동일한 숫자 3개 이상 연속 불가 (예: 111)")
         + note(16, 275, "숫자 6자리를 누른 뒤 한 번 더 누르면 등록됩니다.") + keypad_panel())
    page(os.path.join(folder, "pin_new_back.bmp"), KEYPAD_W, KEYPAD_H, "간편비밀번호 등록",
         card(75, 230))
    page(os.path.join(folder, "pin_change_back.bmp"), KEYPAD_W, KEYPAD_H, "간편비밀번호 변경",
         card(75, 230))
    page(os.path.join(folder, "pin_typed_back.bmp"), KEYPAD_W, KEYPAD_H, "클라우드 인증서 간편비밀번호",
         card(52, 104) + box(120, 195, 350, 250))
    dp.run(["-size", "84x38", f"xc:{dp.WHITE}", "-fill", dp.AMBER, "-draw", "roundrectangle 0,4 83,33 10,10",
            "-fill", dp.WHITE, "-font", FONT, "-pointsize", "13", "-gravity", "center",
            "-annotate", "+0+0", "갱신 필요"] + dp.bmp(os.path.join(folder, "pin_renewal_hint.bmp")))


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    os.makedirs(sys.argv[1], exist_ok=True)
    pictures(sys.argv[1])


if __name__ == "__main__":
    main()
