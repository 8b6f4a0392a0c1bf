// The session service exports: a host's session over the session library,
// the clean-up of a service's session files, and the access mark.
#include "tarvoif.h"

#include "foundation/records.h"
#include "foundation/ansi_string.h"
#include "foundation/deployment.h"
#include "foundation/environment.h"
#include "foundation/error_report.h"
#include "foundation/export_barrier.h"
#include "foundation/seh_guard.h"
#include "foundation/settings.h"
#include "outside/TarvoSC.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace tarvo {

namespace {

constexpr std::uint32_t kHighestPort = 65535;

// Every call into the session library runs under an exception frame: a fault
// in it marks the record and ends only that call.
template <typename Call> bool CallSessionLibrary(TvSessionRecord* record, Call call) {
    if (RunGuarded(call)) return true;
    record->status = TV_SM_EXCEPTION;
    return false;
}

// The per-user data folder, or the Windows folder before Vista; empty when
// neither is known.
std::string SessionBaseFolder() {
    char folder[MAX_PATH + 1] = {};
    if (OsVersionCode == kOsVistaOrLater) {
        if (GetLocalLowDir(folder, MAX_PATH) <= 0) return {};
    } else {
        const UINT length = ::GetWindowsDirectoryA(folder, sizeof folder);
        if (length == 0 || length >= sizeof folder) return {};
    }
    return folder;
}

// A file name joined to a folder, when the result really names a file inside
// that folder: no separators, drive or stream colons, device names or dots
// that lead elsewhere.
bool JoinInsideFolder(const std::string& folder, const std::string& name, std::string& path) {
    if (name.empty() || name.find_first_of("\\/:") != std::string::npos) return false;
    char fullFolder[MAX_PATH + 1] = {};
    char fullPath[MAX_PATH + 1] = {};
    const std::string joined = folder + "\\" + name;
    const DWORD folderLength = ::GetFullPathNameA(folder.c_str(), sizeof fullFolder, fullFolder, nullptr);
    const DWORD pathLength = ::GetFullPathNameA(joined.c_str(), sizeof fullPath, fullPath, nullptr);
    if (folderLength == 0 || folderLength > MAX_PATH || pathLength == 0 || pathLength > MAX_PATH)
        return false;
    const std::size_t prefix = std::strlen(fullFolder);
    if (pathLength <= prefix + 1 || ::_strnicmp(fullPath, fullFolder, prefix) != 0 ||
        fullPath[prefix] != '\\' || std::strchr(fullPath + prefix + 1, '\\') != nullptr)
        return false;
    path = fullPath;
    return true;
}

constexpr char kSessionSection[] = "session info";
constexpr char kAllSessions[] = "ALL";
constexpr char kDefaultSession[] = "default";
constexpr DWORD kCounterTextMax = 32;

void ClearOneSession(const std::string& base, const std::string& counterFile, const char* session) {
    char text[kCounterTextMax + 1] = {};
    ::GetPrivateProfileStringA(kSessionSection, session, "0", text, sizeof text, counterFile.c_str());
    const long counter = std::strtol(text, nullptr, 10);
    if (counter == 0) return;
    ::WritePrivateProfileStringA(kSessionSection, session, "0", counterFile.c_str());
    CAnsiString sessionFile;
    sessionFile.Format("%s\\Temp\\%ld.svc", base.c_str(), counter);
    if (!::DeleteFileA(sessionFile))
        LogErrorReport(kCompAppLog100, kErrSessionFile, "Session delete File Delete fail");
}

int ClearSessionService(const char* service, const char* session) {
    if (!service || !*service) return 0;
    if (!session || !*session) session = kDefaultSession;
    const std::string base = SessionBaseFolder();
    std::string counterFile;
    if (base.empty() || !JoinInsideFolder(base + "\\Temp", std::string(service) + ".svr", counterFile)) {
        ReportFailure(kCompInterface, kErrBadName,
                      "tv_if_ClearSessionService, service name leaves the Temp folder");
        return 0;
    }
    if (std::strcmp(session, kAllSessions) != 0) {
        ClearOneSession(base, counterFile, session);
    } else if (!::DeleteFileA(counterFile.c_str())) {
        LogErrorReport(kCompAppLog100, kErrSessionFile, "Session delete svr File Delete fail");
    }
    return 1;
}

// The session library's buffer is checked where it enters: a length beyond
// what the wire carries, or bytes that cannot be read, are refused.
int GetSessionData(TvSessionRecord* record, CertBlob* out) {
    CertBlob received{};
    auto get = [&] { tv_sm_tcp_getdata(record, &received); };
    if (!CallSessionLibrary(record, get))
        ReportFailure(kCompInterface, kErrSession, "tv_sm_tcp_getdata api exception Catch ");
    bool usable = record->status == TV_SM_OK && received.length <= TV_SM_MAX_DATA &&
                  (received.length == 0 || received.data != nullptr);
    std::uint8_t* copy = nullptr;
    if (usable) {
        copy = static_cast<std::uint8_t*>(std::calloc(std::size_t{received.length} + 1, 1));
        auto take = [&] { std::memcpy(copy, received.data, received.length); };
        if (copy && received.length != 0 && !RunGuarded(take)) {
            std::free(copy);
            copy = nullptr;
            usable = false;
        }
    }
    if (received.data) {
        auto release = [&] { tv_sm_MemFree(received.data); };
        CallSessionLibrary(record, release);
    }
    if (!usable) {
        ReportFailure(kCompInterface, kErrSession, "check session manager(get)");
        return -1;
    }
    if (!copy) {
        ReportFailure(kCompInterface, kErrNoMemory, "tv_if_SessionGetData, out of memory");
        return -1;
    }
    out->data = copy;
    out->length = received.length;
    return 0;
}

} // namespace

} // namespace tarvo

