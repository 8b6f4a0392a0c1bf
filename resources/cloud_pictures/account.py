#!/usr/bin/env python3
"""Draws the pictures of the cloud account dialogs.

    account.py OUTPUT_FOLDER

Buttons (magenta corners where the dialog shows through), the title bands
and instruction panels of the phone authentication, user data, country code,
device and user windows. Panels are drawn on the dialog's own grey, so the
picture statics blend in. Every file is named account_*.bmp.
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
sys.path.insert(0, HERE)
import draw_pictures as dp  # noqa: E402
from dialogs import button  # noqa: E402  (the cloud look's rounded button)

FONT = dp.FONT_KOREAN
FONT_PLAIN = "/usr/share/fonts/truetype/nanum/NanumGothic.ttf"
BACK = "#F7F7F7"
TEXT = "#333333"
SUBTLE = "#6B7785"


def primary(out, w, h, label, size=18):
    button(out, w, h, label, dp.BLUE, dp.BLUE_DARK, dp.WHITE, size=size)


def waiting(out, w, h, label, size=18):
    """The OK button before the client confirmed: greyed."""
    button(out, w, h, label, dp.GREY_LIGHT, "#B8C4D0", "#98A4B0", size=size)


def secondary(out, w, h, label, size=12):
    button(out, w, h, label, dp.WHITE, dp.BLUE, dp.BLUE_DARK, radius=4, size=size)


def title(out, w, h, text, sub):
    """A title band: a blue phone-and-cloud mark, a heading and a subline."""
    dp.run(["-size", f"{w}x{h}", f"xc:{BACK}",
            "-stroke", dp.BLUE_DARK, "-strokewidth", "1", "-fill", dp.BLUE,
            "-draw", "roundrectangle 14,10 34,48 4,4",
            "-fill", dp.WHITE, "-stroke", "none", "-draw", "rectangle 17,15 31,40",
            "-fill", dp.AMBER, "-draw", "circle 24,27 24,23",
            "-fill", dp.WHITE, "-draw", "circle 24,44 24,45.5",
            "-fill", TEXT, "-font", FONT, "-pointsize", "19", "-annotate", "+46+28", text,
            "-fill", SUBTLE, "-font", FONT_PLAIN, "-pointsize", "12", "-annotate", "+46+47", sub,
            ] + dp.bmp(out))


def label(out, w, h, text, size=13, ink=TEXT, back=BACK, font=FONT):
    """One line of text, left aligned and centred vertically."""
    dp.run(["-size", f"{w}x{h}", f"xc:{back}", "-fill", ink, "-font", font, "-pointsize", str(size),
            "-gravity", "west", "-annotate", "+2+0", text] + dp.bmp(out))


def step(out, w, h, number, text, size=13):
    """A numbered step: a blue disc with the number, then the text."""
    r = min(h, 22) // 2 - 1
    cy = h // 2
    dp.run(["-size", f"{w}x{h}", f"xc:{BACK}", "-fill", dp.BLUE, "-stroke", "none",
            "-draw", f"circle {r + 2},{cy} {r + 2},{cy - r}",
            "-fill", dp.WHITE, "-font", FONT, "-pointsize", str(size - 1), "-gravity", "northwest",
            "-annotate", f"+{r - 2}+{cy - size // 2 - 1}", str(number),
            "-fill", TEXT, "-font", FONT, "-pointsize", str(size), "-gravity", "west",
            "-annotate", f"+{2 * r + 10}+0", text] + dp.bmp(out))


def panel(out, w, h, lines, size=13):
    """An instruction panel: white card, blue edge on the left, lines of text."""
    args = ["-size", f"{w}x{h}", f"xc:{BACK}", "-fill", dp.WHITE, "-stroke", "#D5DCE3", "-strokewidth", "1",
            "-draw", f"roundrectangle 0,0 {w - 1},{h - 1} 6,6", "-stroke", "none", "-fill", dp.BLUE,
            "-draw", f"rectangle 0,6 3,{h - 7}", "-font", FONT_PLAIN, "-pointsize", str(size)]
    y = 8 + size
    for i, line in enumerate(lines):
        args += ["-fill", TEXT if i else dp.BLUE_DARK, "-font", FONT if i == 0 else FONT_PLAIN,
                 "-annotate", f"+14+{y}", line]
        y += size + 7
    dp.run(args + dp.bmp(out))


def clock(out, w, h):
    """The "남은 시간" label with a small clock."""
    dp.run(["-size", f"{w}x{h}", f"xc:{BACK}", "-fill", dp.WHITE, "-stroke", dp.BLUE_DARK, "-strokewidth", "1.5",
            "-draw", f"circle 9,{h // 2} 9,{h // 2 - 7}", "-draw", f"line 9,{h // 2} 9,{h // 2 - 5}",
            "-draw", f"line 9,{h // 2} 13,{h // 2}", "-stroke", "none",
            "-fill", TEXT, "-font", FONT, "-pointsize", "13", "-gravity", "west", "-annotate", "+22+0",
            "남은 시간"] + dp.bmp(out))


def globe_button(out):
    """35 x 35: the country list button, a globe."""
    s = 35
    dp.run(["-size", f"{s}x{s}", f"xc:{dp.MAGENTA}", "+antialias", "-fill", dp.BLUE, "-stroke", dp.BLUE_DARK,
            "-strokewidth", "1", "-draw", f"roundrectangle 0,0 {s - 1},{s - 1} 5,5",
            "-antialias", "-fill", "none", "-stroke", dp.WHITE, "-strokewidth", "1.6",
            "-draw", "circle 17,17 17,7", "-draw", "ellipse 17,17 4,10 0,360",
            "-draw", "line 7,17 27,17", "-draw", "line 9,12 25,12", "-draw", "line 9,22 25,22"]
            + dp.bmp(out))


def pattern(out):
    """16 x 16: the user view's background, a faint grid on the dialog grey."""
    s = 16
    dp.run(["-size", f"{s}x{s}", f"xc:{BACK}", "-stroke", "#F1F1F1", "-strokewidth", "1",
            "-draw", f"line 0,{s - 1} {s - 1},{s - 1}", "-draw", f"line {s - 1},0 {s - 1},{s - 1}"]
           + dp.bmp(out))


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    p = lambda name: os.path.join(folder, "account_" + name + ".bmp")  # noqa: E731

    # Buttons.
    primary(p("ok"), 257, 48, "확인")
    waiting(p("ok_waiting"), 257, 48, "인증 대기 중")
    primary(p("user_info_ok"), 257, 48, "본인확인 요청")
    primary(p("release"), 257, 48, "자동연결 해제")
    button(p("disconnect"), 128, 48, "연결끊기", dp.WHITE, dp.RED, dp.RED_DARK)
    secondary(p("switch_user"), 101, 33, "사용자전환", 13)
    secondary(p("switch_ars"), 95, 26, "ARS 인증")
    secondary(p("switch_sms"), 95, 26, "SMS 인증")
    secondary(p("abroad"), 95, 26, "해외전화 이용")
    secondary(p("domestic"), 95, 26, "국내전화 이용")
    secondary(p("type_code"), 69, 18, "직접입력", 11)
    primary(p("nation_ok"), 172, 56, "확인")
    button(p("nation_cancel"), 150, 56, "취소", dp.WHITE, "#B8C4D0", dp.INK, size=18)
    globe_button(p("country"))

    # Phone authentication.
    title(p("mo_title"), 340, 60, "휴대폰 본인확인 (SMS)", "문자메시지로 인증코드를 보내 주세요")
    panel(p("mo_send"), 440, 128, [
        "이렇게 인증하세요",
        "1. 휴대폰으로 받은 본인확인 안내 문자를 엽니다.",
        "2. 그 문자에 아래 인증코드 두 자리를 답장으로 보냅니다.",
        "3. 확인되면 이 창이 저절로 닫힙니다.",
    ])
    clock(p("time_left"), 81, 22)
    panel(p("mo_after"), 440, 60, [
        "문자가 오지 않았나요?",
        "아래 [ARS 인증]을 누르면 전화로 인증할 수 있습니다.",
    ], 12)
    title(p("ars_title"), 340, 60, "휴대폰 본인확인 (ARS)", "전화를 걸어 인증코드를 눌러 주세요")
    label(p("ars_own"), 135, 22, "본인 휴대폰 번호")
    label(p("hl_note"), 440, 22, "반드시 위 번호의 휴대폰으로 전화를 걸어 주세요.", 12, SUBTLE, font=FONT_PLAIN)
    label(p("ars_roaming"), 440, 22, "해외 로밍 중이면 통화 요금이 부과될 수 있습니다.", 12, SUBTLE, font=FONT_PLAIN)
    label(p("ars_call"), 135, 22, "전화 걸 번호")
    label(p("ars_intl"), 210, 19, "국제전화로 거실 때:", 12, SUBTLE, font=FONT_PLAIN)
    step(p("hl_step1"), 440, 39, 1, "위 번호로 전화를 겁니다.")
    step(p("hl_step2"), 440, 39, 2, "안내에 따라 아래 인증코드를 누릅니다.")
    step(p("ars_step1"), 440, 29, 1, "휴대폰으로 위 번호에 전화를 겁니다.")
    step(p("ars_step2"), 440, 29, 2, "안내에 따라 아래 인증코드를 누릅니다.")
    label(p("ars_keyin"), 99, 22, "인증코드")

    # User data.
    title(p("user_info_back"), 340, 64, "클라우드 본인확인", "이름, 휴대폰 번호, 생년월일을 입력해 주세요")
    title(p("abroad_back"), 340, 64, "해외 휴대폰 본인확인", "해외에서 쓰는 휴대폰으로 본인확인을 합니다")
    label(p("auto_label"), 180, 19, "이 PC 자동연결")
    panel(p("auto_note"), 430, 48, [
        "자동연결을 켜면",
        "다음부터 이 PC에서 본인확인 없이 클라우드에 연결됩니다.",
    ], 11)

    # Country codes.
    title(p("nation_title"), 286, 49, "국가코드 직접입력", "목록에 없는 국가의 번호")
    panel(p("nation_note"), 262, 65, [
        "국가 전화번호를 숫자만 입력하세요",
        "예) 미국 1, 중국 86, 일본 81",
    ], 12)

    # Devices and the user view.
    title(p("device_title"), 340, 60, "자동연결 기기 관리", "이 계정에 자동으로 연결되는 기기")
    title(p("user_view_title"), 340, 60, "클라우드 연결 사용자", "이 PC에서 클라우드에 연결된 사용자입니다")
    pattern(p("user_view_back"))


if __name__ == "__main__":
    main()
