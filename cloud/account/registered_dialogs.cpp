// The sign-up dialogs the client runs: each procedure sees only the client's
// own dialog initialise, runs the library's dialog in its place, and ends
// the client's window with that dialog's result, so the client's window is
// never shown.
#include "cloud/account/registered_dialogs.h"

#include "cloud/account/agreement_confirm.h"
#include "cloud/account/phone_authentication.h"
#include "cloud/account/user_info_input.h"
#include "cloud/client/cloud_client.h"

namespace tarvo::cloud {

namespace {

enum class WaitBoxAfter { Leave, OnDoneOrSwitch, OnDone };

template <typename Dialog> int RunForClient(LPARAM clientParameter, WaitBoxAfter waitBox) {
    Dialog::client = reinterpret_cast<ICCWClient*>(clientParameter);
    int result = kCloudDialogCancelled;
    {
        Dialog dialog(nullptr);
        dialog.DoModal();
        result = dialog.result();
    }
    // The client goes on working after the dialog: the wait box says so.
    const bool show = (waitBox == WaitBoxAfter::OnDoneOrSwitch &&
                       (result == kCloudDialogDone || result == kCloudDialogSwitchMethod)) ||
                      (waitBox == WaitBoxAfter::OnDone && result == kCloudDialogDone);
    if (show) ShowCloudStatus(nullptr, true);
    return result;
}

// The procedures' one body: the client's window ends, as soon as it
// initialises, with the result of the library's dialog.
template <typename Dialog>
INT_PTR EndForClient(HWND window, UINT message, LPARAM clientParameter, WaitBoxAfter waitBox) {
    if (message != WM_INITDIALOG) return FALSE;
    ::EndDialog(window, RunForClient<Dialog>(clientParameter, waitBox));
    return FALSE;
}

} // namespace

INT_PTR CALLBACK UserInfoInputDlgProc(HWND window, UINT message, WPARAM, LPARAM lParam) {
    if (message != WM_INITDIALOG) return FALSE;
    ShowCloudStatus(nullptr, false);
    ::EndDialog(window, RunForClient<CCloudUserInfoInput>(lParam, WaitBoxAfter::Leave));
    return TRUE;
}

INT_PTR CALLBACK MoAuthenticationDlgProc(HWND window, UINT message, WPARAM, LPARAM lParam) {
    return EndForClient<CCloudMOAuthentication>(window, message, lParam, WaitBoxAfter::OnDoneOrSwitch);
}

INT_PTR CALLBACK HomeLandArsAuthenticationDlgProc(HWND window, UINT message, WPARAM, LPARAM lParam) {
    return EndForClient<CCloudHomeLandARSMOAuthentication>(window, message, lParam,
                                                           WaitBoxAfter::OnDoneOrSwitch);
}

INT_PTR CALLBACK ArsAuthenticationDlgProc(HWND window, UINT message, WPARAM, LPARAM lParam) {
    return EndForClient<CCloudARSMOAuthentication>(window, message, lParam, WaitBoxAfter::OnDone);
}

INT_PTR CALLBACK AgreementConfirmDlgProc(HWND window, UINT message, WPARAM, LPARAM lParam) {
    return EndForClient<CCloudAgreementConfirm>(window, message, lParam, WaitBoxAfter::Leave);
}

} // namespace tarvo::cloud
