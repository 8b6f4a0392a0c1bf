// The sign-up dialogs the cloud client runs from this module: their template
// ids and procedures, handed to the client's Init in this order. Each
// procedure receives the client as its initialisation parameter.
#pragma once

#include <windows.h>

namespace tarvo::cloud {

enum RegisteredTemplate : int {
    kUserInfoInputTemplate = 2307,
    kMoAuthenticationTemplate = 2309,
    kHomeLandArsAuthenticationTemplate = 2441,
    kArsAuthenticationTemplate = 2416,
    kAgreementConfirmTemplate = 2308
};

INT_PTR CALLBACK UserInfoInputDlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK MoAuthenticationDlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK HomeLandArsAuthenticationDlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK ArsAuthenticationDlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK AgreementConfirmDlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

} // namespace tarvo::cloud
