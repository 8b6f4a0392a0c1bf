/*
 * Lets the user choose where a certificate is saved and tests the chosen medium before OK is
 * enabled. Mouse clicks and keys on the list end in HandleClick, which leads to CheckSelectedMedia
 * and one check per kind of medium; a removable drive takes a detour through a popup menu whose
 * command arrives in OnCommand. The checks set the description and the OK button, and OnOK turns
 * the selected label into storageType. lastMedium_ and passed_ remember a successful token check,
 * so that it is not repeated for the same selection.
 */
#include "ui/lifecycle/save_storage.h"

#include "foundation/deployment.h"
#include "foundation/registry.h"
#include "foundation/secret.h"
#include "foundation/settings.h"
#include "outside/TarvoCM.h"
#include "resources/ids.h"
#include "ui/framework/text_pair.h"
#include "ui/prompts/get_card_pin.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace tarvo {

namespace {

// These numbers index StorageListItems and the pictures of the image list, so the three must be
// kept in the same order.
enum EntryIndex {
    kEntryHardDisk = 0,
    kEntryRemovable = 1,
    kEntryStorageToken = 2,
    kEntryHsm = 3,
    kEntryCount = 4
};

// The entries of the list, each at its fixed index, which is also its picture's.
constexpr TextPair StorageListItems[kEntryCount] = {
    {"하드디스크", "HardDisk"}, {"이동식", "Removable"}, {"저장토큰", "StorageToken"}, {"보안토큰", "HSM"}};

constexpr TextPair kHardDiskText = {
    "인증서의 유출가능성이 있어 안전하지 않습니다.\n\nPC를 공용으로 사용하는 경우는 더 위험하오니,\n"
    "USB메모리, 보안토큰, IC카드 등을 이용하십시오.",
    "HardDisk of all media\n- AccessTime is Best.\n- Safety(Security) is Worst.\n- Movability is worst."};
constexpr TextPair kStorageTokenText = {
    "- 접근속도가 저장매체중 비교적 낮습니다.\n- 저장매체의 안전성(보안성)이 우수합니다.\n"
    "  (IC카드형인경우 카드리더기 필요)\n- 저장매체의 이동성이 우수합니다.",
    "StorageToken of all media\n- AccessTime is Not good.\n- Safety(Security) is Good.\n- Movability is "
    "Good.\n"
    "  (but, Some Card-Reader is Required)\n"};
constexpr TextPair kHsmText = {
    "- 보안기능이 탑재된 가장 우수한 장치입니다.\n- 국내 표준 인증을 받은 제품이외에는   \n"
    "  해당 매체를 지원하지 못합니다. \n- 인증서 발급시 몇 분이 소요될 수 있습니다.\n",
    "- Advanced ability Supported.\n  (AccessTime, Safety/Security, Movability)\n- if your OS is "
    "Windows95/NT4,\n"
    "  this may be not supported\n- Please Refer to the manual of product.\n"};
constexpr TextPair kDriveText = {
    "USB 메모리의 경우, 하드디스크와 동일하게 인식되어 이용이 매우 편리합니다.\n",
    "Removable-Media of all media\n- Safety(Security) is Not Good.\n- the features of USB Flash Memory Bar "
    "are\n"
    "  FAST Access time, BEST Movability, and so on.\n"};
constexpr TextPair kChooseText = {"저장매체를 선택하십시오.", " Please Choose storage media."};
constexpr TextPair kChooseOtherText = {"저장매체를 선택하십시오.", "Choose storage media."};
constexpr TextPair kSwitchedOffText = {
    "선택하신 저장매체는 사용이 중지되어 있습니다.\r\n\n확인하시고 다시 시도하여 주십시오."
    "\r\n\n(환경설정에서 사용하도록 설정할 수 있습니다.)",
    "media checking is disabled.\r\nplease Check and Retry."};
constexpr TextPair kNotReadyText = {
    "선택하신 장치가 준비되지 않았습니다.\r\n확인하시고 다시 시도하여 주십시오.",
    "cannot access selected media.\r\nplease Check and Retry."};
constexpr char kNoSpaceKorean[] = "선택하신 %s의 저장공간이\n\r부족합니다.";
constexpr char kNoSpaceKoreanTail[] =
    "(3.5KBytes 필요)\n\n\r저장된 인증서를 변경하고자 하는 경우에만"
    "\r\n확인 버튼을 누르시고, 그렇지 않는 경우에는\r\n다른 저장매체를 선택하여 주십시오.";
constexpr char kNoSpaceEnglish[] = "no available free space of selected media.\r\nplease Check and Retry.";
constexpr TextPair kWrongCardPin = {"  입력하신 접근비밀번호(PIN)가 틀리거나, 잠겨(LOCK)있습니다.   ",
                                    "   IC CARD Access pin is incorrect or Locked!   "};
constexpr TextPair kDriveRemovable = {" (이동식)", " (Removable)"};
constexpr TextPair kDriveLocal = {" (로컬)", " (Local)"};

// These Korean names double as internal keys. GetSelectedLabel returns them in English mode too,
// and CheckSelectedMedia, StillPassed and OnOK compare against them, so a change here must match
// the list texts above.
constexpr char kHardDisk[] = "하드디스크";
constexpr char kRemovable[] = "이동식";
constexpr char kStorageToken[] = "저장토큰";
constexpr char kHsm[] = "보안토큰";

constexpr int kImageWidth = 55;
constexpr int kImageHeight = 48;
constexpr int kImageCount = 5;
constexpr int kIconSpacingX = 88;
constexpr int kIconSpacingY = 72;
constexpr int kMenuOffsetX = 64;
constexpr int kMenuOffsetY = 32;
constexpr int kDriveLabelMax = 22;
// A drive root takes four bytes: letter, colon, backslash and zero. The 26 possible letters and
// the closing zero need 105 bytes, which fit into these 109.
constexpr int kDriveListSize = 27 * 4 + 1;
constexpr int kCardPinMax = 32;
constexpr COLORREF kWarningColour = RGB(255, 0, 0);

bool StartsWith(const char* text, const char* prefix) {
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// The buffer starts zeroed, so a row that cannot be read gives an empty string. HandleClick treats
// that as no entry.
std::string EntryText(HWND list, int index) {
    char text[256] = {};
    LVITEMA item{};
    item.iSubItem = 0;
    item.pszText = text;
    item.cchTextMax = sizeof(text);
    ::SendMessageA(list, LVM_GETITEMTEXTA, index, reinterpret_cast<LPARAM>(&item));
    return text;
}

// Gives -1 when nothing is selected.
int SelectedEntry(HWND list) {
    return static_cast<int>(::SendMessageA(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}

WNDPROC listPreviousProc = nullptr;
// Set while the list itself moves its selection for an arrow key.
bool listArrowMoving = false;

// Keyboard choices are sent as the same NM_CLICK a mouse click causes, so OnNotify handles both in
// one place. An index of -1 is allowed and makes HandleClick clear the choice.
void ReportClick(HWND list, int index) {
    NMITEMACTIVATE click{};
    click.hdr.hwndFrom = list;
    click.hdr.idFrom = static_cast<UINT_PTR>(::GetDlgCtrlID(list));
    click.hdr.code = NM_CLICK;
    click.iItem = index;
    ::SendMessageA(::GetParent(list), WM_NOTIFY, click.hdr.idFrom, reinterpret_cast<LPARAM>(&click));
}

// Enter on the list itself stands for a click on the selected entry. An
// arrow key moves the list's focus and selection together, so the entry it
// reaches is reported as clicked once the list has moved there.
LRESULT CALLBACK ListViewEnterProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_KEYDOWN && wParam == VK_RETURN) ReportClick(list, SelectedEntry(list));
    // While the list moves its selection it sends key and item-change notifications of its own.
    // The flag makes OnNotify ignore them, so the move is handled once, by the ReportClick below.
    // At the end of the list the selection stays where it was and nothing is reported. The flag is
    // cleared before ReportClick because that call may open the drive menu or a PIN prompt.
    if (message == WM_KEYDOWN && (wParam == VK_LEFT || wParam == VK_RIGHT)) {
        const int before = SelectedEntry(list);
        listArrowMoving = true;
        const LRESULT result = ::CallWindowProcA(listPreviousProc, list, message, wParam, lParam);
        listArrowMoving = false;
        const int after = SelectedEntry(list);
        if (after >= 0 && after != before) ReportClick(list, after);
        return result;
    }
    return ::CallWindowProcA(listPreviousProc, list, message, wParam, lParam);
}

// Replaces the view bits alone and keeps the other style bits; the style is not written when the
// view already matches.
void SetListViewView(HWND list, DWORD view) {
    const LONG_PTR style = ::GetWindowLongPtrA(list, GWL_STYLE);
    if ((style & LVS_TYPEMASK) != static_cast<LONG_PTR>(view))
        ::SetWindowLongPtrA(list, GWL_STYLE, (style & ~static_cast<LONG_PTR>(LVS_TYPEMASK)) | view);
}

// The list's row of a storage kind, with the kind's text and picture.
LVITEMA EntryItem(int tableIndex) {
    LVITEMA entry{};
    entry.mask = LVIF_TEXT | LVIF_IMAGE;
    entry.iItem = tableIndex;
    entry.iImage = tableIndex;
    // The structure wants a writable pointer, but the list copies the text on insertion and on
    // setting, so the constant is not modified.
    entry.pszText = const_cast<char*>(Pick(StorageListItems[tableIndex]));
    return entry;
}

} // namespace

bool IsRemovableLabel(const char* text) {
    if (!text) return false;
    for (const char* mark : {"이동식", "Removable", " (로컬)", " (Local)"})
        if (std::strstr(text, mark)) return true;
    return false;
}

CCertSaveStorageDlg::CCertSaveStorageDlg(WORD templateId, HWND parent, const StorageMediaChecks& media)
    : CDialogSet(templateId, parent), media_(media) {}

// The PIN is wiped here, so the caller has to take it while the dialog object lives. The popup
// menu is not attached to a window and would not be destroyed along with the dialog.
CCertSaveStorageDlg::~CCertSaveStorageDlg() {
    SecureZero(&pin, sizeof(pin));
    if (driveMenu_) ::DestroyMenu(driveMenu_);
}

void CCertSaveStorageDlg::SetDescription(const char* text) {
    ::SetWindowTextA(description_, text);
}

INT_PTR CCertSaveStorageDlg::OnInitDialog(HWND window, WPARAM wParam, LPARAM lParam) {
    driveCount_ = 0;
    CDialogSet::OnInitDialog(window, wParam, lParam);
    description_ = item(IDC_STORAGE_DESCRIPTION);
    okButton_ = item(IDOK);
    TitleInEnglish({{IDC_STORAGE_HEAD, "Storage to Save Certificate"},
                    {IDC_STORAGE_GROUP, "Comment"},
                    {IDOK, "O&k"},
                    {IDCANCEL, "&Cancel"}},
                   "Select Storage to Save Certificate");
    list_ = item(IDC_STORAGE_LIST);
    listPreviousProc = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrA(list_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ListViewEnterProc)));
    SetListViewView(list_, LVS_ICON);
    images_.reset(::ImageList_Create(kImageWidth, kImageHeight, ILC_COLORDDB | ILC_MASK, kImageCount, 0));
    // Magenta pixels of the strip become transparent. The bitmap may be released right after the
    // call because the image list copies it. If it cannot be loaded, the list works without
    // pictures.
    if (const GdiHandle<HBITMAP> strip{static_cast<HBITMAP>(
            ::LoadImageA(ui::DialogModule(), MAKEINTRESOURCEA(IDB_MEDIA_STRIP), IMAGE_BITMAP, 0, 0, 0))})
        ::ImageList_AddMasked(images_.get(), strip.get(), RGB(255, 0, 255));
    ::SendMessageA(list_, LVM_SETIMAGELIST, LVSIL_NORMAL, reinterpret_cast<LPARAM>(images_.get()));
    ::SendMessageA(list_, LVM_SETBKCOLOR, 0, ::GetSysColor(COLOR_BTNFACE));
    ::SendMessageA(list_, LVM_SETTEXTBKCOLOR, 0, ::GetSysColor(COLOR_BTNFACE));
    ::SendMessageA(list_, LVM_SETICONSPACING, 0, MAKELPARAM(kIconSpacingX, kIconSpacingY));

    driveMenu_ = ::CreatePopupMenu();
    if (!hide_[kHideHsm]) InsertEntry(kEntryHsm);
    if (!hide_[kHideStorageToken]) InsertEntry(kEntryStorageToken);
    if (!hide_[kHideHardDisk]) InsertEntry(kEntryHardDisk);
    // BuildDriveMenu sets the same hide flag when it finds no usable drive, which is why the flag
    // is tested again on the next line. The menu has to exist before this call.
    if (!hide_[kHideRemovable]) BuildDriveMenu();
    if (!hide_[kHideRemovable]) InsertEntry(kEntryRemovable);

    ::EnableWindow(okButton_, FALSE);
    LVITEMA state{};
    state.stateMask = state.state = LVIS_SELECTED | LVIS_FOCUSED;
    ::SendMessageA(list_, LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&state));
    // The first row was selected by code, and arrowOrChange ignores a row that already has both
    // focus and selection, so the check is started directly. If that row is a token, its login or
    // PIN prompt can appear while the dialog is still being set up.
    CheckSelectedMedia();
    ::SetFocus(list_);
    return 1;
}

