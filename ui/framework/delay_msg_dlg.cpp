#include "ui/framework/delay_msg_dlg.h"

#include "resources/ids.h"

namespace tarvo {

CDelayMsgDlg::CDelayMsgDlg(const char* message, HWND parent)
    : CDialogSet(IDD_DELAY_MESSAGE, parent), message_(message) {}

CDelayMsgDlg::~CDelayMsgDlg() {
    ::SetCursor(::LoadCursorA(nullptr, MAKEINTRESOURCEA(32512))); // IDC_ARROW
}

INT_PTR CDelayMsgDlg::OnInitDialog(HWND window, WPARAM wParam, LPARAM lParam) {
    CDialogSet::OnInitDialog(window, wParam, lParam);
    text_ = item(IDC_DELAY_TEXT);
    ::SetWindowTextA(text_, ui::TextOf(message_));
    ::SetCursor(::LoadCursorA(nullptr, MAKEINTRESOURCEA(32514))); // IDC_WAIT
    return 1;
}

} // namespace tarvo
