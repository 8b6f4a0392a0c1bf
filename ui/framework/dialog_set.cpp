#include "ui/framework/dialog_set.h"

#include "foundation/error_report.h"
#include "foundation/secret.h"
#include "ui/framework/host_window.h"
#include "ui/framework/modal_windows.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace tarvo {

namespace {

constexpr char kCloseTopFirst[] = " : 이 창을 먼저 닫으십시오.";

// The text of the top window's title before the notice: cut at the first ':'
// with the blanks before it removed.
std::string TitleBeforeNotice(HWND window) {
    const int n = ::GetWindowTextLengthA(window);
    std::string title(static_cast<std::size_t>(n > 0 ? n : 0) + 1, '\0');
    ::GetWindowTextA(window, title.data(), n + 1);
    title.resize(std::strlen(title.c_str()));
    const std::size_t colon = title.find(':');
    if (colon == std::string::npos) return title;
    std::size_t end = colon;
    while (end > 0 && title[end - 1] == ' ') --end;
    return title.substr(0, end);
}

// With two dialogs open on one thread only the upper one runs the modal
// loop, and that loop gives the dialog manager only its own dialog's keys:
// Escape in the lower one would reach the control with the focus and be
// dropped, although a click on its Cancel is heard. While a dialog runs
// modally, a message filter on its thread hands an Escape to the dialog it
// was typed in, so that the closing rule answers it as it answers that
// click. Each running dialog has a filter of its own, so none needs a count.
LRESULT CALLBACK LowerDialogEscape(int code, WPARAM wParam, LPARAM lParam) {
    auto* message = reinterpret_cast<MSG*>(lParam);
    if (code == MSGF_DIALOGBOX && message && message->message == WM_KEYDOWN && message->wParam == VK_ESCAPE &&
        message->hwnd && !PerThreadModalMode()) {
        HWND dialog = ::GetAncestor(message->hwnd, GA_ROOT);
        char name[8] = {};
        if (dialog && ::GetClassNameA(dialog, name, sizeof name) > 0 && std::strcmp(name, "#32770") == 0 &&
            ::IsDialogMessageA(dialog, message))
            return 1;
    }
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

class EscapeFilterScope {
public:
    EscapeFilterScope()
        : filter_(::SetWindowsHookExA(WH_MSGFILTER, LowerDialogEscape, nullptr, ::GetCurrentThreadId())) {}
    ~EscapeFilterScope() {
        if (filter_) ::UnhookWindowsHookEx(filter_);
    }
    EscapeFilterScope(const EscapeFilterScope&) = delete;
    EscapeFilterScope& operator=(const EscapeFilterScope&) = delete;

private:
    HHOOK filter_;
};

} // namespace

CDialogSet::CDialogSet(WORD templateId, HWND parent)
    : parent_(parent), template_(MAKEINTRESOURCEA(templateId)) {}

CDialogSet::CDialogSet() : template_(MAKEINTRESOURCEA(0)) {}

CDialogSet::~CDialogSet() = default;

void CDialogSet::GetItemText(HWND window, CAnsiString& out) {
    const int n = ::GetWindowTextLengthA(window);
    if (n <= 0) {
        out.SecureEmpty();
        return;
    }
    const std::size_t size = static_cast<std::size_t>(n) + 1;
    char* buffer = static_cast<char*>(std::calloc(size, 1));
    if (!buffer) {
        out.SecureEmpty();
        return;
    }
    ::GetWindowTextA(window, buffer, n + 1);
    out.Assign(buffer);
    SecureZero(buffer, size);
    std::free(buffer);
}

void CDialogSet::OnTimer(UINT_PTR) {}

void CDialogSet::SetCaption(const char* text, int keepCurrent) {
    if (!keepCurrent) ::SetWindowTextA(window_, text);
}

void CDialogSet::TitleInEnglish(std::initializer_list<EnglishTitle> titles, const char* caption) {
    if (!ui::IsEnglish()) return SetCaption(nullptr, 1);
    for (const EnglishTitle& title : titles) SetItemText(window_, title.id, title.text);
    SetCaption(caption, 0);
}

void CDialogSet::OnMouseMove(UINT, int, int) {}
void CDialogSet::OnLButtonDown(UINT, int, int) {}
void CDialogSet::OnDestroy() {}

void CDialogSet::OnNotify(int, NMHDR*, LRESULT& result) {
    result = 0;
}

void CDialogSet::OnSize(UINT, int, int) {}

void CDialogSet::OnOK() {
    ::EndDialog(window_, kDialogAccepted);
}

void CDialogSet::OnCancel() {
    if (CanClose()) ::EndDialog(window_, kDialogCancelled);
}

INT_PTR CDialogSet::DoModal() {
    modalFlag_ = 1;
    HWND owner = parent_ ? parent_ : FindHostWindow(1);
    parent_ = owner;
    for (const char* browser : kBrowserWindowClasses) {
        if (IsWindowClassPrefix(nullptr, browser)) {
            owner = ::GetForegroundWindow();
            break;
        }
    }
    ::SetLastError(0);
    const EscapeFilterScope escapeFilterScope;
    modalResult_ =
        ::DialogBoxParamA(ui::DialogModule(), template_, owner, DialogProc, reinterpret_cast<LPARAM>(this));
    if (modalResult_ == kDialogFailed) {
        if (const DWORD error = ::GetLastError()) {
            char* text = nullptr;
            ::FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                 FORMAT_MESSAGE_IGNORE_INSERTS,
                             nullptr, error, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                             reinterpret_cast<LPSTR>(&text), 0, nullptr);
            LogErrorReport(kCompAppLog100, 0, text);
            if (text) ::LocalFree(text);
        }
        return modalResult_;
    }
    PopModalWindow();
    return modalResult_;
}

