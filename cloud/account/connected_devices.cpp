#include "cloud/account/connected_devices.h"

#include "cloud/account/account_text.h"
#include "cloud/client/cloud_text.h"
#include "cloud/account/account_list.h"
#include "cloud/account/name_cut.h"
#include "cloud/pin/pin_rule.h"
#include "cloud/client/cloud_client.h"
#include "foundation/error_report.h"
#include "resources/cloud_account_ids.h"

#include <cstring>
#include <memory>
#include <string>

namespace tarvo::cloud {

namespace {

constexpr int kRowHeight = 25;
constexpr int kColumnWidth = 96;
constexpr int kIdColumn = 4;
constexpr int kSizedColumn = 3;
constexpr std::size_t kDeviceIdBytes = 1023;
constexpr std::size_t kCellBytes = 255;
constexpr std::size_t kLongNameBytes = 10;
constexpr char kHeaderTail[] = "님의 클라우드 서비스입니다.";
constexpr char kAskRelease[] = "해당 기기에\n클라우드 자동연결을\n해제 하시겠습니까?";
constexpr char kReleased[] = "해당 기기\n클라우드 자동연결을\n해제하였습니다.";
constexpr char kReleaseFailed[] = "자동연결 해제에 실패 하였습니다.\n잠시 후 다시 시도해 주십시오.";
constexpr char kReleaseLog[] = "CloudConnectedDeviceCheck / ccwc->deleteAutoConnect() error";

constexpr ListColumn kColumns[5] = {{"하드웨어 모델", kColumnWidth, LVCFMT_LEFT},
                                    {"플랫폼 버전", kColumnWidth, LVCFMT_LEFT},
                                    {"기기 별칭", kColumnWidth, LVCFMT_LEFT},
                                    {"서비스 명", kColumnWidth, LVCFMT_LEFT},
                                    {" ", 0, LVCFMT_LEFT}};

constexpr ButtonSkin kButtons[] = {
    {IDC_CA_DL_CLOSE, IDB_CA_CLOSE, 42, 42, kCloudBackground},
    {IDC_CA_DL_SWITCH_USER, IDB_CA_SWITCH_USER, 101, 33, kCloudBackground},
    {IDC_CA_DL_CANCEL, IDB_CA_CANCEL, 128, 48, kCloudBackground},
    {IDC_CA_DL_RELEASE, IDB_CA_RELEASE, 257, 48, kCloudBackground},
};
constexpr TextSkin kTexts[] = {{IDC_CA_DL_HEADER, kCloudTextAmber, kCloudBackground}};

} // namespace

CCloudConnectedDeviceList::CCloudConnectedDeviceList(HWND parent)
    : CCloudAccountDialog(IDD_CA_DEVICE_LIST, parent) {}

void CCloudConnectedDeviceList::SetUserName(const char* name) {
    nameCut_ = CutCloudUserName(name, userName_, sizeof userName_) ? 1 : 0;
}

INT_PTR CCloudConnectedDeviceList::OnInitDialog(HWND window, WPARAM wParam, LPARAM lParam) {
    CDialogSet::OnInitDialog(window, wParam, lParam);
    if (!client) client = Client();
    SetPicture(IDC_CA_DL_PIC_TITLE, IDB_CA_DEVICE_TITLE);
    list_ = item(IDC_CA_DL_LIST);
    images_ = SetUpAccountList(list_, kRowHeight, kColumns);
    SetFont(IDC_CA_DL_LIST, MakeFont(12, FW_NORMAL));
    if (devices_) FillRows();
    if (ListRows(list_) > 0) {
        // Fitted to its texts, but never narrower than the other columns,
        // so that its title is never cut.
        ::SendMessageA(list_, LVM_SETCOLUMNWIDTH, kSizedColumn, LVSCW_AUTOSIZE);
        if (::SendMessageA(list_, LVM_GETCOLUMNWIDTH, kSizedColumn, 0) < kColumnWidth)
            ::SendMessageA(list_, LVM_SETCOLUMNWIDTH, kSizedColumn, kColumnWidth);
        SelectListRow(list_, 0);
        selected_ = 0;
    }
    ::SetFocus(list_);
    header_ = item(IDC_CA_DL_HEADER);
    SetFont(IDC_CA_DL_HEADER, MakeFont(12, FW_BOLD));
    std::string header = userName_;
    if (std::strlen(userName_) >= kLongNameBytes && nameCut_) header += kCutMark;
    header += kHeaderTail;
    ::SetWindowTextA(header_, header.c_str());
    if (hideSwitchUser == 1) {
        ::EnableWindow(item(IDC_CA_DL_SWITCH_USER), FALSE);
        ::ShowWindow(item(IDC_CA_DL_SWITCH_USER), SW_HIDE);
    }
    return 1;
}

void CCloudConnectedDeviceList::FillRows() {
    ::SendMessageA(list_, LVM_DELETEALLITEMS, 0, 0);
    const int count = devices_->vtbl->Count(devices_);
    for (int i = 0; i < count; ++i) {
        auto* device = reinterpret_cast<ICCWAutoConnectDevice*>(devices_->vtbl->At(devices_, i));
        if (!device) continue;
        const std::string id = ToAnsi(device->vtbl->GetDeviceId(device), kDeviceIdBytes + 1);
        const bool own = ownDeviceId_ && id == ownDeviceId_;
        if (own && includeOwnDevice != 1) continue;
        const std::string cells[4] = {ToAnsi(device->vtbl->GetModel(device), kCellBytes + 1),
                                      ToAnsi(device->vtbl->GetPlatformVersion(device), kCellBytes + 1),
                                      ToAnsi(device->vtbl->GetAlias(device), kCellBytes + 1),
                                      ToAnsi(device->vtbl->GetServiceName(device), kCellBytes + 1)};
        const int at = AddListRow(list_, cells[0].c_str());
        if (at < 0) continue;
        for (int c = 1; c < 4; ++c) SetListCell(list_, at, c, cells[c].c_str());
        SetListCell(list_, at, kIdColumn, id.c_str());
    }
}

void CCloudConnectedDeviceList::Release() {
    if (selected_ < 0) return;
    char id[kDeviceIdBytes + 1] = {};
    GetListCell(list_, selected_, kIdColumn, id, sizeof id);
    const std::wstring wideId = WideText(id, kDeviceIdBytes);
    if (AskCloudComment(window_, kAskRelease, kCommentIconInfo, true) != kCloudDialogDone) return;
    ICCWClient* c = client;
    const bool released = c && c->vtbl->deleteAutoConnect(c, wideId.c_str()) != 0;
    if (released) {
        AskCloudComment(window_, kReleased, kCommentIconInfo, false);
        ::SendMessageA(list_, LVM_DELETEITEM, static_cast<WPARAM>(selected_), 0);
        selected_ = -1;
        return;
    }
    AskCloudComment(window_, kReleaseFailed, kCommentIconInfo, false);
    int code = 0;
    if (c) {
        code = c->vtbl->GetErrorCode(c, nullptr);
        if (code == 0) code = c->vtbl->GetErrorCode2(c, nullptr);
    }
    ReportFailure(kCompInterface, MapCloudError(code), kReleaseLog);
}

void CCloudConnectedDeviceList::OnOK() {
    Release();
}

INT_PTR CCloudConnectedDeviceList::OnCommand(int controlId, HWND, int) {
    switch (controlId) {
    case IDC_CA_DL_CLOSE:
    case IDC_CA_DL_CANCEL:
        CCloudAccountDialog::OnCancel();
        return 1;
    case IDC_CA_DL_SWITCH_USER:
        result_ = kDeviceListSwitchUser;
        CCloudAccountDialog::OnCancel();
        return 1;
    case IDC_CA_DL_RELEASE:
        Release();
        return 1;
    default:
        return 0;
    }
}

void CCloudConnectedDeviceList::OnNotify(int controlId, NMHDR* header, LRESULT& result) {
    result = 0;
    if (controlId != IDC_CA_DL_LIST || !header) return;
    if (FollowListClicks(list_, header, selected_)) Release();
}

HBRUSH CCloudConnectedDeviceList::OnCtlColor(HDC dc, HWND control, int kind) {
    if (HBRUSH brush = SkinColour(dc, control, kind, kCloudBackground, kButtons, kTexts)) return brush;
    return CCloudAccountDialog::OnCtlColor(dc, control, kind);
}

} // namespace tarvo::cloud
