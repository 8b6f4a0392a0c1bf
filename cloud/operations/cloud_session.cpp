/*
 * Carries the cloud operations through their common steps. CloudSession opens the client, fetches
 * the certificate list, checks the connection and reports what fails, while the wait box goes up
 * and down around these calls. MatchSubjectDn then finds an entry in that list and CertMatch
 * builds the client entities that name it; the PIN functions ask for or change the PIN. Client()
 * must be ready before a session calls it, which Open sees to. Entities go back through
 * ReleaseEntity, and the buffers that held user data or secrets are wiped.
 */
#include "cloud/operations/cloud_session.h"

#include "cloud/dialogs/cloud_comment.h"
#include "cloud/client/cloud_text.h"
#include "cloud/pin/keypad_pin.h"
#include "cloud/pin/kit_check.h"
#include "cloud/pin/new_pin_dialog.h"
#include "cloud/pin/sign_pin.h"
#include "foundation/error_report.h"
#include "foundation/registry.h"
#include "foundation/secret.h"
#include "foundation/settings.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

namespace tarvo::cloud {

namespace {

constexpr int kNotConnected = 30001;
constexpr std::size_t kCredentialBytes = 2048;
constexpr std::size_t kDnChars = 1023;
constexpr std::size_t kIdChars = 1023;

ICCWClient* C() {
    return Client();
}

} // namespace

CloudCredentials::CloudCredentials() {
    for (CertBlob* blob : {&keyPassword, &signCert, &signKey, &kmCert, &kmKey})
        blob->data = static_cast<std::uint8_t*>(std::calloc(1, kCredentialBytes));
    if (!keyPassword.data || !signCert.data || !signKey.data || !kmCert.data || !kmKey.data)
        throw std::bad_alloc();
}

// Wipes the full capacity rather than the used length, so leftovers of a longer earlier value go
// too.
CloudCredentials::~CloudCredentials() {
    for (CertBlob* blob : {&keyPassword, &signCert, &signKey, &kmCert, &kmKey}) {
        if (!blob->data) continue;
        SecureZero(blob->data, kCredentialBytes);
        std::free(blob->data);
        blob->data = nullptr;
    }
}

int CloudCredentials::IntoContext(SD_API_CONTEXT_NEW* context) {
    return SetContextFromCloudCert(context, &keyPassword, &signCert, &signKey, &kmCert, &kmKey);
}

CloudSession::CloudSession(const char* name) : name_(name) {}

// Takes the wait box down as well, so an operation that returns early does not leave it on screen.
CloudSession::~CloudSession() {
    ShowCloudStatus(nullptr, false);
    ClearUser();
    ReleaseList();
}

// Overwrites list without releasing it, so a list already held must go through ReleaseList first,
// as SwitchUser does. On failure list is null, the box is down and the error is reported.
int CloudSession::List() {
    list = nullptr;
    if (C()->vtbl->getCertificateListInfo(C(), &list)) return 0;
    list = nullptr;
    const int code = ClientErrorCode();
    ShowCloudStatus(nullptr, false);
    ReportFailure(kCompInterface, MapCloudError(code),
                  (name_ + " / ccwc->getCertificateListInfo() error").c_str());
    return -1;
}

bool CloudSession::Connected() {
    if (C()->vtbl->IsConnected(C())) return true;
    ShowCloudStatus(nullptr, false);
    // This code is the library's own, so it does not pass through MapCloudError.
    ReportFailure(kCompInterface, kNotConnected, (name_ + " / CloudSerVer Not Connect").c_str());
    return false;
}

// On failure the error is already reported. On success the list is held, and without hideFirst the
// wait box is still up for the caller's next step.
int CloudSession::Open(bool hideFirst) {
    if (MakeCloudClientReady() != 0) return -1;
    ShowCloudStatus(nullptr, true);
    if (List() != 0) return -1;
    if (hideFirst) ShowCloudStatus(nullptr, false);
    return Connected() ? 0 : -1;
}

void CloudSession::ReadConnectedUser() {
    // Cleared first, so any failure below leaves both texts empty instead of showing the previous
    // user.
    ClearUser();
    ICCWEntity* user = nullptr;
    if (!C()->vtbl->CreateEntity(C(), &user, TV_CCW_ENTITY_USER) || !user) return;
    if (C()->vtbl->GetConnectedUser(C(), user)) {
        auto* u = reinterpret_cast<ICCWUser*>(user);
        NarrowText(u->vtbl->GetName(u), name, sizeof(name));
        NarrowText(u->vtbl->GetPhone(u), phone, sizeof(phone));
    }
    // Released even when the user could not be read; name and phone are already copies by then.
    C()->vtbl->ReleaseEntity(C(), user);
}

int CloudSession::SwitchUser(bool notice) {
    if (notice) CloudNotice("클라우드 연결을 끊습니다.");
    C()->vtbl->Disconnect(C());
    // The list belongs to the user just disconnected and must go before List fetches the next one.
    // The wait box stays up when that succeeds.
    ReleaseList();
    ClearUser();
    LastErrorCode = 0;
    ShowCloudStatus(nullptr, true);
    return List();
}

void CloudSession::ReleaseList() {
    if (list && C()) C()->vtbl->ReleaseEntity(C(), list);
    list = nullptr;
}

void CloudSession::ClearUser() {
    SecureZero(name, sizeof(name));
    SecureZero(phone, sizeof(phone));
}

void CloudKeyboardKitCheck() {
    CheckCloudKeySaferKit();
    ShowCloudStatus(nullptr, false);
}

std::unique_ptr<CloudPinDialog> MakeCloudPinDialog(HWND parent) {
    if (CloudPinUsesKeypad()) return std::make_unique<CApiKeyPadPin>(parent);
    return std::make_unique<CApiSignPin>(parent);
}

namespace {

// entered: where the dialog leaves the accepted PIN.
template <typename Dialog> bool AskNewPinWith(CAnsiString Dialog::*entered, CAnsiString& pin, bool noCancel) {
    // The two dialogs leave the PIN in different members, hence the member pointer. The caller's
    // pin is written only on acceptance, and an accepted but empty PIN still answers false.
    Dialog dialog(nullptr);
    dialog.PinMode = kPinModeNewPin;
    dialog.NoCancel = noCancel ? 1 : 0;
    const bool ok = dialog.DoModal() == kDialogAccepted;
    if (ok) pin = dialog.*entered;
    return ok && !pin.IsEmpty();
}

} // namespace

bool AskNewCloudPin(CAnsiString& pin, bool noCancel) {
    if (CloudPinUsesKeypad()) return AskNewPinWith<CApiKeyPadPin>(&CApiKeyPadPin::NewPin, pin, noCancel);
    return AskNewPinWith<CCertSignPindDlg>(&CCertSignPindDlg::Pin, pin, noCancel);
}

// Asks for the new PIN and replaces the proved one. Returns 0 when changed, 1 when the user backed
// out and -1 when the client refused; only the last is reported.
int ChangeProvedPin(CloudPinDialog& proved, ICCWEntity* certificate, const char* subjectDn) {
    CCertSignPindDlg second(nullptr);
    second.PinMode = kPinModeChangePin;
    // Empties both PINs on every way out, so proved.Pin cannot be used again after this call.
    // Declared after second, it runs while that dialog still exists.
    struct Wipe {
        CAnsiString& a;
        CAnsiString& b;
        ~Wipe() {
            a.SecureEmpty();
            b.SecureEmpty();
        }
    } wipe{second.Pin, proved.Pin};
    if (second.DoModal() != kDialogAccepted) return 1;
    CloudBlob* newPin = ProtectSecret(second.Pin.GetBuffer(), second.Pin.GetLength());
    CloudBlob* pin = ProtectSecret(proved.Pin.GetBuffer(), proved.Pin.GetLength());
    ShowCloudStatus(nullptr, true);
    // The new PIN comes before the old one.
    const bool changed = C()->vtbl->ChangePin(C(), newPin, pin, certificate);
    ShowCloudStatus(nullptr, false);
    FreeSecureBlob(&newPin);
    FreeSecureBlob(&pin);
    if (!changed) {
        // A refused change is a failure the caller must see.
        ReportFailure(kCompInterface, MapCloudError(ClientErrorCode()),
                      "ChangePin / ccwc->ChangePin() error");
        return -1;
    }
    WriteRecentCertDn(subjectDn);
    return 0;
}

// Paints the first row whose id matches and returns its background colour. CLR_INVALID means no
// row matched and the caller must answer the message itself.
COLORREF PaintButtonLook(const ButtonLook* looks, std::size_t count, HDC dc, HWND control) {
    const int id = control ? ::GetDlgCtrlID(control) : 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (looks[i].id != id) continue;
        ::SetBkColor(dc, looks[i].back);
        DrawModuleBitmap(control, looks[i].bitmap, looks[i].width, looks[i].height);
        return looks[i].back;
    }
    return CLR_INVALID;
}

