// Certificate parsing into CertificateInfo, policies, and the folders of the
// certification authorities.
#include <shlobj.h>

#include <openssl/bn.h>
#include <openssl/err.h>

#include <cstdio>
#include <cstring>

#include "standins/TarvoCM/internal.h"

namespace cm {

namespace {

// Every text is cut to its field and terminated.
template <size_t N> void Put(char (&field)[N], const std::string& text) {
    size_t n = text.size() < N - 1 ? text.size() : N - 1;
    std::memcpy(field, text.data(), n);
    field[n] = '\0';
}

std::string Base64(const uint8_t* data, size_t length) {
    std::string out(4 * ((length + 2) / 3) + 1, '\0');
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), data, static_cast<int>(length));
    out.resize(static_cast<size_t>(n));
    return out;
}

std::string OctetsBase64(const ASN1_OCTET_STRING* s) {
    return s ? Base64(ASN1_STRING_get0_data(s), static_cast<size_t>(ASN1_STRING_length(s))) : std::string();
}

std::string ObjectText(const ASN1_OBJECT* object, bool numeric) {
    char text[128];
    OBJ_obj2txt(text, sizeof(text), object, numeric ? 1 : 0);
    return text;
}

std::string KeyUsageText(X509* cert) {
    static const struct {
        uint32_t bit;
        const char* name;
    } names[] = {{KU_DIGITAL_SIGNATURE, "digitalSignature"},
                 {KU_NON_REPUDIATION, "nonRepudiation"},
                 {KU_KEY_ENCIPHERMENT, "keyEncipherment"},
                 {KU_DATA_ENCIPHERMENT, "dataEncipherment"},
                 {KU_KEY_AGREEMENT, "keyAgreement"},
                 {KU_KEY_CERT_SIGN, "keyCertSign"},
                 {KU_CRL_SIGN, "cRLSign"}};
    uint32_t usage = X509_get_key_usage(cert);
    if (usage == UINT32_MAX) return {};
    std::string text;
    for (const auto& n : names) {
        if (!(usage & n.bit)) continue;
        if (!text.empty()) text += ", ";
        text += n.name;
    }
    // The short words by which certificate lists tell signing from
    // key-management certificates.
    if (usage & (KU_DIGITAL_SIGNATURE | KU_NON_REPUDIATION)) text += ", Signature";
    if (usage & (KU_KEY_ENCIPHERMENT | KU_DATA_ENCIPHERMENT)) text += ", KeyEncipher";
    return text;
}

std::string ExtendedKeyUsageText(X509* cert) {
    auto* eku = static_cast<EXTENDED_KEY_USAGE*>(X509_get_ext_d2i(cert, NID_ext_key_usage, nullptr, nullptr));
    if (!eku) return {};
    std::string text;
    for (int i = 0; i < sk_ASN1_OBJECT_num(eku); ++i) {
        if (!text.empty()) text += ", ";
        text += ObjectText(sk_ASN1_OBJECT_value(eku, i), false);
    }
    EXTENDED_KEY_USAGE_free(eku);
    return text;
}

std::string PoliciesText(X509* cert) {
    auto* policies =
        static_cast<CERTIFICATEPOLICIES*>(X509_get_ext_d2i(cert, NID_certificate_policies, nullptr, nullptr));
    if (!policies) return {};
    std::string text;
    for (int i = 0; i < sk_POLICYINFO_num(policies); ++i) {
        if (!text.empty()) text += ",";
        text += ObjectText(sk_POLICYINFO_value(policies, i)->policyid, true);
    }
    CERTIFICATEPOLICIES_free(policies);
    return text;
}

std::string BasicConstraintsText(X509* cert) {
    auto* bc =
        static_cast<BASIC_CONSTRAINTS*>(X509_get_ext_d2i(cert, NID_basic_constraints, nullptr, nullptr));
    if (!bc) return {};
    std::string text = bc->ca ? "CA=TRUE" : "CA=FALSE";
    if (bc->pathlen) text += ", pathlen=" + std::to_string(ASN1_INTEGER_get(bc->pathlen));
    BASIC_CONSTRAINTS_free(bc);
    return text;
}

std::string GeneralNameText(const GENERAL_NAME* name) {
    int type = 0;
    void* value = GENERAL_NAME_get0_value(name, &type);
    switch (type) {
    case GEN_URI:
    case GEN_DNS:
    case GEN_EMAIL:
        return Utf8ToCp949(
            reinterpret_cast<const char*>(ASN1_STRING_get0_data(static_cast<ASN1_STRING*>(value))));
    case GEN_DIRNAME:
        return DnText(static_cast<X509_NAME*>(value));
    case GEN_OTHERNAME: {
        const OTHERNAME* other = static_cast<OTHERNAME*>(value);
        return ObjectText(other->type_id, true) + ":";
    }
    default:
        return {};
    }
}