void CCertSaveStorageDlg::InsertEntry(int tableIndex) {
    LVITEMA entry = EntryItem(tableIndex);
    ::SendMessageA(list_, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&entry));
}

void CCertSaveStorageDlg::BuildDriveMenu() {
    char roots[kDriveListSize] = {};
    media_.getDriveList(roots);
    // Fixed disks are offered only when this setting is non-zero. Drive types other than removable
    // and fixed, such as network or optical drives, are skipped.
    const bool localDisks = ReadConfigDword("LOCALDISK_USE_ON", 0) != 0;
    // The roots lie back to back at four bytes each, and an empty one ends the list. The second
    // condition stops the walk before the end of the buffer.
    for (const char* root = roots; *root && root < roots + sizeof(roots) - 4; root += 4) {
        const UINT type = media_.driveType(root);
        std::string label = root;
        if (type == DRIVE_REMOVABLE)
            label += Pick(kDriveRemovable);
        else if (type == DRIVE_FIXED && localDisks)
            label += Pick(kDriveLocal);
        else
            continue;
        ::AppendMenuA(driveMenu_, MF_STRING, kDriveCommandBase + driveCount_, label.c_str());
        // Counting only appended drives keeps the command numbers without gaps, which the range
        // test in OnCommand depends on.
        ++driveCount_;
    }
    if (driveCount_ == 0) hide_[kHideRemovable] = 1;
}

