#include "operations/keys/keys.h"

#include "foundation/error_report.h"
#include "foundation/records.h"
#include "foundation/secret.h"
#include "foundation/settings.h"
#include "media/sets/set_parts.h"
#include "media/texts.h"
#include "media/token/token_login.h"
#include "media/upcalls.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tarvo {

namespace {

constexpr std::uint32_t kPlainKeyBuffer = 1536;

const char* PasswordOf(const PasswordValue& value) {
    return reinterpret_cast<const char*>(value.bytes);
}

void ZeroPasswords(CertKeySetBlock& block) {
    SecureZero(&block.password, sizeof(block.password));
    SecureZero(&block.newPassword, sizeof(block.newPassword));
}

} // namespace

int OpenPrivateKey(const uint8_t* key, uint32_t keyLength, const char* password, uint8_t* plain,
                   uint32_t* plainLength, KeyRandomInfo* r) {
    const int result = cert_DecryptPriKey(key, keyLength, password, plain, plainLength, r);
    if (result == 0) SecuritySessionFlags |= kSessionKeyDecrypted;
    return result;
}

int DecryptPriKeyWithPassLen(const uint8_t* key, uint32_t keyLength, const char* password,
                             uint32_t passwordLength, uint8_t* plain, uint32_t* plainLength,
                             KeyRandomInfo* r) {
    const int result =
        cert_DecryptPriKeyWithPassLen(key, keyLength, password, passwordLength, plain, plainLength, r);
    if (result == 0) SecuritySessionFlags |= kSessionKeyDecrypted;
    return result;
}

bool PasswordOrPrompt(const char* given, CAnsiString& typed, const char* who) {
    if (given && *given) {
        typed = given;
        return true;
    }
    if (AskCertificatePassword(nullptr, nullptr, 0, typed) == kPromptAccepted) return true;
    ReportFailure(kCompInterface, kErrPasswordCancelled, who);
    return false;
}

void StorePasswordText(PasswordValue& field, const char* text) {
    SecureZero(&field, sizeof(field));
    if (!text) return;
    if (Settings.passwordEncryption && cert_GetEncryptedPassword(text, &field) == 0) return;
    SecureZero(&field, sizeof(field));
    CopyTextField(reinterpret_cast<char*>(field.bytes), sizeof(field.bytes), text);
}

int ReencryptPrivateKey(CertKeySetBlock* block) {
    if (!block) return 0;
    SecretBuffer<kPlainKeyBuffer, std::uint8_t> plain;
    KeyRandomInfo r;
    ScopedWipe wipeR(r);
    SecureZero(&r, sizeof(r));
    uint32_t plainLength = kPlainKeyBuffer;
    if (DecryptPriKey(block->privateKey, KeyLengthWithin(*block), PasswordOf(block->password), plain.data(),
                      &plainLength, &r) != 0) {
        ZeroPasswords(*block);
        return 0;
    }
    SecretBuffer<sizeof(CertKeySetBlock::privateKey), std::uint8_t> encrypted;
    uint32_t encryptedLength = sizeof(block->privateKey);
    const int result = cert_EncryptPriKey(plain.data(), plainLength, &r, PasswordOf(block->newPassword),
                                          encrypted.data(), &encryptedLength);
    plain.clear();
    if (result != 0 || encryptedLength > sizeof(block->privateKey)) {
        ZeroPasswords(*block);
        if (result == 0) ReportFailure(kCompInterface, kErrTooLong, "ReencryptPrivateKey, key does not fit");
        return 0;
    }
    SecureZero(&block->password, sizeof(block->password));
    CopyPasswordValue(&block->password, &block->newPassword);
    SecureZero(&block->newPassword, sizeof(block->newPassword));
    SecureZero(block->privateKey, sizeof(block->privateKey));
    std::memcpy(block->privateKey, encrypted.data(), encryptedLength);
    block->privateKeyLength = encryptedLength;
    return 1;
}

