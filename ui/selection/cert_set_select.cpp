#include "ui/selection/cert_set_select.h"

#include "foundation/error_report.h"
#include "foundation/expiry.h"
#include "foundation/records.h"
#include "foundation/registry.h"
#include "foundation/scoped_value.h"
#include "foundation/secret.h"
#include "foundation/settings.h"
#include "foundation/upcalls.h"
#include "media/status_bar.h"
#include "resources/ids.h"
#include "resources/selection_ids.h"
#include "ui/framework/caps_lock_warning.h"
#include "ui/framework/text_pair.h"
#include "ui/framework/transparent_bitmap.h"
#include "ui/lifecycle/viewer.h"
#include "ui/selection/install_page.h"

#include <commdlg.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace tarvo {

namespace {

constexpr UINT_PTR kHoverTimer = 100;
constexpr UINT kHoverMs = 100;
constexpr int kMaxHoverRows = 8;
constexpr char kButtonProp[] = "TarvoSelectDialog";
constexpr int kButtonW = 78;
constexpr int kButtonH = 72;
enum MoreMediaEntry : UINT { kMenuUsim = 100, kMenuBrowse = 101 };
constexpr int kNoticeDx = 110;
constexpr int kNoticeDy = 240;
constexpr std::size_t kBrowsedFileMax = 2048;
// Kit 7 modules too old to clear an edit leave the previous row's text in it.
constexpr char kKit7UpgradeNotice[] = "키보드 보안모듈 업그레이드가 필요합니다.\n 이용시 인증서 "
                                      "비밀번호 검증오류가 발생할 수 있습니다.";
constexpr char kSupportPhone[] = "1588-0000";

// The medium each of the first four kinds shows.
constexpr std::uint8_t kKindMedium[kKindMore] = {TV_MEDIUM_HARDDISK, TV_MEDIUM_DISKETTE, TV_MEDIUM_SMARTCARD,
                                                 TV_MEDIUM_PKCS11};
const TextPair kMediaLabels[kKindCount] = {
    {"하드디스크", "Hard Disk"}, {"이동식디스크", "Removable Disk"},
    {"저장토큰", "Smart Card"},  {"보안토큰", "HSM"},
    {"찾아보기", "Browser"},
};
const TextPair kColumns[4] = {
    {"가입자명", "User Name"}, {"만료일", "Expired"}, {"정책등급", "Policy"}, {"발급기관", "Issuer"}};
constexpr int kColumnWidths[4] = {150, 75, 73, 75};
constexpr int kColumnMargin = 14;
constexpr int kRowIconSize = 16;

// The first letter of a medium's switch under "pkiclient" ("t" when unset).
char SwitchLetter(const char* name) {
    char value[16] = {};
    if (const RegKey key = RegOpenConfigKey(kConfigKeyPath, kConfigSubkey))
        RegGetString(key.get(), name, value, "t", sizeof(value) - 1);
    return value[0];
}

const char* SwitchOf(std::uint8_t code) {
    switch (code) {
    case TV_MEDIUM_SMARTCARD:
        return "USE_SMARTCARD";
    case TV_MEDIUM_DISKETTE:
    case TV_MEDIUM_REMOVABLE:
        return "USE_DISKETTE";
    case TV_MEDIUM_PKCS11:
        return "USE_PKCS11";
    case TV_MEDIUM_USIM:
        return "USE_USIM";
    default:
        return nullptr;
    }
}

int ClassOfCode(std::uint8_t code) {
    return code == TV_MEDIUM_REMOVABLE ? kClassRemovable : MediumClassOf(code);
}

// A file of a browsed set, refused when empty or larger than any set file.
// Quietly: the key-management pair beside a set is optional.
bool ReadSmallFile(const std::string& path, SecretBytes& out) {
    out.Clear();
    const FileHandle file(::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    const DWORD size = ::GetFileSize(file.get(), nullptr);
    bool read = size != INVALID_FILE_SIZE && size > 0 && size <= kBrowsedFileMax;
    if (read) {
        out.Resize(size);
        DWORD got = 0;
        read = ::ReadFile(file.get(), out.data(), size, &got, nullptr) && got == size;
    }
    if (!read) out.Clear();
    return read;
}

// One pair of a browsed folder into its block.
void FillBrowsedBlock(CertKeySetBlock& block, const SecretBytes& certificate, const SecretBytes& key,
                      const char* dn, const std::string& folder) {
    std::memcpy(block.certificate, certificate.data(), certificate.size());
    block.certificateLength = static_cast<std::uint32_t>(certificate.size());
    std::memcpy(block.privateKey, key.data(), key.size());
    block.privateKeyLength = static_cast<std::uint32_t>(key.size());
    std::snprintf(block.subjectDn, sizeof(block.subjectDn), "%s", dn);
    std::snprintf(block.location, sizeof(block.location), "%s", folder.c_str());
    block.medium = TV_MEDIUM_BROWSED;
}

std::uint8_t ScanChoiceLowByte() {
    return static_cast<std::uint8_t>(Settings.scanByDialogChoiceValue & 0xFF);
}

} // namespace

int ViewOrderKind(std::uint8_t code) {
    const int kind = PressedKindOf(code == TV_MEDIUM_REMOVABLE ? std::uint8_t{TV_MEDIUM_DISKETTE} : code);
    return kind < 0 ? kKindMore : kind;
}

int PressedKindOf(std::uint8_t medium) {
    if (medium == TV_MEDIUM_USIM || medium == TV_MEDIUM_BROWSED) return kKindMore;
    const auto* found = std::find(std::begin(kKindMedium), std::end(kKindMedium), medium);
    return found == std::end(kKindMedium) ? -1 : static_cast<int>(found - std::begin(kKindMedium));
}

bool IsTokenRefusedOperation(std::uint32_t word) {
    const std::uint32_t op = word & kOpMask;
    return (word & kOpCarriedMark) || op == kOpIssue || op == kOpBackup || op == kOpRecover ||
           op == kOpChangePassword;
}

WORD MediaBitmapId(int kind, int state) {
    const bool english = ui::IsEnglish();
    if (kind == kKindMore && ScanChoiceLowByte() >= 2)
        return static_cast<WORD>((english ? IDB_MOBILE_ENGLISH : IDB_MOBILE_KOREAN) + state);
    return static_cast<WORD>((english ? IDB_MEDIA_ENGLISH : IDB_MEDIA_KOREAN) + 3 * kind + state);
}

CCommonCertSetSelect::CCommonCertSetSelect(CStatusBar* owner, WORD templateId, HWND parent)
    : CDialogSet(templateId, parent), owner_(owner), rows_(owner, &window_),
      kit_(*this, kSelectionKitProfile) {}

CCommonCertSetSelect::~CCommonCertSetSelect() {
    ReleaseRows();
    DestroyCapsLockNotice();
}

WORD CCommonCertSetSelect::TemplateForSettings() {
    return Settings.accessibleDialog == 1 ? IDD_CERT_SELECT_ACCESSIBLE : IDD_CERT_SELECT;
}

void CCommonCertSetSelect::CopyEngineWords(SelectionEngine* engine) {
    if (!engine) return;
    SetOperationWord(engine->operationWord);
    scanFlags_ = engine->scanFlags;
}

CCommonCertSetSelect& CCommonCertSetSelect::LoadCertSets(SelectionEngine* engine) {
    CopyEngineWords(engine);
    rows_.Load(engine, suffix_.c_str());
    return *this;
}

SD_API_CONTEXT_NEW* CCommonCertSetSelect::GetSelectedCacheContext() {
    if (!selectedNode_) return nullptr;
    CertRow* r = rows_.row(selectedRow_);
    return r ? r->context.get() : nullptr;
}

CertificateInfo* CCommonCertSetSelect::GetCertInfo(int row) {
    if (row == -1) row = selectedRow_;
    CertRow* r = rows_.row(row);
    return r ? r->info.get() : nullptr;
}

CertSetNode* CCommonCertSetSelect::GetRowNode(int row) {
    CertRow* r = rows_.row(row);
    return r ? r->node : nullptr;
}

int CCommonCertSetSelect::pressedKind() const {
    for (int k = 0; k < kKindCount; ++k)
        if (pressed_[k]) return k;
    return -1;
}

// ---- Initialisation -------------------------------------------------------

INT_PTR CCommonCertSetSelect::OnInitDialog(HWND window, WPARAM wParam, LPARAM lParam) {
    compatMode_ = ignoreCompat_ ? 0 : cert_getApiCompMode();
    edit_ = ::GetDlgItem(window, IDC_SEL_PASSWORD);
    kit_.AttachKeySaferKit(window, &edit_, 1);
    CDialogSet::OnInitDialog(window, wParam, lParam);

    std::fill(std::begin(buttons_), std::end(buttons_), nullptr);
    std::fill(std::begin(pressed_), std::end(pressed_), false);
    hover_ = -1;
    selectedRow_ = -1;
    currentMedium_ = 0;
    list_ = item(IDC_SEL_LIST);
    status_ = item(IDC_SEL_STATUS);

    HBITMAP banner = nullptr;
    if (!Settings.bannerPath.IsEmpty() &&
        ::GetFileAttributesA(Settings.bannerPath.GetBuffer()) != INVALID_FILE_ATTRIBUTES) {
        RECT rc{};
        ::GetClientRect(item(IDC_SEL_BANNER), &rc);
        banner = KeepGdiObject(static_cast<HBITMAP>(
            ::LoadImageA(nullptr, Settings.bannerPath.GetBuffer(), IMAGE_BITMAP, rc.right, rc.bottom,
                         LR_LOADFROMFILE | LR_LOADTRANSPARENT | LR_LOADMAP3DCOLORS | LR_CREATEDIBSECTION)));
    }
    if (banner)
        ::SendDlgItemMessageA(window, IDC_SEL_BANNER, STM_SETIMAGE, IMAGE_BITMAP,
                              reinterpret_cast<LPARAM>(banner));
    else
        SetPicture(IDC_SEL_BANNER, IDB_SELECTION_BANNER);

    statusText_.clear();
    ::SendMessageA(edit_, EM_LIMITTEXT, kPasswordMax, 0);
    inputContext_.Attach(edit_);
    HookPasswordEdit(edit_);

    LayoutMediaButtons();
    SetMediaButtonTexts();
    for (int k = 0; k < kKindCount; ++k) SetMediaButtonState(k, kStateNormal);

    const bool choice = Settings.scanByDialogChoice != 0;
    ::CheckDlgButton(window, IDC_SEL_SEARCH_ALL, BST_UNCHECKED);
    ::CheckDlgButton(window, IDC_SEL_RESCAN, BST_UNCHECKED);
    if (choice) ::EnableWindow(item(IDC_SEL_RESCAN), FALSE);
    EnableMediaButton(kKindMore, true);
    bool searchAllOff = compatMode_ != 0;
    if (operationWord_ & kOpOwnCaOnly) {
        searchAllOff = true;
        EnableMediaButton(kKindMore, false);
    } else if (scanFlags_ & kScanAnyCa) {
        ::CheckDlgButton(window, IDC_SEL_SEARCH_ALL, BST_CHECKED);
        searchAllOff = true;
    }
    if ((!browseEnabled_ || compatMode_) && ScanChoiceLowByte() < 2) EnableMediaButton(kKindMore, false);
    if (searchAllOff) {
        ::EnableWindow(item(IDC_SEL_SEARCH_ALL), FALSE);
        ::EnableWindow(item(IDC_SEL_SEARCH_ALL_LABEL), FALSE);
    }

    if (ui::IsEnglish()) SetEnglishTexts();
    SetCaptionText();
    CreateListColumns();

    EnableOkAndView(false);
    UpdatePasswordEdit();
    for (int k = 0; k < kKindMore; ++k) EnableMediaButton(k, false);
    // The first medium may ask for a PIN or a token login; the half-built
    // window stays out of sight until the dialog manager shows it.
    ::ShowWindow(window, SW_HIDE);

    if (!choice && (!rows_.engine() || !rows_.engine()->list)) return 1;
    ShowFirstMedium();
    ::SetTimer(window, kHoverTimer, kHoverMs, nullptr);
    if (!passwordEntry_) return 1;
    FocusPasswordOrOk();
    return 0;
}

void CCommonCertSetSelect::SetEnglishTexts() {
    static const struct {
        int id;
        const char* text;
    } kTexts[] = {
        {IDC_SEL_MEDIA_GROUP, "Storage Media List [Click the Image-Button]"},
        {IDC_SEL_SEARCH_ALL, "Search All"},
        {IDC_SEL_SEARCH_ALL_LABEL, "Certificate"},
        {IDC_SEL_RESCAN, "Re-Scan"},
        {IDOK, "&Ok(Select)"},
        {IDC_SEL_VIEW, "&View Cert..."},
        {IDCANCEL, "&Cancel(Close)"},
    };
    for (const auto& text : kTexts) SetItemText(window_, text.id, text.text);
    // The accessible template has no second label line: its one label holds both.
    if (item(IDC_SEL_PASSWORD_LABEL2)) {
        SetItemText(window_, IDC_SEL_PASSWORD_LABEL, "  Signature ");
        SetItemText(window_, IDC_SEL_PASSWORD_LABEL2, "  Password");
    } else {
        SetItemText(window_, IDC_SEL_PASSWORD_LABEL, "  Signature \n  Password");
    }
}

void CCommonCertSetSelect::SetCaptionText() {
    if (title_.IsEmpty()) {
        char caption[256] = {};
        ::GetWindowTextA(window_, caption, sizeof(caption));
        title_.Assign(caption);
        return;
    }
    if (ui::IsEnglish()) {
        ::SetWindowTextA(window_, "Certificates Listing...");
        return;
    }
    title_.Append("  (Ver 10.0.8.7)  ");
    const int kit = kit_.activeKit();
    if (kit >= 1 && kit <= kKitLast) {
        title_.Append("      \x0b ");
        title_.Append(KeySaferKitMark(kit));
    }
    ::SetWindowTextA(window_, ui::TextOf(title_));
}

void CCommonCertSetSelect::CreateListColumns() {
    images_.reset(ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 3, 0));
    const WORD ids[3] = {IDI_CERT_VALID, IDI_CERT_EXPIRED, IDI_CERT_EXPIRING};
    for (int i = 0; i < 3; ++i) {
        HICON icon = static_cast<HICON>(
            ::LoadImageA(ui::DialogModule(), MAKEINTRESOURCEA(ids[i]), IMAGE_ICON, 16, 16, 0));
        icons_[i] = ImageList_AddIcon(images_.get(), icon);
        if (icon) ::DestroyIcon(icon);
    }
    ListView_SetImageList(list_, images_.get(), LVSIL_SMALL);
    ListView_SetExtendedListViewStyle(list_, LVS_EX_FULLROWSELECT);
    for (int c = 0; c < 4; ++c) {
        LVCOLUMNA column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
        column.fmt = LVCFMT_LEFT;
        column.cx = kColumnWidths[c];
        column.pszText = const_cast<char*>(Pick(kColumns[c]));
        ::SendMessageA(list_, LVM_INSERTCOLUMNA, c, reinterpret_cast<LPARAM>(&column));
    }
    if (!ui::IsEnglish()) {
        tooltip_ = ::CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr,
                                     WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX | TTS_BALLOON, CW_USEDEFAULT,
                                     CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, window_, nullptr,
                                     ui::DialogModule(), nullptr);
        if (tooltip_) ::SendMessageA(tooltip_, TTM_SETMAXTIPWIDTH, 0, 256);
    }
}