// Puts the generic name back over a drive label. Without drives there is no removable row, and the
// fixed row number could belong to another medium, so nothing is written.
void CCertSaveStorageDlg::ResetRemovableEntry() {
    if (driveCount_ == 0) return;
    LVITEMA entry = EntryItem(kEntryRemovable);
    ::SendMessageA(list_, LVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&entry));
}

// Besides giving the label, this sets storageType and restores the removable row when another
// medium is selected. OnCtlColor calls it while the description is painted, so it must not prompt
// or touch a device. With no selection the label is left as the caller passed it.
void CCertSaveStorageDlg::GetSelectedLabel(CAnsiString& label) {
    const int index = SelectedEntry(list_);
    if (index < 0) return;
    const std::string text = EntryText(list_, index);
    if (StartsWith(text.c_str(), kHardDisk) || StartsWith(text.c_str(), "HardDisk")) {
        storageType = kStorageHardDisk;
        label.Assign(kHardDisk);
    } else if (IsRemovableLabel(text.c_str())) {
        // The label is the one picked from the drive menu, and it is empty until a drive has been
        // picked. Returning here skips the reset below, which would erase the drive label from the
        // row.
        storageType = kStorageDrive;
        label.Assign(driveLabel_);
        return;
    } else if (StartsWith(text.c_str(), kStorageToken) || StartsWith(text.c_str(), "StorageToken")) {
        storageType = kStorageSmartCard;
        label.Assign(kStorageToken);
    } else if (StartsWith(text.c_str(), kHsm) || StartsWith(text.c_str(), "HSM")) {
        storageType = kStorageHsm;
        label.Assign(kHsm);
    }
    ResetRemovableEntry();
}

