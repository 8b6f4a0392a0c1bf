#include "cloud/pin/offline_check.h"

#include "foundation/records.h"
#include "cloud/client/cloud_client.h"
#include "cloud/pin/keypad_pin.h"
#include "cloud/pin/kit_check.h"
#include "cloud/pin/pin_password.h"
#include "cloud/pin/sign_pin.h"
#include "foundation/error_report.h"
#include "foundation/secret.h"
#include "foundation/settings.h"
#include "outside/TarvoCM.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

namespace tarvo::cloud {

namespace {

// Splits the seed into the two numbers of the record's text.
constexpr std::uint32_t kSeedDivisor = 46337;
constexpr std::size_t kRecordSize = sizeof(OfflinePinSeedRecord);
constexpr std::size_t kSeparatorAt = offsetof(OfflinePinSeedRecord, separator);
constexpr std::size_t kTriesAt = offsetof(OfflinePinSeedRecord, wrongTries);
constexpr char kSeparator = '$';
constexpr int kMaxCountedTries = 4;
constexpr std::uint32_t kCredentialBuffer = 2048;
constexpr int kIdentityOption = 13;
constexpr std::size_t kDateLength = 10;
constexpr char kCheckError[] = "NotCloudConnectPinCheck / Not CloudConnect PinCheck error";

// The decimal number at text, up to the next separator; false without one.
bool ReadNumber(const char*& text, std::uint32_t& value) {
    value = 0;
    const char* p = text;
    for (; *p && *p != kSeparator; ++p)
        if (*p >= '0' && *p <= '9') value = value * 10 + static_cast<std::uint32_t>(*p - '0');
    if (*p != kSeparator) return false;
    text = p + 1;
    return true;
}

// What a check that cannot be trusted leaves: nothing to prove offline.
void ForgetCachedKey(SD_API_CONTEXT_NEW* context) {
    CertKeySetBlock& sign = context->sign;
    SecureZero(sign.certificate, sizeof sign.certificate);
    sign.certificateLength = 0;
    SecureZero(sign.privateKey, sizeof sign.privateKey);
    sign.privateKeyLength = 0;
    SecureZero(&sign.password, sizeof sign.password);
    SecureZero(sign.cardPin, sizeof sign.cardPin);
    ICCWClient* client = Client();
    if (client && client->vtbl->IsConnected(client)) client->vtbl->Disconnect(client);
}

// The text between the first occurrence of start and the following end.
void CopyBetween(const char* text, const char* start, const char* end, char* out, std::size_t size) {
    const char* from = std::strstr(text, start);
    if (!from) return;
    from += std::strlen(start);
    const char* to = std::strstr(from, end);
    if (!to) return;
    std::size_t length = static_cast<std::size_t>(to - from);
    if (length >= size) length = size - 1;
    std::memcpy(out, from, length);
}

} // namespace

void WriteOfflinePinSeedRecord(SD_API_CONTEXT_NEW* context) {
    if (!context) return;
    const std::uint32_t seed = LastPinSeed;
    LastPinSeed = 0;
    char text[kRecordSize] = {};
    ScopedWipe wipeText(text);
    std::snprintf(text, sizeof text, "%u$%u$", seed / kSeedDivisor, seed % kSeedDivisor);
    PasswordValue value{};
    ScopedWipe wipeValue(value);
    cert_GetEncryptedPassword(text, &value);
    std::memcpy(context->sign.cardPin, value.bytes, kRecordSize);
    context->sign.cardPin[kSeparatorAt] = kSeparator;
    context->sign.cardPin[kTriesAt] = '0';
}

bool ReadOfflinePinSeedRecord(const CertKeySetBlock& block, std::uint32_t& seed, int& wrongTries) {
    seed = 0;
    wrongTries = 0;
    const char* field = block.cardPin;
    std::size_t at = 0;
    if (field[kTriesAt] == kSeparator)
        at = kTriesAt;
    else if (field[kSeparatorAt] == kSeparator)
        at = kSeparatorAt;
    else
        return false;
    const char tries = field[at + 1];
    if (tries < '0' || tries > '0' + kMaxCountedTries) return false;
    PasswordValue value{};
    ScopedWipe wipeValue(value);
    std::memcpy(value.bytes, field, at);
    char text[kRecordSize + 1] = {};
    ScopedWipe wipeText(text);
    if (cert_GetDecryptedPassword(&value, text, sizeof text - 1) != 0) return false;
    const char* p = text;
    std::uint32_t quotient = 0;
    std::uint32_t remainder = 0;
    if (!ReadNumber(p, quotient) || !ReadNumber(p, remainder)) return false;
    seed = quotient * kSeedDivisor + remainder;
    wrongTries = tries - '0';
    return true;
}

void GetCertIdentity(const std::uint8_t* certificate, std::uint32_t length, char* holder, char* date,
                     char* organisation) {
    auto info = std::make_unique<CertificateInfo>();
    std::memset(info.get(), 0, sizeof(CertificateInfo));
    if (!certificate || ReadCertificateInfo(certificate, length, info.get(), kIdentityOption) != 1) return;
    if (holder) CopyBetween(info->subjectDn, "cn=", ",ou=", holder, 256);
    if (date && info->validTo[0])
        std::memcpy(date, info->validTo, std::min(std::strlen(info->validTo), kDateLength));
    if (organisation) CopyBetween(info->issuerDn, "o=", ",c=", organisation, 256);
}

int NotCloudConnectPinCheck(SD_API_CONTEXT_NEW* context, std::uint32_t options) {
    if (!context) return kOfflineNotProved;
    auto copy = MakeContextCopy(*context);
    CheckCloudKeySaferKit();

    std::uint32_t seed = 0;
    int tries = 0;
    if (!ReadOfflinePinSeedRecord(copy->sign, seed, tries)) {
        ForgetCachedKey(context);
        LogErrorReport(kCompInterface, 0, "NotCloudConnectPinCheck / Random Value Error!!");
        return kOfflineNotProved;
    }
    char holder[256] = {};
    char date[40] = {};
    char organisation[256] = {};
    GetCertIdentity(copy->sign.certificate, copy->sign.certificateLength, holder, date, organisation);

    std::unique_ptr<CloudPinDialog> dialog;
    if (CloudPinUsesKeypad())
        dialog = std::make_unique<CApiKeyPadPin>(nullptr);
    else
        dialog = std::make_unique<CApiSignPin>(nullptr);
    dialog->PinMode = kPinModeOffline;
    dialog->SetCachedSignKey(copy->sign.privateKey, copy->sign.privateKeyLength);
    dialog->SetCertDisplayInfo(holder, copy->sign.operationText, date, organisation);
    dialog->SetDerivationSeed(seed);
    SecureZero(&seed, sizeof seed);
    dialog->WrongTries = tries;

    if (dialog->DoModal() == kDialogAccepted) {
        SecretBuffer<kCredentialBuffer, std::uint8_t> password;
        CertBlob blob{0, password.data()};
        if (dialog->GetCredentials(&blob, nullptr, nullptr, nullptr, nullptr) != 0) return kOfflineNotProved;
        PasswordValue value{};
        ScopedWipe wipeValue(value);
        std::memcpy(value.bytes, password.data(), std::min<std::size_t>(blob.length, sizeof value.bytes - 1));
        password.clear();
        if (Settings.passwordEncryption) {
            PasswordValue encrypted{};
            ScopedWipe wipeEncrypted(encrypted);
            if (cert_GetEncryptedPassword(reinterpret_cast<const char*>(value.bytes), &encrypted) != 0)
                return kOfflineNotProved;
            value = encrypted;
        }
        copy->sign.password = value;
        copy->sign.cardPin[kTriesAt] = '0';
        *context = *copy;
        LastPinSeed = 0;
        return kOfflineProved;
    }

    LastErrorCode = dialog->ResultCode;
    if (dialog->WrongTries >= kOfflineTriesLimit) {
        ForgetCachedKey(context);
        LastPinSeed = 0;
        if (options & kSelectOptionLockToCaller) {
            ReportFailure(kCompInterface, kOfflineCheckFailed, kCheckError);
            return kOfflineStop;
        }
        return kOfflineNotProved;
    }
    copy->sign.cardPin[kTriesAt] = static_cast<char>('0' + std::min(dialog->WrongTries, kMaxCountedTries));
    SecureZero(&copy->sign.password, sizeof copy->sign.password);
    *context = *copy;
    LogErrorReport(kCompInterface, LastErrorCode, kCheckError);
    LastPinSeed = 0;
    return kOfflineStop;
}

} // namespace tarvo::cloud
