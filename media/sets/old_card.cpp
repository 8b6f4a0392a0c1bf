// Old smart cards take keys only in the older form, without the identity
// value R; R travels beside the set as the record "emp01".
#include "foundation/error_report.h"
#include "foundation/records.h"
#include "foundation/secret.h"
#include "media/card/card_label.h"
#include "media/sets/set_parts.h"
#include "media/texts.h"
#include "media/upcalls.h"

#include <cstring>
#include <memory>

namespace tarvo {

namespace {

constexpr int kErrReprotect = 2031;
constexpr int kIdentityRetries = 3;

const char* PasswordOf(const CertKeySetBlock& block) {
    return reinterpret_cast<const char*>(block.password.bytes);
}

// Decrypts a key of the context into plain (kPlainKeySize bytes).
int Decrypt(const std::uint8_t* key, std::uint32_t length, const char* password, std::uint8_t* plain,
            std::uint32_t& plainLength, KeyRandomInfo* r) {
    plainLength = kPlainKeySize;
    if (!length || length > kKeyFieldSize) return -1;
    return DecryptPriKey(key, length, password, plain, &plainLength, r);
}

// The caption of the password prompt for a card set: its card label.
CAnsiString CardCaption(CertKeySetBlock& block) {
    auto info = std::make_unique<CertificateInfo>();
    std::memset(info.get(), 0, sizeof(CertificateInfo));
    const CertBlob certificate = CertificateOf(block);
    if (!certificate.length ||
        ReadCertificateInfo(certificate.data, certificate.length, info.get(), TV_CERTINFO_TEXTS) != 1)
        return CAnsiString("스마트카드 비밀번호");
    info->subjectDn[sizeof(info->subjectDn) - 1] = '\0';
    std::memset(block.subjectDn, 0, sizeof(block.subjectDn));
    CopyTextField(block.subjectDn, sizeof(block.subjectDn), info->subjectDn, sizeof(block.subjectDn) - 1);
    CAnsiString label;
    MakeCardLabel(info->subjectDn, label);
    return label;
}

// A plain key in the older form under the context's password into out; the
// length is 0 on failure.
int EncryptOlderForm(const std::uint8_t* clear, std::uint32_t clearLength, const SD_API_CONTEXT_NEW& context,
                     std::uint8_t* out, std::uint32_t& length) {
    length = kKeyFieldSize;
    const int result = cert_EncryptPriKeyV15(clear, clearLength, 0, PasswordOf(context.sign), out, &length);
    if (result != 0) length = 0;
    return result;
}

} // namespace

int ProtectForOldCard(SD_API_CONTEXT_NEW& context, KeyBuffers& keys, KeyRandomInfo& r) {
    SecretBuffer<kPlainKeySize, std::uint8_t> plain;
    std::uint8_t* clear = plain.data();
    std::uint32_t clearLength = 0;
    CAnsiString typed;
    for (;;) {
        const bool fromContext = IsPasswordValueValid(&context.sign.password);
        if (!fromContext && AskCertificatePassword(nullptr, nullptr, 0, typed) != kPromptAccepted)
            return ReportFailure(kCompInterface, kErrPasswordCancelled,
                                 "WriteToMedia(S/C), passwd input cancel"),
                   -1;
        const char* password = fromContext ? PasswordOf(context.sign) : typed.GetBuffer();
        if (Decrypt(context.sign.privateKey, context.sign.privateKeyLength, password ? password : "", clear,
                    clearLength, &r) == 0)
            break;
        ReportFailure(kCompInterface, kErrWrongPassword, "WriteToMedia(S/C),  dec(sign) fail");
        ShowWrongPasswordBox();
        SecureZero(&context.sign.password, sizeof(context.sign.password));
        typed.SecureEmpty();
    }
    if (!typed.IsEmpty()) StoreTypedPassword(context.sign.password, typed, true);
    typed.SecureEmpty();
    const int signEncrypted = EncryptOlderForm(clear, clearLength, context, keys.sign, keys.signLength);
    plain.clear();
    if (signEncrypted != 0)
        return ReportFailure(kCompInterface, kErrReprotect, "WriteToMedia(S/C),  enc(sign, v1.5) fail"), -1;
    if (context.keySetKind == TV_KEYSET_SIGN_ONLY || !context.km.privateKeyLength) return 0;
    if (Decrypt(context.km.privateKey, context.km.privateKeyLength, PasswordOf(context.sign), clear,
                clearLength, nullptr) != 0)
        return ReportFailure(kCompInterface, kErrWrongPassword, "WriteToMedia(S/C),  dec(km) fail"), -1;
    const int kmEncrypted = EncryptOlderForm(clear, clearLength, context, keys.km, keys.kmLength);
    plain.clear();
    if (kmEncrypted != 0)
        return ReportFailure(kCompInterface, kErrReprotect, "WriteToMedia(S/C),  enc(km, v1.5) fail"), -1;
    return 0;
}

namespace {

// The steps after the password was proved: R from the card, then the keys
// in the current form. 0 or -1.
int ProtectWithRandom(MediaIoTarget* target, std::uint32_t operation, int showProgress, std::uint8_t* clear,
                      std::uint32_t clearLength) {
    SD_API_CONTEXT_NEW& context = *target->context;
    KeyRandomInfo r;
    ScopedWipe wipeR(r);
    SecureZero(&r, sizeof(r));
    CAnsiString text = EnglishMode() ? CAnsiString("Reading Information(Random) from SmartCard...")
                                     : CAnsiString("스마트카드에서 신원확인정보를 읽어오고 있습니다...");
    CStatusBar* holder = showProgress == 1 ? target->progress : nullptr;
    if (holder) holder->Show(text, nullptr);
    const int read = DispatchRandomRecord(context, operation, nullptr, r, false);
    if (holder) holder->Close();
    if (read != 0) {
        ShowMediaBox({"신원확인정보를 읽을 수 없습니다.", "Read Random-Value failure"},
                     {"인증서읽기(스마트카드)", "SmartCard Read"}, MB_OK | MB_ICONSTOP);
        r.kind = TV_R_READ_FAILED;
        return -1;
    }
    r.kind = TV_R_PRESENT;
    if (r.length == 0) {
        LogErrorReport(kCompInterface, LastErrorCode, "ReadFromMedia(S/C),  Get (R) fail");
        return -1;
    }
    std::uint32_t length = kKeyFieldSize;
    if (cert_EncryptPriKey(clear, clearLength, &r, PasswordOf(context.sign), context.sign.privateKey,
                           &length) != 0)
        return ReportFailure(kCompInterface, kErrReprotect, "ReadFromMedia(S/C),  enc(sign, v2.x) fail"), -1;
    context.sign.privateKeyLength = length;
    if (context.keySetKind == TV_KEYSET_SIGN_ONLY || !context.km.privateKeyLength) return 0;
    std::uint32_t kmClearLength = 0;
    if (Decrypt(context.km.privateKey, context.km.privateKeyLength, PasswordOf(context.sign), clear,
                kmClearLength, nullptr) != 0) {
        // A key-management key under another password is dropped; the
        // signing pair alone is still a usable set.
        ReportFailure(kCompInterface, kErrWrongPassword, "ReadFromMedia(S/C),  dec(kmkey) fail, pwd?");
        context.keySetKind = TV_KEYSET_SIGN_ONLY;
        context.km.privateKeyLength = 0;
        context.km.certificateLength = 0;
        return 0;
    }
    length = kKeyFieldSize;
    if (cert_EncryptPriKey(clear, kmClearLength, &r, PasswordOf(context.sign), context.km.privateKey,
                           &length) != 0)
        return ReportFailure(kCompInterface, kErrReprotect, "ReadFromMedia(S/C),  enc(km, v2.x) fail"), -1;
    context.km.privateKeyLength = length;
    return 0;
}

int FailRestore(SD_API_CONTEXT_NEW& context) {
    for (CertKeySetBlock* block : {&context.sign, &context.km}) {
        SecureZero(block->privateKey, sizeof(block->privateKey));
        SecureZero(block->certificate, sizeof(block->certificate));
        block->privateKeyLength = 0;
        block->certificateLength = 0;
    }
    LogErrorReport(kCompInterface, LastErrorCode, "R error");
    return -1;
}

} // namespace

int RestoreFromOldCard(MediaIoTarget* target, std::uint32_t operation, int showProgress, bool& readAgain,
                       int& extractFailures) {
    readAgain = false;
    SD_API_CONTEXT_NEW& context = *target->context;
    const int limit = cert_SetPasswdCheckCount(-1);
    bool extractFailed = false;
    const bool identity = HasIdentityData(context.sign, &extractFailed);
    if (extractFailed) {
        LogErrorReport(kCompInterface, LastErrorCode, "스마트 카드 인증서 VID Extract 추출 오류");
        if (extractFailures++ < kIdentityRetries) {
            SecureZero(context.sign.certificate, sizeof(context.sign.certificate));
            SecureZero(context.sign.privateKey, sizeof(context.sign.privateKey));
            context.sign.certificateLength = 0;
            context.sign.privateKeyLength = 0;
            readAgain = true;
            return -1;
        }
        // Still unreadable: the set is handed over as stored, as one
        // without identity data.
        return 0;
    }
    if (!identity) return 0;

    SecretBuffer<kPlainKeySize, std::uint8_t> plain;
    std::uint8_t* clear = plain.data();
    std::uint32_t clearLength = 0;
    CAnsiString typed;
    int wrong = 0;
    for (;;) {
        const bool fromContext = context.sign.password.bytes[0] != 0;
        if (!fromContext) {
            const CAnsiString caption = CardCaption(context.sign);
            if (AskCertificatePassword(nullptr, caption, 0, typed) != kPromptAccepted) {
                ReportFailure(kCompInterface, kErrPasswordCancelled,
                              "ReadFromMedia(S/C), passwd input cancel");
                return FailRestore(context);
            }
        }
        const char* password = fromContext ? PasswordOf(context.sign) : typed.GetBuffer();
        if (Decrypt(context.sign.privateKey, context.sign.privateKeyLength, password ? password : "", clear,
                    clearLength, nullptr) == 0)
            break;
        ReportFailure(kCompInterface, kErrWrongPassword, "ReadFromMedia(S/C),  dec(signkey) fail, pwd?");
        ShowWrongPasswordBox();
        typed.SecureEmpty();
        if (fromContext || (limit > 0 && ++wrong >= limit)) return FailRestore(context);
    }
    if (!typed.IsEmpty()) StoreTypedPassword(context.sign.password, typed, false);
    typed.SecureEmpty();
    const int result = ProtectWithRandom(target, operation, showProgress, clear, clearLength);
    plain.clear();
    return result == 0 ? 0 : FailRestore(context);
}

} // namespace tarvo