void CCertSaveStorageDlg::ClearChoice(bool keepSelection) {
    ::EnableWindow(okButton_, FALSE);
    ResetRemovableEntry();
    if (!keepSelection) {
        // A state of zero under this mask removes selection and focus, and the row number -1
        // addresses all rows at once.
        LVITEMA state{};
        state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
        ::SendMessageA(list_, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&state));
        passed_ = false;
    }
    SetDescription(Pick(kChooseText));
}

// None of the outcomes sets passed_, so choosing the same token again repeats its check. The label
// is used only by the Korean text for missing space.
void CCertSaveStorageDlg::ShowOutcome(Outcome outcome, const char* label, bool hsm, bool& okEnabled) {
    std::string text;
    switch (outcome) {
    case Outcome::kSwitchedOff:
        text = Pick(kSwitchedOffText);
        okEnabled = false;
        break;
    case Outcome::kNotReady:
        text = Pick(kNotReadyText);
        if (hsm && !ui::IsEnglish())
            text += std::string("\r\n\n구동프로그램 설치사이트 안내\n\r(") + deployment::kRootAuthoritySite +
                    "/certs/hsm.html)";
        okEnabled = false;
        break;
    case Outcome::kNoSpace:
        if (ui::IsEnglish()) {
            text = kNoSpaceEnglish;
        } else {
            char head[256];
            std::snprintf(head, sizeof(head), kNoSpaceKorean, label);
            text = std::string(head) + kNoSpaceKoreanTail;
        }
        okEnabled = true; // only to replace the set already stored there
        break;
    }
    SetDescription(text.c_str());
}