namespace {

// Runs one message box and gives its result word.
template <typename Box> int RunBox(const char* text, std::uint32_t icon) {
    Box box(nullptr);
    box.SetMessage(text, icon);
    box.DoModal();
    // SetMessage left -1 and only OK makes it 0, so a box that never opened reads as a refusal.
    return box.result();
}

} // namespace

void CloudNotice(const char* text, std::uint32_t icon) {
    RunBox<CCloudComment>(text, icon);
}

bool CloudQuestion(const char* text, std::uint32_t icon) {
    return RunBox<CCloudComment2>(text, icon) == 0;
}

void NarrowText(const wchar_t* text, char* out, std::size_t size) {
    if (!out || size == 0) return;
    // The zero fill terminates the text and clears what the buffer held; a null text leaves it
    // empty.
    std::memset(out, 0, size);
    std::string narrow = ToAnsi(text, size);
    std::memcpy(out, narrow.data(), std::min(narrow.size(), size - 1));
    SecureZero(narrow.data(), narrow.size());
}

CAnsiString TextBetween(const char* text, const char* start, const char* end) {
    if (!text) return {};
    // Positions count from 1, and 0 means not found. For "CN=AB,OU" with marks "CN=" and ",", from
    // is 1 and to is 6, so first is 3, last is 5 and the result is "AB".
    const int from = StrFindNoCase(text, start);
    const int to = StrFindNoCase(text, end);
    if (from == 0 || to == 0) return {};
    const std::size_t first = static_cast<std::size_t>(from - 1) + std::strlen(start);
    const std::size_t last = static_cast<std::size_t>(to - 1);
    if (last <= first) return {};
    return CAnsiString(std::string(text + first, last - first).c_str());
}