// ---- Media buttons --------------------------------------------------------

void CCommonCertSetSelect::LayoutMediaButtons() {
    const std::uint8_t* order = Settings.deviceViewOrder;
    int position = 0;
    for (int i = 0; i < kMaxDeviceOrder && order[i] && position < kKindMore; ++i) {
        const int kind = ViewOrderKind(order[i]);
        if (kind == kKindMore || buttons_[kind]) continue;
        positionKind_[position] = kind;
        buttons_[kind] = item(IDC_SEL_MEDIA_FIRST + position);
        ++position;
    }
    positionKind_[position] = kKindMore;
    buttons_[kKindMore] = item(IDC_SEL_MEDIA_FIRST + position);
    for (int p = position + 1; p < kKindCount; ++p) {
        positionKind_[p] = -1;
        HWND unused = item(IDC_SEL_MEDIA_FIRST + p);
        ::EnableWindow(unused, FALSE);
        if (buttonMode_ == 1) ::ShowWindow(unused, SW_HIDE);
    }
    if (buttonMode_ != 1) return;
    for (int p = 0; p <= position; ++p) {
        HWND button = item(IDC_SEL_MEDIA_FIRST + p);
        ::SetPropA(button, kButtonProp, this);
        previousProc_[p] = reinterpret_cast<WNDPROC>(
            ::SetWindowLongPtrA(button, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(MediaButtonProc)));
    }
}