std::string CrlDistributionText(X509* cert) {
    auto* points =
        static_cast<CRL_DIST_POINTS*>(X509_get_ext_d2i(cert, NID_crl_distribution_points, nullptr, nullptr));
    if (!points) return {};
    std::string text;
    for (int i = 0; i < sk_DIST_POINT_num(points) && text.empty(); ++i) {
        const DIST_POINT* point = sk_DIST_POINT_value(points, i);
        if (point->distpoint && point->distpoint->type == 0 &&
            sk_GENERAL_NAME_num(point->distpoint->name.fullname) > 0)
            text = GeneralNameText(sk_GENERAL_NAME_value(point->distpoint->name.fullname, 0));
    }
    CRL_DIST_POINTS_free(points);
    return text;
}

std::string OcspText(X509* cert) {
    auto* info =
        static_cast<AUTHORITY_INFO_ACCESS*>(X509_get_ext_d2i(cert, NID_info_access, nullptr, nullptr));
    if (!info) return {};
    std::string text;
    for (int i = 0; i < sk_ACCESS_DESCRIPTION_num(info) && text.empty(); ++i) {
        const ACCESS_DESCRIPTION* d = sk_ACCESS_DESCRIPTION_value(info, i);
        if (OBJ_obj2nid(d->method) == NID_ad_OCSP) text = GeneralNameText(d->location);
    }
    AUTHORITY_INFO_ACCESS_free(info);
    return text;
}

std::string AltNameText(X509* cert) {
    auto* names = static_cast<GENERAL_NAMES*>(X509_get_ext_d2i(cert, NID_subject_alt_name, nullptr, nullptr));
    if (!names) return {};
    std::string text;
    for (int i = 0; i < sk_GENERAL_NAME_num(names) && text.empty(); ++i)
        text = GeneralNameText(sk_GENERAL_NAME_value(names, i));
    GENERAL_NAMES_free(names);
    return text;
}

std::string FileNameHint(X509* cert) {
    std::string name = CommonName(X509_get_subject_name(cert));
    for (char& c : name)
        if (std::strchr("\\/:*?\"<>|", c)) c = '_';
    return name.empty() ? std::string("certificate") : name;
}

void FillTexts(X509* cert, CertificateInfo* info, bool withKey) {
    Put(info->version, "V" + std::to_string(X509_get_version(cert) + 1));
    BIGNUM* serial = ASN1_INTEGER_to_BN(X509_get0_serialNumber(cert), nullptr);
    char* decimal = serial ? BN_bn2dec(serial) : nullptr;
    std::string serialText = decimal ? decimal : "";
    OPENSSL_free(decimal);
    BN_free(serial);
    Put(info->serial, serialText.size() < sizeof(info->serial) ? serialText : std::string("extended"));
    Put(info->longSerial, serialText);
    Put(info->signatureAlgorithm, OBJ_nid2ln(X509_get_signature_nid(cert)));
    Put(info->issuerDn, DnText(X509_get_issuer_name(cert)));
    Put(info->subjectDn, DnText(X509_get_subject_name(cert)));
    X509_ALGOR* keyAlgorithm = nullptr;
    X509_PUBKEY_get0_param(nullptr, nullptr, nullptr, &keyAlgorithm, X509_get_X509_PUBKEY(cert));
    if (keyAlgorithm) Put(info->publicKeyAlgorithm, ObjectText(keyAlgorithm->algorithm, false));
    Put(info->validFrom, LocalTimeText(X509_get0_notBefore(cert)));
    Put(info->validTo, LocalTimeText(X509_get0_notAfter(cert)));
    if (withKey) {
        const ASN1_BIT_STRING* signature = nullptr;
        X509_get0_signature(&signature, nullptr, cert);
        if (signature)
            Put(info->signature, LowerHex(ASN1_STRING_get0_data(signature),
                                          static_cast<size_t>(ASN1_STRING_length(signature))));
        const ASN1_BIT_STRING* bits = X509_get0_pubkey_bitstr(cert);
        std::string hex =
            LowerHex(ASN1_STRING_get0_data(bits), static_cast<size_t>(ASN1_STRING_length(bits)));
        // A key that does not fit whole is left out rather than cut.
        if (hex.size() < sizeof(info->publicKey)) Put(info->publicKey, hex);
    }
}

