// The registration-number prompt of the identity checks.
#include "media/upcalls.h"
#include "operations/keys/keys.h"
#include "ui/lifecycle/number_dialogs.h"

namespace tarvo {

int AskRegistrationNumber(CAnsiString& number) {
    number.SecureEmpty();
    CGetSSNDlg dialog(nullptr);
    if (dialog.DoModal() != kDialogAccepted) return kPromptCancelled;
    number = dialog.GetSSN();
    return kPromptAccepted;
}

} // namespace tarvo