// Clicking a token that already passed keeps the button as it is and avoids another PIN prompt or
// login. Choosing the hard disk in between overwrites lastMedium_, so returning to the token runs
// its check again.
bool CCertSaveStorageDlg::StillPassed(const char* medium, bool& okEnabled) {
    if (lastMedium_ == medium && passed_) {
        okEnabled = ::IsWindowEnabled(okButton_) != 0;
        return true;
    }
    lastMedium_.Assign(medium);
    passed_ = false;
    return false;
}

// A smart card is tried first and a USB key only when no card is present.
void CCertSaveStorageDlg::CheckStorageToken(bool& okEnabled) {
    if (StillPassed(kStorageToken, okEnabled)) return;
    // OnOK reads this flag to tell the two kinds of token apart. It is reset only after
    // StillPassed, because a check that is still valid must keep the mode it found.
    usbKeyMode_ = false;
    if (!ReadConfigSwitch("USE_SMARTCARD", "t"))
        return ShowOutcome(Outcome::kSwitchedOff, kStorageToken, false, okEnabled);
    if (media_.cardPresent() == 0) {
        // Each way out of the loop returns: a correct PIN, a cancelled prompt, or an answer other
        // than Retry. The USB key part below is therefore reached only without a card.
        for (;;) {
            CGetCardPin prompt(window_);
            if (prompt.DoModal() != kDialogAccepted)
                return ShowOutcome(Outcome::kNotReady, kStorageToken, false, okEnabled);
            // The PIN of the previous try is wiped before the new one is copied in, and the
            // prompt's own copy is emptied right after.
            SecureZero(&pin, sizeof(pin));
            std::strncpy(reinterpret_cast<char*>(pin.bytes), ui::TextOf(prompt.pin), kCardPinMax);
            prompt.pin.SecureEmpty();
            if (media_.cardPinCheck(reinterpret_cast<const char*>(pin.bytes)) == 0) {
                SetDescription(Pick(kStorageTokenText));
                passed_ = true;
                return;
            }
            const int answer =
                ::MessageBoxA(window_, Pick(kWrongCardPin), ui::IsEnglish() ? "StorageToken" : "저장토큰",
                              MB_RETRYCANCEL | MB_SYSTEMMODAL);
            if (answer != IDRETRY) return ShowOutcome(Outcome::kNotReady, kStorageToken, false, okEnabled);
        }
    }
    if (!ReadConfigSwitch("USE_MISCMEDIA", "f"))
        return ShowOutcome(Outcome::kNotReady, kStorageToken, false, okEnabled);
    // The key check runs only when the media-order flag is set; otherwise the code goes straight
    // to the test for free space.
    if ((Settings.mediaOrderFlags & kMediaOrderUsbBehindCard) && media_.usbKeyCheck() != 0)
        return ShowOutcome(Outcome::kNotReady, kStorageToken, false, okEnabled);
    // Set before the space test because a full key still leaves OK enabled, and OnOK must then
    // report the USB key and not the smart card.
    usbKeyMode_ = true;
    if (media_.usbKeyHasFreeMap() != 0)
        return ShowOutcome(Outcome::kNoSpace, kStorageToken, false, okEnabled);
    SetDescription(Pick(kStorageTokenText));
    passed_ = true;
}