// Every position that shows a kind is named for it, the fifth one too, so
// that a screen reader reads one language.
void CCommonCertSetSelect::SetMediaButtonTexts() {
    for (int p = 0; p < kKindCount; ++p)
        if (positionKind_[p] >= 0)
            SetItemText(window_, IDC_SEL_MEDIA_FIRST + p, Pick(kMediaLabels[positionKind_[p]]));
}

void CCommonCertSetSelect::SetMediaButtonState(int kind, int state) {
    if (kind < 0 || kind >= kKindCount || state < kStateNormal || state > kStatePressed || !buttons_[kind])
        return;
    const UINT load = buttonMode_ == 1 ? LR_CREATEDIBSECTION
                                       : LR_CREATEDIBSECTION | LR_LOADMAP3DCOLORS | LR_LOADTRANSPARENT;
    HBITMAP bitmap = static_cast<HBITMAP>(::LoadImageA(
        ui::DialogModule(), MAKEINTRESOURCEA(MediaBitmapId(kind, state)), IMAGE_BITMAP, 0, 0, load));
    if (!bitmap) return;
    buttonBitmaps_[kind].reset(bitmap);
    if (buttonMode_ == 1) {
        PaintTransparentBitmap(buttons_[kind], bitmap, kButtonW, kButtonH);
    } else {
        GdiObject previous(reinterpret_cast<HGDIOBJ>(
            ::SendMessageA(buttons_[kind], STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap))));
        if (previous.get() == bitmap) previous.release();
    }
}

void CCommonCertSetSelect::EnableMediaButton(int kind, bool enable) {
    if (buttons_[kind]) ::EnableWindow(buttons_[kind], enable);
}

bool CCommonCertSetSelect::IsMediaButtonEnabled(int kind) const {
    return buttons_[kind] && ::IsWindowEnabled(buttons_[kind]);
}

bool CCommonCertSetSelect::IsMediumEnabled(std::uint8_t code) {
    if (const char* name = SwitchOf(code); name && SwitchLetter(name) == 'f') return false;
    const int cls = ClassOfCode(code);
    return (cls != kClassNone && rows_.classCount(cls) > 0) || Settings.scanByDialogChoice != 0;
}

