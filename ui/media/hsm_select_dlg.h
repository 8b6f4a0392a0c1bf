// The dialog in which the user picks the PKCS#11 driver of the attached
// security token.
#pragma once

#include "media/token/driver_list.h"
#include "ui/framework/dialog_set.h"

#include <commctrl.h>

namespace tarvo {

class CHsmSelectDlg : public CDialogSet {
public:
    // The list must have been loaded (LoadDriverList); the choice receives
    // the chosen driver when the dialog ends with 1.
    CHsmSelectDlg(HWND parent, HsmDriverList& list, TokenDriverChoice& choice);

    void OnNotify(int controlId, NMHDR* header, LRESULT& result) override;
    void OnOK() override;
    void OnCancel() override;
    INT_PTR OnCommand(int controlId, HWND control, int notifyCode) override;
    INT_PTR OnInitDialog(HWND window, WPARAM wParam, LPARAM lParam) override;

    // Medium 6 (mobile USIM) lists the USIM drivers only; any other the
    // security-token drivers.
    void SetMediaType(int mode) { list_.usimMode = mode == TV_MEDIUM_USIM ? 1 : 0; }

    // Takes the selected row's driver when it is usable: 1, else 0.
    int OnSelectDriver();

private:
    void InsertRows();
    void OpenInstallPage();
    const HsmDriverRecord* RecordOfRow(int row) const;

    HsmDriverList& list_;
    TokenDriverChoice& choice_;
    HWND listView_ = nullptr;
    HWND status_ = nullptr;
    HWND ok_ = nullptr;
    ImageListHandle images_;
};

// The dialog over a loaded list, answering RunTokenDriverDialog.
int ChooseTokenDriver(HWND parent, HsmDriverList& list, TokenDriverChoice& choice);

} // namespace tarvo
