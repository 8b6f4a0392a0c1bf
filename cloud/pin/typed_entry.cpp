#include "cloud/pin/typed_entry.h"

#include "cloud/pin/pin_look.h"

#include <cstring>

namespace tarvo::cloud {

TypedPinEntry::TypedPinEntry(CDialogSet& dialog, int editId, int okId)
    : dialog_(dialog), editId_(editId), okId_(okId), kit_(dialog, kCloudPinKitProfile) {}

void TypedPinEntry::Attach(HWND window) {
    edit_ = ::GetDlgItem(window, editId_);
    kit_.AttachKeySaferKit(window, &edit_, 1);
}

void TypedPinEntry::Start(const int* bulletIds, int count, HFONT font) {
    count_ = count < kMaxBullets ? count : kMaxBullets;
    for (int i = 0; i < count_; ++i) {
        bullets_[i] = dialog_.item(bulletIds[i]);
        ::SendMessageA(bullets_[i], WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    }
    next_ = 1;
    ::SetFocus(edit_);
}

bool TypedPinEntry::OnChange() {
    if (!StepPinBullets(bullets_, count_, next_, ::GetWindowTextLengthA(edit_))) return false;
    if (kit_.activeKit() != kKit1) return true;
    ::PostMessageA(dialog_.window(), WM_COMMAND, okId_, 1);
    return false;
}

bool TypedPinEntry::ReadFirst(int length, SecretBuffer<kMaxBullets + 1>& out) {
    out.clear();
    CAnsiString text;
    Read(text);
    if (length > kMaxBullets || text.GetLength() < length) return false;
    std::memcpy(out.data(), text.GetBuffer(), length);
    return true;
}

void TypedPinEntry::Reset() {
    kit_.ClearKeySaferTexts();
    for (int i = 0; i < count_; ++i) ::ShowWindow(bullets_[i], SW_HIDE);
    ::SetWindowTextA(edit_, "");
    ::SetFocus(edit_);
    next_ = 1;
}

void TypedPinEntry::Press(int x, int y) {
    PressOnTypedPinDialog(dialog_.window(), edit_, bullets_, count_, x, y);
}

bool TypedPinEntry::IsBullet(HWND control) const {
    for (int i = 0; i < count_; ++i)
        if (bullets_[i] == control) return true;
    return false;
}

} // namespace tarvo::cloud
