/*
 * Draws and runs the shared cloud message boxes and the wait box. One class serves both message
 * boxes: a Look table supplies the ids, colours and sizes, and the handlers read everything from
 * it. SetMessage stores the text, OnInitDialog puts it on screen, and OnOK or OnCancel leaves the
 * result to be read after the dialog ends. Pictures are painted while the colour messages are
 * handled, through the bitmap functions here that other cloud dialogs can call as well.
 */
#include "cloud/dialogs/cloud_comment.h"

#include "cloud/client/cloud_text.h"
#include "ui/framework/transparent_bitmap.h"

#include <algorithm>
#include <cstring>

namespace tarvo::cloud {

const char* const kCloudFontFace = "돋움";

namespace {

constexpr int kCornerEllipse = 15;
constexpr int kTextFontHeight = 14;
constexpr int kIconSize = 40;
constexpr int kButtonHeight = 56;
constexpr COLORREF kWhite = RGB(255, 255, 255);

// Positional values in the order of Look's fields. The first 0 means no cancel button, the second
// leaves the font width to the system; 300 is the OK picture's width.
constexpr CCloudComment::Look kCommentLook{
    kCloudCommentTemplate, kCommentText, kCommentIcon,     kCommentOk, 0, 0,
    kCommentBackground,    kWhite,       kBitmapCommentOk, 300};
constexpr CCloudComment::Look kComment2Look{kCloudComment2Template,
                                            kComment2Text,
                                            kComment2Icon,
                                            kComment2Ok,
                                            kComment2Cancel,
                                            7,
                                            kWhite,
                                            kCommentBackground,
                                            kBitmapComment2Ok,
                                            150};
// The cancel picture's width is kept outside Look because only the two-button box has one.
constexpr int kComment2CancelWidth = 150;

// The zero sizes load the picture at its own size. It is not loaded as shared, so the handle must
// delete it.
GdiHandle<HBITMAP> LoadModuleBitmap(WORD bitmapId) {
    return GdiHandle<HBITMAP>{static_cast<HBITMAP>(
        ::LoadImageA(ui::DialogModule(), MAKEINTRESOURCEA(bitmapId), IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR))};
}

// The colour halfway down the picture's right edge.
COLORREF RightEdgeColour(HDC target, HBITMAP bitmap, int width, int height) {
    const MemoryDc memory{::CreateCompatibleDC(target)};
    // A bitmap can be selected into only one device context at a time. Putting the old object back
    // frees it for the painter that runs next.
    HGDIOBJ old = ::SelectObject(memory.get(), bitmap);
    const COLORREF edge = ::GetPixel(memory.get(), width - 1, height / 2);
    ::SelectObject(memory.get(), old);
    return edge;
}

} // namespace

HBRUSH MakeCloudBrush(COLORREF colour) {
    return ::CreateSolidBrush(colour);
}

// A positive height asks for the height of the character cell, and width 0 lets the system choose
// one that suits it.
HFONT MakeCloudFont(int height, int weight, int width) {
    return ::CreateFontA(height, width, 0, 0, weight, FALSE, FALSE, FALSE, kCloudFontCharset,
                         OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                         DEFAULT_PITCH | FF_DONTCARE, kCloudFontFace);
}

int DrawTransparentBitmap(HWND window, HBITMAP bitmap, int width, int height) {
    return PaintTransparentBitmap(window, bitmap, width, height);
}

int DrawModuleBitmap(HWND window, WORD bitmapId, int width, int height) {
    const GdiHandle<HBITMAP> bitmap = LoadModuleBitmap(bitmapId);
    return bitmap ? DrawTransparentBitmap(window, bitmap.get(), width, height) : 0;
}

int DrawButtonBitmap(HWND button, WORD bitmapId, int width, int height) {
    const GdiHandle<HBITMAP> bitmap = LoadModuleBitmap(bitmapId);
    if (!bitmap) return 0;
    // Dialog units come out wider with some fonts than the pictures were
    // drawn for: the bar's own colour carries on to the button's right edge.
    RECT area{};
    ::GetClientRect(button, &area);
    // With a picture 300 wide on a button 320 wide, the strip from 300 to 320 is filled, no lower
    // than the picture or the button reaches.
    if (area.right > width) {
        HDC target = ::GetDC(button);
        const COLORREF edge = RightEdgeColour(target, bitmap.get(), width, height);
        // No fill when the pixel could not be read or is the transparent colour, which would show
        // as a magenta strip.
        if (edge != CLR_INVALID && edge != kTransparentMagenta) {
            RECT rest{width, 0, area.right, std::min<LONG>(area.bottom, height)};
            ::FillRect(target, &rest, GdiHandle<HBRUSH>{::CreateSolidBrush(edge)}.get());
        }
        ::ReleaseDC(button, target);
    }
    return DrawTransparentBitmap(button, bitmap.get(), width, height);
}

void DragDialogOnLButtonDown(CDialogSet& dialog, UINT keyFlags, int x, int y) {
    // The dialog only hears presses that no control took, so a press inside
    // its own rectangle is one on its free area or a plain static.
    if (dialog.IsPointInControl(x, y, dialog.window())) {
        ::SendMessageA(dialog.window(), WM_NCLBUTTONDOWN, HTCAPTION, 1);
        // The caption message lets the system move the window as if its title bar were held, so
        // the base handler is left out.
        return;
    }
    dialog.CDialogSet::OnLButtonDown(keyFlags, x, y);
}

// ---- the message boxes ---------------------------------------------------------

CCloudComment::CCloudComment(HWND parent) : CCloudComment(parent, kCommentLook) {}

// Only a reference to the look is kept, so it must outlive the dialog; both looks are constants of
// this file.
CCloudComment::CCloudComment(HWND parent, const Look& look)
    : CDialogSet(look.templateId, parent), look_(look) {
    std::memset(text_, 0, sizeof(text_));
}

CCloudComment::~CCloudComment() = default;

CCloudComment2::CCloudComment2(HWND parent) : CCloudComment(parent, kComment2Look) {}

// May be called before or after the window exists. Before, the text waits in text_ until
// OnInitDialog shows it; after, the control is updated at once. The result goes back to -1, so a
// box used again cannot report its earlier OK.
void CCloudComment::SetMessage(const char* text, std::uint32_t iconKind) {
    std::memset(text_, 0, sizeof(text_));
    CopyCut(text_, sizeof(text_), text);
    iconKind_ = iconKind;
    result_ = -1;
    if (textControl_) ::SetWindowTextA(textControl_, text_);
}

void CCloudComment::OnLButtonDown(UINT keyFlags, int x, int y) {
    DragDialogOnLButtonDown(*this, keyFlags, x, y);
}

void CCloudComment::OnOK() {
    // Set before the base handler runs, so the answer is in place by the time the dialog ends.
    result_ = 0;
    CDialogSet::OnOK();
}

void CCloudComment::OnCancel() {
    result_ = -1;
    CDialogSet::OnCancel();
}

INT_PTR CCloudComment::OnCommand(int controlId, HWND, int) {
    if (controlId == look_.okId) {
        OnOK();
        return 1;
    }
    // An id of 0 means the box has no cancel button; without the first test a command with id 0
    // would count as cancel.
    if (look_.cancelId && controlId == look_.cancelId) {
        OnCancel();
        return 1;
    }
    return 0;
}

INT_PTR CCloudComment::OnInitDialog(HWND window, WPARAM wParam, LPARAM lParam) {
    // The base runs first, since the steps below look up controls and hand over GDI objects.
    CDialogSet::OnInitDialog(window, wParam, lParam);
    RECT r{};
    ::GetWindowRect(window, &r);
    ::SetWindowRgn(window,
                   ::CreateRoundRectRgn(0, 0, r.right - r.left + 1, r.bottom - r.top + 1, kCornerEllipse,
                                        kCornerEllipse),
                   TRUE);
    textControl_ = item(look_.textId);
    // The control only borrows the font. KeepGdiObject ties it to the dialog, so it must not be
    // deleted here.
    HFONT font = KeepGdiObject(MakeCloudFont(kTextFontHeight, FW_BOLD, look_.fontWidth));
    ::SendMessageA(textControl_, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    ::SetWindowTextA(textControl_, text_);
    return 0;
}

// Answers the colour messages and paints the picture buttons on the way. The control id decides
// which picture is drawn, and whatever is not listed goes to the base.
HBRUSH CCloudComment::OnCtlColor(HDC dc, HWND control, int kind) {
    // One brush per colour for the dialog's life: a new brush per paint
    // would leak one GDI object every time a button is drawn.
    auto brush = [this](COLORREF colour) -> HBRUSH {
        // The list stays tiny: white and the icon background are the only colours asked for, so
        // the one-button box keeps one brush and the yes/no box two.
        for (const auto& [c, b] : brushes_)
            if (c == colour) return b;
        HBRUSH made = KeepGdiObject(MakeCloudBrush(colour));
        brushes_.emplace_back(colour, made);
        return made;
    };
    if (kind == kCtlColorDialog) {
        ::SetBkColor(dc, look_.dialogBackground);
        return brush(kWhite);
    }
    const int id = control ? ::GetDlgCtrlID(control) : 0;
    if (kind == kCtlColorButton) {
        if (id == look_.iconId) {
            ::SetBkColor(dc, look_.iconBackground);
            // Any kind other than alert shows the ordinary icon.
            DrawModuleBitmap(control,
                             iconKind_ == kCommentIconAlert ? kBitmapCommentIconAlert : kBitmapCommentIcon,
                             kIconSize, kIconSize);
            return brush(look_.iconBackground);
        }
        if (id == look_.okId) {
            ::SetBkColor(dc, kWhite);
            DrawButtonBitmap(control, look_.okBitmap, look_.okWidth, kButtonHeight);
            return brush(kWhite);
        }
        if (look_.cancelId && id == look_.cancelId) {
            ::SetBkColor(dc, kWhite);
            DrawButtonBitmap(control, kBitmapComment2Cancel, kComment2CancelWidth, kButtonHeight);
            return brush(kWhite);
        }
    }
    if (kind == kCtlColorStatic && id == look_.textId) {
        ::SetBkColor(dc, kWhite);
        return brush(kWhite);
    }
    return CDialogSet::OnCtlColor(dc, control, kind);
}

// ---- the wait box ---------------------------------------------------------------

CCloudDelayMsgDlg::CCloudDelayMsgDlg(HWND parent) : CDialogSet(kCloudDelayTemplate, parent) {}

// Puts back the arrow in place of the wait cursor that OnInitDialog set.
CCloudDelayMsgDlg::~CCloudDelayMsgDlg() {
    ::SetCursor(::LoadCursorA(nullptr, IDC_ARROW));
}

INT_PTR CCloudDelayMsgDlg::OnInitDialog(HWND window, WPARAM wParam, LPARAM lParam) {
    CDialogSet::OnInitDialog(window, wParam, lParam);
    SetPicture(IDC_CLOUD_DELAY_PICTURE, kBitmapDelay);
    ::SetCursor(::LoadCursorA(nullptr, IDC_WAIT));
    return 1;
}

HBRUSH CCloudDelayMsgDlg::OnCtlColor(HDC dc, HWND control, int kind) {
    if (kind == kCtlColorDialog ||
        (kind == kCtlColorStatic && control && ::GetDlgCtrlID(control) == kDelayText)) {
        ::SetBkColor(dc, kCloudBackground);
        // Made at the first colour message and reused for the dialog and its text, so repainting
        // makes no further brushes.
        if (!brush_) brush_ = KeepGdiObject(MakeCloudBrush(kCloudBackground));
        return brush_;
    }
    return CDialogSet::OnCtlColor(dc, control, kind);
}

} // namespace tarvo::cloud
