// The pieces every cloud window shares: the one-button and yes/no message
// boxes, the modeless wait box, the magenta-transparent button painter and
// the press-anywhere drag of the borderless cloud dialogs.
#pragma once

#include "resources/cloud_dialogs_ids.h"
#include "ui/framework/dialog_set.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace tarvo::cloud {

// Template, control and bitmap ids of the shared cloud windows.
enum CloudCommentIds : int {
    kCloudCommentTemplate = IDD_CLOUD_COMMENT,
    kCloudComment2Template = IDD_CLOUD_COMMENT2,
    kCloudDelayTemplate = IDD_CLOUD_DELAY,

    kCommentText = IDC_CLOUD_COMMENT_TEXT,
    kCommentIcon = IDC_CLOUD_COMMENT_ICON,
    kCommentOk = IDC_CLOUD_COMMENT_OK,
    kComment2Text = IDC_CLOUD_COMMENT2_TEXT,
    kComment2Icon = IDC_CLOUD_COMMENT2_ICON,
    kComment2Ok = IDC_CLOUD_COMMENT2_OK,
    kComment2Cancel = IDC_CLOUD_COMMENT2_CANCEL,
    kDelayText = IDC_CLOUD_DELAY_TEXT,

    kBitmapCommentIcon = IDB_CLOUD_COMMENT_ICON,
    kBitmapCommentIconAlert = IDB_CLOUD_COMMENT_ALERT,
    kBitmapCommentOk = IDB_CLOUD_COMMENT_OK,
    kBitmapComment2Ok = IDB_CLOUD_COMMENT2_OK,
    kBitmapComment2Cancel = IDB_CLOUD_COMMENT2_CANCEL,
    kBitmapDelay = IDB_CLOUD_WAIT,
    // The cloud look every cloud dialog paints.
    kBitmapCloseX = IDB_CLOUD_CLOSE,       // 42 by 42 on the dialog grey
    kBitmapCancel = IDB_CLOUD_CANCEL,      // 128 by 48
    kBitmapCheckOff = IDB_CLOUD_CHECK_OFF, // 22 by 22
    kBitmapCheckOn = IDB_CLOUD_CHECK_ON,
};

// The colours of the cloud look (COLORREF, 0x00BBGGRR).
inline constexpr COLORREF kCloudBackground = 0xF7F7F7;
inline constexpr COLORREF kCommentBackground = 0xF9F9F9;
inline constexpr COLORREF kCloudTextOrange = 0xE7AD21;
inline constexpr COLORREF kCloudTextAmber = 0xD6780F;
inline constexpr COLORREF kCloudTextCountdown = 0x5D5DFF;
// "돋움", the face of the cloud dialogs, with the Hangul character set.
extern const char* const kCloudFontFace;
inline constexpr BYTE kCloudFontCharset = HANGUL_CHARSET;

// The result word of the cloud account dialogs, and what their registered
// procedures hand back to the client.
enum CloudDialogResult : int {
    kCloudDialogDone = 0,
    kCloudDialogCancelled = -1,
    kCloudDialogSwitchMethod = 1,
    kCloudDialogBackToDomestic = -2,
};

// The icon kinds of the message boxes.
enum CloudCommentIcon : std::uint32_t { kCommentIconInfo = 0, kCommentIconAlert = 1 };

// The one-button box. Made, given its text with SetMessage, run with DoModal
// (or Create for the one modeless notice), its result read, deleted.
class CCloudComment : public CDialogSet {
public:
    // The control ids and look that differ between the two boxes.
    struct Look {
        WORD templateId;
        int textId;
        int iconId;
        int okId;
        int cancelId; // 0: none
        int fontWidth;
        COLORREF dialogBackground;
        COLORREF iconBackground;
        WORD okBitmap;
        int okWidth;
    };
    explicit CCloudComment(HWND parent);
    ~CCloudComment() override;

    // Copies at most 2047 bytes of the text (cut on a character boundary),
    // keeps the icon kind, and sets the result back to -1.
    void SetMessage(const char* text, std::uint32_t iconKind);
    // 0 after OK, -1 after cancel, Esc, the system close or SetMessage.
    int result() const { return result_; }
    const char* text() const { return text_; }

    void OnLButtonDown(UINT keyFlags, int x, int y) override;
    void OnOK() override;
    void OnCancel() override;
    INT_PTR OnCommand(int controlId, HWND control, int notifyCode) override;
    INT_PTR OnInitDialog(HWND window, WPARAM wParam, LPARAM lParam) override;
    HBRUSH OnCtlColor(HDC dc, HWND control, int kind) override;

    static constexpr std::size_t kTextCapacity = 2048;

protected:
    CCloudComment(HWND parent, const Look& look);

    int result_ = -1;
    HWND textControl_ = nullptr;
    char text_[kTextCapacity] = {};
    std::uint32_t iconKind_ = kCommentIconInfo;

private:
    const Look& look_;
    std::vector<std::pair<COLORREF, HBRUSH>> brushes_;
};

// The yes/no box: OK on the right half (result 0), cancel on the left (-1).
class CCloudComment2 : public CCloudComment {
public:
    explicit CCloudComment2(HWND parent);
};

// The modeless wait box shown around client calls; only ShowCloudStatus
// makes and removes it.
class CCloudDelayMsgDlg : public CDialogSet {
public:
    explicit CCloudDelayMsgDlg(HWND parent);
    ~CCloudDelayMsgDlg() override;
    INT_PTR OnInitDialog(HWND window, WPARAM wParam, LPARAM lParam) override;
    HBRUSH OnCtlColor(HDC dc, HWND control, int kind) override;

private:
    HBRUSH brush_ = nullptr;
};

// Paints a bitmap at the window's client origin, magenta transparent:
// 1 drawn, 0 not drawn. The caller's bitmap is not deleted.
int DrawTransparentBitmap(HWND window, HBITMAP bitmap, int width, int height);
// Loads a bitmap of the library, paints it as above and deletes it.
int DrawModuleBitmap(HWND window, WORD bitmapId, int width, int height);
// The same for a bar-shaped button picture: where the button is wider than
// the picture, the picture's right-edge colour fills the rest.
int DrawButtonBitmap(HWND button, WORD bitmapId, int width, int height);

// The button-press operation of the draggable cloud dialogs: a press on the
// dialog's free area (not on a control that takes it) starts moving the
// window; otherwise the base operation runs.
void DragDialogOnLButtonDown(CDialogSet& dialog, UINT keyFlags, int x, int y);

// A solid brush for a colour handler's answer, owned by the caller's dialog
// through KeepGdiObject or deleted by the caller.
HBRUSH MakeCloudBrush(COLORREF colour);
// A "돋움" font of the cloud dialogs; the caller owns it.
HFONT MakeCloudFont(int height, int weight, int width = 0);

} // namespace tarvo::cloud