const char* CCommonCertSetSelect::MediaStatusText(int kind) {
    if (kind >= kKindMore) return "";
    if (kind > 0 && SwitchLetter(SwitchOf(kKindMedium[kind])) != 't')
        return Pick({"저장매체를 사용하지 않도록 설정되어 있습니다.", "This Media is Disabled."});
    return Pick({"검색된 인증서가 없습니다.", "Any Certificate is Not found."});
}

void CCommonCertSetSelect::ShowFirstMedium() {
    const std::uint8_t* order = Settings.deviceOrder;
    const bool choice = Settings.scanByDialogChoice != 0;
    for (int i = 0; i < kMaxDeviceOrder && order[i]; ++i) {
        const int kind = ViewOrderKind(order[i]);
        if (kind == kKindMore || !IsMediumEnabled(kKindMedium[kind])) continue;
        EnableMediaButton(kind, true);
        if (currentMedium_) continue;
        if (choice && (kind == kKindStorageToken || kind == kKindSecurityToken)) continue;
        listBuilt_ = false; // the first display uses the list the engine scanned
        OnMediaButton(kind);
    }
}

void CCommonCertSetSelect::OnMediaButton(int kind) {
    static constexpr void (CCommonCertSetSelect::*kHandlers[kKindCount])() = {
        &CCommonCertSetSelect::OnHardDiskButton, &CCommonCertSetSelect::OnRemovableButton,
        &CCommonCertSetSelect::OnStorageTokenButton, &CCommonCertSetSelect::OnTokenButton,
        &CCommonCertSetSelect::ShowMoreMediaMenu};
    if (kind >= 0 && kind < kKindCount) (this->*kHandlers[kind])();
}

void CCommonCertSetSelect::ShowKindMedium(int kind) {
    const std::uint8_t code = kKindMedium[kind];
    if (currentMedium_ != code && !ShowMediumRows(code)) ShowMediumFailure(0);
}

void CCommonCertSetSelect::OnHardDiskButton() {
    ShowKindMedium(kKindHardDisk);
}

void CCommonCertSetSelect::OnRemovableButton() {
    ShowKindMedium(kKindRemovable);
}

void CCommonCertSetSelect::OnStorageTokenButton() {
    ShowKindMedium(kKindStorageToken);
}

void CCommonCertSetSelect::OnTokenButton() {
    if (currentMedium_ == TV_MEDIUM_PKCS11) return;
    if (IsTokenRefusedOperation(operationWord_)) return ShowMediumFailure(1);
    ShowKindMedium(kKindSecurityToken);
}

int CCommonCertSetSelect::SelectRowsByMedium(std::uint8_t code) {
    display_ = rows_.RowsOfMedium(code);
    return static_cast<int>(display_.size());
}

int CCommonCertSetSelect::ShowMediumRows(std::uint8_t code) {
    if (inShowRows_) return 0;
    ScopedValue guard(inShowRows_, true);

    SelectionEngine* engine = rows_.engine();
    const bool usimDirect = engine && engine->usimDirect;
    if (engine && (usimDirect || Settings.scanByDialogChoice) && code != TV_MEDIUM_BROWSED) {
        const bool rebuild = listBuilt_;
        if (rebuild) rows_.Reset(false);
        RemoveHoverTexts();
        ListView_DeleteAllItems(list_);
        const std::uint32_t flags = ScanFlagsOfMedium(code);
        if (!flags) return 0;
        ScopedValue mediumFlags(engine->scanFlags, flags | (engine->scanFlags & 0xF0000000u));
        if (engine->result) engine->result->sign.medium = code;
        // The rows are built as at the start, so that password entry follows
        // the operation again rather than the medium shown before.
        if (code == TV_MEDIUM_USIM) {
            CallUpcall(&SelectionUpcalls::scanUsim, -1, *engine, owner_, window_);
            LoadCertSets(engine);
        } else if (rebuild) {
            // The user picked this medium: scan it even though the mode
            // otherwise leaves tokens and cards to the dialog.
            std::uint32_t noOwner = 0;
            ScopedValue pickedMedium(owner_ ? owner_->scanChoiceOverride : noOwner, 1u);
            CallUpcall(&SelectionUpcalls::scanMedium, -1, *engine, owner_, window_);
            LoadCertSets(engine);
        }
    }
    listBuilt_ = true;
    SetStatusLine("");
    EnableOkAndView(false);

    if (SelectRowsByMedium(code) == 0) return 0;
    currentMedium_ = code;
    currentItem_ = -1;
    const int kind = PressedKindOf(code >= TV_MEDIUM_REMOVABLE ? std::uint8_t{TV_MEDIUM_DISKETTE} : code);
    FillList();
    UpdatePasswordEdit();
    SelectRow(0);
    if (!usimDirect) PressKind(kind);
    ListView_SetItemState(list_, 0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    if (code == TV_MEDIUM_USIM) OnOK();
    return 1;
}

// Draws the kind pressed (-1: none) and every other one normal.
void CCommonCertSetSelect::PressKind(int kind) {
    for (int k = 0; k < kKindCount; ++k) {
        pressed_[k] = k == kind;
        SetMediaButtonState(k, pressed_[k] ? kStatePressed : kStateNormal);
    }
}

void CCommonCertSetSelect::ShowMediumFailure(int failureKind) {
    currentMedium_ = 0;
    PressKind(-1);
    RemoveHoverTexts();
    ListView_DeleteAllItems(list_);
    display_.clear();
    statusText_ =
        failureKind == 1
            ? Pick({"보안토큰은 선택하신 서비스가 제한됩니다.", "[HSM] Security token is not supported"})
            : Pick({"매체를 확인하고 다시 시도하여 주십시오.",
                    "[Failed] Please check the media, and retry ..."});
    SetStatusLine(statusText_.c_str());
    EnableOkAndView(false);
    ::SetFocus(item(IDCANCEL));
}

void CCommonCertSetSelect::ShowMoreMediaMenu() {
    HMENU menu = ::CreatePopupMenu();
    if (!menu) return;
    if (Settings.scanByDialogChoice)
        ::AppendMenuA(menu, MF_STRING, kMenuUsim, ui::IsEnglish() ? "Mobile USIM" : "모바일 유심");
    if (ScanChoiceLowByte() < 2)
        ::AppendMenuA(menu, MF_STRING, kMenuBrowse, ui::IsEnglish() ? "Browse" : "내컴퓨터");
    RECT rc{};
    ::GetWindowRect(item(IDC_SEL_MEDIA_LAST), &rc);
    const UINT chosen = ::TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, (rc.left + rc.right) / 2,
                                         (rc.top + rc.bottom) / 2, 0, window_, nullptr);
    ::DestroyMenu(menu);
    if (chosen == kMenuUsim)
        ShowUsim();
    else if (chosen == kMenuBrowse)
        BrowseCertFile();
}

