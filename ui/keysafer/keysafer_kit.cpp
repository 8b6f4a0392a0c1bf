#include "ui/keysafer/keysafer_kit.h"

#include "foundation/owner.h"
#include "foundation/secret.h"
#include "foundation/seh_guard.h"
#include "ui/keysafer/kit_modules.h"

#include <ntsecapi.h>

#include <cstdio>
#include <cstring>

namespace tarvo {

using keysafer::Bind;
using keysafer::Kit10Methods;
using keysafer::KitState;
using keysafer::Method;
using keysafer::ObjectKitGetText;
using keysafer::ObjectKitInitialise;
using keysafer::ObjectKitMethods;
using keysafer::ObjectKitProtect;
using keysafer::ObjectKitSetText;
using keysafer::ObjectKitUninitialise;
using keysafer::State;

const KitDialogProfile kSignPasswordKitProfile = {&kPromptKitMessages, kAllKits, true, false, false};
const KitDialogProfile kPasswordChangeKitProfile = {&kPasswordChangeKitMessages, kAllKits, false, true,
                                                    false};
const KitDialogProfile kSelectionKitProfile = {&kSelectionKitMessages, kAllKits, false, true, true};
const KitDialogProfile kCloudPinKitProfile = {&kCloudPinKitMessages, kAllKits, true, false, true};
// The registration-number entry does not serve kits 3, 4 and 9.
const KitDialogProfile kRegistrationNumberKitProfile = {
    &kPromptKitMessages, kAllKits & ~((1u << kKit3) | (1u << kKit4) | (1u << kKit9)), false, false, false};

namespace {

using TextBuffer = SecretBuffer<64>;
constexpr int kTextMax = 63;
constexpr UINT kKit2CryptMessage = 0x846;
constexpr int kKit2SecureOption = 2;
constexpr int kKit4ConnectMode = 0x300;
constexpr uint32_t kKit9Option = 0x10;
constexpr int kKit10Mode = 2;
constexpr int kKit10EditOption = 2;
constexpr int kKit5EditMode = 1;

struct KitMark {
    int kit;
    const char* mark;
};
constexpr KitMark kMarks[] = {{kKit1, "[K]"},   {kKit2, "[N]"},    {kKit8, "[N2]"}, {kKit10, "[N3]"},
                              {kKit3, "[AnN]"}, {kKit9, "[AnN2]"}, {kKit4, "[T]"},  {kKit5, "[S]"},
                              {kKit6, "[Si]"},  {kKit7, "[Sf]"}};

// Vendor messages have no owner window.
void ShowObjectKitMessage(const char* format, unsigned a) {
    char text[128];
    std::snprintf(text, sizeof text, format, a);
    ::MessageBoxA(nullptr, text, kKitErrorTitle, MB_ICONEXCLAMATION);
}

void ShowObjectKitProtectMessage(const char* format, HWND edit, unsigned result) {
    char text[128];
    // Some families' texts name only the result.
    const char* first = std::strstr(format, "%x");
    if (first && std::strstr(first + 2, "%x"))
        std::snprintf(text, sizeof text, format, static_cast<unsigned>(reinterpret_cast<uintptr_t>(edit)),
                      result);
    else
        std::snprintf(text, sizeof text, format, result);
    ::MessageBoxA(nullptr, text, kKitErrorTitle, MB_ICONEXCLAMATION);
}

void ShowPlainMessage(const char* text, const char* title) {
    ::MessageBoxA(nullptr, text, title, 0);
}

uint32_t FreshConnectionId() {
    uint32_t id = 0;
    if (!RtlGenRandom(&id, sizeof id)) id = ::GetTickCount() ^ ::GetCurrentThreadId();
    return id;
}

// --- the per-kit operations -------------------------------------------------

enum class Protection { kProtected, kKeepActive, kDropped };

struct KitOps {
    int kit;
    bool (*bind)(HMODULE module, const KitDialogProfile& profile);
    bool (*initialise)(KitAttachment& a, const KitDialogProfile& profile);
    Protection (*protect)(KitAttachment& a, const KitDialogProfile& profile);
    // true: the text is in buffer; false: the window text is used. scratch
    // is the caller's, so that a read abandoned in a fault leaves no text in
    // a buffer nobody wipes.
    bool (*read)(KitAttachment& a, const KitDialogProfile& profile, HWND edit, TextBuffer& buffer,
                 TextBuffer& scratch);
    void (*release)(KitAttachment& a, const KitDialogProfile& profile);
};

KitState& S() {
    return State();
}

// kit 1
bool BindKit1(HMODULE m, const KitDialogProfile&) {
    auto& e = S().entry;
    const bool ok = Bind(m, "kdfAddEditCtrl", e.kdfAddEditCtrl) & Bind(m, "kdfFree", e.kdfFree) &
                    Bind(m, "kdfInitialize", e.kdfInitialize) & Bind(m, "kdfGetPassword", e.kdfGetPassword);
    if (Settings.keySaferParameter > 0) Bind(m, "kdfApiOption", e.kdfApiOption);
    return ok;
}
bool InitKit1(KitAttachment& a, const KitDialogProfile&) {
    auto& e = S().entry;
    const int parameter = Settings.keySaferParameter;
    if (parameter > 0 && e.kdfApiOption) e.kdfApiOption(parameter);
    return e.kdfInitialize(a.dialog) != 0;
}
Protection ProtectKit1(KitAttachment& a, const KitDialogProfile&) {
    for (int i = 0; i < a.editCount; ++i) S().entry.kdfAddEditCtrl(a.edits[i], a.dialog);
    return Protection::kProtected;
}
bool ReadKit1(KitAttachment&, const KitDialogProfile& profile, HWND edit, TextBuffer& buffer, TextBuffer&) {
    const int n = S().entry.kdfGetPassword(edit, buffer.data(), kTextMax);
    buffer.data()[kTextMax] = '\0';
    return profile.kit1EmptyIsText ? n >= 0 : n > 0;
}
void ReleaseKit1(KitAttachment& a, const KitDialogProfile&) {
    if (S().entry.kdfFree) S().entry.kdfFree(a.dialog);
}

// kits 2 and 8
bool BindKit2(HMODULE m, const KitDialogProfile&) {
    auto& e = S().entry;
    return Bind(m, "NPKOpenDriver", e.NPKOpenDriver) & Bind(m, "NPKRegCryptMsg", e.NPKRegCryptMsg) &
           Bind(m, "NPKSetSecOpt", e.NPKSetSecOpt) & Bind(m, "NPKGetWindowEditText", e.NPKGetWindowEditText) &
           Bind(m, "NPKCloseDriver", e.NPKCloseDriver);
}
bool InitKit2(KitAttachment&, const KitDialogProfile&) {
    S().driverHandle = S().entry.NPKOpenDriver();
    return S().driverHandle > 0;
}
Protection ProtectKit2(KitAttachment& a, const KitDialogProfile&) {
    for (int i = 0; i < a.editCount; ++i)
        S().entry.NPKRegCryptMsg(S().driverHandle, a.edits[i], kKit2CryptMessage);
    for (int i = 0; i < a.editCount; ++i)
        S().entry.NPKSetSecOpt(S().driverHandle, a.edits[i], kKit2SecureOption);
    return Protection::kProtected;
}
bool ReadKit2(KitAttachment&, const KitDialogProfile&, HWND edit, TextBuffer& buffer,
              TextBuffer& windowText) {
    if (S().driverHandle <= 0) return false;
    ::GetWindowTextA(edit, windowText.data(), kTextMax + 1);
    S().entry.NPKGetWindowEditText(S().driverHandle, edit, windowText.data(), 64, buffer.data(), 64);
    buffer.data()[kTextMax] = '\0';
    return true;
}
void ReleaseKit2(KitAttachment&, const KitDialogProfile&) {
    if (S().driverHandle > 0 && S().entry.NPKCloseDriver) S().entry.NPKCloseDriver(S().driverHandle);
    S().driverHandle = 0;
}

// kit 10
bool BindKit10(HMODULE m, const KitDialogProfile&) {
    S().entry.kit10GetObject = reinterpret_cast<void*(__stdcall*)()>(
        reinterpret_cast<void*>(::GetProcAddress(m, MAKEINTRESOURCEA(3))));
    return S().entry.kit10GetObject != nullptr;
}
// Opens the kit 10 object; false leaves no object or handle.
bool OpenKit10() {
    KitState& s = S();
    s.kit10Object = s.entry.kit10GetObject();
    if (!s.kit10Object) return false;
    char folder[MAX_PATH];
    keysafer::Kit10Folder(folder);
    Method<keysafer::Kit10Prepare>(s.kit10Object, Kit10Methods::kPrepare)();
    Method<keysafer::Kit10SetMode>(s.kit10Object, Kit10Methods::kSetMode)(kKit10Mode);
    Method<keysafer::Kit10Open>(s.kit10Object, Kit10Methods::kOpen)(&s.kit10Handle, folder);
    if (s.kit10Handle) return true;
    s.kit10Object = nullptr;
    return false;
}
void CloseKit10() {
    KitState& s = S();
    if (s.kit10Object && s.kit10Handle)
        Method<keysafer::Kit10Close>(s.kit10Object, Kit10Methods::kClose)(s.kit10Handle);
    s.kit10Object = nullptr;
    s.kit10Handle = 0;
}
bool InitKit10(KitAttachment&, const KitDialogProfile&) {
    return OpenKit10();
}
Protection ProtectKit10(KitAttachment& a, const KitDialogProfile&) {
    KitState& s = S();
    for (int i = 0; i < a.editCount; ++i) {
        Method<keysafer::Kit10AddEdit>(s.kit10Object, Kit10Methods::kAddEdit)(s.kit10Handle, a.edits[i]);
        Method<keysafer::Kit10SetEditOption>(s.kit10Object, Kit10Methods::kSetEditOption)(
            s.kit10Handle, a.edits[i], kKit10EditOption);
    }
    return Protection::kProtected;
}
bool ReadKit10(KitAttachment&, const KitDialogProfile&, HWND edit, TextBuffer& buffer, TextBuffer&) {
    KitState& s = S();
    if (!s.kit10Object || !s.kit10Handle) return false;
    Method<keysafer::Kit10GetText>(s.kit10Object, Kit10Methods::kGetText)(s.kit10Handle, edit, buffer.data(),
                                                                          64);
    buffer.data()[kTextMax] = '\0';
    return true;
}
void ReleaseKit10(KitAttachment&, const KitDialogProfile&) {
    CloseKit10();
}

// kits 3 and 9: one object with a method table
void*& KitObject(int kit) {
    return kit == kKit9 ? S().kit9Object : S().kit3Object;
}
bool BindKit3(HMODULE m, const KitDialogProfile&) {
    return Bind(m, "Mkd25Sdk_GetObjectA", S().entry.Mkd25Sdk_GetObjectA);
}
bool BindKit9(HMODULE m, const KitDialogProfile&) {
    return Bind(m, "StSdk_GetMkd8ObjectA", S().entry.StSdk_GetMkd8ObjectA);
}
// Gets and initialises the object; on failure the object is gone and the
// code to report is in *failure.
bool OpenKitObject(int kit, unsigned* failure) {
    void*& object = KitObject(kit);
    uint32_t getterError = 0;
    object = kit == kKit9 ? S().entry.StSdk_GetMkd8ObjectA(&getterError) : S().entry.Mkd25Sdk_GetObjectA();
    if (!object) {
        *failure = kit == kKit9 ? getterError : 0;
        return false;
    }
    const int r = kit == kKit9
                      ? Method<ObjectKitInitialise>(object, ObjectKitMethods::kInitialise)(
                            object, kKit9Option, reinterpret_cast<uintptr_t>(&KeySaferIdentityCallback))
                      : Method<ObjectKitInitialise>(object, ObjectKitMethods::kInitialise)(object, 1, 1);
    if (r == 0) return true;
    *failure = static_cast<unsigned>(r);
    object = nullptr;
    return false;
}
bool InitObjectKit(KitAttachment& a, const KitDialogProfile& profile) {
    unsigned failure = 0;
    if (OpenKitObject(a.activeKit, &failure)) return true;
    ShowObjectKitMessage(a.activeKit == kKit9 ? profile.messages->kit9Init : profile.messages->kit3Init,
                         failure);
    return false;
}
Protection ProtectObjectKit(KitAttachment& a, const KitDialogProfile& profile) {
    void* object = KitObject(a.activeKit);
    int last = 0;
    for (int i = 0; i < a.editCount; ++i)
        last = Method<ObjectKitProtect>(object, ObjectKitMethods::kProtect)(object, a.edits[i]);
    // With several edits only the last one's result counts.
    if (last != 0)
        ShowObjectKitProtectMessage(a.activeKit == kKit9 ? profile.messages->kit9Protect
                                                         : profile.messages->kit3Protect,
                                    a.edits[a.editCount - 1], static_cast<unsigned>(last));
    return Protection::kKeepActive;
}
bool ReadObjectKit(KitAttachment& a, const KitDialogProfile&, HWND edit, TextBuffer& buffer, TextBuffer&) {
    void* object = KitObject(a.activeKit);
    if (!object) return false;
    uint32_t length = 64;
    if (Method<ObjectKitGetText>(object, ObjectKitMethods::kGetText)(object, edit, buffer.data(), &length) !=
        0)
        return false;
    buffer.data()[length < static_cast<uint32_t>(kTextMax) ? length : kTextMax] = '\0';
    return true;
}
void ReleaseObjectKit(KitAttachment& a, const KitDialogProfile& profile) {
    void*& object = KitObject(a.activeKit);
    if (!object) return;
    const int r = Method<ObjectKitUninitialise>(object, ObjectKitMethods::kUninitialise)(object);
    if (r != 0)
        ShowObjectKitMessage(a.activeKit == kKit9 ? profile.messages->kit9Uninit
                                                  : profile.messages->kit3Uninit,
                             static_cast<unsigned>(r));
    object = nullptr;
}

// kit 4
bool BindKit4(HMODULE m, const KitDialogProfile& profile) {
    auto& e = S().entry;
    bool ok = Bind(m, "ConnectEx", e.ConnectEx) & Bind(m, "Disconnect", e.Disconnect) &
              Bind(m, "OnceAccess", e.OnceAccess);
    if (profile.kit4NeedsConnect) ok &= Bind(m, "Connect", e.Connect);
    if (!ok) ShowPlainMessage(profile.messages->kit4Missing, kKit4MissingTitle);
    return ok;
}
bool InitKit4(KitAttachment& a, const KitDialogProfile&) {
    a.connectionId = FreshConnectionId();
    return true;
}
Protection ProtectKit4(KitAttachment& a, const KitDialogProfile&) {
    int last = 0;
    for (int i = 0; i < a.editCount; ++i)
        last = S().entry.ConnectEx(a.edits[i], kKit4ConnectMode, a.connectionId);
    if (last == 0) return Protection::kProtected;
    ShowPlainMessage(kKit4ConnectFailed, kKitPlainErrorTitle);
    return Protection::kDropped;
}
bool ReadKit4(KitAttachment& a, const KitDialogProfile&, HWND edit, TextBuffer&, TextBuffer&) {
    // The module puts the protected text into the window for one read.
    S().entry.OnceAccess(edit, a.connectionId);
    return false;
}
void ReleaseKit4(KitAttachment& a, const KitDialogProfile&) {
    for (int i = 0; i < a.editCount; ++i) S().entry.Disconnect(a.edits[i]);
}

// kit 5
bool BindKit5(HMODULE m, const KitDialogProfile&) {
    auto& e = S().entry;
    const bool ok = Bind(m, "LoadSCSK", e.LoadSCSK) & Bind(m, "InitEditSCSK", e.InitEditSCSK) &
                    Bind(m, "InitEditSCSKEx", e.InitEditSCSKEx) & Bind(m, "UnloadEditSCSK", e.UnloadEditSCSK);
    Bind(m, "GetEditTextSCSK", e.GetEditTextSCSK);
    return ok;
}
bool InitKit5(KitAttachment&, const KitDialogProfile&) {
    return S().entry.LoadSCSK() == 1;
}
Protection ProtectKit5(KitAttachment& a, const KitDialogProfile&) {
    for (int i = 0; i < a.editCount; ++i) S().entry.InitEditSCSKEx(a.edits[i], kKit5EditMode);
    return Protection::kProtected;
}
bool ReadKit5(KitAttachment&, const KitDialogProfile&, HWND edit, TextBuffer& buffer, TextBuffer&) {
    if (!S().entry.GetEditTextSCSK) return false;
    const bool ok = S().entry.GetEditTextSCSK(edit, buffer.data(), kTextMax) != 0;
    buffer.data()[kTextMax] = '\0';
    return ok;
}
void ReleaseKit5(KitAttachment& a, const KitDialogProfile&) {
    for (int i = 0; i < a.editCount; ++i) S().entry.UnloadEditSCSK(a.edits[i]);
}

// kit 6
bool BindKit6(HMODULE m, const KitDialogProfile&) {
    auto& e = S().entry;
    return Bind(m, "EasyKeytec_Initialize", e.EasyKeytec_Initialize) &
           Bind(m, "EasyKeytec_Uninitialize", e.EasyKeytec_Uninitialize) &
           Bind(m, "EasyKeytec_UnmapData", e.EasyKeytec_UnmapData) &
           Bind(m, "EasyKeytec_AddHandle", e.EasyKeytec_AddHandle) &
           Bind(m, "EasyKeytec_RemoveHandle", e.EasyKeytec_RemoveHandle);
}
bool InitKit6(KitAttachment& a, const KitDialogProfile&) {
    return S().entry.EasyKeytec_Initialize(a.dialog, 0) == 0;
}
Protection ProtectKit6(KitAttachment& a, const KitDialogProfile&) {
    for (int i = 0; i < a.editCount; ++i) {
        if (S().entry.EasyKeytec_AddHandle(a.edits[i]) != 0) {
            ShowPlainMessage(kKit6ProtectFailed, kKitPlainErrorTitle);
            S().entry.EasyKeytec_Uninitialize();
            return Protection::kDropped;
        }
    }
    return Protection::kProtected;
}
bool ReadKit6(KitAttachment&, const KitDialogProfile&, HWND edit, TextBuffer& buffer, TextBuffer& mapped) {
    const int n = ::GetWindowTextA(edit, mapped.data(), 64);
    if (n > 0 && S().entry.EasyKeytec_UnmapData(buffer.data(), mapped.data()) != 0)
        ShowPlainMessage(kKit6UnmapFailed, kKitPlainErrorTitle);
    buffer.data()[kTextMax] = '\0';
    return true;
}
void ReleaseKit6(KitAttachment& a, const KitDialogProfile&) {
    for (int i = 0; i < a.editCount; ++i) S().entry.EasyKeytec_RemoveHandle(a.edits[i]);
    S().entry.EasyKeytec_Uninitialize();
}

// kit 7: the module hands texts back through KeySaferCollectText
bool BindKit7(HMODULE m, const KitDialogProfile& profile) {
    auto& e = S().entry;
    const bool ok = Bind(m, "RegisterWithCertClientProtector", e.RegisterWithCertClientProtector) &
                    Bind(m, "GetClientCertPassword", e.GetClientCertPassword);
    if (profile.kit7LooksUpClear) Bind(m, "ClearPassword", e.ClearPassword);
    return ok;
}
bool InitNothing(KitAttachment&, const KitDialogProfile&) {
    return true;
}
Protection ProtectLater(KitAttachment&, const KitDialogProfile&) {
    return Protection::kProtected;
}
void WipeSlots() {
    SecureZero(S().slots.text, sizeof S().slots.text);
    S().slots.count = 0;
}
int Kit7Slot(const KitAttachment& a, HWND edit) {
    for (int i = 0; i < a.editCount; ++i)
        if (a.edits[i] == edit) return i;
    return -1;
}
// One collection: the module hands back the text of every registered edit.
void CollectKit7() {
    S().slots.count = 0;
    S().entry.GetClientCertPassword(&S().registration);
}
void TakeKit7Slot(int index, TextBuffer& buffer) {
    std::memcpy(buffer.data(), S().slots.text[index], sizeof S().slots.text[index]);
}
bool ReadKit7(KitAttachment& a, const KitDialogProfile&, HWND edit, TextBuffer& buffer, TextBuffer&) {
    const int index = Kit7Slot(a, edit);
    if (index < 0 || !S().entry.GetClientCertPassword) return false;
    CollectKit7();
    TakeKit7Slot(index, buffer);
    WipeSlots();
    return true;
}
void ReleaseKit7(KitAttachment&, const KitDialogProfile&) {
    KitState& s = S();
    if (!s.entry.GetClientCertPassword) return;
    s.slots.count = 0;
    s.entry.GetClientCertPassword(&s.registration);
    WipeSlots();
}

constexpr KitOps kKits[] = {
    {kKit1, BindKit1, InitKit1, ProtectKit1, ReadKit1, ReleaseKit1},
    {kKit2, BindKit2, InitKit2, ProtectKit2, ReadKit2, ReleaseKit2},
    {kKit3, BindKit3, InitObjectKit, ProtectObjectKit, ReadObjectKit, ReleaseObjectKit},
    {kKit4, BindKit4, InitKit4, ProtectKit4, ReadKit4, ReleaseKit4},
    {kKit5, BindKit5, InitKit5, ProtectKit5, ReadKit5, ReleaseKit5},
    {kKit6, BindKit6, InitKit6, ProtectKit6, ReadKit6, ReleaseKit6},
    {kKit7, BindKit7, InitNothing, ProtectLater, ReadKit7, ReleaseKit7},
    {kKit8, BindKit2, InitKit2, ProtectKit2, ReadKit2, ReleaseKit2},
    {kKit9, BindKit9, InitObjectKit, ProtectObjectKit, ReadObjectKit, ReleaseObjectKit},
    {kKit10, BindKit10, InitKit10, ProtectKit10, ReadKit10, ReleaseKit10},
};

const KitOps* FindKit(int kit) {
    for (const KitOps& ops : kKits)
        if (ops.kit == kit) return &ops;
    return nullptr;
}

// A kit is another vendor's code in the host's process: every stage that
// calls into it runs under an exception frame. After a fault nothing of the
// kit is called again; its entry points, handles and objects are forgotten.
template <typename Stage> bool KitStage(Stage& stage) {
    if (RunGuarded(stage)) return true;
    KitState& s = S();
    s.entry = {};
    s.driverHandle = 0;
    s.kit10Object = nullptr;
    s.kit10Handle = 0;
    s.kit3Object = nullptr;
    s.kit9Object = nullptr;
    WipeSlots();
    return false;
}

} // namespace

const char* KeySaferKitMark(int kit) {
    for (const KitMark& m : kMarks)
        if (m.kit == kit) return m.mark;
    return "";
}

KeySaferKit::KeySaferKit(CDialogSet& dialog, const KitDialogProfile& profile)
    : dialog_(dialog), profile_(profile) {}

KeySaferKit::~KeySaferKit() {
    ReleaseKeySaferKit();
}

void KeySaferKit::AttachKeySaferKit(HWND dialog, const HWND* edits, int count) {
    a_ = KitAttachment{};
    a_.dialog = dialog;
    a_.editCount = count < 0 ? 0 : (count > kMaxEdits ? kMaxEdits : count);
    for (int i = 0; i < a_.editCount; ++i) a_.edits[i] = edits[i];

    const int kit = Settings.keySaferKit;
    const KitOps* ops = FindKit(kit);
    if (!ops || !(profile_.servedKits & (1u << kit))) return;
    a_.activeKit = kit;
    S().entry = {};
    a_.module.reset(keysafer::LoadKitModule(kit));
    if (!a_.module) {
        a_.activeKit = kKitNone;
        return;
    }
    // A kit that faults counts as one that could not be loaded.
    bool ready = false;
    auto start = [&] {
        ready = ops->bind(a_.module.get(), profile_) && ops->initialise(a_, profile_) &&
                ops->protect(a_, profile_) != Protection::kDropped;
    };
    if (!KitStage(start) || !ready) {
        DropKit();
        return;
    }
    if (kit == kKit7) RegisterProtectedEdits(dialog);
}

void KeySaferKit::DropKit() {
    a_.module.reset();
    a_.activeKit = kKitNone;
}

void KeySaferKit::ReadKeySaferText(HWND edit, CAnsiString& out) {
    const KitOps* ops = a_.module ? FindKit(a_.activeKit) : nullptr;
    if (ops) {
        TextBuffer buffer, scratch;
        bool took = false;
        auto read = [&] { took = ops->read(a_, profile_, edit, buffer, scratch); };
        if (!KitStage(read)) DropKit();
        if (took) {
            out.Assign(buffer.data());
            return;
        }
    }
    dialog_.GetItemText(edit, out);
}

void KeySaferKit::ReadKeySaferTexts(const HWND* edits, CAnsiString* const* out, int count) {
    if (!a_.module || a_.activeKit != kKit7 || !S().entry.GetClientCertPassword) {
        for (int i = 0; i < count; ++i) ReadKeySaferText(edits[i], *out[i]);
        return;
    }
    auto collect = [] { CollectKit7(); };
    if (!KitStage(collect)) {
        DropKit();
        for (int i = 0; i < count; ++i) dialog_.GetItemText(edits[i], *out[i]);
        return;
    }
    for (int i = 0; i < count; ++i) {
        const int index = Kit7Slot(a_, edits[i]);
        if (index < 0) {
            dialog_.GetItemText(edits[i], *out[i]);
            continue;
        }
        TextBuffer buffer;
        TakeKit7Slot(index, buffer);
        out[i]->Assign(buffer.data());
    }
    WipeSlots();
}

void KeySaferKit::RegisterProtectedEdits(HWND dialog) {
    KitState& s = S();
    if (a_.activeKit != kKit7 || !a_.module || !s.entry.RegisterWithCertClientProtector) return;
    if (!dialog) dialog = a_.dialog;
    (void)dialog;
    for (int i = 0; i <= kMaxEdits + 1; ++i)
        s.registeredWindows[i] = i < a_.editCount ? a_.edits[i] : nullptr;
    s.registration = KitEditRegistration{
        sizeof(KitEditRegistration), 0, 1, 0, static_cast<uint32_t>(a_.editCount), s.registeredWindows,
        &KeySaferCollectText};
    for (int i = 0; i < a_.editCount; ++i)
        ::SendMessageA(a_.edits[i], WM_SETTEXT, 0, reinterpret_cast<LPARAM>(""));
    s.slots.count = 0;
    auto enrol = [&] { s.entry.RegisterWithCertClientProtector(&s.registration); };
    if (!KitStage(enrol)) DropKit();
}

void KeySaferKit::ClearKeySaferTexts() {
    if (!a_.module) return;
    if (a_.activeKit == kKit7) {
        auto clear = [&] { S().entry.ClearPassword(a_.edits[0]); };
        if (S().entry.ClearPassword && a_.editCount) {
            if (!KitStage(clear)) DropKit();
        } else {
            RegisterProtectedEdits(a_.dialog);
        }
    } else {
        for (int i = 0; i < a_.editCount; ++i) SetKitText(a_.edits[i], "");
    }
}

void KeySaferKit::SetKitText(HWND edit, const char* text) {
    if (!a_.module || (a_.activeKit != kKit3 && a_.activeKit != kKit9)) return;
    void* object = KitObject(a_.activeKit);
    auto set = [&] { Method<ObjectKitSetText>(object, ObjectKitMethods::kSetText)(object, edit, text); };
    if (object && !KitStage(set)) DropKit();
}

bool KeySaferKit::Kit7LacksClear() const {
    return a_.module && a_.activeKit == kKit7 && !S().entry.ClearPassword;
}

void KeySaferKit::ReleaseKeySaferKit() {
    if (!a_.module) return;
    if (const KitOps* ops = FindKit(a_.activeKit)) {
        auto release = [&] { ops->release(a_, profile_); };
        KitStage(release);
    }
    a_.module.reset();
}

namespace {

// The probe's calls into a loaded kit: -2 or 0. Owns nothing, so that a
// fault may abandon it anywhere.
int ProbeLoadedKit(int kit, HMODULE m) {
    auto& e = S().entry;
    switch (kit) {
    case kKit1: {
        if (!(Bind(m, "kdfFree", e.kdfFree) & Bind(m, "kdfInitialize", e.kdfInitialize) &
              Bind(m, "kdfApiOption", e.kdfApiOption) & Bind(m, "kdfGetPassword", e.kdfGetPassword)))
            return -2;
        if (e.kdfInitialize(nullptr) == 0) return -2;
        e.kdfFree(nullptr);
        return 0;
    }
    case kKit2:
    case kKit8: {
        if (!BindKit2(m, kSignPasswordKitProfile)) return -2;
        const int handle = e.NPKOpenDriver();
        if (handle <= 0) return -2;
        e.NPKCloseDriver(handle);
        return 0;
    }
    case kKit10:
        if (!BindKit10(m, kSignPasswordKitProfile) || !OpenKit10()) return -2;
        CloseKit10();
        return 0;
    case kKit3:
    case kKit9: {
        const bool bound =
            kit == kKit9 ? BindKit9(m, kSignPasswordKitProfile) : BindKit3(m, kSignPasswordKitProfile);
        if (!bound) return -2;
        unsigned failure = 0;
        if (!OpenKitObject(kit, &failure)) {
            ShowObjectKitMessage(kit == kKit9 ? "AN Lab ASTX : Get object or  Initialize  Error(0x%x)     "
                                              : "AN Lab : Get object or  Initialize  Error(0x%x)     ",
                                 failure);
            return -2;
        }
        void*& object = KitObject(kit);
        Method<ObjectKitUninitialise>(object, ObjectKitMethods::kUninitialise)(object);
        object = nullptr;
        return 0;
    }
    case kKit5:
        if (!BindKit5(m, kSignPasswordKitProfile)) return -2;
        return e.LoadSCSK() == 1 ? 0 : -2;
    case kKit7:
        return Bind(m, "RegisterWithCertClientProtector", e.RegisterWithCertClientProtector) &
                       Bind(m, "GetClientCertPassword", e.GetClientCertPassword)
                   ? 0
                   : -2;
    default:
        return 0;
    }
}

} // namespace

int ProbeKeySaferKit(int kit) {
    if (kit != kKit1 && kit != kKit2 && kit != kKit8 && kit != kKit10 && kit != kKit3 && kit != kKit9 &&
        kit != kKit5 && kit != kKit7)
        return 0;
    S().entry = {};
    ModuleHandle module(keysafer::LoadKitModule(kit));
    if (!module) return -1;
    // A kit that faults while probed is one that cannot be used.
    int answer = -2;
    auto probe = [&] { answer = ProbeLoadedKit(kit, module.get()); };
    return KitStage(probe) ? answer : -2;
}

void __stdcall KeySaferCollectText(uint32_t, const wchar_t* text, uint32_t) {
    KitState& s = State();
    if (s.slots.count >= keysafer::KitTextSlots::kSlots) return;
    char converted[96] = {};
    if (text) ::WideCharToMultiByte(CP_ACP, 0, text, -1, converted, sizeof converted - 1, nullptr, nullptr);
    char* slot = s.slots.text[s.slots.count];
    SecureZero(slot, sizeof s.slots.text[0]);
    std::memcpy(slot, converted, 32);
    slot[32] = '\0';
    SecureZero(converted, sizeof converted);
    ++s.slots.count;
}

uint32_t __stdcall KeySaferIdentityCallback(uint32_t first, uint32_t) {
    return first;
}

} // namespace tarvo
