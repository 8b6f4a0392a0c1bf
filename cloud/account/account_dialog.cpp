#include "cloud/account/account_dialog.h"

#include <memory>

namespace tarvo::cloud {

int AskCloudComment(HWND owner, const char* text, std::uint32_t icon, bool question) {
    std::unique_ptr<CCloudComment> box(question ? new CCloudComment2(owner) : new CCloudComment(owner));
    box->SetMessage(text, icon);
    box->DoModal();
    return box->result();
}

void CCloudAccountDialog::OnLButtonDown(UINT keyFlags, int x, int y) {
    DragDialogOnLButtonDown(*this, keyFlags, x, y);
}

HBRUSH CCloudAccountDialog::Brush(COLORREF colour) {
    for (int i = 0; i < brushCount_; ++i)
        if (brushes_[i].colour == colour) return brushes_[i].brush;
    // Colour requests come with every paint; a brush per request would leak.
    HBRUSH brush = KeepGdiObject(::CreateSolidBrush(colour));
    if (brushCount_ < static_cast<int>(std::size(brushes_))) brushes_[brushCount_++] = {colour, brush};
    return brush;
}

HFONT CCloudAccountDialog::MakeFont(int height, int weight, int width, const char* face) {
    return KeepGdiObject(::CreateFontA(height, width, 0, 0, weight, FALSE, FALSE, FALSE, HANGUL_CHARSET,
                                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                       DEFAULT_PITCH | FF_DONTCARE, face ? face : kCloudFontFace));
}

void CCloudAccountDialog::SetFont(int control, HFONT font) {
    if (font) ::SendDlgItemMessageA(window_, control, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
}

void CCloudAccountDialog::PaintButton(const ButtonSkin& skin, WORD bitmap) {
    if (HWND button = item(skin.control)) DrawModuleBitmap(button, bitmap, skin.width, skin.height);
}

HBRUSH CCloudAccountDialog::SkinColour(HDC dc, HWND control, int kind, COLORREF dialogBackground,
                                       std::span<const ButtonSkin> buttons, std::span<const TextSkin> texts) {
    if (kind == kCtlColorDialog) {
        ::SetBkColor(dc, dialogBackground);
        return Brush(dialogBackground);
    }
    const int id = ::GetDlgCtrlID(control);
    if (kind == kCtlColorButton) {
        for (const ButtonSkin& skin : buttons) {
            if (skin.control != id) continue;
            ::SetBkColor(dc, skin.background);
            PaintButton(skin, skin.bitmap);
            return Brush(skin.background);
        }
    }
    for (const TextSkin& skin : texts) {
        if (skin.control != id) continue;
        ::SetTextColor(dc, skin.text);
        ::SetBkColor(dc, skin.background);
        return Brush(skin.background);
    }
    if (kind == kCtlColorStatic) {
        // Labels and pictures sit on the dialog's own colour.
        ::SetBkColor(dc, dialogBackground);
        return Brush(dialogBackground);
    }
    return nullptr;
}

} // namespace tarvo::cloud
