// Placeholder bodies until the account dialogs exist: each ends its dialog
// as cancelled, so a sign-up the client starts fails cleanly.
#include "cloud/account/registered_dialogs.h"

namespace tarvo::cloud {
namespace {
INT_PTR Cancelled(HWND window, UINT message) {
    if (message != WM_INITDIALOG) return FALSE;
    EndDialog(window, -1);
    return TRUE;
}
} // namespace

INT_PTR CALLBACK UserInfoInputDlgProc(HWND window, UINT message, WPARAM, LPARAM) {
    return Cancelled(window, message);
}
INT_PTR CALLBACK MoAuthenticationDlgProc(HWND window, UINT message, WPARAM, LPARAM) {
    return Cancelled(window, message);
}
INT_PTR CALLBACK HomeLandArsAuthenticationDlgProc(HWND window, UINT message, WPARAM, LPARAM) {
    return Cancelled(window, message);
}
INT_PTR CALLBACK ArsAuthenticationDlgProc(HWND window, UINT message, WPARAM, LPARAM) {
    return Cancelled(window, message);
}
INT_PTR CALLBACK AgreementConfirmDlgProc(HWND window, UINT message, WPARAM, LPARAM) {
    return Cancelled(window, message);
}

} // namespace tarvo::cloud