void CCertSaveStorageDlg::CheckHsm(bool& okEnabled) {
    if (StillPassed(kHsm, okEnabled)) return;
    if (!ReadConfigSwitch("USE_PKCS11", "t"))
        return ShowOutcome(Outcome::kSwitchedOff, kHsm, true, okEnabled);
    // Driver name and PIN are cleared before the login, so a failed login does not leave values of
    // an earlier token or card behind.
    std::memset(tokenDriver, 0, sizeof(tokenDriver));
    SecureZero(&pin, sizeof(pin));
    if (media_.tokenLogin(tokenDriver, &pin, window_) != 0)
        return ShowOutcome(Outcome::kNotReady, kHsm, true, okEnabled);
    // Only this result counts as a lack of space; any other value lets the token pass.
    if (media_.tokenSpace() == TV_P11_DEVICE_MEMORY)
        return ShowOutcome(Outcome::kNoSpace, kHsm, true, okEnabled);
    SetDescription(Pick(kHsmText));
    passed_ = true;
}

// Drives are tested anew each time, without StillPassed. Free space exactly equal to the minimum
// is enough; less than that shows the warning but keeps OK enabled.
void CCertSaveStorageDlg::CheckDrive(char letter, bool& okEnabled) {
    if (media_.driveCheck(letter) != 0) return ShowOutcome(Outcome::kNotReady, driveLabel_, false, okEnabled);
    unsigned long long free = 0;
    if (!media_.freeBytes(letter, &free))
        return ShowOutcome(Outcome::kNotReady, driveLabel_, false, okEnabled);
    if (free < kStorageMinFreeBytes) return ShowOutcome(Outcome::kNoSpace, driveLabel_, false, okEnabled);
    SetDescription(Pick(kDriveText));
    passed_ = true;
}