void CCommonCertSetSelect::BrowseCertFile() {
    if (currentMedium_ == TV_MEDIUM_BROWSED) return;
    char file[1024] = "인증서 파일";
    char fileTitle[256] = {};
    char filter[] = "개인키 포함 (signCert.der)|signCert.der||";
    for (char& c : filter)
        if (c == '|') c = '\0';
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof(ofn);
    ofn.hwndOwner = window_;
    ofn.lpstrFilter = filter;
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof(file);
    ofn.lpstrFileTitle = fileTitle;
    ofn.nMaxFileTitle = sizeof(fileTitle);
    ofn.lpstrDefExt = "der";
    ofn.Flags = OFN_EXPLORER | OFN_ENABLESIZING | OFN_HIDEREADONLY;
    if (!::GetOpenFileNameA(&ofn) || !LoadBrowsedSet(file)) {
        SetStatusLine(
            Pick({"인증서 및 개인키 읽기에 실패하였습니다.", "reading failure, Certificate/Private-key."}));
        ShowMediumFailure(0);
    }
}

bool CCommonCertSetSelect::LoadBrowsedSet(const std::string& path) {
    SelectionEngine* engine = rows_.engine();
    const std::size_t slash = path.rfind('\\');
    if (!engine || slash == std::string::npos) return false;
    const std::string folder = path.substr(0, slash + 1);
    SecretBytes certificate, key;
    if (!ReadSmallFile(path, certificate) || !ReadSmallFile(folder + "signPri.key", key)) return false;

    CertRow& spare = rows_.Spare();
    if (!spare.context) spare.context = MakeContext();
    auto info = std::make_unique<CertificateInfo>();
    if (!ReadCertificateInfo(certificate.data(), static_cast<std::uint32_t>(certificate.size()), info.get(),
                             TV_CERTINFO_TEXTS) ||
        !ReadCertificateExtensions(certificate.data(), static_cast<std::uint32_t>(certificate.size()),
                                   info.get(), 1, TV_CERTEXT_POLICIES))
        return false;
    SD_API_CONTEXT_NEW& ctx = *spare.context;
    std::memset(&ctx, 0, sizeof(ctx));
    FillBrowsedBlock(ctx.sign, certificate, key, info->subjectDn, folder);

    CertSetNode* node = spare.node;
    if (!node) {
        for (CertSetNode* n = engine->list ? engine->list->next : nullptr; n && !node; n = n->next)
            if (n->medium == TV_MEDIUM_BROWSED) node = n;
    }
    if (!node && !(node = NewCertSetNode())) return false;
    std::free(node->subjectDn);
    std::free(node->location);
    node->keySetKind = 0;
    node->medium = TV_MEDIUM_BROWSED;
    node->subjectDn = DupText(info->subjectDn);
    node->location = DupText(info->subjectDn);
    std::snprintf(node->expiry, sizeof(node->expiry), "%.10s", info->validTo);
    const char* arc = std::strstr(info->policies, "2000");
    std::snprintf(node->policy, sizeof(node->policy), "%.19s", arc ? arc : info->policies);

    SecretBytes kmKey, kmCert;
    if (ReadSmallFile(folder + "kmPri.key", kmKey) && ReadSmallFile(folder + "kmCert.der", kmCert)) {
        FillBrowsedBlock(ctx.km, kmCert, kmKey, info->subjectDn, folder);
        ctx.keySetKind = TV_KEYSET_BOTH;
        node->keySetKind = TV_KEYSET_BOTH;
    }
    spare.info = std::move(info);
    rows_.AppendNode(node);
    rows_.SetRowNames(spare, node->subjectDn);
    selectedNode_ = node;
    selectedRow_ = rows_.SpareIndex();
    if (!ShowMediumRows(TV_MEDIUM_BROWSED)) ShowMediumFailure(0);
    return true;
}

void CCommonCertSetSelect::ShowUsim() {
    SelectionEngine* engine = rows_.engine();
    if (!engine) return;
    char module[513] = {};
    const int drivers = CallUpcall(&SelectionUpcalls::usimDrivers, 0, *engine, module, sizeof(module));
    if (drivers <= 0) {
        OpenInstallPageWindow(UsimInstallPageAddress());
        LastErrorCode = 6;
        return;
    }
    if (engine->work)
        std::snprintf(engine->work->sign.driverModule, sizeof(engine->work->sign.driverModule), "%s", module);
    if (IsTokenRefusedOperation(operationWord_)) {
        ShowMediumFailure(1);
        return;
    }
    if (currentMedium_ != TV_MEDIUM_USIM && !ShowMediumRows(TV_MEDIUM_USIM)) ShowMediumFailure(0);
}

// ---- Hover and clicks -----------------------------------------------------

int CCommonCertSetSelect::KindAtPoint(int x, int y) const {
    for (int k = 0; k < kKindCount; ++k)
        if (buttons_[k] && IsPointInControl(x, y, buttons_[k])) return k;
    return -1;
}

void CCommonCertSetSelect::RestoreStatusLine() {
    if (selectedRow_ < 0) return;
    char shown[512] = {};
    ::GetWindowTextA(status_, shown, sizeof(shown));
    if (statusText_ != shown) SetStatusLine(statusText_.c_str());
}

void CCommonCertSetSelect::SetHover(int kind) {
    if (kind == hover_) return;
    if (hover_ >= 0 && !pressed_[hover_]) SetMediaButtonState(hover_, kStateNormal);
    hover_ = kind;
    if (hover_ >= 0) SetMediaButtonState(hover_, kStateHover);
}

void CCommonCertSetSelect::OnMouseMove(UINT, int x, int y) {
    if (buttonMode_ == 1) return;
    const int kind = KindAtPoint(x, y);
    if (kind < 0) {
        RestoreStatusLine();
        SetHover(-1);
        return;
    }
    if (IsMediaButtonEnabled(kind)) {
        RestoreStatusLine();
        SetHover(pressed_[kind] ? -1 : kind);
    } else {
        SetStatusLine(kind < kKindMore ? MediaStatusText(kind)
                                       : Pick({"현재는 사용할 수 없는 기능입니다.",
                                               "This function is Not Available now."}));
        SetHover(-1);
    }
}

