// The modeless please-wait window shown while an operation runs.
#pragma once

#include "ui/framework/dialog_set.h"

namespace tarvo {

class CDelayMsgDlg : public CDialogSet {
public:
    CDelayMsgDlg(const char* message, HWND parent);
    ~CDelayMsgDlg() override;
    INT_PTR OnInitDialog(HWND window, WPARAM wParam, LPARAM lParam) override;

private:
    CAnsiString message_;
    HWND text_ = nullptr;
};

} // namespace tarvo
