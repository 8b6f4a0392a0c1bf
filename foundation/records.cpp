#include "foundation/records.h"

#include "foundation/ansi_string.h"
#include "foundation/error_report.h"

#include "outside/TarvoCM.h"

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <utility>

namespace tarvo {

namespace {

enum class PasswordForm { Empty, Enc16, Enc32, LengthPrefixed, Text, Unknown };

PasswordForm FormOf(std::uint8_t first) {
    switch (first) {
    case TV_PASSWORD_EMPTY:
        return PasswordForm::Empty;
    case TV_PASSWORD_ENC16:
        return PasswordForm::Enc16;
    case TV_PASSWORD_ENC32:
    case TV_PASSWORD_ENC32_ALT:
        return PasswordForm::Enc32;
    case TV_PASSWORD_LENGTH_PREFIXED:
        return PasswordForm::LengthPrefixed;
    case 5:
    case 7:
    case 8:
        return PasswordForm::Unknown;
    default:
        return first < 128 ? PasswordForm::Text : PasswordForm::Unknown;
    }
}

std::size_t TextLength(const PasswordValue& value, std::size_t limit) {
    return strnlen(reinterpret_cast<const char*>(value.bytes), limit);
}

// A text that fills the whole value has no terminator: its first 32 bytes
// are copied. A shorter one is copied with its terminator.
void CopyPlainText(PasswordValue& destination, const PasswordValue& source) {
    const std::size_t length = TextLength(source, sizeof source.bytes);
    std::memcpy(destination.bytes, source.bytes,
                length < sizeof source.bytes ? length + 1 : sizeof source.bytes - 1);
}

// A value of unknown form is copied as text of at most 32 bytes.
void CopyUnknownAsText(PasswordValue& destination, const PasswordValue& source) {
    constexpr std::size_t limit = sizeof source.bytes - 1;
    const std::size_t length = TextLength(source, limit);
    std::memcpy(destination.bytes, source.bytes, length < limit ? length + 1 : limit);
}

template <std::size_t N> void EndWithinField(char (&field)[N]) {
    field[N - 1] = '\0';
}

template <std::size_t N> void CopyField(char (&destination)[N], const char (&source)[N]) {
    std::memcpy(destination, source, N);
}

} // namespace

bool IsPasswordValueValid(const PasswordValue* value) {
    if (!value) return false;
    switch (FormOf(value->bytes[0])) {
    case PasswordForm::Empty:
        return false;
    case PasswordForm::Enc16:
    case PasswordForm::Enc32:
        return true;
    default: {
        const std::size_t length = TextLength(*value, sizeof value->bytes);
        return length >= kPasswordTextMin && length <= kPasswordTextMax;
    }
    }
}

int CopyPasswordValue(PasswordValue* destination, const PasswordValue* source) {
    if (!destination || !source) return 0;
    switch (FormOf(source->bytes[0])) {
    case PasswordForm::Empty:
        return 0;
    case PasswordForm::Text:
        CopyPlainText(*destination, *source);
        return 1;
    case PasswordForm::Enc16:
        std::memcpy(destination->bytes, source->bytes, kPasswordEnc16Size);
        return 1;
    case PasswordForm::Enc32:
        std::memcpy(destination->bytes, source->bytes, kPasswordEnc32Size);
        return 1;
    case PasswordForm::LengthPrefixed: {
        const std::size_t payload = source->bytes[1];
        if (payload > kPasswordMaxPayload) return 0;
        std::memcpy(destination->bytes, source->bytes, payload + 2);
        return 1;
    }
    case PasswordForm::Unknown:
        CopyUnknownAsText(*destination, *source);
        return 0;
    }
    return 0;
}

std::uint32_t ScanFlagsOfMedium(std::uint8_t medium) {
    static constexpr std::pair<std::uint8_t, std::uint32_t> kMediumScans[] = {
        {TV_MEDIUM_SMARTCARD, kScanSmartCard},     {TV_MEDIUM_DISKETTE, kScanRemovable},
        {TV_MEDIUM_HARDDISK, kScanHardDisk},       {TV_MEDIUM_PKCS11, kScanPkcs11},
        {TV_MEDIUM_USIM, kScanPkcs11 | kScanUsim},
    };
    if (medium >= TV_MEDIUM_REMOVABLE) medium = TV_MEDIUM_DISKETTE;
    for (const auto& [code, flags] : kMediumScans)
        if (code == medium) return flags;
    return 0;
}

bool IsKnownMediaType(std::uint8_t medium) {
    return (medium >= TV_MEDIUM_SMARTCARD && medium <= TV_MEDIUM_CLOUD) || medium == TV_MEDIUM_BROWSED ||
           medium > TV_MEDIUM_REMOVABLE;
}

bool IsContextComplete(const SD_API_CONTEXT_NEW* context) {
    if (!context) return false;
    const CertKeySetBlock& sign = context->sign;
    const CertKeySetBlock& km = context->km;
    const bool signHalves = CertificateLengthWithin(sign) != 0 && KeyLengthWithin(sign) != 0;
    if (context->keySetKind == TV_KEYSET_SIGN_ONLY)
        return signHalves && sign.location[0] != '\0' && sign.subjectDn[0] != '\0';
    return signHalves && CertificateLengthWithin(km) != 0 && KeyLengthWithin(km) != 0 &&
           km.location[0] != '\0' && km.subjectDn[0] != '\0';
}

std::uint32_t KeyLengthWithin(const CertKeySetBlock& block) {
    return block.privateKeyLength <= sizeof block.privateKey ? block.privateKeyLength : 0;
}

std::uint32_t CertificateLengthWithin(const CertKeySetBlock& block) {
    return block.certificateLength <= sizeof block.certificate ? block.certificateLength : 0;
}

void AdmitBlock(CertKeySetBlock& block) {
    EndWithinField(block.referenceNumber);
    EndWithinField(block.authorisationCode);
    EndWithinField(block.location);
    EndWithinField(block.driverModule);
    EndWithinField(block.subjectDn);
    EndWithinField(block.cardPin);
    EndWithinField(block.operationText);
    block.privateKeyLength = KeyLengthWithin(block);
    block.certificateLength = CertificateLengthWithin(block);
}

bool IsPlausibleSpan(const void* data, std::uint64_t length) {
    if (length == 0) return true;
    if (!data || length > INT32_MAX) return false;
    SYSTEM_INFO system;
    ::GetSystemInfo(&system);
    const std::uint64_t last = reinterpret_cast<std::uintptr_t>(data) + (length - 1);
    return last <= reinterpret_cast<std::uintptr_t>(system.lpMaximumApplicationAddress);
}

bool BlobsAreSizes(std::initializer_list<const CertBlob*> blobs) {
    for (const CertBlob* blob : blobs)
        if (blob && !IsPlausibleSpan(blob->data, blob->length)) return false;
    return true;
}

namespace {

bool RefusedAsNoSize(const char* exportName) {
    CAnsiString message;
    message.Format("%s, a length is no size", exportName);
    ReportFailure(kCompInterface, kErrTooLong, message.GetBuffer());
    return false;
}

} // namespace

bool IsPlausibleSpan(const char* exportName, const void* data, std::uint64_t length) {
    return IsPlausibleSpan(data, length) || RefusedAsNoSize(exportName);
}

bool BlobsAreSizes(const char* exportName, std::initializer_list<const CertBlob*> blobs) {
    return BlobsAreSizes(blobs) || RefusedAsNoSize(exportName);
}

void AdmitContext(SD_API_CONTEXT_NEW& context) {
    AdmitBlock(context.sign);
    AdmitBlock(context.km);
}

void MirrorSigningBlock(SD_API_CONTEXT_NEW& context, std::uint32_t operationWord) {
    const CertKeySetBlock& sign = context.sign;
    CertKeySetBlock& km = context.km;
    CopyField(km.cardPin, sign.cardPin);
    const bool keepOwnPassword =
        (operationWord & kOpMask) == kOpChangePassword && IsPasswordValueValid(&km.password);
    if (!keepOwnPassword) CopyPasswordValue(&km.password, &sign.password);
    km.newPassword = sign.newPassword;
    CopyField(km.location, sign.location);
    CopyField(km.driverModule, sign.driverModule);
    CopyField(km.subjectDn, sign.subjectDn);
    CopyField(km.operationText, sign.operationText);
    km.medium = sign.medium;
    km.targetMedium = sign.targetMedium;
}

namespace {

template <std::size_t N> void Terminate(char (&field)[N]) {
    field[N - 1] = '\0';
}

void TerminateTexts(CertificateInfo* info) {
    if (!info) return;
    Terminate(info->version);
    Terminate(info->signatureAlgorithm);
    Terminate(info->issuerDn);
    Terminate(info->subjectDn);
    Terminate(info->publicKeyAlgorithm);
    Terminate(info->validFrom);
    Terminate(info->validTo);
    Terminate(info->signature);
    Terminate(info->subjectAltName);
    Terminate(info->keyUsage);
    Terminate(info->extendedKeyUsage);
    Terminate(info->policies);
    Terminate(info->basicConstraints);
    Terminate(info->crlDistribution);
    Terminate(info->authorityKeyId);
    Terminate(info->fingerprint);
    Terminate(info->subjectKeyId);
    Terminate(info->publicKey);
    Terminate(info->ocsp);
    Terminate(info->longSerial);
}

} // namespace

int ReadCertificateInfo(const uint8_t* der, uint32_t length, CertificateInfo* info, int option) {
    const int result = cert_ExtractSignCertificateInfo_Option(der, length, info, option);
    TerminateTexts(info);
    return result;
}

int ReadCertificateExtensions(const uint8_t* der, uint32_t length, CertificateInfo* info, int mode,
                              int flags) {
    const int result = cert_ExtractSignCertificateInfoExtensionFlag(der, length, info, mode, flags);
    TerminateTexts(info);
    return result;
}

} // namespace tarvo