int ChangePasswordCallback(MediaIoTarget* target, int) {
    if (!target || !target->context) return 0;
    SD_API_CONTEXT_NEW& context = *target->context;
    const char* const* items = nullptr;
    switch (context.keySetKind) {
    case TV_KEYSET_SIGN_ONLY:
        if (!ReencryptPrivateKey(&context.sign)) return 0;
        items = SignItemList;
        break;
    case TV_KEYSET_KM_ONLY:
        if (!ReencryptPrivateKey(&context.km)) return 0;
        items = KmItemList;
        break;
    case TV_KEYSET_BOTH:
        if (!ReencryptPrivateKey(&context.sign) || !ReencryptPrivateKey(&context.km)) return 0;
        items = FullItemList;
        break;
    default:
        // A set whose kind is not known cannot be written back item by item.
        return ReportFailure(kCompInterface, kErrBadSetting, "ChangePasswordCallback, key-set kind unknown"),
               0;
    }
    return WriteToMedia(target, items, kMediaWriteNamed, 1) == 0 ? 1 : 0;
}

int VerifyPassword(CertKeySetBlock* block) {
    if (!block)
        return ReportFailure(kCompInterface, kErrMissingArgument, "tv_if_VerifyPassword, context null"), 0;
    if (!IsPasswordValueValid(&block->password)) {
        const bool km = StrFindNoCaseIn(block->operationText, "KM_CERT") == 1;
        const MediaText kmCaption = {"암호화용 인증서 비밀번호", "Key Management Certificate Password"};
        CAnsiString typed;
        if (AskCertificatePassword(nullptr, km ? Pick(kmCaption) : nullptr, 0, typed) != kPromptAccepted)
            return ReportFailure(kCompInterface, kErrPasswordCancelled, "tv_if_VerifyPassword, passwd null"),
                   0;
        StorePasswordText(block->password, typed);
    }
    SecretBuffer<kPlainKeyBuffer, std::uint8_t> plain;
    uint32_t plainLength = kPlainKeyBuffer;
    return DecryptPriKey(block->privateKey, KeyLengthWithin(*block), PasswordOf(block->password),
                         plain.data(), &plainLength, nullptr) == 0
               ? 1
               : 0;
}

int Identify(SD_API_CONTEXT_NEW* context, const char* number) {
    if (!context)
        return ReportFailure(kCompInterface, kErrMissingArgument, "tv_if_StoreContextP12, context is null"),
               0;
    CAnsiString asked;
    if (!number || !*number) {
        if (AskRegistrationNumber(asked) != kPromptAccepted)
            return ReportFailure(kCompInterface, kErrCancelled, "tv_if_Identify, cancel"), 0;
        number = asked.GetBuffer();
    }
    KeyRandomInfo r;
    ScopedWipe wipeR(r);
    SecureZero(&r, sizeof(r));
    CertKeySetBlock& block = context->sign;
    constexpr int kErrNoRandom = 2081;
    if (block.medium == TV_MEDIUM_PKCS11 || block.medium == TV_MEDIUM_USIM) {
        char driver[kDriverNameSize] = {};
        CopyTextField(driver, sizeof(driver), block.driverModule);
        const int login = block.medium == TV_MEDIUM_PKCS11
                              ? HSM_CHECK(driver, &block.password, kTokenDriverPin, nullptr, nullptr)
                              : USIM_CHECK(driver, &block.password, kTokenDriverPin, nullptr, nullptr);
        if (login != 0) return 0;
        uint32_t length = 0;
        uint8_t* data = nullptr;
        const int read =
            cert_HSM_ObjectManager(block.privateKey, KeyLengthWithin(block), "ER", &length, &data);
        if (read != 0 || !data || length > sizeof(r.r)) {
            if (data) cert_MemFree(data);
            return ReportFailure(kCompInterface, kErrNoRandom, "tv_if_Identify, empty/invalid R FROM HSM "),
                   0;
        }
        r.kind = TV_R_PRESENT;
        r.length = length;
        std::memcpy(r.r, data, length);
        SecureZero(data, length);
        cert_MemFree(data);
    } else {
        SecretBuffer<kPlainKeyBuffer, std::uint8_t> plain;
        uint32_t plainLength = kPlainKeyBuffer;
        if (DecryptPriKey(block.privateKey, KeyLengthWithin(block), PasswordOf(block.password), plain.data(),
                          &plainLength, &r) != 0)
            return 0;
        if (r.kind != TV_R_PRESENT && r.kind != TV_R_OLD_FORM)
            return ReportFailure(kCompInterface, kErrNoRandom, "tv_if_Identify, empty/invalid R"), 0;
    }
    const CertBlob certificate = CertificateOf(block);
    return cert_VerifyECertWithR(&r, number, &certificate) == 0 ? 1 : 0;
}

} // namespace tarvo
