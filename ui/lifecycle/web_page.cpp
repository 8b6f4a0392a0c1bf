/*
 * Opens an address taken from certificate data in a browser, after checking that it is a web
 * address. OpenWebPage makes the check first, then picks the shell or, on systems before Vista, a
 * command line built from the browser's registry entry.
 */
#include "ui/lifecycle/web_page.h"

#include "foundation/environment.h"
#include "foundation/error_report.h"
#include "foundation/owner.h"
#include "ui/framework/ui_environment.h"
#include "ui/lifecycle/rules.h"

#include <windows.h>
#include <shellapi.h>

#include <string>

namespace tarvo {

namespace {

constexpr char kBrowserKey[] = "SOFTWARE\\Classes\\Applications\\iexplore.exe\\shell\\open";
constexpr DWORD kBrowserCommandMax = 512;
constexpr INT_PTR kShellSuccessFloor = 32;

// Read only: the browser's registration is the system's, never written here.
std::string RegisteredBrowserCommand() {
    const std::string path = std::string(kBrowserKey) + "\\command";
    RegKey key;
    if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, key.put()) != ERROR_SUCCESS) return {};
    // One byte larger than the size passed to the query and zero-filled, so the text is terminated
    // even if the stored value is not. A value over 512 bytes makes the query fail and gives an
    // empty command.
    char text[kBrowserCommandMax + 1] = {};
    DWORD size = kBrowserCommandMax, type = 0;
    const LONG read =
        ::RegQueryValueExA(key.get(), nullptr, nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
    if (read != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return {};
    return text;
}

} // namespace

bool OpenWebPage(const char* address, const char* failureLog) {
    // Comes before either way of starting: the shell's "open" verb would also launch files and
    // programs.
    if (!IsOpenableWebAddress(address)) {
        LogErrorReport(kCompInterface, kErrNone, "web page refused: not an http or https address");
        return false;
    }
    if (ui::IsVistaOrLater()) {
        const auto result = reinterpret_cast<INT_PTR>(
            ::ShellExecuteA(nullptr, "open", address, nullptr, nullptr, SW_SHOWNORMAL));
        if (result < kShellSuccessFloor) {
            LogErrorReport(kCompInterface, kErrNone, failureLog);
            return false;
        }
        return true;
    }
    std::string command = BrowserCommandLine(RegisteredBrowserCommand(), address);
    // An empty command line means there is nothing to start; this path returns false without a log
    // entry.
    if (command.empty()) return false;
    return StartDetached(nullptr, command.data());
}

} // namespace tarvo