using namespace tarvo;

extern "C" {

int TV_IF_CALL tv_if_SetSessionServicePort(uint32_t port, uint32_t accessCode) {
    const bool accepted =
        port >= 1 && port <= kHighestPort && accessCode == port * deployment::kSessionAccessMultiplier;
    if (!accepted) {
        SecuritySessionFlags = 0;
        return -1;
    }
    SecuritySessionFlags |= kSessionAccessAccepted;
    return 0;
}

int TV_IF_CALL tv_if_SessionCreate(void* record, const char* address, int port) {
    return ExportBarrier("tv_if_SessionCreate", -1, [&] {
        if (!record) {
            ReportFailure(kCompInterface, kErrMissingArgument, "tv_if_SessionCreate, context is null");
            return -1;
        }
        auto* session = static_cast<TvSessionRecord*>(record);
        auto create = [&] { tv_sm_tcp_create(session, address, port); };
        if (!CallSessionLibrary(session, create))
            ReportFailure(kCompInterface, kErrSession, "tv_sm_tcp_create api exception Catch ");
        if (session->status == TV_SM_OK) return 0;
        ReportFailure(kCompInterface, kErrSession, "check session manager(create)");
        return -1;
    });
}

int TV_IF_CALL tv_if_SessionDelete(void* record) {
    return ExportBarrier("tv_if_SessionDelete", 0, [&] {
        if (!record) {
            LastErrorCode = kErrMissingArgument;
            LogErrorReport(kCompInterface, kErrSession, "tv_if_SessionDelete, context is null");
            return 0;
        }
        auto* session = static_cast<TvSessionRecord*>(record);
        auto remove = [&] { tv_sm_tcp_delete(session); };
        if (!CallSessionLibrary(session, remove))
            ReportFailure(kCompInterface, kErrSession, "SessionDelete api exception Catch ");
        return 0;
    });
}

int TV_IF_CALL tv_if_SessionPutData(void* record, const CertBlob* data) {
    return ExportBarrier("tv_if_SessionPutData", -1, [&] {
        if (!BlobsAreSizes("tv_if_SessionPutData", {data})) return -1;
        if (!record) {
            ReportFailure(kCompInterface, kErrSession, "check session manager,session point is Null ");
            return -1;
        }
        auto* session = static_cast<TvSessionRecord*>(record);
        auto put = [&] { tv_sm_tcp_putdata(session, data); };
        if (!CallSessionLibrary(session, put))
            ReportFailure(kCompInterface, kErrSession, "tv_sm_tcp_putdata api exception Catch ");
        if (session->status != TV_SM_OK) {
            ReportFailure(kCompInterface, kErrSession, "check session manager(put delete)");
            return -1;
        }
        return 0;
    });
}

int TV_IF_CALL tv_if_SessionGetData(void* record, CertBlob* out) {
    return ExportBarrier("tv_if_SessionGetData", -1, [&] {
        if (!record) {
            ReportFailure(kCompInterface, kErrMissingArgument, "tv_if_SessionGetData, context is null");
            return -1;
        }
        if (!out) {
            ReportFailure(kCompInterface, kErrMissingArgument, "tv_if_SessionGetData, out blob is null");
            return -1;
        }
        return GetSessionData(static_cast<TvSessionRecord*>(record), out);
    });
}

int TV_IF_CALL tv_if_ClearSessionService(const char* service, const char* session) {
    return ExportBarrier("tv_if_ClearSessionService", 0,
                         [&] { return ClearSessionService(service, session); });
}

} // extern "C"
