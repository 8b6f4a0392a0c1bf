// What the media layer asks of the dialogs.
#include "ui/media/media_prompts.h"
#include "media/upcalls.h"
#include "ui/framework/delay_msg_dlg.h"
#include "ui/prompts/api_sign_passwd.h"
#include "ui/prompts/get_card_pin.h"

#include "resources/ids.h"

namespace tarvo {

int PromptCertificatePassword(HWND parent, const char* caption, int pinMode, CAnsiString& out) {
    out.SecureEmpty();
    CApiSignPasswd dialog(parent);
    if (caption && *caption) dialog.caption = caption;
    dialog.SetPinMode(pinMode);
    if (dialog.DoModal() != kDialogAccepted) return kPromptCancelled;
    out = dialog.password;
    return kPromptAccepted;
}

int PromptMediaPin(HWND parent, int tokenMode, CAnsiString& out) {
    out.SecureEmpty();
    CGetCardPin dialog(parent);
    dialog.SetTokenMode(tokenMode);
    if (dialog.DoModal() != kDialogAccepted) return kPromptCancelled;
    out = dialog.pin;
    return kPromptAccepted;
}

void* OpenDelayMessage(const char* text, HWND parent) {
    auto* window = new CDelayMsgDlg(text, parent);
    if (window->Create(IDD_DELAY_MESSAGE, parent)) {
        // The caller blocks in its work next and pumps no messages: show the
        // window and paint it, text included, before that.
        ::ShowWindow(window->window(), SW_SHOWNOACTIVATE);
        ::RedrawWindow(window->window(), nullptr, nullptr,
                       RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW | RDW_ALLCHILDREN);
        return window;
    }
    delete window;
    return nullptr;
}

void CloseDelayMessage(void* window) {
    auto* dialog = static_cast<CDelayMsgDlg*>(window);
    if (!dialog) return;
    dialog->DestroyWindow();
    delete dialog;
}

HWND DelayMessageWindow(void* window) {
    return window ? static_cast<CDelayMsgDlg*>(window)->window() : nullptr;
}

} // namespace tarvo