void CCommonCertSetSelect::OnLButtonDown(UINT, int x, int y) {
    if (buttonMode_ == 1) return;
    SetHover(-1);
    const int kind = KindAtPoint(x, y);
    if (kind >= 0 && IsMediaButtonEnabled(kind) && !pressed_[kind]) OnMediaButton(kind);
}

INT_PTR CCommonCertSetSelect::OnSetCursor(HWND window, UINT hitTest, UINT mouseMessage) {
    bool overButton = window == window_;
    for (HWND b : buttons_) overButton = overButton || (b && window == b);
    if (!overButton) {
        RestoreStatusLine();
        SetHover(-1);
    }
    return CDialogSet::OnSetCursor(window, hitTest, mouseMessage);
}

LRESULT CALLBACK CCommonCertSetSelect::MediaButtonProc(HWND button, UINT message, WPARAM wParam,
                                                       LPARAM lParam) {
    auto* self = static_cast<CCommonCertSetSelect*>(::GetPropA(button, kButtonProp));
    const int position = ::GetDlgCtrlID(button) - IDC_SEL_MEDIA_FIRST;
    if (!self || position < 0 || position >= kKindCount)
        return ::DefWindowProcA(button, message, wParam, lParam);
    const WNDPROC previous = self->previousProc_[position];
    const int kind = self->positionKind_[position];
    switch (message) {
    case WM_MOUSEMOVE:
        if (kind >= 0 && (::IsWindowEnabled(button) || kind != kKindMore))
            self->SetHover(self->pressed_[kind] ? -1 : kind);
        break;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        ::InvalidateRect(button, nullptr, FALSE);
        break;
    case WM_KEYUP:
        if (wParam == VK_TAB)
            ::SendMessageA(self->window_, WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(button), BN_CLICKED),
                           reinterpret_cast<LPARAM>(button));
        else if (wParam == VK_UP || wParam == VK_DOWN || wParam == VK_SPACE)
            ::SetFocus(self->list_);
        break;
    case WM_PAINT: {
        // The push button draws its frame; the medium's picture goes over it.
        const LRESULT result = ::CallWindowProcA(previous, button, message, wParam, lParam);
        if (kind >= 0 && self->buttonBitmaps_[kind])
            PaintTransparentBitmap(button, static_cast<HBITMAP>(self->buttonBitmaps_[kind].get()), kButtonW,
                                   kButtonH);
        if (::GetFocus() == button) {
            // Keyboard users see which medium the focus is on.
            HDC dc = ::GetDC(button);
            RECT rc{};
            ::GetClientRect(button, &rc);
            ::InflateRect(&rc, -3, -3);
            ::DrawFocusRect(dc, &rc);
            ::ReleaseDC(button, dc);
        }
        return result;
    }
    case WM_NCDESTROY:
        ::RemovePropA(button, kButtonProp);
        ::SetWindowLongPtrA(button, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
        break;
    default:
        break;
    }
    return ::CallWindowProcA(previous, button, message, wParam, lParam);
}

HBRUSH CCommonCertSetSelect::OnCtlColor(HDC dc, HWND control, int kind) {
    return CDialogSet::OnCtlColor(dc, control, kind);
}

void CCommonCertSetSelect::OnTimer(UINT_PTR id) {
    if (id == kHoverTimer) {
        ::KillTimer(window_, kHoverTimer);
        POINT cursor{};
        RECT rc{};
        ::GetCursorPos(&cursor);
        ::GetWindowRect(window_, &rc);
        if (!::PtInRect(&rc, cursor)) SetHover(-1);
        ::SetTimer(window_, kHoverTimer, kHoverMs, nullptr);
    } else if (!HandleCapsLockTimer(window_, id, CapsLockPlacement{kNoticeDx, kNoticeDy, edit_})) {
        CDialogSet::OnTimer(id);
    }
}

// ---- The list -------------------------------------------------------------

