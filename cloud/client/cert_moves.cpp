// Moving a certificate set between a certificate context and the cloud
// store, and the identity texts of a stored certificate.
#include "cloud/client/cloud_client.h"
#include "foundation/records.h"
#include "cloud/client/cloud_text.h"
#include "foundation/ansi_string.h"
#include "foundation/error_report.h"
#include "foundation/secret.h"
#include "foundation/settings.h"
#include "outside/TarvoCM.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace tarvo::cloud {

namespace {

constexpr std::uint32_t kKeyPasswordMax = 32;
constexpr int kCertInfoOption = 13;
constexpr std::size_t kPasswordTextBytes = 64;
constexpr std::size_t kSubjectDnChars = 1023;
constexpr std::size_t kIssuerDnChars = 511;
constexpr std::size_t kValidityChars = 39;
constexpr std::size_t kDateLength = 10;
constexpr std::size_t kIdentityBytes = 256; // holder and organisation
constexpr std::size_t kDateBytes = 40;

bool Fits(const CertBlob* blob, std::size_t capacity) {
    return !blob || blob->length <= capacity;
}

void CopyInto(std::uint8_t* target, std::uint32_t& length, const std::uint8_t* source,
              std::uint32_t sourceLength) {
    std::memcpy(target, source, sourceLength);
    length = sourceLength;
}

void Release(CertBlob* blob, bool wipe) {
    if (!blob) return;
    if (wipe) SecureZero(blob->data, blob->length);
    std::free(blob->data);
    blob->data = nullptr;
}

// The text between the first `open` and the first `close` after it;
// nothing when either is missing.
std::string Between(const std::string& text, const char* open, const char* close) {
    const std::size_t start = text.find(open);
    if (start == std::string::npos) return {};
    const std::size_t from = start + std::strlen(open);
    const std::size_t end = text.find(close, from);
    if (end == std::string::npos) return {};
    return text.substr(from, end - from);
}

std::wstring Capped(const wchar_t* text, std::size_t maxChars) {
    std::wstring s = text ? text : L"";
    if (s.size() > maxChars) s.resize(maxChars);
    return s;
}

} // namespace

int SetContextFromCloudCert(SD_API_CONTEXT_NEW* context, CertBlob* password, CertBlob* signCert,
                            CertBlob* signKey, CertBlob* kmCert, CertBlob* kmKey) {
    const bool hasKm = kmCert && kmCert->length > 0;
    // What the store hands out must fit the context whole, or nothing of it
    // is taken: a cut key or certificate would be a lost set.
    if (!context || !password || !signCert || !signKey || !Fits(password, kKeyPasswordMax) ||
        !Fits(signCert, sizeof(context->sign.certificate)) ||
        !Fits(signKey, sizeof(context->sign.privateKey)) ||
        (hasKm && (!Fits(kmCert, sizeof(context->km.certificate)) || !kmKey ||
                   !Fits(kmKey, sizeof(context->km.privateKey))))) {
        ReportFailure(kCompInterface, kErrCloudKeyDecrypt,
                      "SetContextFromCloudCert / a stored value does not fit the context");
        return -1;
    }

    PasswordValue value{};
    ScopedWipe wipeValue(value);
    SecretBuffer<kKeyPasswordMax + 1> plain;
    if (password->length) std::memcpy(plain.data(), password->data, password->length);
    if (Settings.passwordEncryption) {
        if (cert_GetEncryptedPassword(plain.data(), &value) != 0) {
            ReportFailure(kCompInterface, kErrCloudKeyEncrypt,
                          "SetContextFromCloudCert / the key password was not encrypted");
            return -1;
        }
    } else {
        std::memcpy(value.bytes, plain.data(), kKeyPasswordMax + 1);
    }
    context->sign.password = value;

    CopyInto(context->sign.certificate, context->sign.certificateLength, signCert->data, signCert->length);
    CopyInto(context->sign.privateKey, context->sign.privateKeyLength, signKey->data, signKey->length);
    if (hasKm) {
        CopyInto(context->km.certificate, context->km.certificateLength, kmCert->data, kmCert->length);
        CopyInto(context->km.privateKey, context->km.privateKeyLength, kmKey->data, kmKey->length);
        context->keySetKind = TV_KEYSET_BOTH;
    }

    CertificateInfo info{};
    ReadCertificateInfo(signCert->data, signCert->length, &info, kCertInfoOption);
    CopyCut(context->sign.operationText, sizeof(context->sign.operationText), info.subjectDn);
    CopyCut(context->sign.subjectDn, sizeof(context->sign.subjectDn), info.subjectDn);
    CopyCut(context->sign.location, sizeof(context->sign.location), info.subjectDn);
    if (StrFindNoCase(info.signatureAlgorithm, "sha256") > 0) context->sign.sha256Signed = 1;
    context->sign.medium = TV_MEDIUM_CLOUD;

    Release(password, true);
    Release(signCert, false);
    Release(signKey, true);
    Release(kmCert, false);
    Release(kmKey, true);
    return 0;
}

