// The wait box around client calls, and the client's codes as the
// library's.
#include "cloud/client/cloud_client.h"
#include "cloud/dialogs/cloud_comment.h"
#include "foundation/error_report.h"
#include "foundation/registry.h"

namespace tarvo::cloud {

namespace {

constexpr char kStatusBarValue[] = "STATUS_BAR_ON";
constexpr DWORD kStatusBarDefault = 1;

CCloudDelayMsgDlg* g_waitBox = nullptr;

bool WaitBoxWanted() {
    return ReadConfigDword(kStatusBarValue, kStatusBarDefault) != 0;
}

// Client codes the library reports under codes of its own.
struct CodeMapping {
    int client;
    int library;
};
constexpr CodeMapping kCodeMap[] = {
    {5400, kErrCloudServerBusy},
    {5210, kErrCloudMacroGuard},
    {TV_CCW_SIGN_IN_CANCELLED, kErrCancelled},
    {TV_CCW_SIGN_IN_CLOSED, kErrCancelled},
    {TV_CCW_SIGN_IN_ABORTED, kErrCancelled},
};

} // namespace

void ShowCloudStatus(HWND parent, bool show) {
    if (show) {
        if (g_waitBox || !WaitBoxWanted()) return;
        auto* box = new CCloudDelayMsgDlg(parent);
        if (!box->Create(kCloudDelayTemplate, parent)) {
            delete box;
            return;
        }
        // The client call that follows blocks this thread: paint now.
        ::ShowWindow(box->window(), SW_SHOWNOACTIVATE);
        ::UpdateWindow(box->window());
        g_waitBox = box;
        return;
    }
    if (!g_waitBox) return;
    CCloudDelayMsgDlg* box = g_waitBox;
    g_waitBox = nullptr;
    box->DestroyWindow();
    delete box;
}

HWND CloudStatusWindow() {
    return g_waitBox ? g_waitBox->window() : nullptr;
}

int MapCloudError(int clientCode) {
    // Only refusals are mapped: one that carries no code must not read as
    // no error, nor as a cancel where 0 stands for one.
    if (clientCode == 0) return kErrCloudRefused;
    for (const CodeMapping& m : kCodeMap)
        if (m.client == clientCode) return m.library;
    return clientCode;
}

int ClientErrorCode() {
    ICCWClient* client = Client();
    if (!client) return 0;
    const wchar_t* text = nullptr;
    const int code = client->vtbl->GetErrorCode(client, &text);
    return code ? code : client->vtbl->GetErrorCode2(client, &text);
}

} // namespace tarvo::cloud
