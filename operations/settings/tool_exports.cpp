// Tool launch, the About box and the clean-up export.
#include "tarvoif.h"

#include "foundation/ansi_string.h"
#include "foundation/dpi_bracket.h"
#include "foundation/environment.h"
#include "foundation/error_report.h"
#include "foundation/export_barrier.h"
#include "foundation/language.h"
#include "foundation/settings.h"
#include "media/card/card_module.h"
#include "media/usbkey/usbkey_module.h"
#include "outside/TarvoCM.h"
#include "ui/framework/host_window.h"
#include "version.h"

#include <windows.h>
#include <shellapi.h>

namespace tarvo {

namespace {

constexpr char kToolName[] = "TarvoTM.exe";
constexpr char kToolDefaultArguments[] = " invoke=config run=once";

bool FileExists(const char* path) {
    const DWORD attributes = ::GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The tool beside the crypto core's files when the host named that folder,
// else the one in the system folder. The process's current folder is never
// searched: in a browser it may be a download folder.
bool FindConfigTool(CAnsiString& tool) {
    if (!Settings.environmentPath.IsEmpty()) {
        tool.Format("%s\\%s", Settings.environmentPath.GetBuffer(), kToolName);
        if (FileExists(tool)) return true;
    }
    char system[MAX_PATH + 1] = {};
    const UINT length = ::GetSystemDirectoryA(system, sizeof system);
    if (length > 0 && length < sizeof system) {
        tool.Format("%s\\%s", system, kToolName);
        if (FileExists(tool)) return true;
    }
    return false;
}

void ConfigMenu(const char* arguments) {
    CAnsiString tool;
    if (!FindConfigTool(tool)) {
        LogErrorReport(kCompInterface, kErrNone, "TarvoTM is not exist in system directory");
        return;
    }
    LogErrorReport(kCompInterface, kErrNone, tool);
    const bool given = arguments && *arguments;
    if (OsVersionCode == kOsVistaOrLater) {
        const HINSTANCE started = ::ShellExecuteA(
            nullptr, "open", tool, given ? arguments : kToolDefaultArguments, nullptr, SW_SHOWNORMAL);
        if (reinterpret_cast<INT_PTR>(started) < 32)
            LogErrorReport(kCompInterface, kErrNone,
                           "(ConfigMenu) ShellExecute regsvr TarvoTM Execute Error");
        return;
    }
    CAnsiString commandLine;
    if (given)
        commandLine.Format("\"%s\" %s", tool.GetBuffer(), arguments);
    else
        commandLine.Format("\"%s\"%s", tool.GetBuffer(), kToolDefaultArguments);
    // The start may write into its command line.
    CAnsiString writable(commandLine);
    if (!StartDetached(tool, const_cast<char*>(writable.GetBuffer()))) {
        CAnsiString message;
        message.Format("(ConfigMenu) CreateProcess(Not Vista) TarvoTM Execute Error %s (%lu)",
                       commandLine.GetBuffer(), ::GetLastError());
        LogErrorReport(kCompInterface, kErrNone, message);
    }
}

struct AboutTexts {
    const char* title;
    const char* body;
};
constexpr AboutTexts kAbout[] = {
    {"TarvoIF 정보",
     "Tarvo 인증서 인터페이스 라이브러리\n\nTarvoIF.dll 버전 %s\n\nⓒ Tarvo. All rights reserved."},
    {"About TarvoIF",
     "Tarvo certificate interface library\n\nTarvoIF.dll version %s\n\n(c) Tarvo. All rights reserved."},
};

void ShowAbout() {
    const AboutTexts& texts = kAbout[CurrentLanguage() == kLanguageKorean ? 0 : 1];
    CAnsiString body;
    body.Format(texts.body, TARVO_VERSION_TEXT);
    HWND owner = FindHostWindow(0);
    if (!owner) owner = ::GetActiveWindow();
    ::MessageBoxA(owner, body, texts.title, MB_OK | MB_ICONINFORMATION | MB_SETFOREGROUND);
}

constexpr int kEndTokenSession = 4;
constexpr int kEndTokenSessionToo = 6;

void CleanUp(int mode) {
    if (mode == kEndTokenSession || mode == kEndTokenSessionToo) {
        if (!TokenSessionOpen) return;
        TokenSessionOpen = 0;
        cert_HSM_LibManager(TV_TOKEN_END_SESSION, nullptr, 0);
        return;
    }
    UnloadSmartCardModule();
    UnloadMiscMediaModule();
}

} // namespace

} // namespace tarvo

using namespace tarvo;

extern "C" {

void TV_IF_CALL tv_if_ConfigMenu(void) {
    ExportBarrierVoid("tv_if_ConfigMenu", [] { ConfigMenu(nullptr); });
}

void TV_IF_CALL tv_if_ConfigMenuX(const char* arguments) {
    ExportBarrierVoid("tv_if_ConfigMenuX", [&] { ConfigMenu(arguments); });
}

void TV_IF_CALL tv_if_About(void) {
    ExportBarrierVoid("tv_if_About", [] {
        DpiUnawareScope dpi;
        ShowAbout();
    });
}

void TV_IF_CALL tv_if_CleanUp(int mode) {
    ExportBarrierVoid("tv_if_CleanUp", [&] { CleanUp(mode); });
}

} // extern "C"