void CopyCertAndKeys(SD_API_CONTEXT_NEW* target, const SD_API_CONTEXT_NEW* source) {
    if (!target || !source) return;
    auto copyPair = [](CertKeySetBlock& to, const CertKeySetBlock& from) {
        std::memcpy(to.certificate, from.certificate, sizeof(to.certificate));
        to.certificateLength = from.certificateLength;
        std::memcpy(to.privateKey, from.privateKey, sizeof(to.privateKey));
        to.privateKeyLength = from.privateKeyLength;
    };
    copyPair(target->sign, source->sign);
    if (source->km.certificateLength > 0) copyPair(target->km, source->km);
}

void GetCloudCertIdentity(ICCWCertInfo* entry, char* holder, char* date, char* organisation) {
    if (!entry || !holder || !date || !organisation) return;
    const std::string subject =
        ToAnsi(Capped(entry->vtbl->GetSubjectDN(entry), kSubjectDnChars).c_str(), kSubjectDnChars + 1);
    CopyCut(holder, kIdentityBytes, Between(subject, "cn=", ",ou=").c_str());

    std::string end = ToAnsi(Capped(entry->vtbl->GetValidityEnd(entry), kValidityChars).c_str(), kDateBytes);
    if (end.size() > kDateLength) end.resize(kDateLength);
    CopyCut(date, kDateBytes, end.c_str());

    const std::string issuer =
        ToAnsi(Capped(entry->vtbl->GetIssuerDN(entry), kIssuerDnChars).c_str(), kIssuerDnChars + 1);
    CopyCut(organisation, kIdentityBytes, Between(issuer, "o=", ",c=").c_str());
}

int StoreCertToCloud(SD_API_CONTEXT_NEW* context) {
    ICCWClient* client = Client();
    if (!context || !client) return -1;
    CertKeySetBlock& sign = context->sign;
    CertKeySetBlock& km = context->km;
    const bool hasKm = km.certificateLength >= 1 && km.privateKeyLength >= 1;
    CloudBlob signCert{sign.certificate, sign.certificateLength};
    CloudBlob kmCert{km.certificate, km.certificateLength};

    SecretBuffer<kPasswordTextBytes> current;
    SecretBuffer<kPasswordTextBytes> fresh;
    cert_GetDecryptedPassword(&sign.password, current.data(), kPasswordTextBytes);
    cert_GetDecryptedPassword(&sign.newPassword, fresh.data(), kPasswordTextBytes);
    current.data()[kPasswordTextBytes - 1] = '\0';
    fresh.data()[kPasswordTextBytes - 1] = '\0';

    CloudBlob* sealedKey = ProtectSecret(sign.privateKey, sign.privateKeyLength);
    CloudBlob* sealedKmKey = hasKm ? ProtectSecret(km.privateKey, km.privateKeyLength) : nullptr;
    CloudBlob* sealedPassword =
        ProtectSecret(current.data(), static_cast<std::uint32_t>(std::strlen(current.data())));
    CloudBlob* sealedPin = ProtectSecret(fresh.data(), static_cast<std::uint32_t>(std::strlen(fresh.data())));

    ShowCloudStatus(nullptr, true);
    const bool stored =
        client->vtbl->importCertificate(client, &signCert, sealedKey, hasKm ? &kmCert : nullptr, sealedKmKey,
                                        sealedPassword, sealedPin) != 0;
    ShowCloudStatus(nullptr, false);

    FreeSecureBlob(&sealedKey);
    FreeSecureBlob(&sealedKmKey);
    FreeSecureBlob(&sealedPassword);
    FreeSecureBlob(&sealedPin);
    return stored ? 0 : -1;
}

} // namespace tarvo::cloud
