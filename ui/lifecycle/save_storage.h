// The dialog in which the user chooses where a new, renewed or moved
// certificate set is stored: the hard disk, a drive, the storage token (a
// smart card, else a USB key) or a security token. Every choice is checked at
// once and OK is enabled only for a usable one.
#pragma once

#include "tarvoif.h"
#include "ui/framework/dialog_set.h"

#include <cstdint>

namespace tarvo {

// What the dialog asks of the media layer; the storage operation hands in the
// media layer's own checks.
struct StorageMediaChecks {
    // Drive roots ("E:\" and a zero, four bytes each, then a zero), without
    // CD-ROM and network drives, with A: and B:; the Windows drive never.
    int (*getDriveList)(char* out);
    UINT (*driveType)(const char* root);
    // The drive's certificate folder is ready (made when missing): 0.
    int (*driveCheck)(char letter);
    // Free bytes for the caller on a drive's root; false when unknown.
    bool (*freeBytes)(char letter, unsigned long long* free);
    int (*cardPresent)();                 // 0: a smart card is present
    int (*cardPinCheck)(const char* pin); // 0: the PIN is right
    int (*usbKeyCheck)();                 // 0: a USB key is ready
    int (*usbKeyHasFreeMap)();            // 0: a set fits into a free map
    // The token login: 0 with the driver and the PIN filled in.
    int (*tokenLogin)(char* driver, PasswordValue* pin, HWND parent);
    int (*tokenSpace)(); // TV_P11_DEVICE_MEMORY when no further set fits
};

// Storage types read back after OK.
enum StorageType : int {
    kStorageNone = 0,
    kStorageChoiceInvalid = -1,
    kStorageSmartCard = 1,
    kStorageHardDisk = 3,
    kStorageHsm = 4,
    kStorageUsbKey = 5,
    kStorageDrive = 128, // plus the drive letter
};

inline constexpr unsigned long long kStorageMinFreeBytes = 5120;

// A drive-menu or list label that names removable media.
bool IsRemovableLabel(const char* text);

class CCertSaveStorageDlg : public CDialogSet {
public:
    static constexpr int kDriveCommandBase = 40000;

    CCertSaveStorageDlg(WORD templateId, HWND parent, const StorageMediaChecks& media);
    ~CCertSaveStorageDlg() override;

    CCertSaveStorageDlg& ShowStorageToken(bool show) { return Hide(kHideStorageToken, show); }
    CCertSaveStorageDlg& ShowHardDisk(bool show) { return Hide(kHideHardDisk, show); }
    CCertSaveStorageDlg& ShowDiskette(bool show) { return Hide(kHideDiskette, show); }
    CCertSaveStorageDlg& ShowRemovable(bool show) { return Hide(kHideRemovable, show); }
    CCertSaveStorageDlg& ShowHsm(bool show) { return Hide(kHideHsm, show); }

    int storageType = kStorageNone;
    char tokenDriver[513] = {};
    PasswordValue pin{};

    void OnNotify(int controlId, NMHDR* header, LRESULT& result) override;
    void OnOK() override;
    INT_PTR OnCommand(int controlId, HWND control, int notifyCode) override;
    INT_PTR OnInitDialog(HWND window, WPARAM wParam, LPARAM lParam) override;
    HBRUSH OnCtlColor(HDC dc, HWND control, int kind) override;

private:
    enum HideIndex { kHideStorageToken, kHideHardDisk, kHideDiskette, kHideRemovable, kHideHsm, kHideCount };
    enum class Outcome { kSwitchedOff, kNotReady, kNoSpace };

    CCertSaveStorageDlg& Hide(HideIndex index, bool show) {
        hide_[index] = show ? 0 : 1;
        return *this;
    }
    void GetSelectedLabel(CAnsiString& label);
    void CheckSelectedMedia();
    // Whether the medium already passed its check and keeps its state;
    // otherwise it becomes the one checked.
    bool StillPassed(const char* medium, bool& okEnabled);
    void CheckStorageToken(bool& okEnabled);
    void CheckHsm(bool& okEnabled);
    void CheckDrive(char letter, bool& okEnabled);
    void ShowOutcome(Outcome outcome, const char* label, bool hsm, bool& okEnabled);
    void ClearChoice(bool keepSelection);
    void ShowDriveMenu(int x, int y);
    void HandleClick(int index);
    void ResetRemovableEntry();
    void SetDescription(const char* text);
    void BuildDriveMenu();
    void InsertEntry(int tableIndex);

    const StorageMediaChecks& media_;
    HWND description_ = nullptr;
    std::uint8_t hide_[kHideCount] = {};
    bool usbKeyMode_ = false;
    HMENU driveMenu_ = nullptr;
    int driveCount_ = 0;
    HWND list_ = nullptr;
    char driveLabel_[24] = {};
    int driveEntry_ = -1;
    CAnsiString lastMedium_;
    bool passed_ = false;
    bool changingSelection_ = false;
    HWND okButton_ = nullptr;
    ImageListHandle images_;
    HBRUSH descriptionBrush_ = nullptr;
};

} // namespace tarvo
