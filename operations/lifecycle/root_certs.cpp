#include "operations/lifecycle/root_certs.h"

#include "foundation/records.h"
#include "foundation/core_memory.h"
#include "operations/lifecycle/clock.h"

#include "foundation/error_report.h"
#include "foundation/files.h"
#include "media/token/token_login.h"
#include "outside/TarvoCM.h"
#include "ui/lifecycle/root_install.h"
#include "ui/lifecycle/validation.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace tarvo {

namespace {

constexpr int kRootPosition = 3;
constexpr unsigned kFingerprintTextMax = 255;
constexpr int kOwnCa = 0;
constexpr int kFingerprintFlag = 0x40;
constexpr int kExtensionMode = 1;
constexpr int kNoElevation = 0;

struct CoreBlob {
    CertBlob blob{};
    ~CoreBlob() {
        if (blob.data) cert_MemFree(blob.data);
    }
};

std::string CaHome(std::uint32_t caId) {
    const CoreText home{cert_CaHomeDirectory(caId, TV_MEDIUM_HARDDISK, kRootPosition)};
    return home ? home.get() : "";
}

bool FileExists(const std::string& path) {
    DWORD attributes = ::GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The subject's common name: the text after "cn=" up to the next ','.
std::string CommonName(const char* dn) {
    for (const char* p = dn; *p; ++p) {
        if (_strnicmp(p, "cn=", 3) != 0) continue;
        const char* start = p + 3;
        const char* end = std::strchr(start, ',');
        return end ? std::string(start, end) : std::string(start);
    }
    return "";
}

// The digest of a certificate in the confirmation's form; false when the
// core could not make it.
bool FingerprintText(int algorithm, const CertBlob& certificate, std::string& out) {
    CoreBlob digest;
    if (cert_Hash(algorithm, &certificate, &digest.blob) != 0 || !digest.blob.data) return false;
    char text[kFingerprintTextMax + 1];
    FormatFingerprint(digest.blob.data, digest.blob.length, text, sizeof text);
    out = text;
    return true;
}

bool ReadRootInfo(const CertBlob& certificate, CertificateInfo& info) {
    return ReadCertificateInfo(certificate.data, certificate.length, &info, TV_CERTINFO_TEXTS) == 1 &&
           ReadCertificateExtensions(certificate.data, certificate.length, &info, kExtensionMode,
                                     kFingerprintFlag) == 1;
}

int RefuseUnreadable() {
    ReportFailure(kCompInterface, kErrRootUnreadable, "(verify root) invalid certificate");
    return -1;
}

// A root file that could not be written leaves the root untrusted: the
// writer's code stays in LastErrorCode and the caller hears of it.
bool SaveRoot(const std::string& path, const CertBlob& certificate) {
    if (SaveToFileNew(path.c_str(), certificate.data, certificate.length, kNoElevation) == 0) return true;
    if (LastErrorCode == kErrNone) LastErrorCode = kErrFileNotWritten;
    LogErrorReport(kCompInterface, LastErrorCode, ("(verify root) root file not written: " + path).c_str());
    return false;
}

} // namespace

void FormatFingerprint(const std::uint8_t* digest, std::uint32_t length, char* out, unsigned size) {
    std::string text;
    for (std::uint32_t i = 0; i < length; ++i) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02X", digest[i]);
        text += hex;
        if ((i + 1) % 24 == 0)
            text += "\r\n   ";
        else if ((i + 1) % 2 == 0)
            text += " ";
    }
    if (text.size() > kFingerprintTextMax) text.resize(kFingerprintTextMax);
    std::snprintf(out, size, "%s", text.c_str());
}

int VerifyRootCert(const CertBlob* root, int mode) {
    if (!root || !root->data || root->length == 0) {
        LogErrorReport(kCompInterface, LastErrorCode, "[ERROR] input root cert is null  (verify root) ");
        return -1;
    }
    const std::string ownHome = CaHome(kOwnCa);
    const std::string anyHome = CaHome(TV_CA_ANY);
    if (!anyHome.empty()) MakeDirectoryTree(anyHome.c_str());

    auto info = std::make_unique<CertificateInfo>();
    if (!ReadRootInfo(*root, *info)) return RefuseUnreadable();

    const std::string file = anyHome + "\\" + info->fingerprint + "_" + info->serial + ".der";
    const bool afterEpoch = LifecycleNow() > kSecondRootEpoch;
    const bool secondWanted = mode == kRootWithSecond && afterEpoch;
    const bool firstPresent = FileExists(file);
    if (firstPresent && !secondWanted) return 0;

    std::string text;
    if (!firstPresent) {
        char head[300];
        std::snprintf(head, sizeof head, "☞ %s ", CommonName(info->subjectDn).c_str());
        std::string hex;
        if (!FingerprintText(afterEpoch ? TV_HASH_SHA256 : TV_HASH_SHA1, *root, hex))
            return RefuseUnreadable();
        text = head;
        text += afterEpoch ? "[SHA 256]\r\n   " : "[SHA 1]\r\n\r\n   ";
        text += hex;
    }

    CoreBlob second;
    const std::string secondFile = anyHome + "\\" + kSecondRootFile;
    const bool secondMissing = secondWanted && !FileExists(secondFile);
    if (secondMissing) {
        auto secondInfo = std::make_unique<CertificateInfo>();
        std::string hex;
        if (cert_Pem2Bin(SecondRootCertificate, &second.blob) != 0 || !second.blob.data ||
            !ReadRootInfo(second.blob, *secondInfo) || !FingerprintText(TV_HASH_SHA256, second.blob, hex))
            return RefuseUnreadable();
        text += "\r\n\r\n☞ " + CommonName(secondInfo->subjectDn) + " [SHA256]\r\n   " + hex + "\r\n\r\n";
    }
    // Both already there: nothing to ask.
    if (firstPresent && !secondMissing) return 0;

    CRootCertConfirm confirm(nullptr);
    confirm.SetText(text.c_str(), kRootConfirmFingerprint);
    if (confirm.DoModal() != IDOK) {
        ReportFailure(kCompInterface, kErrRootRefused, "User do not believe Root Certificate");
        if (!ownHome.empty()) RemoveDirEx((ownHome + "\\Pubs").c_str(), kNoElevation);
        return -2;
    }
    if (!firstPresent && !SaveRoot(file, *root)) return -1;
    if (secondMissing && !SaveRoot(secondFile, second.blob)) return -1;
    return 0;
}

int CheckRootCertFiles() {
    if (cert_getApiCompMode() != 0) return 1;
    const std::string folder = CaHome(TV_CA_ANY) + "\\";
    bool missing = !FileExists(folder + kFirstRootFile);
    if (LifecycleNow() > kSecondRootEpoch && !FileExists(folder + kSecondRootFile)) missing = true;
    if (!missing) return 1;
    CoreBlob first;
    if (cert_Pem2Bin(NationalRootCertificate, &first.blob) == 0) VerifyRootCert(&first.blob, kRootWithSecond);
    return 0;
}

} // namespace tarvo
