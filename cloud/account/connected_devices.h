// The other devices that connect to the signed-in cloud account by
// themselves, one of which the user may release.
#pragma once

#include "cloud/account/account_dialog.h"
#include "outside/ZizodIDOZ.h"

#include <commctrl.h>

#include <cstdint>

namespace tarvo::cloud {

// The result after the switch-user button.
inline constexpr int kDeviceListSwitchUser = -3;

class CCloudConnectedDeviceList : public CCloudAccountDialog {
public:
    explicit CCloudConnectedDeviceList(HWND parent);

    void OnNotify(int controlId, NMHDR* header, LRESULT& result) override;
    void OnOK() override;
    INT_PTR OnCommand(int controlId, HWND control, int notifyCode) override;
    INT_PTR OnInitDialog(HWND window, WPARAM wParam, LPARAM lParam) override;
    HBRUSH OnCtlColor(HDC dc, HWND control, int kind) override;

    // The signed-in user's name, shortened for the header.
    void SetUserName(const char* name);
    // ICCWAutoConnectDevice entries; the list stays the caller's.
    void SetDeviceList(EntityList* devices) { devices_ = devices; }
    // This PC's device id; the text is kept by pointer and must outlive the dialog.
    void SetCurrentDeviceId(const char* id) { ownDeviceId_ = id; }

    // 0, or -3 after the switch-user button.
    int result() const { return result_; }
    std::uint32_t hideSwitchUser = 0;
    std::uint32_t includeOwnDevice = 0;

    // The client whose devices are listed (the cloud client of the process
    // unless set).
    ICCWClient* client = nullptr;

private:
    void FillRows();
    void Release();

    int result_ = 0;
    HWND header_ = nullptr;
    char userName_[256] = {};
    const char* ownDeviceId_ = nullptr;
    std::uint32_t nameCut_ = 0;
    ImageListHandle images_;
    HWND list_ = nullptr;
    EntityList* devices_ = nullptr;
    int selected_ = -1;
};

} // namespace tarvo::cloud
