// The exports of the password, key and identity family.
#include "tarvoif.h"

#include "foundation/records.h"
#include "foundation/dpi_bracket.h"
#include "foundation/error_report.h"
#include "foundation/export_barrier.h"
#include "foundation/secret.h"
#include "foundation/settings.h"
#include "media/card/card_checks.h"
#include "media/card/card_module.h"
#include "media/texts.h"
#include "media/upcalls.h"
#include "operations/keys/keys.h"
#include "operations/passthrough/pem.h"

#include <cstdlib>
#include <cstring>

namespace tarvo {

namespace {

constexpr uint32_t kB64Query = 45;
constexpr uint32_t kB64Minimum = 40;
constexpr std::size_t kCardPinLimit = 32;
constexpr uint32_t kPlainKeyBuffer = 1536;

int EncryptKeyExt(const uint8_t* plain, uint32_t length, const KeyRandomInfo* r, const char* password,
                  uint8_t* out, uint32_t* outLength) {
    CAnsiString typed;
    if (!PasswordOrPrompt(password, typed, "tv_if_EncryptPrivateKey_Ext, passwd null")) return 0;
    const int result = cert_EncryptPriKey(plain, length, r, typed, out, outLength);
    return result == 0 ? 1 : 0;
}

int DecryptKeyExt(const uint8_t* key, uint32_t length, const char* password, uint8_t* out,
                  uint32_t* outLength, KeyRandomInfo* r) {
    CAnsiString typed;
    if (!PasswordOrPrompt(password, typed, "tv_if_DecryptPrivateKey_Ext, passwd null")) return 0;
    const int result = DecryptPriKey(key, length, typed, out, outLength, r);
    return result == 0 ? 1 : 0;
}

int GetSignKey(const CertKeySetBlock* block, char** out) {
    if (!block || !out)
        return ReportFailure(kCompInterface, kErrMissingArgument, "tv_if_GetSignKey, context null"), 0;
    SecretBuffer<kPlainKeyBuffer, std::uint8_t> plain;
    uint32_t plainLength = kPlainKeyBuffer;
    const uint32_t keyLength =
        block->privateKeyLength <= sizeof(block->privateKey) ? block->privateKeyLength : 0;
    if (DecryptPriKey(block->privateKey, keyLength, reinterpret_cast<const char*>(block->password.bytes),
                      plain.data(), &plainLength, nullptr) != 0)
        return 0;
    return PrivateKeyToPem(plain.data(), plainLength, out);
}

int EncryptedPasswordB64(char* text, char* out, uint32_t* size) {
    constexpr char kWho[] = "tv_if_GetEncryptedPasswordB64";
    if (!size) return ReportFailure(kCompInterface, kErrMissingArgument, kWho), -1;
    if (*size == 0) {
        *size = kB64Query;
        return 0;
    }
    if (!text || !out) return ReportFailure(kCompInterface, kErrMissingArgument, kWho), -1;
    if (std::strlen(text) > kPasswordTextLimit || *size < kB64Minimum || !IsPlausibleSpan(out, *size))
        return ReportFailure(kCompInterface, kErrTooLong, kWho), -1;
    PasswordValue value;
    ScopedWipe wipeValue(value);
    SecureZero(&value, sizeof(value));
    int result = cert_GetEncryptedPassword(text, &value);
    if (result != 0) {
        SecureZero(&value, sizeof(value));
        std::memcpy(value.bytes, text, std::strlen(text));
    }
    const CertBlob blob = {sizeof(value.bytes), value.bytes};
    char* base64 = cert_Bin2Pem(&blob);
    SecureZero(text, std::strlen(text));
    if (!base64) return -1;
    // The out buffer always ends with a terminator; the size tells how much
    // of the text it holds. Nothing past the text is written.
    const std::size_t stored = strnlen(base64, *size - 1);
    std::memcpy(out, base64, stored);
    out[stored] = '\0';
    *size = static_cast<uint32_t>(stored);
    cert_MemFree(base64);
    return result;
}

int CardPinCheck(const char* given, char** out) {
    if (out) *out = nullptr;
    if (ICCardCheck() != 0) {
        const int moduleCode = scard_GetLastErrorCode();
        return moduleCode != 0 ? moduleCode : ReadLastErrorReport(nullptr, 0);
    }
    CAnsiString pin;
    if (given && std::strlen(given) < kCardPinLimit) pin = given;
    {
        DpiUnawareScope dpi;
        if (pin.IsEmpty() && AskMediaPin(nullptr, 0, pin) != kPromptAccepted) {
            ReportFailure(kCompInterface, kErrCancelled, "PinSetting, cancel(pin)");
            return -1;
        }
    }
    const int result = ICCardPinCheck(pin);
    if (result == 0 && out) {
        const std::size_t length = static_cast<std::size_t>(pin.GetLength());
        *out = static_cast<char*>(std::calloc(length + 1, 1));
        if (*out) std::memcpy(*out, pin.GetBuffer(), length);
    }
    return result;
}

} // namespace

} // namespace tarvo

