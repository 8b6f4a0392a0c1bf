#include "foundation/error_report.h"

#include "foundation/ansi_string.h"

#include "foundation/export_barrier.h"
#include "foundation/language.h"
#include "foundation/registry.h"
#include "outside/TarvoEM.h"

#include <cstdio>
#include <iterator>

namespace tarvo {

int LastErrorCode = 0;

namespace {

constexpr char kNullMessage[] = "null msg";
constexpr char kNoErrorFound[] = "no error found";
constexpr char kLastCallValue[] = "lastcall_app_id";
constexpr char kLogFlagValue[] = "LOG_FLAG";
constexpr char kLogFlagDefault[] = "f";
constexpr DWORD kLogFlagMax = 10;
constexpr char kLogFileDefault[] = "c:\\tvapi.log";
// Value names are cut to this many characters.
constexpr int kValueNameMax = 100;

constexpr const char* kComponentNames[] = {
    "interface", "certmangr", "certapi32", "storageif", "applogmsg", "java2cjni", "activeapi", "pluginman",
    "pluginapi", "lraserver", "certAspIE", "LraSAspIE", "activepfx", "certlibry", "smartcard",
};

struct ValueNames {
    char code[kValueNameMax + 1];
    char message[kValueNameMax + 1];
};

ValueNames NamesFor(int component) {
    ValueNames names;
    std::snprintf(names.code, sizeof names.code, "# of %s", ComponentName(component));
    std::snprintf(names.message, sizeof names.message, "msg of %s", ComponentName(component));
    return names;
}

void AppendLogLine(HKEY key, int component, int code, const char* message) {
    char flag[kLogFlagMax + 1];
    RegGetString(key, kLogFlagValue, flag, kLogFlagDefault, kLogFlagMax);
    if (flag[0] != 't') return;
    char path[kLogPathMax + 1];
    RegGetString(key, kLogFileValue, path, kLogFileDefault, kLogPathMax);
    std::FILE* file = std::fopen(path, "a+t");
    if (!file) return;
    SYSTEMTIME now;
    ::GetLocalTime(&now);
    const std::string line = FormatLogLine(now, component, code, message);
    std::fputs(line.c_str(), file);
    std::fclose(file);
}

} // namespace

const char* ComponentName(int component) {
    if (component >= 0 && component < static_cast<int>(std::size(kComponentNames)))
        return kComponentNames[component];
    if (component == kCompAppLog100) return kComponentNames[kCompAppLog];
    return "unknownid";
}

std::string FormatLogLine(const SYSTEMTIME& time, int component, int code, const char* message) {
    CAnsiString line;
    line.Format("%04d-%02d-%02d %02d:%02d:%02d*%s*<%06d>*%s\n", time.wYear, time.wMonth, time.wDay,
                time.wHour, time.wMinute, time.wSecond, ComponentName(component), code,
                message ? message : kNullMessage);
    return line.GetBuffer() ? line.GetBuffer() : "";
}

int ReportFailure(int component, int code, const char* message) {
    LastErrorCode = code;
    LogErrorReport(component, code, message);
    return code;
}

void ReportEscapedException(const char* where, bool outOfMemory) noexcept {
    try {
        ReportFailure(kCompInterface, outOfMemory ? kErrNoMemory : -1, where);
    } catch (...) {
    }
}

long LogErrorReport(int component, int code, const char* message) {
    const char* text = message ? message : kNullMessage;
    RegKey key = RegOpenConfigKey(kReportKeyPath, kReportSubkey);
    if (!key) return 0;
    if (code != 0) {
        const ValueNames names = NamesFor(component);
        if (RegSetDword(key.get(), kLastCallValue, static_cast<DWORD>(component)) != ERROR_SUCCESS ||
            (component != kCompAppLog &&
             RegSetDword(key.get(), names.code, static_cast<DWORD>(code)) != ERROR_SUCCESS))
            return RegCloseKeyPair(key);
        RegSetString(key.get(), names.message, text);
    }
    AppendLogLine(key.get(), component, code, text);
    return RegCloseKeyPair(key);
}

int ReadLastErrorReport(char* message, unsigned size) {
    const RegKey key = RegOpenConfigKey(kReportKeyPath, kReportSubkey);
    if (!key) return 0;
    DWORD component = 0;
    if (RegGetDword(key.get(), kLastCallValue, &component, 0) != ERROR_SUCCESS) return 0;
    const ValueNames names = NamesFor(static_cast<int>(component));
    DWORD code = 0;
    if (RegGetDword(key.get(), names.code, &code, 0) == ERROR_SUCCESS && message && size > 0) {
        // The reader writes up to maximum + 1 bytes: the terminator must
        // still fall inside the caller's buffer.
        RegGetString(key.get(), names.message, message, kNoErrorFound, size - 1);
    }
    return static_cast<int>(code);
}

const char* GetErrorMessage(int code) {
    return CurrentLanguage() == 0 ? ERR_KOR_DLL_GETMSG(code) : ERR_ENG_DLL_GETMSG(code);
}

} // namespace tarvo
