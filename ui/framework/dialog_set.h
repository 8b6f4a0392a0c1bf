// The base of every dialog of the library: one dialog procedure that
// dispatches to virtual operations, modal and modeless running, owner-window
// discovery inside a host, and the rule that only the topmost of several
// open dialogs may end.
#pragma once

#include "foundation/owner.h"
#include "ui/framework/ui_environment.h"

#include <windows.h>
#include <commctrl.h>

#include <initializer_list>
#include <vector>

namespace tarvo {

// WM_CTLCOLOR* kinds, in message order.
enum CtlColorKind : int {
    kCtlColorMsgBox = 0,
    kCtlColorEdit = 1,
    kCtlColorListBox = 2,
    kCtlColorButton = 3,
    kCtlColorDialog = 4,
    kCtlColorScrollBar = 5,
    kCtlColorStatic = 6,
};

// Results of DoModal besides what EndDialog gives.
inline constexpr INT_PTR kDialogFailed = -1;
inline constexpr INT_PTR kDialogAccepted = 1;
inline constexpr INT_PTR kDialogCancelled = 2;

class CDialogSet {
public:
    CDialogSet(WORD templateId, HWND parent);
    CDialogSet();
    virtual ~CDialogSet();
    CDialogSet(const CDialogSet&) = delete;
    CDialogSet& operator=(const CDialogSet&) = delete;

    // The window's text, read through a buffer that is wiped before it is freed.
    virtual void GetItemText(HWND window, CAnsiString& out);
    virtual void OnTimer(UINT_PTR id);
    virtual void SetCaption(const char* text, int keepCurrent);
    virtual void OnMouseMove(UINT keyFlags, int x, int y);
    virtual void OnLButtonDown(UINT keyFlags, int x, int y);
    virtual void OnDestroy();
    virtual void OnNotify(int controlId, NMHDR* header, LRESULT& result);
    virtual void OnSize(UINT sizeType, int width, int height);
    virtual void OnOK();
    virtual void OnCancel();
    virtual INT_PTR DoModal();
    virtual int OnCreate(CREATESTRUCTA* create);
    virtual int ReservedHook(UINT_PTR, UINT_PTR, UINT_PTR);
    virtual INT_PTR OnSetCursor(HWND window, UINT hitTest, UINT mouseMessage);
    virtual INT_PTR OnCommand(int controlId, HWND control, int notifyCode);
    virtual int CanClose();
    virtual INT_PTR OnInitDialog(HWND window, WPARAM wParam, LPARAM lParam);
    virtual INT_PTR OnShowWindow(BOOL show, int status);
    virtual HBRUSH OnCtlColor(HDC dc, HWND control, int kind);

    // In English the controls take these titles and the window the caption;
    // in Korean the template's titles stay and the caption is kept.
    struct EnglishTitle {
        int id;
        const char* text;
    };
    void TitleInEnglish(std::initializer_list<EnglishTitle> titles, const char* caption);

    // Runs the dialog modelessly; non-zero when the window was made.
    BOOL Create(WORD templateId, HWND parent);
    // Non-zero when the point (dialog client coordinates) lies in the control.
    int IsPointInControl(int x, int y, HWND control) const;
    BOOL SetWindowPos(HWND insertAfter, int x, int y, int width, int height, UINT flags);
    int DestroyWindow();

    HWND window() const { return window_; }
    HWND parent() const { return parent_; }
    INT_PTR modalResult() const { return modalResult_; }
    HWND item(int id) const { return ::GetDlgItem(window_, id); }

    static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

protected:
    // GDI objects made for this dialog belong to it and go with it; paint
    // code keeps what it makes here instead of making it again per paint.
    template <typename T> T KeepGdiObject(T object) {
        if (object) ownedGdi_.emplace_back(reinterpret_cast<HGDIOBJ>(object));
        return object;
    }
    // Shows a bitmap of the module in a picture static; the dialog owns it.
    void SetPicture(int controlId, WORD bitmapId);
    // Dispatches one message to the virtual operations; 0 when not handled.
    INT_PTR Dispatch(UINT message, WPARAM wParam, LPARAM lParam);

    INT_PTR modalResult_ = kDialogFailed;
    HWND parent_ = nullptr;
    HWND window_ = nullptr;
    LPCSTR template_ = nullptr;
    UINT modalFlag_ = 0;

private:
    std::vector<GdiObject> ownedGdi_;
};

// Sets the title of a dialog or control from a text of the current language.
inline void SetItemText(HWND dialog, int id, const char* text) {
    ::SetDlgItemTextA(dialog, id, text);
}

// A notification a dialog does not handle: result 0.
void IgnoreNotify(NMHDR* header, LRESULT& result);

} // namespace tarvo