using namespace tarvo;

extern "C" {

int TV_IF_CALL tv_if_VerifyPassword(CertKeySetBlock* block) {
    return ExportBarrier("tv_if_VerifyPassword", 0, [&] {
        DpiUnawareScope dpi;
        return VerifyPassword(block);
    });
}

int TV_IF_CALL tv_if_Identify(SD_API_CONTEXT_NEW* context, const char* number) {
    return ExportBarrier("tv_if_Identify", 0, [&] {
        DpiUnawareScope dpi;
        return Identify(context, number);
    });
}

int TV_IF_CALL tv_if_EncryptPrivateKey_Ext(const uint8_t* plain, uint32_t length, const KeyRandomInfo* r,
                                           const char* password, uint8_t* out, uint32_t* outLength) {
    return ExportBarrier("tv_if_EncryptPrivateKey_Ext", 0, [&] {
        if (!IsPlausibleSpan("tv_if_EncryptPrivateKey_Ext", plain, length)) return 0;
        return EncryptKeyExt(plain, length, r, password, out, outLength);
    });
}

int TV_IF_CALL tv_if_DecryptPrivateKey_Ext(const uint8_t* key, uint32_t length, const char* password,
                                           uint8_t* out, uint32_t* outLength, KeyRandomInfo* r) {
    return ExportBarrier("tv_if_DecryptPrivateKey_Ext", 0, [&] {
        if (!IsPlausibleSpan("tv_if_DecryptPrivateKey_Ext", key, length)) return 0;
        return DecryptKeyExt(key, length, password, out, outLength, r);
    });
}

int TV_IF_CALL tv_if_GetSignCert(const CertKeySetBlock* block, char** out) {
    return ExportBarrier("tv_if_GetSignCert", 0, [&] {
        if (!block || !out)
            return ReportFailure(kCompInterface, kErrMissingArgument, "tv_if_GetSignCert, context null"), 0;
        const uint32_t length =
            block->certificateLength <= sizeof(block->certificate) ? block->certificateLength : 0;
        return CertToPem(block->certificate, length, out);
    });
}

int TV_IF_CALL tv_if_GetSignKey(const CertKeySetBlock* block, char** out) {
    return ExportBarrier("tv_if_GetSignKey", 0, [&] { return GetSignKey(block, out); });
}

int TV_IF_CALL tv_if_GetEncryptedPasswordB64(char* password, char* out, uint32_t* size) {
    return ExportBarrier("tv_if_GetEncryptedPasswordB64", -1,
                         [&] { return EncryptedPasswordB64(password, out, size); });
}

int TV_IF_CALL tv_if_CardPinCheck(const char* pin, char** out) {
    return ExportBarrier("tv_if_CardPinCheck", -1, [&] { return CardPinCheck(pin, out); });
}

void TV_IF_CALL tv_if_SetGlobalCardPin(const char* pin) {
    ExportBarrierVoid("tv_if_SetGlobalCardPin", [&] { Settings.globalCardPin = pin; });
}

} // extern "C"
