// The storage-medium dialog as a user works it: read its entries, click one
// (the check it starts may ask for a PIN), and wait until OK may be pressed.
#pragma once

#include "resources/lifecycle_ids.h"
#include "tests/support/dialog_driver.h"
#include "tests/support/real_input.h"

#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <string>
#include <vector>

namespace tarvo::test {

inline std::string StorageEntry(HWND dialog, int index) {
    char text[64] = {};
    ListView_GetItemText(::GetDlgItem(dialog, IDC_STORAGE_LIST), index, 0, text, sizeof(text));
    return text;
}

// The names the dialog offers, in list order.
inline std::vector<std::string> StorageEntries(HWND dialog) {
    std::vector<std::string> names;
    for (int i = 0; i < ListView_GetItemCount(::GetDlgItem(dialog, IDC_STORAGE_LIST)); ++i)
        if (std::string name = StorageEntry(dialog, i); !name.empty()) names.push_back(name);
    return names;
}

inline bool OffersStorage(HWND dialog, const std::string& name) {
    const std::vector<std::string> names = StorageEntries(dialog);
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Selects the entry at index and reports the click as the list would;
// posted, as the check it starts may open a prompt.
inline void PostStorageClick(HWND dialog, int index) {
    static NMITEMACTIVATE click{};
    HWND list = ::GetDlgItem(dialog, IDC_STORAGE_LIST);
    ListView_SetItemState(list, index, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    click = NMITEMACTIVATE{};
    click.hdr.hwndFrom = list;
    click.hdr.idFrom = IDC_STORAGE_LIST;
    click.hdr.code = NM_CLICK;
    click.iItem = index;
    ::PostMessageA(dialog, WM_NOTIFY, IDC_STORAGE_LIST, reinterpret_cast<LPARAM>(&click));
}

// A click with the pointer on the picture of the entry at index.
inline void ClickStorageEntry(HWND dialog, int index) {
    HWND list = ::GetDlgItem(dialog, IDC_STORAGE_LIST);
    RECT box{};
    box.left = LVIR_ICON;
    ::SendMessageA(list, LVM_GETITEMRECT, index, reinterpret_cast<LPARAM>(&box));
    input::ClickInside(list, box);
}

// The same for the entry of that name; false when there is none.
inline bool PostStorageChoice(HWND dialog, const std::string& name) {
    for (int i = 0; i < ListView_GetItemCount(::GetDlgItem(dialog, IDC_STORAGE_LIST)); ++i) {
        if (StorageEntry(dialog, i) != name) continue;
        PostStorageClick(dialog, i);
        return true;
    }
    return false;
}

// The drive menu that a click on the removable entry opens; null when none
// came up.
inline HWND WaitForDriveMenu(DialogDriver& d) {
    HWND menu = nullptr;
    for (int i = 0; i < 40 && !(menu = ::FindWindowA("#32768", nullptr)); ++i) ::Sleep(50);
    if (menu) d.Expect(menu);
    return menu;
}

// The menu holds the keyboard while it is open: Down goes to its first drive.
inline void PickFirstDrive(HWND) {
    input::Press("Down Return");
}

inline void WaitForStorageOk(DialogDriver& d, HWND dialog) {
    for (int wait = 0; wait < 40 && !DialogDriver::IsEnabled(dialog, IDOK); ++wait) d.Pause(50);
}

// Picks an entry whose check asks nothing.
inline void ChooseStorage(DialogDriver& d, HWND dialog, const std::string& name) {
    if (!PostStorageChoice(dialog, name)) return d.Fail("no storage entry " + name);
    WaitForStorageOk(d, dialog);
}

} // namespace tarvo::test
