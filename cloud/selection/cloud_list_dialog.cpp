#include "cloud/selection/cloud_list_dialog.h"

#include "cloud/client/cloud_client.h"
#include "cloud/client/cloud_text.h"
#include "cloud/dialogs/cloud_comment.h"
#include "cloud/operations/cloud_session.h"
#include "cloud/pin/keypad_pin.h"
#include "cloud/pin/new_pin_dialog.h"
#include "cloud/pin/pin_dialog.h"
#include "cloud/pin/pin_rule.h"
#include "foundation/error_report.h"
#include "foundation/environment.h"
#include "foundation/expiry.h"
#include "foundation/registry.h"
#include "foundation/secret.h"
#include "foundation/settings.h"
#include "resources/cloud_selection_ids.h"
#include "ui/lifecycle/password_change.h"

#include <cstring>
#include <string>

namespace tarvo::cloud {

namespace {

enum Column : int {
    kColHolder = 0,
    kColUsage = 1,
    kColDate = 2,
    kColOwner = 3,
    kColCertId = 4,
    kColOrganisation = 5,
    kColShortText = 6,
    kColSubjectDn = 7,
    kColPolicy = 8,
    kColLock = 9,
    kColumnCount = 10,
};

constexpr int kWideListRows = 9;
constexpr int kUploadWidth = 465;
constexpr int kUploadHeight = 53;
constexpr COLORREF kSelectedRowColour = 0xD6780F;
constexpr int kListFontHeight = 12;
constexpr int kShownHolderLimit = 28;
constexpr std::size_t kRecentDnMax = 512;
constexpr const char kDeleteQuestion[] =
    "인증서를 삭제하시면,\n클라우드에 보관된 인증서가 영구적으로\n삭제됩니다.\n삭제 하시겠습니까?";

ICCWClient* C() {
    return Client();
}

// Column 0 cut to fit the drawn row: 26 bytes and "...", or 25 when the cut
// would split a double-byte character.
std::string ShownHolder(const std::string& text) {
    if (text.size() <= static_cast<std::size_t>(kShownHolderLimit)) return text;
    std::size_t keep = 0;
    while (keep < 26) {
        const std::size_t step = static_cast<unsigned char>(text[keep]) >= 0x80 ? 2 : 1;
        if (keep + step > 26) break;
        keep += step;
    }
    return text.substr(0, keep) + "...";
}

struct Credential {
    CertBlob* blob;
    std::uint8_t* store;
};

// Copies an unprotected blob into a credential buffer; false when it does
// not fit (nothing is copied then).
bool TakeBlob(CertBlob& target, std::uint8_t* store, const std::uint8_t* data, std::uint32_t length) {
    if (length > kCloudCredentialBytes) return false;
    target.data = store;
    target.length = length;
    if (length) std::memcpy(store, data, length);
    return true;
}

} // namespace

CCommonCloudCertSetSelect::CCommonCloudCertSetSelect(HWND parent) : CDialogSet(IDD_CLOUD_CERT_LIST, parent) {}

void CCommonCloudCertSetSelect::SetCertList(EntityList* list) {
    entries_ = list;
}

void CCommonCloudCertSetSelect::SetUserName(const char* name) {
    nameCut_ = CutCloudUserName(name ? name : "", userName_.data(), userName_.size()) ? 1 : 0;
}

int CCommonCloudCertSetSelect::rowCount() const {
    return list_ ? ListView_GetItemCount(list_) : 0;
}

void CCommonCloudCertSetSelect::ClearCredentials() {
    for (auto& store : credentialStore_) store.clear();
    for (CertBlob* blob : {&keyPassword_, &signCert_, &signKey_, &kmCert_, &kmKey_}) *blob = CertBlob{};
}

CAnsiString CCommonCloudCertSetSelect::RowText(int row, int column) const {
    char text[1024] = {};
    ListView_GetItemText(list_, row, column, text, sizeof(text));
    return CAnsiString(text);
}

int CCommonCloudCertSetSelect::RowImage(int row) const {
    LVITEMA item{};
    item.mask = LVIF_IMAGE;
    item.iItem = row;
    if (!ListView_GetItem(list_, &item)) return -1;
    return item.iImage;
}

void CCommonCloudCertSetSelect::SelectAndFocus(int row) {
    ListView_SetItemState(list_, row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    selectedRow_ = row;
}

INT_PTR CCommonCloudCertSetSelect::OnInitDialog(HWND window, WPARAM wParam, LPARAM lParam) {
    CDialogSet::OnInitDialog(window, wParam, lParam);
    list_ = item(IDC_CLOUD_LIST_VIEW);
    header_ = item(IDC_CLOUD_LIST_HEADER);
    uploadButton_ = item(IDC_CLOUD_LIST_UPLOAD);
    images_.reset(ImageList_Create(32, 32, ILC_COLOR24 | ILC_MASK, 3, 0));
    for (WORD id : {WORD{IDB_CLOUD_ROW_NORMAL}, WORD{IDB_CLOUD_ROW_EXPIRED}, WORD{IDB_CLOUD_ROW_WARNING}}) {
        const GdiHandle<HBITMAP> bitmap{::LoadBitmapA(ui::DialogModule(), MAKEINTRESOURCEA(id))};
        ImageList_AddMasked(images_.get(), bitmap.get(), RGB(255, 0, 255));
    }
    ImageList_SetBkColor(images_.get(), CLR_NONE);
    ListView_SetImageList(list_, images_.get(), LVSIL_SMALL);
    ListView_SetExtendedListViewStyle(list_, LVS_EX_FULLROWSELECT);

    rowCount_ = entries_ ? entries_->vtbl->Count(entries_) : 0;
    const bool wide = rowCount_ >= kWideListRows;
    const int widths[kColumnCount] = {220, 80, wide ? 90 : 105, wide ? 50 : 45, 0, 0, 0, 0, 0, 0};
    for (int i = 0; i < kColumnCount; ++i) {
        LVCOLUMNA column{};
        column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
        column.fmt = (i == kColUsage || i == kColOwner) ? LVCFMT_CENTER : LVCFMT_LEFT;
        column.cx = widths[i];
        column.pszText = const_cast<char*>(" ");
        column.iSubItem = i;
        ListView_InsertColumn(list_, i, &column);
    }
    listFont_ = KeepGdiObject(MakeCloudFont(kListFontHeight, FW_BOLD));
    ::SendMessageA(list_, WM_SETFONT, reinterpret_cast<WPARAM>(listFont_), TRUE);

    if (entries_) {
        FillCertList(rowCount_);
        if (rowCount() > 0) SelectAndFocus(0);
    }
    ::SetFocus(list_);
    ApplyListFilters();

    ::SendMessageA(header_, WM_SETFONT, reinterpret_cast<WPARAM>(listFont_), TRUE);
    std::string title = userName_.data();
    if (nameCut_) title += "···";
    title += "님의 클라우드 서비스입니다.";
    ::SetWindowTextA(header_, title.c_str());

    if (mode == kListUse) {
        // The button takes its picture's size, centred, whatever a dialog
        // unit comes to with the template's font.
        RECT client{};
        RECT button{};
        ::GetClientRect(window_, &client);
        ::GetWindowRect(uploadButton_, &button);
        ::MapWindowPoints(nullptr, window_, reinterpret_cast<POINT*>(&button), 2);
        ::SetWindowPos(uploadButton_, nullptr, (client.right - kUploadWidth) / 2, button.top, kUploadWidth,
                       kUploadHeight, SWP_NOZORDER | SWP_NOACTIVATE);
        ::EnableWindow(uploadButton_, TRUE);
        ::ShowWindow(uploadButton_, SW_SHOW);
    }
    return FALSE;
}

void CCommonCloudCertSetSelect::FillCertList(int count) {
    ListView_DeleteAllItems(list_);
    char recent[kRecentDnMax + 1] = {};
    if (const RegKey key = RegOpenConfigKey(kConfigKeyPath, kConfigSubkey))
        RegGetString(key.get(), "RECENT_USED_CERTDN", recent, "", kRecentDnMax);
    bool recentActive = recent[0] != '\0';
    int remembered = -1;
    int position = 0;
    for (int i = 0; i < count;) {
        auto* entry = reinterpret_cast<ICCWCertInfo*>(entries_->vtbl->At(entries_, i));
        const bool leftOut = !entry || (mode != kListUse && entry->vtbl->IsDelegated(entry));
        if (recentActive && remembered < 0) {
            char dn[1024];
            if (entry) NarrowText(entry->vtbl->GetSubjectDN(entry), dn, sizeof(dn));
            if (!leftOut && dn[0] && StrFindNoCase(recent, dn) != 0) {
                AddCertRow(i, 0);
                remembered = i;
                position = 1;
                i = i == 0 ? 1 : 0;
                continue;
            }
        } else if (!leftOut && i != remembered) {
            AddCertRow(i, position++);
        }
        if (i == count - 1 && rowCount() == 0 && recentActive) {
            recentActive = false;
            i = 0;
            continue;
        }
        ++i;
    }
}

void CCommonCloudCertSetSelect::AddCertRow(int entryIndex, int rowPosition) {
    auto* entry = reinterpret_cast<ICCWCertInfo*>(entries_->vtbl->At(entries_, entryIndex));
    if (!entry) return;
    char subject[1024], validity[40], issuer[512], policy[256], certId[1024], shortText[64], lock[8];
    NarrowText(entry->vtbl->GetSubjectDN(entry), subject, sizeof(subject));
    NarrowText(entry->vtbl->GetValidityEnd(entry), validity, sizeof(validity));
    NarrowText(entry->vtbl->GetIssuerDN(entry), issuer, sizeof(issuer));
    NarrowText(entry->vtbl->GetPolicyOids(entry), policy, sizeof(policy));
    NarrowText(entry->vtbl->GetCertId(entry), certId, sizeof(certId));
    NarrowText(entry->vtbl->GetExtraText(entry), shortText, sizeof(shortText));
    NarrowText(entry->vtbl->GetLockFlag(entry), lock, sizeof(lock));

    const int expiry = CheckCertExpiry(validity, subject);
    const int image = expiry == 1                     ? warningImage_
                      : (expiry == 2 || expiry == -1) ? expiredImage_
                                                      : normalImage_;
    const CAnsiString holderText = TextBetween(subject, "cn=", ",ou=");
    std::string holder = "  ";
    if (!holderText.IsEmpty()) holder += holderText.GetBuffer();
    std::string usage = GetCertUsageName(policy);
    if (entry->vtbl->IsThreeYear(entry)) usage += "(3년)";
    const std::string date = std::string(validity).substr(0, 10);
    const CAnsiString orgText = TextBetween(issuer, "o=", ",c=");
    const std::string organisation = orgText.IsEmpty() ? "" : orgText.GetBuffer();

    LVITEMA row{};
    row.mask = LVIF_TEXT | LVIF_IMAGE;
    row.iItem = rowPosition;
    row.pszText = holder.data();
    row.iImage = image;
    const int at = ListView_InsertItem(list_, &row);
    if (at < 0) return;
    const std::string texts[kColumnCount] = {
        holder, usage,        date,      entry->vtbl->IsDelegated(entry) ? "수임" : "본인",
        certId, organisation, shortText, subject,
        policy, lock};
    for (int column = 1; column < kColumnCount; ++column)
        ListView_SetItemText(list_, at, column, const_cast<char*>(texts[column].c_str()));
    ListView_RedrawItems(list_, at, at);
}

void CCommonCloudCertSetSelect::ApplyListFilters() {
    const char* filter = Settings.policyFilter.GetBuffer();
    if (filter && *filter) {
        for (int row = 0; row < rowCount();) {
            const CAnsiString policy = RowText(row, kColPolicy);
            if (policy.IsEmpty() || !IsPolicyAllowed(filter, policy))
                ListView_DeleteItem(list_, row);
            else
                ++row;
        }
    }
    if (Switches().showOnlyValid == 1) {
        for (int row = 0; row < rowCount();) {
            const CAnsiString date = RowText(row, kColDate);
            bool drop = date.IsEmpty();
            if (!drop) {
                CAnsiString end;
                end.Format("%s 23:59:59", date.GetBuffer());
                const int state = CheckExpire(end);
                drop = state == 2 || state == -1;
            }
            if (drop)
                ListView_DeleteItem(list_, row);
            else
                ++row;
        }
    }
}

void CCommonCloudCertSetSelect::EndWithCode(int code) {
    resultCode = code;
    OnCancel();
}

void CCommonCloudCertSetSelect::OnOK() {
    if (selectedRow_ < 0 || selectedRow_ >= rowCount()) return;
    const int row = selectedRow_;
    const CAnsiString subject = RowText(row, kColSubjectDn);
    if (lockHandling && RowText(row, kColLock).GetAt(0) == 'Y') {
        std::memset(dn, 0, sizeof(dn));
        CopyCut(dn, sizeof(dn), subject);
        EndWithCode(kListLocked);
        return;
    }
    if (renewalOffer && RowImage(row) == warningImage_) {
        CCloudComment2 question(window_);
        question.SetMessage(kRenewalQuestion, kCommentIconAlert);
        question.DoModal();
        if (question.result() == 0) {
            std::memset(dn, 0, sizeof(dn));
            CopyCut(dn, sizeof(dn), subject);
            EndWithCode(kListRenewalAsked);
            return;
        }
    }
    const CAnsiString holderColumn = RowText(row, kColHolder);
    const char* holder = holderColumn.GetLength() > 2 ? holderColumn.GetBuffer() + 2 : "";
    const CAnsiString date = RowText(row, kColDate);
    const CAnsiString organisation = RowText(row, kColOrganisation);
    const CAnsiString narrowId = RowText(row, kColCertId);
    wchar_t certId[1024] = {};
    if (!narrowId.IsEmpty()) ::MultiByteToWideChar(CP_ACP, 0, narrowId, -1, certId, 1023);
    CertMatch match;
    if (!match.Link(certId)) return;

    if (mode == kListDelete) {
        CCloudComment2 question(window_);
        question.SetMessage(kDeleteQuestion, kCommentIconInfo);
        question.DoModal();
        if (question.result() != 0) return;
    }
    auto pin = MakeCloudPinDialog(window_);
    savedMode_ = mode;
    pin->PinMode = mode;
    pin->LockHandledByCaller = static_cast<int>(lockHandling);
    pin->SetCloudUserName(userName_.data());
    pin->SetCertEntities(match.certificate, certId);
    pin->SetCertDisplayInfo(holder, subject, date, organisation);
    if (pin->DoModal() == kDialogAccepted) {
        if (FinishAccepted(*pin, match.certificate, subject)) {
            pin.reset();
            match.Release();
            modalResult_ = kDialogAccepted;
            CDialogSet::OnOK();
        }
        return;
    }
    const int code = pin->ResultCode;
    pin.reset();
    if (code == kListSwitchUser) {
        match.Release();
        EndWithCode(kListSwitchUser);
        return;
    }
    if (savedMode_ != 0) {
        mode = savedMode_;
        savedMode_ = 0;
    }
    match.Release();
    if (code == kErrCancelled) return;
    if (lockHandling && code == kPinCodeCertLocked) {
        std::memset(dn, 0, sizeof(dn));
        CopyCut(dn, sizeof(dn), subject);
        EndWithCode(kListLocked);
        return;
    }
    EndWithCode(code);
}

bool CCommonCloudCertSetSelect::FinishAccepted(CloudPinDialog& pin, ICCWEntity*& certificate,
                                               const char* subjectDn) {
    const bool keypad = dynamic_cast<CApiKeyPadPin*>(&pin) != nullptr;
    if (mode == kListDelete) return true;
    if (mode == kListChangePin && keypad) {
        mode = pin.PinMode;
        return true;
    }
    if (mode == kListChangePin) {
        const int changed = ChangeProvedPin(pin, certificate, subjectDn);
        if (changed < 0) EndWithCode(LastErrorCode);
        return changed == 0;
    }
    if (mode == kListDownload && !keypad) {
        CCertSignPasswdDlg password(window_);
        password.SetAskCurrentPassword(false).SetChangePassword(true).SetChangeAllowed(false);
        if (password.DoModal() != kDialogAccepted) {
            ReportFailure(kCompInterface, kErrCancelled,
                          "GetPassword, Cancel (pwd inputbox pressed cancel) ");
            pin.Pin.SecureEmpty();
            return false;
        }
        CloudBlob* protectedPin = ProtectSecret(pin.Pin.GetBuffer(), pin.Pin.GetLength());
        CloudBlob* second = ProtectSecret(password.newPassword.GetBuffer(), password.newPassword.GetLength());
        password.newPassword.SecureEmpty();
        password.confirmation.SecureEmpty();
        pin.Pin.SecureEmpty();
        EntityList* exportedList = nullptr;
        ShowCloudStatus(nullptr, true);
        const bool exported =
            C()->vtbl->exportCertificate(C(), certificate, protectedPin, second, &exportedList);
        ShowCloudStatus(nullptr, false);
        FreeSecureBlob(&protectedPin);
        FreeSecureBlob(&second);
        if (!exported || !exportedList || exportedList->vtbl->Count(exportedList) < 1) {
            if (exportedList) C()->vtbl->ReleaseEntity(C(), exportedList);
            const int code = MapCloudError(ClientErrorCode());
            ReportFailure(kCompInterface, code, "ApiSignPin / ccwc->exportCertificate error ");
            EndWithCode(code);
            return false;
        }
        exported_ = reinterpret_cast<ICCWCertificate*>(exportedList->vtbl->At(exportedList, 0));
        TakeExportedCert();
        exported_ = nullptr;
        C()->vtbl->ReleaseEntity(C(), exportedList);
        if (signKey_.length == 0) {
            ReportFailure(kCompInterface, kPinCodeStoreKeyFailed,
                          "CommonCloudCertSetSelect / exported key too long");
            EndWithCode(kPinCodeStoreKeyFailed);
            return false;
        }
        return true;
    }
    // Use, renewal, and the keypad's download: the PIN dialog fetched the set.
    CertBlob* blobs[] = {&keyPassword_, &signCert_, &signKey_, &kmCert_, &kmKey_};
    for (int i = 0; i < 5; ++i) {
        blobs[i]->data = credentialStore_[i].data();
        blobs[i]->length = 0;
    }
    if (pin.GetCredentials(&keyPassword_, &signCert_, &signKey_, &kmCert_, &kmKey_) != 0) {
        ClearCredentials();
        ReportFailure(kCompInterface, kPinCodeStoreKeyFailed,
                      "CommonCloudCertSetSelect / Cloud Cert Prikey Decrypt fail");
        EndWithCode(kPinCodeStoreKeyFailed);
        return false;
    }
    mode = pin.PinMode;
    return true;
}

void CCommonCloudCertSetSelect::TakeExportedCert() {
    ClearCredentials();
    if (!exported_) return;
    ICCWCertificate* cert = exported_;
    auto unwrap = [&](CloudBlob*(__thiscall * get)(ICCWCertificate*, CloudBlob*), CertBlob& target,
                      std::uint8_t* store, bool sealed) {
        CloudBlob raw{};
        get(cert, &raw);
        if (!sealed) return TakeBlob(target, store, raw.data, raw.length);
        CloudBlob* open = UnprotectSecret(&raw);
        const bool ok = open && TakeBlob(target, store, open->data, open->length);
        FreeSecureBlob(&open);
        return ok;
    };
    bool ok = unwrap(cert->vtbl->GetKeyPassword, keyPassword_, credentialStore_[0].data(), true) &&
              unwrap(cert->vtbl->GetSignKey, signKey_, credentialStore_[2].data(), true) &&
              unwrap(cert->vtbl->GetSignCert, signCert_, credentialStore_[1].data(), false);
    CloudBlob km{};
    cert->vtbl->GetKmCert(cert, &km);
    if (ok && km.length > 0)
        ok = unwrap(cert->vtbl->GetKmKey, kmKey_, credentialStore_[4].data(), true) &&
             TakeBlob(kmCert_, credentialStore_[3].data(), km.data, km.length);
    // A value longer than its buffer is refused whole, not cut.
    if (!ok) ClearCredentials();
}

void CCommonCloudCertSetSelect::GetSelectedCertData(CertBlob* keyPassword, CertBlob* signCert,
                                                    CertBlob* signKey, CertBlob* kmCert, CertBlob* kmKey) {
    auto copy = [](const CertBlob& from, CertBlob* to) {
        if (!to || !to->data) return;
        to->length = from.length;
        if (from.length) std::memcpy(to->data, from.data, from.length);
    };
    copy(keyPassword_, keyPassword);
    copy(signCert_, signCert);
    copy(signKey_, signKey);
    if (kmCert_.length > 0) {
        copy(kmCert_, kmCert);
        copy(kmKey_, kmKey);
    }
    ClearCredentials();
}

INT_PTR CCommonCloudCertSetSelect::OnCommand(int controlId, HWND, int) {
    switch (controlId) {
    case IDC_CLOUD_LIST_OK:
        OnOK();
        return 1;
    case IDC_CLOUD_LIST_CANCEL:
    case IDC_CLOUD_LIST_CLOSE:
    case IDCANCEL:
        OnCancel();
        return 1;
    case IDOK:
        OnOK();
        return 1;
    case IDC_CLOUD_LIST_SWITCH_USER:
        EndWithCode(kListSwitchUser);
        return 1;
    case IDC_CLOUD_LIST_UPLOAD:
        EndWithCode(kListUpload);
        return 1;
    default:
        return 0;
    }
}

void CCommonCloudCertSetSelect::OnCancel() {
    if (resultCode == 0 || resultCode == kErrCancelled) {
        resultCode = kErrCancelled;
        LogErrorReport(kCompInterface, kErrCancelled, "CommonCloudCertSetSelect / User CanCel ");
    }
    CDialogSet::OnCancel();
}

void CCommonCloudCertSetSelect::OnLButtonDown(UINT keyFlags, int x, int y) {
    DragDialogOnLButtonDown(*this, keyFlags, x, y);
}

void CCommonCloudCertSetSelect::OnNotify(int controlId, NMHDR* header, LRESULT& result) {
    if (controlId != IDC_CLOUD_LIST_VIEW || !header) return;
    LRESULT answer = 0;
    switch (header->code) {
    case LVN_ITEMCHANGED: {
        const auto* change = reinterpret_cast<NMLISTVIEW*>(header);
        if (change->iItem >= 0 && (change->uChanged & LVIF_STATE) && change->uNewState != 0)
            selectedRow_ = change->iItem;
        break;
    }
    case NM_CLICK: {
        const auto* click = reinterpret_cast<NMITEMACTIVATE*>(header);
        if (click->iItem >= 0)
            selectedRow_ = click->iItem;
        else if (rowCount() > 0)
            SelectAndFocus(0);
        break;
    }
    case NM_DBLCLK: {
        const auto* click = reinterpret_cast<NMITEMACTIVATE*>(header);
        if (click->iItem >= 0) {
            selectedRow_ = click->iItem;
            OnOK();
        }
        break;
    }
    case LVN_BEGINDRAG:
    case NM_SETFOCUS:
    case NM_KILLFOCUS:
        IgnoreNotify(header, answer);
        break;
    case NM_CUSTOMDRAW: {
        auto* draw = reinterpret_cast<NMLVCUSTOMDRAW*>(header);
        if (draw->nmcd.dwDrawStage == CDDS_PREPAINT)
            answer = CDRF_NOTIFYITEMDRAW;
        else if (draw->nmcd.dwDrawStage == CDDS_ITEMPREPAINT)
            answer = DrawSelectedRow(draw);
        break;
    }
    default:
        return;
    }
    ::SetWindowLongPtrA(window_, DWLP_MSGRESULT, answer);
    result = TRUE;
}

LRESULT CCommonCloudCertSetSelect::DrawSelectedRow(NMLVCUSTOMDRAW* draw) {
    const int row = static_cast<int>(draw->nmcd.dwItemSpec);
    const UINT state = ListView_GetItemState(list_, row, LVIS_SELECTED | LVIS_FOCUSED);
    if ((state & (LVIS_SELECTED | LVIS_FOCUSED)) != (LVIS_SELECTED | LVIS_FOCUSED)) return CDRF_DODEFAULT;
    HDC dc = draw->nmcd.hdc;
    RECT bounds{};
    ListView_GetItemRect(list_, row, &bounds, LVIR_BOUNDS);
    bounds.left += 2;
    bounds.bottom -= 1;
    ::FillRect(dc, &bounds, GdiHandle<HBRUSH>{::CreateSolidBrush(kSelectedRowColour)}.get());
    const int image = RowImage(row);
    ImageList_Draw(images_.get(), image < 0 ? normalImage_ : image, dc, bounds.left, bounds.top,
                   ILD_TRANSPARENT);
    HGDIOBJ oldFont = ::SelectObject(dc, listFont_);
    ::SetTextColor(dc, RGB(255, 255, 255));
    ::SetBkMode(dc, TRANSPARENT);
    const int top = bounds.top + 10;
    const int left = bounds.left - 2;
    const CAnsiString holderColumn = RowText(row, kColHolder);
    const std::string holder = ShownHolder(holderColumn.IsEmpty() ? "" : holderColumn.GetBuffer());
    const CAnsiString usage = RowText(row, kColUsage);
    const CAnsiString date = RowText(row, kColDate);
    const CAnsiString owner = RowText(row, kColOwner);
    ::TextOutA(dc, left + 34, top, holder.c_str(), static_cast<int>(holder.size()));
    if (!usage.IsEmpty())
        ::TextOutA(dc, left + (usage.GetLength() > 4 ? 228 : 244), top, usage, usage.GetLength());
    if (!date.IsEmpty()) ::TextOutA(dc, left + 303, top, date, date.GetLength());
    if (!owner.IsEmpty())
        ::TextOutA(dc, left + (rowCount_ >= kWideListRows ? 400 : 410), top, owner, owner.GetLength());
    ::SelectObject(dc, oldFont);
    return CDRF_SKIPDEFAULT;
}

HBRUSH CCommonCloudCertSetSelect::Brush(COLORREF colour) {
    HBRUSH& brush = colour == kCloudBackground ? backBrush_ : whiteBrush_;
    if (!brush) brush = KeepGdiObject(MakeCloudBrush(colour));
    return brush;
}

HBRUSH CCommonCloudCertSetSelect::OnCtlColor(HDC dc, HWND control, int kind) {
    const int id = control ? ::GetDlgCtrlID(control) : 0;
    if (kind == kCtlColorDialog) {
        ::SetBkColor(dc, kCloudBackground);
        return Brush(kCloudBackground);
    }
    if (kind == kCtlColorStatic && id == IDC_CLOUD_LIST_HEADER) {
        ::SetTextColor(dc, kCloudTextAmber);
        ::SetBkColor(dc, kCloudBackground);
        return Brush(kCloudBackground);
    }
    if (kind == kCtlColorButton) {
        static constexpr ButtonLook kButtons[] = {
            {IDC_CLOUD_LIST_CLOSE, IDB_CLOUD_CLOSE, 42, 42, kCloudBackground},
            {IDC_CLOUD_LIST_SWITCH_USER, IDB_CLOUD_SWITCH_USER, 101, 33, kCloudBackground},
            {IDC_CLOUD_LIST_CANCEL, IDB_CLOUD_CANCEL, 128, 48, kCloudBackground},
            {IDC_CLOUD_LIST_OK, IDB_CLOUD_SELECT, 257, 48, kCloudBackground},
            {IDC_CLOUD_LIST_UPLOAD, IDB_CLOUD_UPLOAD, kUploadWidth, kUploadHeight, RGB(255, 255, 255)},
        };
        const COLORREF back = PaintButtonLook(kButtons, std::size(kButtons), dc, control);
        if (back != CLR_INVALID) return Brush(back);
    }
    return CDialogSet::OnCtlColor(dc, control, kind);
}

} // namespace tarvo::cloud