// okEnabled starts as true and the checks change it where needed, so a check that succeeds has
// nothing to set. GetSelectedLabel must run first, since it also updates storageType; the drive
// branch tests that value because a drive label has no fixed text to compare with.
void CCertSaveStorageDlg::CheckSelectedMedia() {
    bool okEnabled = true;
    CAnsiString label;
    GetSelectedLabel(label);
    const char* text = ui::TextOf(label);
    if (label == kHardDisk) {
        SetDescription(Pick(kHardDiskText));
        lastMedium_.Assign(kHardDisk);
        passed_ = true;
    } else if (label == kStorageToken) {
        CheckStorageToken(okEnabled);
    } else if (label == kHsm) {
        CheckHsm(okEnabled);
    } else if (storageType == kStorageDrive) {
        // The removable entry before a drive was picked from its menu is no choice yet.
        if (*text) {
            CheckDrive(text[0], okEnabled);
        } else {
            SetDescription(Pick(kChooseText));
            okEnabled = false;
        }
    } else {
        SetDescription(Pick(kChooseOtherText));
    }
    ::EnableWindow(okButton_, okEnabled);
}

// The call does not return the choice; it comes back to the dialog as a command with the number
// given in BuildDriveMenu. Closing the menu without a choice leaves OK disabled, as ClearChoice
// set it.
void CCertSaveStorageDlg::ShowDriveMenu(int x, int y) {
    ::TrackPopupMenu(driveMenu_, 0, x, y, 0, window_, nullptr);
}

void CCertSaveStorageDlg::HandleClick(int index) {
    const std::string text = index >= 0 ? EntryText(list_, index) : std::string();
    if (text.empty()) return ClearChoice(false);
    if (IsRemovableLabel(text.c_str())) {
        // Recording the removable entry here makes a token chosen afterwards go through its check
        // again.
        lastMedium_.Assign(kRemovable);
        passed_ = false;
        // The selection is kept because OnCommand ends in CheckSelectedMedia, which needs the
        // removable row to be selected still.
        ClearChoice(true);
        driveEntry_ = index;
        RECT box{};
        // The message takes the kind of rectangle wanted from the left member and then overwrites
        // the whole structure.
        box.left = LVIR_BOUNDS;
        ::SendMessageA(list_, LVM_GETITEMRECT, index, reinterpret_cast<LPARAM>(&box));
        POINT at{box.left, box.top};
        ::ClientToScreen(list_, &at);
        ShowDriveMenu(at.x + kMenuOffsetX, at.y + kMenuOffsetY);
        return;
    }
    CheckSelectedMedia();
}

void CCertSaveStorageDlg::OnNotify(int controlId, NMHDR* header, LRESULT& result) {
    result = 0;
    if (controlId != IDC_STORAGE_LIST || !header) return;
    const auto arrowOrChange = [this] {
        const int focused =
            static_cast<int>(::SendMessageA(list_, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED));
        // Focus and selection on the same row mean there is nothing left to bring together.
        if (focused < 0 || focused == SelectedEntry(list_)) return;
        LVITEMA state{};
        state.stateMask = state.state = LVIS_SELECTED | LVIS_FOCUSED;
        // Setting the state sends another item-change notification to this method. The flag keeps
        // that one from starting a second round.
        changingSelection_ = true;
        ::SendMessageA(list_, LVM_SETITEMSTATE, focused, reinterpret_cast<LPARAM>(&state));
        changingSelection_ = false;
        HandleClick(focused);
    };
    switch (header->code) {
    case NM_CLICK:
        HandleClick(reinterpret_cast<const NMITEMACTIVATE*>(header)->iItem);
        break;
    case LVN_KEYDOWN: {
        const WORD key = reinterpret_cast<const NMLVKEYDOWN*>(header)->wVKey;
        // The space bar repeats the click on the selected row, which opens the drive menu again
        // for a removable entry.
        if (key == VK_SPACE) {
            if (SelectedEntry(list_) >= 0) HandleClick(SelectedEntry(list_));
        } else if ((key == VK_LEFT || key == VK_RIGHT) && !listArrowMoving) {
            arrowOrChange();
        }
        break;
    }
    case LVN_ITEMCHANGED: {
        // Only an entry that gains the focus or the selection counts: the
        // entry losing them reports a change too, and must not win it back.
        const auto* change = reinterpret_cast<const NMLISTVIEW*>(header);
        // The expression keeps the bits the row has gained. From 0 to selected and focused gives 3
        // and counts; from 3 to 0 gives 0 and is ignored.
        if (change->iItem >= 0 && (change->uNewState & ~change->uOldState & (LVIS_SELECTED | LVIS_FOCUSED)) &&
            !changingSelection_ && !listArrowMoving)
            arrowOrChange();
        break;
    }
    default:
        break;
    }
}