int CDialogSet::OnCreate(CREATESTRUCTA*) {
    return 0;
}

int CDialogSet::ReservedHook(UINT_PTR, UINT_PTR, UINT_PTR) {
    return 0;
}

INT_PTR CDialogSet::OnSetCursor(HWND, UINT, UINT) {
    return 0;
}

INT_PTR CDialogSet::OnCommand(int, HWND, int) {
    return 0;
}

int CDialogSet::CanClose() {
    if (PerThreadModalMode()) return 1;
    unsigned count = 0;
    HWND top = static_cast<HWND>(ModalWindowStack().Top(&count));
    if (!top || top == window_ || count <= 1) return 1;
    const std::string title = TitleBeforeNotice(top) + kCloseTopFirst;
    ::SetWindowTextA(top, title.c_str());
    ::SetForegroundWindow(top);
    return 0;
}

INT_PTR CDialogSet::OnInitDialog(HWND window, WPARAM, LPARAM) {
    window_ = window;
    if (!parent_) parent_ = ::GetParent(window);
    if (modalFlag_ == 1) PushModalWindow(window);
    ::SetActiveWindow(window);
    ::SetForegroundWindow(window);
    return 0;
}

INT_PTR CDialogSet::OnShowWindow(BOOL, int) {
    if (IsWindowClassPrefix(nullptr, kBrowserWindowClasses[0])) ForceForegroundWindow(window_);
    return 0;
}

HBRUSH CDialogSet::OnCtlColor(HDC, HWND, int) {
    return nullptr;
}

BOOL CDialogSet::Create(WORD templateId, HWND parent) {
    return ::CreateDialogParamA(ui::DialogModule(), MAKEINTRESOURCEA(templateId), parent, DialogProc,
                                reinterpret_cast<LPARAM>(this)) != nullptr;
}

int CDialogSet::IsPointInControl(int x, int y, HWND control) const {
    POINT p{x, y};
    ::ClientToScreen(window_, &p);
    RECT r{};
    ::GetWindowRect(control, &r);
    return ::PtInRect(&r, p) ? 1 : 0;
}

BOOL CDialogSet::SetWindowPos(HWND insertAfter, int x, int y, int width, int height, UINT flags) {
    return ::SetWindowPos(window_, insertAfter, x, y, width, height, flags);
}

int CDialogSet::DestroyWindow() {
    ::DestroyWindow(window_);
    return 1;
}

void CDialogSet::SetPicture(int controlId, WORD bitmapId) {
    auto bitmap = KeepGdiObject(static_cast<HBITMAP>(
        ::LoadImageA(ui::DialogModule(), MAKEINTRESOURCEA(bitmapId), IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR)));
    if (bitmap)
        ::SendDlgItemMessageA(window_, controlId, STM_SETIMAGE, IMAGE_BITMAP,
                              reinterpret_cast<LPARAM>(bitmap));
}

INT_PTR CDialogSet::Dispatch(UINT message, WPARAM wParam, LPARAM lParam) {
    const int x = static_cast<int>(LOWORD(lParam));
    const int y = static_cast<int>(HIWORD(lParam));
    switch (message) {
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        if (id == IDOK) {
            OnOK();
            return 1;
        }
        if (id == IDCANCEL) {
            OnCancel();
            return 1;
        }
        return OnCommand(id, reinterpret_cast<HWND>(lParam), HIWORD(wParam));
    }
    case WM_TIMER:
        OnTimer(wParam);
        return 1;
    case WM_MOUSEMOVE:
        OnMouseMove(static_cast<UINT>(wParam), x, y);
        return 1;
    case WM_LBUTTONDOWN:
        OnLButtonDown(static_cast<UINT>(wParam), x, y);
        return 1;
    case WM_DESTROY:
        OnDestroy();
        return 1;
    case WM_NOTIFY: {
        LRESULT result = 0;
        OnNotify(static_cast<int>(wParam), reinterpret_cast<NMHDR*>(lParam), result);
        return result;
    }
    case WM_SIZE:
        OnSize(static_cast<UINT>(wParam), x, y);
        return 1;
    case WM_CREATE:
        OnCreate(reinterpret_cast<CREATESTRUCTA*>(lParam));
        return 1;
    case WM_SETCURSOR:
        return OnSetCursor(reinterpret_cast<HWND>(wParam), LOWORD(lParam), HIWORD(lParam));
    case WM_SHOWWINDOW:
        return OnShowWindow(static_cast<BOOL>(wParam), static_cast<int>(lParam));
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
        return reinterpret_cast<INT_PTR>(OnCtlColor(reinterpret_cast<HDC>(wParam),
                                                    reinterpret_cast<HWND>(lParam),
                                                    static_cast<int>(message - WM_CTLCOLORMSGBOX)));
    default:
        return 0;
    }
}

INT_PTR CALLBACK CDialogSet::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        auto* self = reinterpret_cast<CDialogSet*>(lParam);
        ::SetWindowLongPtrA(window, DWLP_USER, lParam);
        return self ? self->OnInitDialog(window, wParam, lParam) : 0;
    }
    auto* self = reinterpret_cast<CDialogSet*>(::GetWindowLongPtrA(window, DWLP_USER));
    if (!self) return 0;
    return self->Dispatch(message, wParam, lParam);
}

void IgnoreNotify(NMHDR*, LRESULT& result) {
    result = 0;
}

} // namespace tarvo
