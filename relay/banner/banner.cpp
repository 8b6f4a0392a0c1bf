#include "relay/banner/banner.h"

#include "foundation/deployment.h"
#include "foundation/environment.h"
#include "foundation/error_report.h"
#include "foundation/export_barrier.h"
#include "foundation/files.h"
#include "foundation/owner.h"
#include "foundation/settings.h"
#include "outside/TarvoCM.h"
#include "tarvoif.h"

#include <windows.h>
#include <wininet.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace tarvo::relay {
namespace {

constexpr std::size_t kBannerTextMax = 256;
constexpr int kErrUrlInvalid = 5600;
constexpr int kErrInternetOpen = 5601;
constexpr int kErrRequest = 5602;
constexpr int kErrWrongSigner = 2423;
constexpr INTERNET_PORT kHttpsPort = 443;
constexpr char kDownloadFile[] = "banner.tmp";
constexpr char kPreVistaFolder[] = "pkitemp\\";

// The statuses that mean there is no banner to download.
bool IsRefusedStatus(DWORD status) {
    return (status >= 400 && status <= 406) || status == 500 || status == 501;
}

using InternetHandle = Owner<HINTERNET, &::InternetCloseHandle>;

std::string CertFolder(int& error) {
    char folder[MAX_PATH] = {};
    error = 0;
    if (GetUserCertDir(folder, sizeof folder, &error) <= 0) return {};
    std::string out = folder;
    if (OsVersionCode != kOsVistaOrLater) out += kPreVistaFolder;
    return out;
}

// Writes the whole body to the download file; 0, 2301 or 2022.
int SaveBody(HINTERNET request, const std::string& path) {
    FileHandle file(::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return kErrNotCreated;
    while (true) {
        DWORD available = 0;
        if (!::InternetQueryDataAvailable(request, &available, 0, 0) || available == 0) available = 1;
        std::unique_ptr<char[]> chunk(new (std::nothrow) char[available]);
        if (!chunk) return kErrNoMemory;
        DWORD read = 0;
        if (!::InternetReadFile(request, chunk.get(), available, &read)) return kErrRequest;
        if (read == 0) return 0;
        DWORD written = 0;
        if (!::WriteFile(file.get(), chunk.get(), read, &written, nullptr) || written != read)
            return kErrFileNotWritten;
    }
}

} // namespace

int verifyBannerFile(const char* downloaded, const char* target) {
    unsigned char* data = nullptr;
    unsigned long length = 0;
    // A read that failed is never taken for a verified banner.
    if (ReadWholeFile(downloaded, &data, &length) != 0)
        return LastErrorCode ? LastErrorCode : kErrFileNotRead;
    CertBlob in{static_cast<uint32_t>(length), data};
    CertBlob content{0, nullptr};
    SignerVerifyRecord signer{};
    auto context = std::make_unique<CryptoCoreContext>();
    std::memset(context.get(), 0, sizeof *context);
    int rc = cert_InitContextApp(context.get(), 0, 0);
    if (rc == 0) rc = cert_VerifySignedData_Ext(context.get(), &in, &content, &signer);
    FreeFileBuffer(data);
    auto releaseContent = [&] { cert_MemFree(content.data); };
    if (rc != 0) {
        releaseContent();
        int code = ReadLastErrorReport(nullptr, 0);
        return ReportFailure(kCompInterface, code ? code : rc,
                             "[verifyBannerFile] Verify downloaded SignedFile From URL Error ");
    }
    signer.signerResult[sizeof signer.signerResult - 1] = 0;
    if (std::strcmp(reinterpret_cast<const char*>(signer.signerResult), deployment::kBannerSignerDn) != 0) {
        releaseContent();
        DeleteFileForce(target);
        return ReportFailure(kCompInterface, kErrWrongSigner, "[verifyBannerFile] unacceptable signer Dn  ");
    }
    rc = SaveToFileNew(target, content.data, content.length, 1);
    releaseContent();
    if (rc != 0)
        return ReportFailure(kCompInterface, kErrFileNotWritten,
                             "[verifyBannerFile] SaveToFileNew Error to pOriginFilePath ");
    return 0;
}

int DownloadBanner(const BannerUrl& url, const char* name) {
    int error = 0;
    std::string folder = CertFolder(error);
    if (folder.empty()) return error ? error : kErrFileMissing;
    std::string downloads = folder + "cache";
    MakeDirectoryTree(downloads.c_str());
    std::string fileName = MakeBannerFileName(name, url.host);
    if (fileName.empty()) return kErrUrlInvalid;
    // A name with a backslash is itself the target path.
    std::string target = std::strchr(name ? name : "", '\\') ? fileName : folder + fileName;
    if (::GetFileAttributesA(target.c_str()) != INVALID_FILE_ATTRIBUTES) {
        Settings.bannerPath = target.c_str();
        return 0;
    }

    INTERNET_PORT port = url.port    ? static_cast<INTERNET_PORT>(url.port)
                         : url.https ? kHttpsPort
                                     : INTERNET_DEFAULT_HTTP_PORT;
    InternetHandle session(::InternetOpenA("TVLOGO", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
    if (!session) return kErrInternetOpen;
    InternetHandle connection(
        ::InternetConnectA(session.get(), url.host.c_str(), port, "", "", INTERNET_SERVICE_HTTP, 0, 0));
    if (!connection) return kErrInternetOpen;
    DWORD flags = INTERNET_FLAG_NO_CACHE_WRITE | (url.https ? INTERNET_FLAG_SECURE : 0);
    InternetHandle request(
        ::HttpOpenRequestA(connection.get(), "GET", url.path.c_str(), nullptr, nullptr, nullptr, flags, 0));
    if (!request || !::HttpSendRequestA(request.get(), nullptr, 0, nullptr, 0)) return kErrRequest;
    DWORD status = 0, size = sizeof status;
    if (!::HttpQueryInfoA(request.get(), HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size,
                          nullptr))
        return kErrRequest;
    if (IsRefusedStatus(status)) return kErrRequest;

    std::string downloaded = downloads + "\\" + kDownloadFile;
    int rc = SaveBody(request.get(), downloaded);
    if (rc == 0) rc = verifyBannerFile(downloaded.c_str(), target.c_str());
    DeleteFileForce(downloaded.c_str());
    if (rc == 0) Settings.bannerPath = target.c_str();
    return rc;
}

} // namespace tarvo::relay

using namespace tarvo;
using namespace tarvo::relay;

int TV_IF_CALL tv_if_SetLogoURL(const char* url, const char* name) {
    return ExportBarrier("tv_if_SetLogoURL", 0, [&]() -> int {
        if (url && std::strlen(url) > kBannerTextMax)
            return ReportFailure(kCompInterface, kErrUrlInvalid, "[tv_if_PutBannerURL],URL is too long"), 0;
        if (name && std::strlen(name) > kBannerTextMax)
            return ReportFailure(kCompInterface, kErrTooLong, "[tv_if_PutBannerURL],name is too long"), 0;
        BannerUrl parts;
        if (ParseUrl(url, parts) != 0) {
            ReportFailure(kCompInterface, kErrUrlInvalid, "[tv_if_PutBannerURL],URL is invalid");
            return 0;
        }
        int rc = DownloadBanner(parts, name);
        if (rc != 0) {
            ReportFailure(kCompInterface, rc, "[tv_if_PutBannerURL],Download error");
            return 0;
        }
        return 1;
    });
}
