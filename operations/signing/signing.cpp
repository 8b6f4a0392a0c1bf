#include "operations/signing/signing.h"

#include "foundation/error_report.h"
#include "foundation/records.h"
#include "foundation/secret.h"
#include "foundation/settings.h"
#include "media/texts.h"
#include "media/token/token_login.h"
#include "media/upcalls.h"
#include "operations/runner/runner.h"
#include "ui/prompts/api_sign_passwd.h"

#include <cstring>
#include <memory>

namespace tarvo {

namespace {

constexpr std::size_t kPlainPasswordMax = 32;
constexpr char kEndLine[] =
    "=================================== END ==========================================";

bool PassesTest(const SigningMember& member, const PasswordValue* value) {
    if (!value) return false;
    return member.validityTest ? IsPasswordValueValid(value) : value->bytes[0] != 0;
}

void TakeGiven(PasswordValue& field, const PasswordValue* given) {
    SecureZero(&field, sizeof(field));
    CopyPasswordValue(&field, given);
}

// The password of a set that has none: asked in the password prompt.
bool AskPassword(const SigningMember& member, CertKeySetBlock& work) {
    CApiSignPasswd prompt(nullptr);
    const INT_PTR answer = prompt.DoModal();
    if (answer != kPromptAccepted) {
        ReportFailure(kCompInterface, kErrPasswordCancelled, member.cancelText);
        return false;
    }
    SecureZero(&work.password, sizeof(work.password));
    const char* text = prompt.password.GetBuffer() ? prompt.password.GetBuffer() : "";
    if (!(Settings.passwordEncryption && cert_GetEncryptedPassword(text, &work.password) == 0)) {
        SecureZero(&work.password, sizeof(work.password));
        const std::size_t limit = member.wholeText ? sizeof(work.password.bytes) - 1 : kPlainPasswordMax;
        std::memcpy(work.password.bytes, text, strnlen(text, limit));
    }
    return true;
}

// The work copy ready for the core: false when the call ends here.
bool PrepareWorkCopy(CStatusBar* progress, const SigningMember& member, CryptoCoreContext* core,
                     const PasswordValue* given, CertKeySetBlock& work) {
    if (core->mode == TV_CORE_MODE_STATIC) return false;
    const bool hasGiven = PassesTest(member, given);
    if (core->mode == TV_CORE_MODE_PRESET) {
        if (hasGiven && core->set) TakeGiven(core->set->password, given);
        if (core->set) std::memcpy(&work, core->set, sizeof(CertKeySetBlock));
    } else {
        CopyTextField(work.operationText, sizeof(work.operationText), core->subjectDn,
                      sizeof(core->subjectDn));
        work.medium = static_cast<std::uint8_t>(core->medium);
        if (hasGiven) TakeGiven(work.password, given);
        if (CermanagerCALL(progress, &work, kOpSelectWithPassword, member.mediaFlags) != 1) return false;
        CopyTextField(core->subjectDn, sizeof(core->subjectDn), work.subjectDn);
    }
    if (work.medium == TV_MEDIUM_PKCS11 || work.medium == TV_MEDIUM_USIM) {
        if (!member.login) return true;
        const int login =
            work.medium == TV_MEDIUM_PKCS11
                ? HSM_CHECK(work.driverModule, &work.password, kTokenCallersPin, nullptr, nullptr)
                : USIM_CHECK(work.driverModule, &work.password, kTokenCallersPin, nullptr, nullptr);
        return login == 0;
    }
    if (PassesTest(member, &work.password)) return true;
    return AskPassword(member, work);
}

} // namespace

const SigningMember SignDataMember{
    "SIGN_DATA_FUNC, context null", "SIGN_DATA_FUNC, passwd null", kScanFirstAnyCa, true, true, true, false};
const SigningMember SignFileMember{"tv_if_cert_SignFile, context null",
                                   "tv_if_cert_SignFile, passwd null",
                                   kScanFirstSet,
                                   true,
                                   false,
                                   false,
                                   true};
const SigningMember DecryptDataMember{"tv_if_cert_DecryptData, context null",
                                      "tv_if_cert_DecryptData, passwd null",
                                      kScanFirstSet,
                                      false,
                                      false,
                                      false,
                                      true};
const SigningMember SignNotEncodeMember{"tv_if_cert_SignData(ne), context is null",
                                        "tv_if_cert_SignData(ne), passwd is null",
                                        kScanFirstSet,
                                        true,
                                        false,
                                        true,
                                        false};
const SigningMember CmsSignMember{"CMSSIGN_DATA_FUNC, context null",
                                  "CMSSIGN_DATA_FUNC, passwd null",
                                  kScanFirstSet,
                                  true,
                                  false,
                                  true,
                                  false};

int RunSigningMember(CStatusBar* progress, const SigningMember& member, CryptoCoreContext* core,
                     const PasswordValue* given, const CoreCall& call) {
    if (!core) return ReportFailure(kCompInterface, kErrMissingArgument, member.nullText), -1;
    auto work = std::unique_ptr<CertKeySetBlock>(new (std::nothrow) CertKeySetBlock());
    if (!work) return ReportFailure(kCompInterface, kErrNoMemory, "memory alloc fail"), -1;
    std::memset(work.get(), 0, sizeof(CertKeySetBlock));
    // The copy of the host's set carries its passwords and card PIN.
    ScopedWipe wipe(*work);
    CertKeySetBlock* hostSet = core->mode == TV_CORE_MODE_PRESET ? core->set : nullptr;

    int result = -1;
    if (PrepareWorkCopy(progress, member, core, given, *work)) {
        core->set = work.get();
        core->medium = work->medium;
        result = call(core, *work);
        core->set = nullptr;
        if (result == 0 && hostSet) std::memcpy(hostSet, work.get(), sizeof(CertKeySetBlock));
        if (!member.coreResult) result = result == 0 ? 0 : -1;
    }
    if (core->mode == TV_CORE_MODE_PRESET) core->set = hostSet;
    return result;
}

int SIGN_DATA_FUNC(CStatusBar* progress, CryptoCoreContext* core, const PasswordValue* given,
                   const CertBlob* data, CertBlob* out, bool identity, const char* number, int rOption,
                   CertBlob* hashOut) {
    const int result = RunSigningMember(
        progress, SignDataMember, core, given, [&](CryptoCoreContext* c, CertKeySetBlock& work) {
            const int signedResult = cert_SignData(c, data, out, identity ? 0 : rOption);
            if (signedResult != 0 || !identity) return signedResult;
            const CertBlob certificate{work.certificateLength, work.certificate};
            const CertBlob key{work.privateKeyLength, work.privateKey};
            KeyRandomInfo r;
            ScopedWipe wipeR(r);
            IdentityInfo info{};
            if (cert_Get_R_Information(&certificate, &key, reinterpret_cast<const char*>(work.password.bytes),
                                       &r, &info) == 0 &&
                cert_R_idn_Hash(info.hashAlgorithm, 1, &r, number, hashOut) == 0)
                return 0;
            if (out) {
                cert_MemFree(out->data);
                out->data = nullptr;
                out->length = 0;
            }
            return -1;
        });
    LogErrorReport(kCompAppLog100, 0, kEndLine);
    return result;
}

int PresetContext(CryptoCoreContext* core, CertKeySetBlock* set) {
    if (!core || !set || set->certificateLength == 0 || set->privateKeyLength == 0)
        return ReportFailure(kCompInterface, kErrMissingArgument,
                             "tv_if_cert_preset_context, information insufficient(null data)"),
               -1;
    auto info = std::make_unique<CertificateInfo>();
    std::memset(info.get(), 0, sizeof(CertificateInfo));
    const std::uint32_t length =
        set->certificateLength <= sizeof(set->certificate) ? set->certificateLength : 0;
    if (ReadCertificateInfo(set->certificate, length, info.get(), TV_CERTINFO_TEXTS) != 1) {
        LogErrorReport(kCompInterface, LastErrorCode, "tv_if_cert_preset_context, invalid certinfo");
        return -1;
    }
    CopyTextField(core->subjectDn, sizeof(core->subjectDn), info->subjectDn);
    core->set = set;
    core->mode = TV_CORE_MODE_PRESET;
    core->medium = set->medium;
    return 0;
}

} // namespace tarvo