void FillExtensions(X509* cert, CertificateInfo* info, int flags) {
    if (flags & TV_CERTEXT_KEY_USAGE) {
        Put(info->keyUsage, KeyUsageText(cert));
        Put(info->extendedKeyUsage, ExtendedKeyUsageText(cert));
    }
    if (flags & TV_CERTEXT_CONSTRAINTS) Put(info->basicConstraints, BasicConstraintsText(cert));
    if (flags & TV_CERTEXT_POLICIES) Put(info->policies, PoliciesText(cert));
    if (flags & TV_CERTEXT_LOCATIONS) {
        Put(info->crlDistribution, CrlDistributionText(cert));
        Put(info->ocsp, OcspText(cert));
    }
    if (flags & TV_CERTEXT_KEY_IDS) {
        Put(info->authorityKeyId, OctetsBase64(X509_get0_authority_key_id(cert)));
        Put(info->subjectKeyId, OctetsBase64(X509_get0_subject_key_id(cert)));
        Put(info->subjectAltName, AltNameText(cert));
    }
    if (flags & TV_CERTEXT_FILE_NAME) Put(info->fingerprint, FileNameHint(cert));
    if (flags & TV_CERTEXT_FINGERPRINT) Put(info->fingerprint, SubjectKeyIdHex(cert));
}

// Names of the certification authorities, by id; each has a sibling folder.
struct CaName {
    uint32_t id;
    const char* name;
};
constexpr CaName kCaNames[] = {
    {TV_CA_OWN, "Kestrelia"}, {1, "CA1"}, {2, "CA2"}, {4, "CA4"}, {8, "CA8"}, {16, "CA16"}, {32, "CA32"}};

const char* CaFolderName(uint32_t id) {
    for (const auto& n : kCaNames)
        if (n.id == id) return n.name;
    return nullptr;
}

std::string Folder(int csidl) {
    char path[MAX_PATH] = {};
    if (FAILED(::SHGetFolderPathA(nullptr, csidl, nullptr, 0, path))) return {};
    return path;
}

// Where "NPKI" lies for a medium and position.
std::string NpkiBase(int medium, int position) {
    if (medium == TV_MEDIUM_HARDDISK) {
        bool vista = IsVistaOrLater();
        if (!vista || position == 1) return Folder(CSIDL_PROGRAM_FILES) + "\\NPKI";
        std::string profile = Folder(CSIDL_PROFILE);
        if (profile.empty()) return {};
        return profile + (position == 4 ? "\\AppData\\Roaming\\NPKI" : "\\AppData\\LocalLow\\NPKI");
    }
    if (medium == TV_MEDIUM_DISKETTE) return "A:\\NPKI";
    if (medium >= TV_MEDIUM_REMOVABLE_FIRST && medium <= 255) {
        char letter = static_cast<char>(medium - TV_MEDIUM_REMOVABLE);
        if ((letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z'))
            return std::string(1, letter) + ":\\NPKI";
    }
    return {};
}

} // namespace

} // namespace cm

using namespace cm;