void CCommonCertSetSelect::RemoveHoverTexts() {
    if (!tooltip_) return;
    while (::SendMessageA(tooltip_, TTM_GETTOOLCOUNT, 0, 0) > 0) {
        TOOLINFOA tool{};
        tool.cbSize = sizeof(tool);
        if (!::SendMessageA(tooltip_, TTM_ENUMTOOLSA, 0, reinterpret_cast<LPARAM>(&tool))) break;
        ::SendMessageA(tooltip_, TTM_DELTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
    }
}

int CCommonCertSetSelect::hoverTextCount() const {
    return tooltip_ ? static_cast<int>(::SendMessageA(tooltip_, TTM_GETTOOLCOUNT, 0, 0)) : 0;
}

void CCommonCertSetSelect::FillList() {
    RemoveHoverTexts();
    hoverTextsOff_ = ui::IsEnglish() || display_.size() > static_cast<std::size_t>(kMaxHoverRows);
    ListView_DeleteAllItems(list_);
    for (int i = 0; i < static_cast<int>(display_.size()); ++i) AddListRow(i);
    WidenColumnsToFit();
}

// The columns start at their set widths and grow, never shrink, to the
// widest text they hold, so that no grade or issuer name is cut.
void CCommonCertSetSelect::WidenColumnsToFit() {
    const int count = static_cast<int>(display_.size());
    for (int c = 0; c < 4; ++c) {
        int widest = 0;
        char text[256];
        for (int i = 0; i < count; ++i) {
            ListView_GetItemText(list_, i, c, text, sizeof(text));
            widest = std::max(widest, ListView_GetStringWidth(list_, text));
        }
        const int needed = widest + kColumnMargin + (c == 0 ? kRowIconSize : 0);
        if (needed > ListView_GetColumnWidth(list_, c)) ListView_SetColumnWidth(list_, c, needed);
    }
}

void CCommonCertSetSelect::AddListRow(int item) {
    CertRow* r = rows_.row(display_[item]);
    if (!r) return;
    if (r->issuer == "unknown" && rows_.CreateCacheContext(display_[item]) && r->info)
        rows_.SetRowNames(*r, r->info->subjectDn, 1);
    const int mark = r->info ? CheckCertExpiry(r->info->validTo, r->info->subjectDn) : kExpiryUnreadable;
    int icon = icons_[0];
    const char* line = "▶ 유효한 인증서입니다. \n";
    if (mark == kExpiryWarning)
        icon = icons_[2], line = "▶ 유효기간이 곧 종료됩니다.\n   갱신하여 주십시오.\n";
    else if (mark == kExpiryExpired)
        icon = icons_[1], line = "▶ 유효기간이 만료되었습니다.\n";
    else if (mark == kExpiryUnreadable)
        icon = icons_[1], line = "▶ 인증서 오류입니다.\n";

    LVITEMA lv{};
    lv.mask = LVIF_TEXT | LVIF_IMAGE;
    lv.iItem = item;
    lv.iImage = icon;
    lv.pszText = const_cast<char*>(r->user.c_str());
    ::SendMessageA(list_, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&lv));
    const CertSetNode& node = *r->node;
    const std::string expiry(node.expiry, strnlen(node.expiry, sizeof(node.expiry)));
    const std::string policy(node.policy, strnlen(node.policy, sizeof(node.policy)));
    const char* grade = policy.compare(0, 3, "Key") == 0 ? (ui::IsEnglish() ? "KeyEncipher" : "암호화용")
                        : policy.empty()                 ? "invalid"
                                                         : GetPolicyGradeName(policy.c_str());
    const char* cells[3] = {expiry.c_str(), grade, r->issuer.c_str()};
    for (int c = 0; c < 3; ++c) ListView_SetItemText(list_, item, c + 1, const_cast<char*>(cells[c]));
    if (hoverTextsOff_ || !tooltip_) return;
    std::string text = line;
    text += " \n 가입자명 : " + r->user;
    text += " \n 발급일시 : " + std::string(r->info ? r->info->validFrom : "");
    text += " \n 일련번호 : " + NodeSerial(node);
    if (node.medium > TV_MEDIUM_REMOVABLE) {
        text += "\n 저장위치 : 드라이브 (";
        text += static_cast<char>(node.medium - TV_MEDIUM_REMOVABLE);
        text += ":)";
    } else if (node.medium == TV_MEDIUM_HARDDISK) {
        text += "\n 저장위치 : 드라이브 (C:)";
    }
    TOOLINFOA tool{};
    tool.cbSize = sizeof(tool);
    tool.uFlags = TTF_SUBCLASS;
    tool.hwnd = list_;
    tool.uId = static_cast<UINT_PTR>(item);
    ListView_GetItemRect(list_, item, &tool.rect, LVIR_BOUNDS);
    tool.lpszText = const_cast<char*>(text.c_str());
    ::SendMessageA(tooltip_, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
}

void CCommonCertSetSelect::SetStatusLine(const char* text) {
    ::SetWindowTextA(status_, text ? text : "");
}

void CCommonCertSetSelect::EnableOkAndView(bool enable) {
    ::EnableWindow(item(IDOK), enable);
    ::EnableWindow(item(IDC_SEL_VIEW), enable);
}

int CCommonCertSetSelect::SelectRow(int listItem) {
    if (listItem == -1) {
        if (display_.empty()) {
            EnableOkAndView(false);
            SetStatusLine("");
            statusText_.clear();
            return -1;
        }
        listItem = 0;
        ListView_SetItemState(list_, 0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    }
    if (listItem < 0 || listItem >= static_cast<int>(display_.size())) return -1;
    if (listItem != currentItem_) {
        currentItem_ = listItem;
        selectedNode_ = nullptr;
        const int result = OnRowSelected(listItem);
        selectedRow_ = display_[listItem];
        if (result < 0) return -1;
        CertRow* r = rows_.row(selectedRow_);
        statusText_ = r && r->info ? r->info->subjectDn : "";
        SetStatusLine(statusText_.c_str());
    }
    if (buttonMode_ == 0) {
        // Warn before the first key of the password rather than after it.
        if (RowNeedsTypedPassword())
            UpdateCapsLockNotice(window_, false, CapsLockPlacement{kNoticeDx, kNoticeDy, edit_});
        FocusPasswordOrOk();
    }
    return 0;
}

bool CCommonCertSetSelect::RowNeedsTypedPassword() const {
    return passwordEntry_ && !rowNeedsNoPassword_ && ::IsWindowEnabled(edit_);
}

void CCommonCertSetSelect::FocusPasswordOrOk() {
    ::SetFocus(RowNeedsTypedPassword() ? edit_ : item(IDOK));
}

int CCommonCertSetSelect::OnRowSelected(int listItem) {
    const int rowIndex = display_[listItem];
    SD_API_CONTEXT_NEW* ctx = rows_.CreateCacheContext(rowIndex);
    CertRow* r = rows_.row(rowIndex);
    if (rowIndex == rows_.SpareIndex()) ctx = r->context.get();
    if (!ctx || !r || !r->info) {
        EnableOkAndView(false);
        std::string text = Pick({"인증서가 손상되었습니다 (문의:", "Certificate file is damaged (Call:"});
        text += kSupportPhone;
        text += ")";
        SetStatusLine(text.c_str());
        statusText_.clear();
        return -1;
    }
    EnableOkAndView(true);
    if (r->issuer.empty() || r->issuer == "unknown") {
        rows_.SetRowNames(*r, r->info->subjectDn, 1);
        ListView_SetItemText(list_, listItem, 3, const_cast<char*>(r->issuer.c_str()));
    }
    const bool token = ctx->sign.medium == TV_MEDIUM_PKCS11 || ctx->sign.medium == TV_MEDIUM_USIM;
    if (!token && !passwordEntry_) return 0;
    const std::uint8_t first = ctx->sign.password.bytes[0];
    if (token || (first >= 1 && first <= 127)) {
        if (!token) {
            // The host's password stands in the edit, as it will be used.
            SecretBuffer<sizeof(ctx->sign.password.bytes) + 1> shown;
            std::memcpy(shown.data(), ctx->sign.password.bytes, sizeof(ctx->sign.password.bytes));
            ::SetWindowTextA(edit_, shown.data());
            kit_.SetKitText(edit_, shown.data());
        }
        EnablePasswordEdit(false);
        rowNeedsNoPassword_ = true;
        ::SetFocus(item(IDOK));
    } else if (first == 0) {
        ::SetWindowTextA(edit_, "");
        if (kit_.Kit7LacksClear())
            ::MessageBoxA(window_, kKit7UpgradeNotice, "경고", MB_OK | MB_ICONWARNING);
        else
            kit_.ClearKeySaferTexts();
        EnablePasswordEdit(true);
        rowNeedsNoPassword_ = false;
    }
    return 0;
}

void CCommonCertSetSelect::EnablePasswordEdit(bool enable) {
    for (int id : {IDC_SEL_PASSWORD, IDC_SEL_PASSWORD_LABEL, IDC_SEL_PASSWORD_LABEL2, IDC_SEL_COLON})
        ::EnableWindow(item(id), enable);
}

void CCommonCertSetSelect::UpdatePasswordEdit() {
    SelectionEngine* engine = rows_.engine();
    if (engine && engine->result) {
        const CertKeySetBlock& block = engine->result->sign;
        if (block.medium == TV_MEDIUM_PKCS11 || block.medium == TV_MEDIUM_USIM || block.password.bytes[0])
            passwordEntry_ = false;
    }
    EnablePasswordEdit(passwordEntry_);
    if (passwordEntry_) {
        ::SetWindowTextA(edit_, "");
        kit_.SetKitText(edit_, "");
    }
}

// ---- Ending ---------------------------------------------------------------

void CCommonCertSetSelect::EndChosen(const CertRow& row) {
    selectedNode_ = row.node;
    ::EndDialog(window_, kDialogAccepted);
}

void CCommonCertSetSelect::ShowPasswordBox(const TextPair& text) {
    ::MessageBoxA(window_, Pick(text), Pick({"인증서선택", "check input"}),
                  MB_SYSTEMMODAL | (ui::IsEnglish() ? UINT{MB_ICONHAND} : 0u));
}

void CCommonCertSetSelect::OnOK() {
    if (!CanClose()) return;
    CertRow* r = rows_.row(selectedRow_);
    if (!r) return;
    if (!::IsWindowEnabled(edit_)) return EndChosen(*r);
    const int limit = cert_SetPasswdCheckCount(-1);
    CAnsiString password;
    kit_.ReadKeySaferText(edit_, password);
    if (password.IsEmpty()) {
        if (!passwordEntry_) return EndChosen(*r);
        ShowPasswordBox({"인증서(전자서명) 비밀번호를 입력하여 주십시오.", "please, Enter password"});
        if (kit_.activeKit() == kKit7) kit_.RegisterProtectedEdits(window_);
        return FocusPasswordOrOk();
    }
    SD_API_CONTEXT_NEW* ctx =
        selectedRow_ == rows_.SpareIndex() ? r->context.get() : rows_.CreateCacheContext(selectedRow_);
    SelectionEngine* engine = rows_.engine();
    if (!ctx || !engine) return;
    const int failed =
        CallUpcall(&SelectionUpcalls::takeTypedPassword, -1, *engine, owner_, *ctx, password.GetBuffer());
    // Gone before any box: a wrong password waits in no message loop.
    password.SecureEmpty();
    if (!failed) return EndChosen(*r);
    ++wrongPasswords_;
    if (limit == 0 || wrongPasswords_ < limit) {
        ShowPasswordBox({"인증서(전자서명) 비밀번호가 올바르지 않습니다.", "Wrong password is entered"});
        kit_.ClearKeySaferTexts();
        ::SetWindowTextA(edit_, "");
        return FocusPasswordOrOk();
    }
    selectedNode_ = r->node;
    EndForReason(kEndPasswordLimit);
}

void CCommonCertSetSelect::OnCancel() {
    CDialogSet::OnCancel();
    selectedNode_ = nullptr;
}

void CCommonCertSetSelect::EndForReason(std::uint32_t reason) {
    endReason_ = reason;
    ::EndDialog(window_, kSelectEndedForReason);
}

void CCommonCertSetSelect::EndForRescan() {
    EndForReason(kEndRescan);
}

void CCommonCertSetSelect::EndForSearchAll() {
    EndForReason(kEndSearchAll);
}

void CCommonCertSetSelect::ViewSelected() {
    ViewCertificate(owner_, rows_.CreateCacheContext(selectedRow_), window_);
}

INT_PTR CCommonCertSetSelect::OnCommand(int controlId, HWND, int notifyCode) {
    switch (controlId) {
    case IDC_SEL_VIEW:
        ViewSelected();
        return 1;
    case IDC_SEL_SEARCH_ALL:
        EndForSearchAll();
        return 1;
    case IDC_SEL_RESCAN:
        EndForRescan();
        return 1;
    case IDC_SEL_MEDIA_LAST:
        if (buttonMode_ == 1) {
            if (IsMediaButtonEnabled(kKindMore)) ShowMoreMediaMenu();
            return 1;
        }
        return 0;
    default:
        break;
    }
    if (buttonMode_ == 1 && controlId >= IDC_SEL_MEDIA_FIRST && controlId < IDC_SEL_MEDIA_LAST &&
        notifyCode == BN_CLICKED) {
        const int kind = positionKind_[controlId - IDC_SEL_MEDIA_FIRST];
        if (kind < kKindHardDisk || kind > kKindSecurityToken) return 0;
        OnMediaButton(kind);
        SetMediaButtonState(kind, kStatePressed);
        ::SetFocus(buttons_[kind]);
        return 1;
    }
    return 0;
}

void CCommonCertSetSelect::OnNotify(int controlId, NMHDR* header, LRESULT& result) {
    result = 0;
    if (controlId != IDC_SEL_LIST || !header) return;
    switch (header->code) {
    case LVN_ITEMCHANGED: {
        auto* change = reinterpret_cast<NMLISTVIEW*>(header);
        if (change->uNewState && change->iItem != currentItem_) SelectRow(change->iItem);
        break;
    }
    case NM_CLICK:
    case NM_RCLICK: {
        auto* click = reinterpret_cast<NMITEMACTIVATE*>(header);
        if (click->iItem >= 0) SelectRow(click->iItem);
        break;
    }
    case NM_DBLCLK:
    case NM_RDBLCLK: {
        auto* click = reinterpret_cast<NMITEMACTIVATE*>(header);
        if (click->iItem < 0) break;
        if (operationWord_ == kOpListing)
            ViewSelected();
        else
            OnOK();
        break;
    }
    default:
        IgnoreNotify(header, result);
        break;
    }
}

void CCommonCertSetSelect::OnSize(UINT sizeType, int, int) {
    if (sizeType == SIZE_MAXIMIZED || sizeType == SIZE_MAXSHOW) ::ShowWindow(window_, SW_SHOWNORMAL);
}

void CCommonCertSetSelect::OnDestroy() {
    ::KillTimer(window_, kHoverTimer);
    CDialogSet::OnDestroy();
    kit_.ReleaseKeySaferKit();
    for (GdiObject& b : buttonBitmaps_) b.reset();
    if (tooltip_) ::DestroyWindow(tooltip_);
    tooltip_ = nullptr;
    inputContext_.Release();
}

} // namespace tarvo