INT_PTR CCertSaveStorageDlg::OnCommand(int controlId, HWND, int) {
    // Commands outside the range of the drive menu are left unhandled; with no drives the range is
    // empty.
    if (controlId < kDriveCommandBase || controlId >= kDriveCommandBase + driveCount_) return 0;
    std::memset(driveLabel_, 0, sizeof(driveLabel_));
    ::GetMenuStringA(driveMenu_, static_cast<UINT>(controlId), driveLabel_, kDriveLabelMax + 1, MF_BYCOMMAND);
    LVITEMA entry{};
    entry.iSubItem = 0;
    // The row shows the picked drive in place of its generic name. The label keeps its mark in
    // brackets, by which IsRemovableLabel still recognises the row.
    entry.pszText = driveLabel_;
    ::SendMessageA(list_, LVM_SETITEMTEXTA, driveEntry_, reinterpret_cast<LPARAM>(&entry));
    CheckSelectedMedia();
    return 1;
}

HBRUSH CCertSaveStorageDlg::OnCtlColor(HDC dc, HWND control, int kind) {
    // The description is painted in the warning colour while the hard disk is selected; other
    // choices use the base class's colours.
    if (kind == kCtlColorStatic && control == description_) {
        CAnsiString label;
        GetSelectedLabel(label);
        if (label == kHardDisk) {
            ::SetTextColor(dc, kWarningColour);
            ::SetBkColor(dc, ::GetSysColor(COLOR_BTNFACE));
            if (!descriptionBrush_)
                descriptionBrush_ = KeepGdiObject(::CreateSolidBrush(::GetSysColor(COLOR_BTNFACE)));
            return descriptionBrush_;
        }
    }
    return CDialogSet::OnCtlColor(dc, control, kind);
}

void CCertSaveStorageDlg::OnOK() {
    if (!CanClose()) return;
    CAnsiString label;
    GetSelectedLabel(label);
    if (label == kHardDisk) {
        storageType = kStorageHardDisk;
    } else if (label == kStorageToken) {
        // GetSelectedLabel has set the smart-card type for the storage token in both cases; the
        // mode found by CheckStorageToken decides here.
        storageType = usbKeyMode_ ? kStorageUsbKey : kStorageSmartCard;
    } else if (label == kHsm) {
        storageType = kStorageHsm;
    } else {
        char first = ui::TextOf(label)[0];
        if (first >= 'a' && first <= 'z') first = static_cast<char>(first - 'a' + 'A');
        // An empty label gives a zero character and is refused here too, so the dialog stays open
        // and asks for a medium.
        if (first < 'A' || first > 'Z') {
            SetDescription(Pick(kChooseText));
            storageType = kStorageChoiceInvalid;
            return;
        }
        // The drive letter is packed into the type: drive E gives kStorageDrive + 69. The letter
        // was raised to upper case above, so e and E give the same value.
        storageType = kStorageDrive + first;
    }
    CDialogSet::OnOK();
}

} // namespace tarvo