extern "C" {

int __cdecl cert_ExtractSignCertificateInfo_Option(const uint8_t* der, uint32_t length, CertificateInfo* info,
                                                   int option) {
    if (!der || !length || !info) {
        Fail(TV_CORE_ERR_ARGUMENT, "cert_ExtractSignCertificateInfo: null argument");
        return 0;
    }
    X509Ptr cert = ParseCertificate(der, length);
    if (!cert) {
        Fail(TV_CORE_ERR_BAD_DATA, "cert_ExtractSignCertificateInfo: unreadable certificate");
        return 0;
    }
    std::memset(info, 0, sizeof(*info));
    FillTexts(cert.get(), info, option == TV_CERTINFO_WITH_KEY || option == 0);
    FillExtensions(cert.get(), info, TV_CERTEXT_KEY_USAGE | TV_CERTEXT_POLICIES);
    return 1;
}

int __cdecl cert_ExtractSignCertificateInfo(const uint8_t* der, uint32_t length, CertificateInfo* info) {
    if (cert_ExtractSignCertificateInfo_Option(der, length, info, 0) != 1) return 0;
    return cert_ExtractSignCertificateInfoExtensionFlag(der, length, info, 1, 0xFF & ~TV_CERTEXT_FILE_NAME);
}

int __cdecl cert_ExtractSignCertificateInfoExtensionFlag(const uint8_t* der, uint32_t length,
                                                         CertificateInfo* info, int mode, int flags) {
    if (!der || !length || !info || mode != 1) {
        Fail(TV_CORE_ERR_ARGUMENT, "cert_ExtractSignCertificateInfoExtensionFlag: bad argument");
        return 0;
    }
    X509Ptr cert = ParseCertificate(der, length);
    if (!cert) {
        Fail(TV_CORE_ERR_BAD_DATA, "cert_ExtractSignCertificateInfoExtensionFlag: unreadable certificate");
        return 0;
    }
    FillExtensions(cert.get(), info, flags);
    return 1;
}

namespace {
// Development only: makes the home-folder call fault, to show that a fault
// inside the core fails the library's check instead of ending the host.
bool homeFolderFaults = false;
} // namespace

extern "C" void __cdecl dev_CoreFaultInHomeFolder(int on) {
    homeFolderFaults = on != 0;
}

char* __cdecl cert_CaHomeDirectory(uint32_t caId, int medium, int position) {
    if (homeFolderFaults) {
        volatile int* nowhere = nullptr;
        *nowhere = 0;
    }
    std::string base = NpkiBase(medium, position);
    if (base.empty()) {
        Fail(TV_CORE_ERR_ARGUMENT, "cert_CaHomeDirectory: no folder for medium %d", medium);
        return nullptr;
    }
    std::string folder;
    if (caId == TV_CA_ANY)
        folder = base;
    else if (caId == TV_CA_OLD_LAYOUT_1)
        folder = base + "\\Kestrelia\\Old";
    else if (caId == TV_CA_OLD_LAYOUT_2)
        folder = base + "\\Kestrelia\\Old2";
    else if (const char* name = CaFolderName(caId))
        folder = base + "\\" + name;
    else {
        Fail(TV_CORE_ERR_ARGUMENT, "cert_CaHomeDirectory: unknown CA id %u", caId);
        return nullptr;
    }
    char* text = GiveText(folder);
    if (!text) Fail(TV_CORE_ERR_NO_MEMORY, "cert_CaHomeDirectory: out of memory");
    return text;
}

uint32_t __cdecl cert_GetCaNameFromDn(const char* dn, char* name) {
    if (name) name[0] = '\0';
    if (!dn) {
        Fail(TV_CORE_ERR_ARGUMENT, "cert_GetCaNameFromDn: dn null");
        return TV_CA_UNKNOWN;
    }
    // The organisation part names the authority: ",o=NAME," or a leading "o=NAME".
    std::string text = std::string(",") + dn + ",";
    size_t at = text.find(",o=");
    if (at != std::string::npos) {
        size_t end = text.find(',', at + 3);
        std::string organisation = text.substr(at + 3, end - at - 3);
        for (const auto& n : kCaNames) {
            if (_stricmp(organisation.c_str(), n.name) != 0) continue;
            if (name) {
                std::strncpy(name, n.name, 63);
                name[63] = '\0';
            }
            return n.id;
        }
    }
    Fail(TV_CORE_ERR_NOT_FOUND, "cert_GetCaNameFromDn: no CA for %s", dn);
    return TV_CA_UNKNOWN;
}

int __cdecl cert_GetPolicyQualifierInfo(const CertBlob* certificate, PolicyQualifierNode* first) {
    if (BlobEmpty(certificate) || !first)
        return Fail(TV_CORE_ERR_ARGUMENT, "cert_GetPolicyQualifierInfo: null argument");
    std::memset(first, 0, sizeof(*first));
    X509Ptr cert = ParseCertificate(certificate->data, certificate->length);
    if (!cert) return Fail(TV_CORE_ERR_BAD_DATA, "cert_GetPolicyQualifierInfo: unreadable certificate");
    auto* policies = static_cast<CERTIFICATEPOLICIES*>(
        X509_get_ext_d2i(cert.get(), NID_certificate_policies, nullptr, nullptr));
    if (!policies) return Fail(TV_CORE_ERR_NOT_FOUND, "cert_GetPolicyQualifierInfo: no policies");
    PolicyQualifierNode* node = first;
    for (int i = 0; i < sk_POLICYINFO_num(policies); ++i) {
        if (i > 0) {
            auto* next = static_cast<PolicyQualifierNode*>(Allocate(sizeof(PolicyQualifierNode)));
            if (!next) break;
            node->next = next;
            node = next;
        }
        const POLICYINFO* policy = sk_POLICYINFO_value(policies, i);
        Put(node->oid, ObjectText(policy->policyid, true));
        for (int q = 0; q < sk_POLICYQUALINFO_num(policy->qualifiers); ++q) {
            const POLICYQUALINFO* qualifier = sk_POLICYQUALINFO_value(policy->qualifiers, q);
            int kind = OBJ_obj2nid(qualifier->pqualid);
            if (kind == NID_id_qt_cps) {
                Put(node->cps, reinterpret_cast<const char*>(ASN1_STRING_get0_data(qualifier->d.cpsuri)));
                node->hasQualifiers = 1;
            } else if (kind == NID_id_qt_unotice && qualifier->d.usernotice->exptext) {
                unsigned char* utf8 = nullptr;
                int n = ASN1_STRING_to_UTF8(&utf8, qualifier->d.usernotice->exptext);
                if (n >= 0) {
                    Put(node->notice,
                        Utf8ToCp949(std::string(reinterpret_cast<char*>(utf8), static_cast<size_t>(n))));
                    OPENSSL_free(utf8);
                }
                node->hasQualifiers = 1;
            }
        }
    }
    CERTIFICATEPOLICIES_free(policies);
    return 0;
}

} // extern "C"
