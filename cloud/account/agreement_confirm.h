// The consent to the cloud service's terms that the client asks for when it
// signs a user up: three texts, each with a box that must be ticked.
#pragma once

#include "outside/ZizodIDOZ.h"
#include "ui/framework/dialog_set.h"

namespace tarvo::cloud {

class CCloudAgreementConfirm : public CDialogSet {
public:
    explicit CCloudAgreementConfirm(HWND parent);

    void OnOK() override;
    void OnCancel() override;
    INT_PTR OnCommand(int controlId, HWND control, int notifyCode) override;
    INT_PTR OnInitDialog(HWND window, WPARAM wParam, LPARAM lParam) override;

    // 0 agreed, -1 cancelled.
    int result() const { return result_; }

    // The client the registered procedure was given.
    static ICCWClient* client;

private:
    int result_ = -1;
    HWND agree_[3] = {};
};

} // namespace tarvo::cloud