CertMatch::~CertMatch() {
    Release();
    SecureZero(holder, sizeof(holder));
    SecureZero(date, sizeof(date));
    SecureZero(organisation, sizeof(organisation));
}

bool CertMatch::Link(const wchar_t* id) {
    // A second Link must not lose the entities of the first.
    Release();
    certId = id ? std::wstring(id).substr(0, kIdChars) : std::wstring();
    if (!C()->vtbl->CreateEntity(C(), &reference, TV_CCW_ENTITY_REFERENCE) || !reference) {
        reference = nullptr;
        return false;
    }
    auto* ref = reinterpret_cast<ICCWReference*>(reference);
    // Taken from the member, not from id, so the text lives on after this call.
    ref->vtbl->SetCertId(ref, certId.c_str());
    if (!C()->vtbl->CreateEntity(C(), &certificate, TV_CCW_ENTITY_CERTIFICATE) || !certificate) {
        certificate = nullptr;
        return false;
    }
    auto* cert = reinterpret_cast<ICCWCertEntity*>(certificate);
    cert->vtbl->SetReference(cert, reference);
    return true;
}

void CertMatch::Release() {
    if (!C()) return;
    // The certificate refers to the reference, so it goes first.
    if (certificate) C()->vtbl->ReleaseEntity(C(), certificate);
    if (reference) C()->vtbl->ReleaseEntity(C(), reference);
    certificate = nullptr;
    reference = nullptr;
}

// Takes the first entry whose DN occurs anywhere in text, ignoring case, so text may hold more
// than the DN. The match is usable only when this returns true: a failed Link ends the search with
// entry and subjectDn already set.
bool MatchSubjectDn(EntityList* list, const char* text, bool skipDelegated, CertMatch& match) {
    if (!list || !text || !*text) return false;
    const int count = list->vtbl->Count(list);
    for (int i = 0; i < count; ++i) {
        auto* entry = reinterpret_cast<ICCWCertInfo*>(list->vtbl->At(list, i));
        if (!entry) continue;
        char dn[kDnChars + 1];
        NarrowText(entry->vtbl->GetSubjectDN(entry), dn, sizeof(dn));
        // An entry without a DN names nobody and is passed over.
        if (!dn[0] || StrFindNoCase(text, dn) == 0) continue;
        if (skipDelegated && entry->vtbl->IsDelegated(entry)) continue;
        std::memcpy(match.subjectDn, dn, sizeof(match.subjectDn));
        // This is the list's own pointer, which CertMatch does not release.
        match.entry = entry;
        if (!match.Link(entry->vtbl->GetCertId(entry))) return false;
        GetCloudCertIdentity(entry, match.holder, match.date, match.organisation);
        return true;
    }
    return false;
}

// Writes nothing, and reports nothing, when the key cannot be opened; a null DN is stored as an
// empty text.
void WriteRecentCertDn(const char* dn) {
    if (const RegKey key = RegOpenConfigKey(kConfigKeyPath, kConfigSubkey))
        RegSetString(key.get(), "RECENT_USED_CERTDN", dn ? dn : "");
}

} // namespace tarvo::cloud
