// The keyboard-security kit adapter: a protected dialog loads the configured
// kit's module when it initialises, has it protect its edits, reads their
// text through it, and releases it when the dialog goes. Whenever a kit
// cannot be used the dialog falls back to the plain window text.
#pragma once

#include "ui/framework/dialog_set.h"
#include "ui/keysafer/kit_messages.h"

#include <windows.h>

#include <cstdint>

namespace tarvo {

// Kit numbers of the settings; 0 is no kit.
enum KitNumber : int {
    kKitNone = 0,
    kKit1 = 1,   // kdfapi.dll
    kKit2 = 2,   // npkcrypt.dll
    kKit3 = 3,   // mkd25sdk.dll
    kKit4 = 4,   // module named by the registry
    kKit5 = 5,   // SCSKAppLink.dll
    kKit6 = 6,   // EasyKeytecPKI.dll
    kKit7 = 7,   // jrsoftcp.dll
    kKit8 = 8,   // npkfxsdk.dll
    kKit9 = 9,   // stsdk.dll / stsdk32.dll
    kKit10 = 10, // nosksdk.dll
    kKitLast = 10,
};

// The mark a protected dialog's Korean caption carries for a kit; "" for 0.
const char* KeySaferKitMark(int kit);

// How one dialog family uses the adapter.
struct KitDialogProfile {
    const KitMessages* messages;
    uint32_t servedKits;   // bit n: kit n is served; others act as 0
    bool kit4NeedsConnect; // one-edit password dialogs also require Connect
    bool kit1EmptyIsText;  // kit 1: a read of 0 characters is an empty text
    bool kit7LooksUpClear; // kit 7: ClearPassword is looked up
};

inline constexpr uint32_t kAllKits = 0x7FE; // kits 1 to 10

extern const KitDialogProfile kSignPasswordKitProfile;
extern const KitDialogProfile kPasswordChangeKitProfile;
extern const KitDialogProfile kSelectionKitProfile;
extern const KitDialogProfile kCloudPinKitProfile;
extern const KitDialogProfile kRegistrationNumberKitProfile;

// The record handed to the kit 7 module (28 bytes on the 32-bit target).
struct KitEditRegistration {
    uint32_t size;
    uint32_t reserved0;
    uint32_t one;
    uint32_t reserved1;
    uint32_t editCount;
    HWND* windows;
    void(__stdcall* collect)(uint32_t, const wchar_t*, uint32_t);
};
#if !defined(_WIN64)
static_assert(sizeof(KitEditRegistration) == 28);
static_assert(offsetof(KitEditRegistration, editCount) == 16);
static_assert(offsetof(KitEditRegistration, windows) == 20);
static_assert(offsetof(KitEditRegistration, collect) == 24);
#endif

// What one dialog's attachment holds.
struct KitAttachment {
    static constexpr int kMaxEdits = 3;
    int activeKit = kKitNone; // the setting at attach; 0 whenever the kit cannot be used
    ModuleHandle module;
    HWND dialog = nullptr;
    HWND edits[kMaxEdits] = {};
    int editCount = 0;
    uint32_t connectionId = 0; // kit 4: drawn once per dialog
};

// One dialog's kit attachment. The kit state behind it is process-wide and
// serves one attachment at a time.
class KeySaferKit {
public:
    static constexpr int kMaxEdits = KitAttachment::kMaxEdits;

    KeySaferKit(CDialogSet& dialog, const KitDialogProfile& profile);
    ~KeySaferKit();
    KeySaferKit(const KeySaferKit&) = delete;
    KeySaferKit& operator=(const KeySaferKit&) = delete;

    // Loads, initialises and protects; the active kit is the setting or 0.
    void AttachKeySaferKit(HWND dialog, const HWND* edits, int count);
    // The text of a protected edit: through the kit, else the window text.
    void ReadKeySaferText(HWND edit, CAnsiString& out);
    // The texts of several protected edits; kit 7 hands them all back from
    // one collection.
    void ReadKeySaferTexts(const HWND* edits, CAnsiString* const* out, int count);
    // Kit 7: blanks the protected edits and registers them again.
    void RegisterProtectedEdits(HWND dialog);
    // Empties the protected texts after a refused entry.
    void ClearKeySaferTexts();
    // Kits 3 and 9 keep their own copy of an edit's text: puts text there too.
    void SetKitText(HWND edit, const char* text);
    // Releases what the attachment took; the module goes last.
    void ReleaseKeySaferKit();

    int activeKit() const { return a_.activeKit; }
    // Kit 7 is loaded but its module has no entry that clears an edit.
    bool Kit7LacksClear() const;
    HMODULE module() const { return a_.module.get(); }
    const KitDialogProfile& profile() const { return profile_; }

private:
    // Releases the module without calling it again; the dialog goes on with
    // the window texts.
    void DropKit();

    CDialogSet& dialog_;
    const KitDialogProfile& profile_;
    KitAttachment a_;
};

// Checks a kit without a dialog: 0 usable (also kits the probe does not
// test), -1 the module does not load, -2 an entry point, object or
// initialisation failed. Leaves nothing loaded.
int ProbeKeySaferKit(int kit);

// The kit 7 text callback and the kit 9 identity callback.
void __stdcall KeySaferCollectText(uint32_t, const wchar_t* text, uint32_t);
uint32_t __stdcall KeySaferIdentityCallback(uint32_t first, uint32_t second);

} // namespace tarvo
