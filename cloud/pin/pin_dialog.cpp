#include "cloud/pin/pin_dialog.h"

#include "cloud/account/name_cut.h"
#include "cloud/client/cloud_client.h"
#include "cloud/client/cloud_text.h"
#include "cloud/dialogs/cloud_comment.h"
#include "cloud/pin/pin_rule.h"
#include "cloud/pin/pin_texts.h"
#include "foundation/error_report.h"
#include "foundation/expiry.h"
#include "foundation/registry.h"
#include "foundation/secret.h"
#include "foundation/settings.h"
#include "operations/keys/keys.h"
#include "outside/TarvoCM.h"
#include "ui/lifecycle/password_change.h"

#include <cstdio>
#include <algorithm>
#include <cstring>

namespace tarvo::cloud {

namespace {

// Client codes the PIN dialogs act on.
constexpr int kClientWrongPin = 20109;
constexpr int kClientLockedAfterWrongPins = 20012;
constexpr int kClientAcceptanceLocked = 21001;
constexpr int kClientLocked = 5180;

// Work buffers for what the store hands out.
constexpr std::uint32_t kStorePasswordMax = 128;
constexpr std::uint32_t kStoreKeyMax = 4096;
constexpr std::uint32_t kPlainKeyMax = 1536;
constexpr int kCountTextMax = 511;
constexpr int kCountMax = 9999; // far above any try limit
constexpr int kHolderFont = 14;
constexpr int kDetailFont = 12;
constexpr int kHolderShownMax = 246;
constexpr std::size_t kIssuerShownMax = 10;

constexpr char kWrongPinText[] = "간편비밀번호가 틀렸습니다.\n다시 입력하여 주십시오. [%d/%d]";
constexpr char kOfflineLimitText[] =
    "간편비밀번호를 허용 횟수 이상\n틀려 취소 됩니다.\n클라우드에\n다시 접속하여 "
    "주십시오.";
constexpr char kRetryText[] = "간편비밀번호를\n다시 입력하여 주십시오.";
constexpr char kUnlockAfterWrongPins[] =
    "간편비밀번호를 허용 횟수 이상 틀려\n인증서가 잠겼습니다.\n인증서 잠금을 "
    "해제 하시겠습니까?";
constexpr char kUnlockLocked[] = "인증서가 잠겨 있습니다.\n인증서 잠금을 해제 하시겠습니까?";
constexpr char kUnlockedText[] = "인증서 잠금해제 성공 하였습니다.\n간편비밀번호를 \n다시 입력하여 주십시오.";
constexpr char kUnlockFailedLater[] = "인증서 잠금해제에 실패 하였습니다.\n추후 다시 시도하여 주십시오.";
constexpr char kUnlockFailedMacro[] =
    "인증서 잠금해제에 실패 하였습니다.\n매크로 방지를 위해\n잠시 후 다시 시도해 "
    "주세요.";
constexpr char kUnlockFailedWait[] = "인증서 잠금해제에 실패 하였습니다.\n잠시 후 다시 시도하여 주십시오.";
constexpr char kRecentDnValue[] = "RECENT_USED_CERTDN";

// Display texts are cut on a character boundary when they do not fit.
void CopyText(char* target, std::size_t size, const char* text) {
    std::memset(target, 0, size);
    CopyCut(target, size, text);
}

// A protected blob of a secret text; null when it could not be protected.
CloudBlob* ProtectText(const CAnsiString& text) {
    return ProtectSecret(text.GetBuffer(), static_cast<std::uint32_t>(text.GetLength()));
}

// Both counts of the client's wrong-PIN text "n/m": the digits before the
// first slash and those after it; other characters are ignored.
void ParseTryCounts(const wchar_t* text, int& tries, int& limit) {
    tries = 0;
    limit = 0;
    if (!text) return;
    const std::string narrow = ToAnsi(text, kCountTextMax + 1);
    int* target = &tries;
    for (const char* p = narrow.c_str(); *p; ++p) {
        if (*p == '/' && target == &tries) {
            target = &limit;
        } else if (*p >= '0' && *p <= '9' && *target < kCountMax) {
            // A count is small; a longer run of digits is held at the bound.
            *target = std::min(kCountMax, *target * 10 + (*p - '0'));
        }
    }
}

// A blob's bytes that the client handed out, unwrapped into a work buffer;
// false when it cannot be unwrapped or is longer than the buffer.
bool UnwrapInto(CloudBlob sealed, std::uint8_t* target, std::uint32_t capacity, std::uint32_t& length) {
    length = 0;
    CloudBlob* plain = UnprotectSecret(&sealed);
    if (!plain) return false;
    const bool fits = plain->data && plain->length <= capacity;
    if (fits) {
        std::memcpy(target, plain->data, plain->length);
        length = plain->length;
    }
    FreeSecureBlob(&plain);
    return fits;
}

// A store key decrypted under the store's password.
struct PlainKey {
    SecretBuffer<kPlainKeyMax, std::uint8_t> bytes;
    std::uint32_t length = 0;
    KeyRandomInfo r{};
    ~PlainKey() { SecureZero(&r, sizeof r); }

    bool Open(const std::uint8_t* key, std::uint32_t keyLength, const char* password,
              std::uint32_t passwordLength) {
        length = kPlainKeyMax;
        const bool opened = DecryptPriKeyWithPassLen(key, keyLength, password, passwordLength, bytes.data(),
                                                     &length, &r) == 0;
        if (!opened) length = 0;
        return opened;
    }
    // Encrypted again under the key password into out (at most 2,048 bytes).
    bool Seal(const char* keyPassword, SecretBytes& out) {
        SecretBuffer<kPlainKeyMax, std::uint8_t> sealed;
        std::uint32_t sealedLength = kPlainKeyMax;
        if (cert_EncryptPriKey(bytes.data(), length, &r, keyPassword, sealed.data(), &sealedLength) != 0 ||
            sealedLength > kKeyBufferSize)
            return false;
        out.Assign(sealed.data(), sealedLength);
        return true;
    }
};

// A certificate's plain bytes into a caller's blob of 2,048 bytes.
bool CopyPlainBlob(const CloudBlob& from, CertBlob* to) {
    if (!to || !to->data) return true;
    if (from.length > kKeyBufferSize || (from.length && !from.data)) return false;
    std::memset(to->data, 0, kKeyBufferSize);
    if (from.length) std::memcpy(to->data, from.data, from.length);
    to->length = from.length;
    return true;
}

bool CopySecretBlob(const void* bytes, std::size_t length, CertBlob* to) {
    if (!to || !to->data) return true;
    if (length > kKeyBufferSize) return false;
    std::memset(to->data, 0, kKeyBufferSize);
    if (length) std::memcpy(to->data, bytes, length);
    to->length = static_cast<std::uint32_t>(length);
    return true;
}

// A secret the store handed out, unwrapped into a caller's blob of 2,048 bytes.
bool UnwrapToBlob(CloudBlob sealed, CertBlob* to) {
    SecretBuffer<kStoreKeyMax, std::uint8_t> work;
    std::uint32_t length = 0;
    return UnwrapInto(sealed, work.data(), work.size(), length) && CopySecretBlob(work.data(), length, to);
}

} // namespace

bool CloudPinUsesKeypad() {
    return Settings.keySaferKit == kKitNone || Switches().keypad != 0;
}

CloudPinDialog::CloudPinDialog(WORD templateId, HWND parent, const char* logName)
    : CDialogSet(templateId, parent), logName_(logName) {}

CloudPinDialog::~CloudPinDialog() {
    if (entities_ && Client()) Client()->vtbl->ReleaseEntity(Client(), entities_);
}

void CloudPinDialog::SetCloudUserName(const char* name) {
    nameCut_ = CutCloudUserName(name, userName_.data(), userName_.size()) ? 1 : 0;
}

void CloudPinDialog::SetCertEntities(ICCWEntity* certificate, const wchar_t* certId) {
    certEntity_ = certificate;
    certId_ = certId;
}

void CloudPinDialog::SetCertDisplayInfo(const char* holder, const char* subjectDn, const char* validityEnd,
                                        const char* issuer) {
    CopyText(holder_.data(), holder_.size(), holder);
    CopyText(subjectDn_.data(), subjectDn_.size(), subjectDn);
    CopyText(validityEnd_.data(), validityEnd_.size(), validityEnd);
    CopyText(issuer_.data(), issuer_.size(), issuer);
}

void CloudPinDialog::SetCachedSignKey(const std::uint8_t* key, std::uint32_t length) {
    signKey_.Clear();
    if (key && length <= kKeyBufferSize) signKey_.Assign(key, length);
}

void CloudPinDialog::SetDerivationSeed(std::uint32_t seed) {
    derivationSeed_ = seed;
}

bool CloudPinDialog::DerivePinPassword(const char* pin, char* out) {
    return DerivePinPasswordFresh(pin, out);
}

int CloudPinDialog::CheckPinLocally(const char* pin) {
    char password[kPinPasswordBuffer] = {};
    ScopedWipe wipePassword(password);
    if (!DerivePinPasswordWithSeed(pin, derivationSeed_, password)) return -1;
    SecretBuffer<kStoreKeyMax, std::uint8_t> key;
    std::copy_n(signKey_.data(), signKey_.size(), key.data());
    SecretBuffer<kPlainKeyMax, std::uint8_t> plain;
    std::uint32_t plainLength = kPlainKeyMax;
    KeyRandomInfo r{};
    ScopedWipe wipeR(r);
    const int rc = DecryptPriKeyWithPassLen(key.data(), signKey_.size(), password, kPinPasswordLength,
                                            plain.data(), &plainLength, &r);
    if (rc != 0) {
        ++WrongTries;
        return -1;
    }
    std::memcpy(keyPassword_.data(), password, kPinPasswordBuffer);
    keyPasswordLength_ = kPinPasswordLength;
    return 0;
}

int CloudPinDialog::GetCredentials(CertBlob* keyPassword, CertBlob* signCert, CertBlob* signKey,
                                   CertBlob* kmCert, CertBlob* kmKey) {
    int result = 0;
    if (PinMode == kPinModeOffline) {
        if (!CopySecretBlob(keyPassword_.data(), keyPasswordLength_, keyPassword)) result = -1;
        WipeKeys();
        return result;
    }
    ICCWClient* client = Client();
    ICCWCertificate* c = certificate_;
    if (!client || !c) {
        WipeKeys();
        return -1;
    }
    CloudBlob sealed{};
    if (PinMode == kPinModeUse) {
        if (!CopySecretBlob(keyPassword_.data(), keyPasswordLength_, keyPassword) ||
            !CopySecretBlob(signKey_.data(), signKey_.size(), signKey))
            result = -1;
    } else {
        if (!UnwrapToBlob(*c->vtbl->GetKeyPassword(c, &sealed), keyPassword)) result = -1;
        if (!UnwrapToBlob(*c->vtbl->GetSignKey(c, &sealed), signKey)) result = -1;
    }
    CloudBlob plain{};
    if (!CopyPlainBlob(*c->vtbl->GetSignCert(c, &plain), signCert)) result = -1;
    CloudBlob km{};
    c->vtbl->GetKmCert(c, &km);
    if (km.length != 0) {
        if (PinMode == kPinModeUse) {
            if (!CopySecretBlob(kmKey_.data(), kmKey_.size(), kmKey)) result = -1;
        } else if (!UnwrapToBlob(*c->vtbl->GetKmKey(c, &sealed), kmKey)) {
            result = -1;
        }
        if (!CopyPlainBlob(km, kmCert)) result = -1;
    }
    WipeKeys();
    if (entities_) client->vtbl->ReleaseEntity(client, entities_);
    entities_ = nullptr;
    certificate_ = nullptr;
    if (result != 0) ReportFailure(kCompInterface, kPinCodeStoreKeyFailed, "CloudPin / credential too long");
    return result;
}

void CloudPinDialog::WipeKeys() {
    keyPassword_.clear();
    keyPasswordLength_ = 0;
    signKey_.Clear();
    kmKey_.Clear();
}

const char* CloudPinDialog::UnlockedText() const {
    return kUnlockedText;
}

HFONT CloudPinDialog::PinFont(int height) {
    return KeepGdiObject(::CreateFontA(-height, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, HANGUL_CHARSET,
                                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                       DEFAULT_PITCH, "돋움"));
}

HBRUSH CloudPinDialog::LabelColours(HDC dc, HWND control) {
    const int id = control ? ::GetDlgCtrlID(control) : 0;
    if (id == labels_.holder || id == labels_.validity || id == labels_.issuer) {
        ::SetBkColor(dc, kPinWhite);
        return brushes_.Solid(kPinWhite);
    }
    if (id == labels_.userLine) {
        ::SetBkColor(dc, kPinGrey);
        ::SetTextColor(dc, kPinBulletBlue);
        return brushes_.Solid(kPinGrey);
    }
    return nullptr;
}

void CloudPinDialog::PlaceLabels(const LabelIds& ids) {
    labels_ = ids;
    ::SendMessageA(item(ids.holder), WM_SETFONT, reinterpret_cast<WPARAM>(PinFont(kHolderFont)), TRUE);
    HFONT small = PinFont(kDetailFont);
    ::SendMessageA(item(ids.validity), WM_SETFONT, reinterpret_cast<WPARAM>(small), TRUE);
    ::SendMessageA(item(ids.issuer), WM_SETFONT, reinterpret_cast<WPARAM>(small), TRUE);
    char* issuer = issuer_.data();
    if (holder_.data()[0] && validityEnd_.data()[0] && issuer[0]) {
        CAnsiString holder;
        holder.Format("%.*s 인증서", static_cast<int>(FittingLength(holder_.data(), kHolderShownMax + 1)),
                      holder_.data());
        ::SetDlgItemTextA(window_, ids.holder, holder);
        ::SetDlgItemTextA(window_, ids.validity, validityEnd_.data());
        if (std::strlen(issuer) > kIssuerShownMax) issuer[FittingLength(issuer, kIssuerShownMax + 1)] = '\0';
        ::SetDlgItemTextA(window_, ids.issuer, issuer);
    } else {
        ::SetDlgItemTextA(window_, ids.holder, " 인증서");
        ::SetDlgItemTextA(window_, ids.validity, "0000-00-00");
        ::SetDlgItemTextA(window_, ids.issuer, "0000000");
    }
    if (PinMode == kPinModeUse) {
        CAnsiString end;
        end.Format("%s 23:59:59", validityEnd_.data());
        if (CheckCertExpiry(end, subjectDn_.data()) == 1) ::ShowWindow(item(ids.renewalHint), SW_SHOW);
    }
    HWND userLine = item(ids.userLine);
    ::SendMessageA(userLine, WM_SETFONT, reinterpret_cast<WPARAM>(PinFont(kDetailFont)), TRUE);
    if (PinMode == kPinModeOffline) {
        ::ShowWindow(userLine, SW_HIDE);
        return;
    }
    CAnsiString line;
    line.Format("%s%s님의 클라우드 서비스입니다.", userName_.data(), nameCut_ ? kCutMark : "");
    ::SetWindowTextA(userLine, line);
}

void CloudPinDialog::ShowBox(const char* text) {
    CCloudComment box(window_);
    box.SetMessage(text, 0);
    box.DoModal();
}

bool CloudPinDialog::AskBox(const char* text) {
    CCloudComment2 box(window_);
    box.SetMessage(text, 0);
    return box.DoModal() == kDialogAccepted;
}

void CloudPinDialog::LogClientFailure(const char* what, int code) {
    CAnsiString message;
    message.Format("%s / ccwc->%s error ", logName_, what);
    ReportFailure(kCompInterface, code, message);
}

void CloudPinDialog::EndWith(INT_PTR result) {
    if (result == kDialogAccepted) {
        CDialogSet::OnOK();
    } else {
        OnCancel();
    }
}

void CloudPinDialog::OnCancel() {
    if (NoCancel == 1) return;
    Pin.SecureEmpty();
    if (ResultCode == 0 || ResultCode == kErrCancelled) {
        ResultCode = kErrCancelled;
        CAnsiString message;
        message.Format("%s / User CanCel ", logName_);
        ReportFailure(kCompInterface, kErrCancelled, message);
    }
    CDialogSet::OnCancel();
}

void CloudPinDialog::SubmitPin() {
    if (PinMode == kPinModeOffline) {
        const int checked = CheckPinLocally(Pin);
        Pin.SecureEmpty();
        if (checked == 0) {
            WrongTries = 0;
            EndWith(kDialogAccepted);
        } else if (WrongTries >= kOfflineTriesLimit) {
            ShowBox(kOfflineLimitText);
            ResultCode = kPinCodeOfflineLimit;
            EndWith(kDialogCancelled);
        } else {
            CAnsiString text;
            text.Format(kWrongPinText, WrongTries, kOfflineTriesLimit);
            ShowBox(text);
            ResetEntry();
        }
        return;
    }

    ICCWClient* client = Client();
    if (!client) {
        // The callers make the client ready first; without one nothing can be proved.
        Pin.SecureEmpty();
        CAnsiString message;
        message.Format("%s / cloud client not ready", logName_);
        ResultCode = ReportFailure(kCompInterface, kErrCloudModuleUnusable, message);
        EndWith(kDialogCancelled);
        return;
    }
    if (entities_) client->vtbl->ReleaseEntity(client, entities_);
    entities_ = nullptr;
    certificate_ = nullptr;

    CloudBlob* pin = ProtectText(Pin);
    ShowCloudStatus(window_, true);
    const bool fetched = client->vtbl->getCertificates(client, certEntity_, pin, &entities_) != 0;
    ShowCloudStatus(window_, false);
    if (!fetched) {
        FreeSecureBlob(&pin);
        OnPinRefused();
        return;
    }

    switch (PinMode) {
    case kPinModeUse:
        FreeSecureBlob(&pin);
        TakeFetchedKeys();
        return;
    case kPinModeRenewal: {
        CloudBlob* second = ProtectText(Pin);
        ExportCertificate(pin, second);
        return;
    }
    case kPinModeDelete: {
        FreeSecureBlob(&pin);
        Pin.SecureEmpty();
        // A deletion the store refuses is a failure with its reason.
        const bool deleted = client->vtbl->DeleteCertificate(client, certEntity_) != 0;
        if (!deleted) {
            ResultCode = MapCloudError(ClientErrorCode());
            LogClientFailure("DeleteCertificate", ResultCode);
            EndWith(kDialogCancelled);
            return;
        }
        EndWith(kDialogAccepted);
        return;
    }
    case kPinModeChangePin:
        FreeSecureBlob(&pin);
        if (EndsAfterProof()) {
            EndWith(kDialogAccepted);
        } else if (Pin.GetLength() == kCloudPinLength && NewPin.GetLength() < kCloudPinLength) {
            BeginNewPinEntry();
        }
        return;
    case kPinModeDownload: {
        if (EndsAfterProof()) {
            FreeSecureBlob(&pin);
            EndWith(kDialogAccepted);
            return;
        }
        CloudBlob* second = nullptr;
        if (!AskDownloadPassword(second)) {
            FreeSecureBlob(&pin);
            Pin.SecureEmpty();
            EndWith(kDialogCancelled);
            return;
        }
        ExportCertificate(pin, second);
        return;
    }
    default:
        ExportCertificate(pin, nullptr);
        return;
    }
}

bool CloudPinDialog::AskDownloadPassword(CloudBlob*& second) {
    CCertSignPasswdDlg dialog(window_);
    dialog.SetAskCurrentPassword(false).SetChangePassword(true).SetChangeAllowed(false);
    const INT_PTR result = dialog.DoModal();
    if (result != kDialogAccepted) {
        ReportFailure(kCompInterface, kErrCancelled, "GetPassword, Cancel (pwd inputbox pressed cancel) ");
        return false;
    }
    second = ProtectText(dialog.newPassword);
    return true;
}

void CloudPinDialog::ExportCertificate(CloudBlob* pin, CloudBlob* second) {
    ICCWClient* client = Client();
    if (entities_) client->vtbl->ReleaseEntity(client, entities_);
    entities_ = nullptr;
    ShowCloudStatus(window_, true);
    const bool exported = client->vtbl->exportCertificate(client, certEntity_, pin, second, &entities_) != 0;
    ShowCloudStatus(window_, false);
    FreeSecureBlob(&pin);
    FreeSecureBlob(&second);
    Pin.SecureEmpty();
    if (exported && entities_) {
        certificate_ = reinterpret_cast<ICCWCertificate*>(entities_->vtbl->At(entities_, 0));
        if (certificate_) {
            EndWith(kDialogAccepted);
            return;
        }
    }
    ResultCode = MapCloudError(ClientErrorCode());
    LogClientFailure("exportCertificate", ResultCode);
    EndWith(kDialogCancelled);
}

void CloudPinDialog::TakeFetchedKeys() {
    ICCWCertificate* c =
        entities_ ? reinterpret_cast<ICCWCertificate*>(entities_->vtbl->At(entities_, 0)) : nullptr;
    certificate_ = c;
    SecretBuffer<kStorePasswordMax> storePassword;
    SecretBuffer<kStoreKeyMax, std::uint8_t> key;
    std::uint32_t storePasswordLength = 0;
    std::uint32_t keyLength = 0;
    CloudBlob sealed{};
    PlainKey plain;
    const bool opened = c &&
                        UnwrapInto(*c->vtbl->GetKeyPassword(c, &sealed),
                                   reinterpret_cast<std::uint8_t*>(storePassword.data()), kStorePasswordMax,
                                   storePasswordLength) &&
                        UnwrapInto(*c->vtbl->GetSignKey(c, &sealed), key.data(), kStoreKeyMax, keyLength) &&
                        plain.Open(key.data(), keyLength, storePassword.data(), storePasswordLength);
    if (!opened) {
        WipeKeys();
        Pin.SecureEmpty();
        LastErrorCode = kPinCodeStoreKeyFailed;
        ResultCode = kPinCodeStoreKeyFailed;
        EndWith(kDialogCancelled);
        return;
    }

    const bool derived = DerivePinPassword(Pin, keyPassword_.data());
    Pin.SecureEmpty();
    if (!derived || !plain.Seal(keyPassword_.data(), signKey_)) {
        // The user may try again: nothing of this try is kept.
        WipeKeys();
        if (entities_) Client()->vtbl->ReleaseEntity(Client(), entities_);
        entities_ = nullptr;
        certificate_ = nullptr;
        LogErrorReport(kCompInterface, kPinCodeReencryptFailed, "PriKey Encrypt Fail");
        ShowBox(kRetryText);
        ResetEntry();
        return;
    }
    keyPasswordLength_ = kPinPasswordLength;

    CloudBlob km{};
    c->vtbl->GetKmCert(c, &km);
    if (km.length != 0) {
        key.clear();
        PlainKey kmPlain;
        if (!UnwrapInto(*c->vtbl->GetKmKey(c, &sealed), key.data(), kStoreKeyMax, keyLength) ||
            !kmPlain.Open(key.data(), keyLength, storePassword.data(), storePasswordLength) ||
            !kmPlain.Seal(keyPassword_.data(), kmKey_))
            kmKey_.Clear();
    }
    EndWith(kDialogAccepted);
}

void CloudPinDialog::OnPinRefused() {
    Pin.SecureEmpty();
    ICCWClient* client = Client();
    const wchar_t* text = nullptr;
    int code = client->vtbl->GetErrorCode(client, &text);
    if (code == kClientWrongPin) {
        int tries = 0;
        int limit = 0;
        ParseTryCounts(text, tries, limit);
        CAnsiString message;
        message.Format(kWrongPinText, tries, limit);
        ShowBox(message);
        ResetEntry();
        return;
    }
    if (code == kClientAcceptanceLocked) {
        client->vtbl->NotifyAcceptanceCertLocked(client, certEntity_);
        CAnsiString message;
        message.Format("%s / ACCEPTANCE_CERT_IS_LOCKED", logName_);
        ReportFailure(kCompInterface, kPinCodeAcceptanceLocked, message);
        ResultCode = kPinCodeAcceptanceLocked;
        EndWith(kDialogCancelled);
        return;
    }
    if (code == kClientLockedAfterWrongPins) {
        if (LockHandledByCaller > 0) {
            CAnsiString message;
            message.Format("%s /  E_CLOUD_CERT_ERROR_CERT_IS_LOCKED", logName_);
            ReportFailure(kCompInterface, kPinCodeCertLocked, message);
            ResultCode = kPinCodeCertLocked;
            EndWith(kDialogCancelled);
        } else {
            OfferUnlock(true);
        }
        return;
    }
    if (code == 0) code = client->vtbl->GetErrorCode2(client, &text);
    if (code == kClientLocked) {
        OfferUnlock(false);
        return;
    }
    ResultCode = MapCloudError(code);
    LogClientFailure("getCertificates", ResultCode);
    EndWith(kDialogCancelled);
}

void CloudPinDialog::OfferUnlock(bool afterWrongPins) {
    if (!AskBox(afterWrongPins ? kUnlockAfterWrongPins : kUnlockLocked)) {
        LastErrorCode = kErrCancelled;
        ResultCode = kErrCancelled;
        EndWith(kDialogCancelled);
        return;
    }
    ICCWClient* client = Client();
    ShowCloudStatus(window_, true);
    const bool unlocked = client->vtbl->activeCertificate(client, certId_) != 0;
    ShowCloudStatus(window_, false);
    if (unlocked) {
        ShowBox(UnlockedText());
        ResetEntry();
        return;
    }
    if (afterWrongPins) {
        ShowBox(kUnlockFailedLater);
        ResultCode = MapCloudError(client->vtbl->GetErrorCode(client, nullptr));
        LogClientFailure("activeCertificate", ResultCode);
    } else {
        ResultCode = MapCloudError(client->vtbl->GetErrorCode(client, nullptr));
        LogClientFailure("activeCertificate", ResultCode);
        ShowBox(ResultCode == kErrCloudMacroGuard ? kUnlockFailedMacro : kUnlockFailedWait);
    }
    EndWith(kDialogCancelled);
}

void CloudPinDialog::ChangeStoredPin() {
    ICCWClient* client = Client();
    CloudBlob* newPin = ProtectText(NewPin);
    CloudBlob* pin = ProtectText(Pin);
    ShowCloudStatus(window_, true);
    const bool changed = client && client->vtbl->ChangePin(client, newPin, pin, certEntity_) != 0;
    ShowCloudStatus(window_, false);
    NewPin.SecureEmpty();
    FreeSecureBlob(&newPin);
    FreeSecureBlob(&pin);
    Pin.SecureEmpty();
    // A change the store refuses is a failure with its reason.
    if (!changed) {
        ResultCode = MapCloudError(ClientErrorCode());
        LogClientFailure("ChangePin", ResultCode);
        EndWith(kDialogCancelled);
        return;
    }
    if (const RegKey key = RegOpenConfigKey(kConfigKeyPath, kConfigSubkey))
        RegSetString(key.get(), kRecentDnValue, subjectDn_.data());
    EndWith(kDialogAccepted);
}

} // namespace tarvo::cloud
