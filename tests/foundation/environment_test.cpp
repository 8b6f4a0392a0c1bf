#include "foundation/dpi_bracket.h"
#include "foundation/environment.h"
#include "foundation/scoped_value.h"
#include "foundation/timer_wait.h"
#include "tests/support/import_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace tarvo {
namespace {

std::string Env(const char* name) {
    char buffer[MAX_PATH] = {};
    ::GetEnvironmentVariableA(name, buffer, MAX_PATH);
    return buffer;
}

TEST(OsVersion, Classes) {
    struct Case {
        DWORD platform, major, minor;
        int code;
    };
    const Case cases[] = {
        {VER_PLATFORM_WIN32_NT, 10, 0, kOsVistaOrLater},
        {VER_PLATFORM_WIN32_NT, 6, 0, kOsVistaOrLater},
        {VER_PLATFORM_WIN32_NT, 5, 1, kOsXp},
        {VER_PLATFORM_WIN32_NT, 5, 0, kOs2000},
        {VER_PLATFORM_WIN32_NT, 5, 2, kOsOther},
        {VER_PLATFORM_WIN32_NT, 4, 0, kOsNt4},
        {VER_PLATFORM_WIN32_NT, 3, 51, kOsNt4},
        {VER_PLATFORM_WIN32_WINDOWS, 4, 0, kOs95},
        {VER_PLATFORM_WIN32_WINDOWS, 4, 10, kOs98},
        {VER_PLATFORM_WIN32_WINDOWS, 4, 90, kOsMe},
        {VER_PLATFORM_WIN32_NT, 4, 10, kOsOther},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OsVersionCodeFor(c.platform, c.major, c.minor), c.code) << c.major << "." << c.minor;
}

// Run under each Windows version: what the load determines and the folders
// that follow from it.
TEST(Environment, FoldersByWindowsVersion) {
    ScopedValue<CAnsiString> cache(CacheFolder, CAnsiString());
    InitEnvironment();
    OSVERSIONINFOA info{};
    info.dwOSVersionInfoSize = sizeof info;
    ::GetVersionExA(&info);
    const std::string data = Env("USERPROFILE") + "\\AppData\\LocalLow\\Kestrelia";
    char folder[MAX_PATH] = {};
    int error = 0;
    if (info.dwMajorVersion > 5) {
        EXPECT_EQ(OsVersionCode, kOsVistaOrLater);
        EXPECT_EQ(ProcessIntegrityClass, GetIntegrityLevel(nullptr));
        EXPECT_GE(ProcessIntegrityClass, kIntegrityHigh);
        EXPECT_LE(ProcessIntegrityClass, kIntegrityLow);
        EXPECT_STREQ(CacheFolder, (data + "\\cache").c_str());
        EXPECT_EQ(GetUserCertDir(folder, sizeof folder, &error), static_cast<int>(data.size() + 1));
        EXPECT_EQ(std::string(folder), data + "\\");
    } else {
        EXPECT_EQ(OsVersionCode, kOsXp);
        EXPECT_TRUE(CacheFolder.IsEmpty());
        GetUserCertDir(folder, sizeof folder, &error);
        EXPECT_EQ(std::string(folder), Env("ProgramFiles") + "\\NPKI\\Kestrelia\\");
    }
    EXPECT_EQ(error, 0);
    EXPECT_EQ(IsWindows64(), 0) << "a 32-bit Windows profile";
}

TEST(Environment, NoProfileLeavesNoCacheFolder) {
    ScopedValue<CAnsiString> cache(CacheFolder, CAnsiString());
    const std::string profile = Env("USERPROFILE");
    ::SetEnvironmentVariableA("USERPROFILE", nullptr);
    char folder[16];
    EXPECT_EQ(GetLocalLowDir(folder, 15), -1);
    InitEnvironment();
    ::SetEnvironmentVariableA("USERPROFILE", profile.c_str());
    EXPECT_TRUE(CacheFolder.IsEmpty());
    EXPECT_EQ(GetLocalLowDir(nullptr, 15), -1);
}

TEST(Environment, LocalLowAndProgramFilesTexts) {
    char cut[11];
    std::memset(cut, '#', sizeof cut);
    EXPECT_EQ(GetLocalLowDir(cut, 10), 10);
    EXPECT_EQ(std::strlen(cut), 10u);
    EXPECT_EQ(std::string(cut), (Env("USERPROFILE") + "\\AppData").substr(0, 10));

    const std::string programFiles = Env("ProgramFiles");
    char folder[MAX_PATH];
    GetProgramFilesDir(folder, sizeof folder);
    EXPECT_EQ(std::string(folder), programFiles);
    ::SetEnvironmentVariableA("ProgramFiles", nullptr);
    GetProgramFilesDir(folder, sizeof folder);
    ::SetEnvironmentVariableA("ProgramFiles", programFiles.c_str());
    char system[MAX_PATH];
    ::GetSystemDirectoryA(system, MAX_PATH);
    EXPECT_EQ(std::string(folder), std::string(system, 2) + "\\Program Files");
}

using DpiContext = HANDLE;
using SetDpiFn = DpiContext(WINAPI*)(DpiContext);
using GetDpiFn = DpiContext(WINAPI*)();
using AwarenessFn = int(WINAPI*)(DpiContext);

struct DpiApi {
    SetDpiFn set = nullptr;
    GetDpiFn get = nullptr;
    AwarenessFn awareness = nullptr;
    DpiApi() {
        HMODULE user32 = ::GetModuleHandleA("user32.dll");
        set = test::ProcAt<SetDpiFn>(user32, "SetThreadDpiAwarenessContext");
        get = test::ProcAt<GetDpiFn>(user32, "GetThreadDpiAwarenessContext");
        awareness = test::ProcAt<AwarenessFn>(user32, "GetAwarenessFromDpiAwarenessContext");
    }
    int Current() const { return awareness(get()); }
};
const DpiContext kPerMonitor = reinterpret_cast<DpiContext>(static_cast<INT_PTR>(-3));
constexpr int kUnaware = 0, kPerMonitorAware = 2;

DWORD WINAPI BracketOnOtherThread(void* api) {
    const auto* dpi = static_cast<const DpiApi*>(api);
    dpi->set(kPerMonitor);
    EnterDpiUnaware();
    const bool unaware = dpi->Current() == kUnaware;
    LeaveDpiUnaware();
    return unaware && dpi->Current() == kPerMonitorAware;
}

TEST(DpiBracket, NestedExportsRestoreTheHostsContext) {
    const DpiApi dpi;
    if (!dpi.set || !dpi.get || !dpi.awareness) GTEST_SKIP() << "no per-thread DPI contexts here";
    LoadDpiFunctions();
    dpi.set(kPerMonitor);
    ASSERT_EQ(dpi.Current(), kPerMonitorAware);
    {
        DpiUnawareScope outer;
        EXPECT_EQ(dpi.Current(), kUnaware);
        {
            DpiUnawareScope inner;
            EXPECT_EQ(dpi.Current(), kUnaware);
        }
        EXPECT_EQ(dpi.Current(), kUnaware) << "an inner export leaves the context as it found it";
        // Another host thread brackets on its own, in the middle of ours.
        HANDLE other =
            ::CreateThread(nullptr, 0, BracketOnOtherThread, const_cast<DpiApi*>(&dpi), 0, nullptr);
        ::WaitForSingleObject(other, 5000);
        DWORD otherOk = 0;
        ::GetExitCodeThread(other, &otherOk);
        ::CloseHandle(other);
        EXPECT_EQ(otherOk, 1u);
        EXPECT_EQ(dpi.Current(), kUnaware);
    }
    EXPECT_EQ(dpi.Current(), kPerMonitorAware);
    LeaveDpiUnaware(); // unmatched: harmless
    EXPECT_EQ(dpi.Current(), kPerMonitorAware);
}

// A visible window of the waiting thread counts the paints it gets.
struct Painted {
    static inline int count = 0;
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_PAINT) {
            PAINTSTRUCT paint;
            ::BeginPaint(window, &paint);
            ::EndPaint(window, &paint);
            ++count;
            return 0;
        }
        if (message == WM_TIMER) {
            ::InvalidateRect(window, nullptr, TRUE); // keeps asking to be painted
            return 0;
        }
        return ::DefWindowProcA(window, message, wParam, lParam);
    }
};

HWND MakePaintedWindow() {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = Painted::Proc;
    windowClass.hInstance = ::GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "PaintedDuringWait";
    ::RegisterClassA(&windowClass);
    HWND window = ::CreateWindowExA(0, "PaintedDuringWait", "wait", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                    200, 100, nullptr, nullptr, windowClass.hInstance, nullptr);
    ::SetTimer(window, 1, 20, nullptr);
    return window;
}

TEST(TimerWait, KeepsTheThreadsWindowsPainting) {
    HWND window = MakePaintedWindow();
    ASSERT_NE(window, nullptr);
    Painted::count = 0;
    const DWORD start = ::GetTickCount();
    EXPECT_EQ(TimerWait(::GetModuleHandleA(nullptr), "rescan", 100, nullptr), 1);
    const DWORD elapsed = ::GetTickCount() - start;
    EXPECT_GE(elapsed, 90u);
    EXPECT_LT(elapsed, 2000u);
    EXPECT_GE(Painted::count, 2);
    ::DestroyWindow(window);
    MSG message;
    while (::PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    }
}

void CALLBACK PostQuit(HWND, UINT, UINT_PTR id, DWORD) {
    ::KillTimer(nullptr, id);
    ::PostQuitMessage(7);
}

TEST(TimerWait, QuitEndsTheWaitAndStaysQueued) {
    ::SetTimer(nullptr, 0, 30, PostQuit);
    const DWORD start = ::GetTickCount();
    EXPECT_EQ(TimerWait(::GetModuleHandleA(nullptr), "quit", 5000, nullptr), 1);
    EXPECT_LT(::GetTickCount() - start, 2000u);
    MSG message;
    ASSERT_TRUE(::PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(message.wParam, 7u);
}

DWORD WINAPI CancelSoon(void* flag) {
    ::Sleep(50);
    ::InterlockedExchange(static_cast<volatile LONG*>(flag), 1);
    return 0;
}

TEST(TimerWait, CancelFlagEndsTheWait) {
    volatile LONG cancel = 0;
    HANDLE canceller = ::CreateThread(nullptr, 0, CancelSoon, const_cast<LONG*>(&cancel), 0, nullptr);
    const DWORD start = ::GetTickCount();
    EXPECT_EQ(TimerWait(::GetModuleHandleA(nullptr), "cancel", 5000, &cancel), 1);
    EXPECT_LT(::GetTickCount() - start, 2000u);
    ::WaitForSingleObject(canceller, 1000);
    ::CloseHandle(canceller);
    // The class is gone again: a second wait of the same name works.
    EXPECT_EQ(TimerWait(::GetModuleHandleA(nullptr), "cancel", 0, nullptr), 1);
}

} // namespace
} // namespace tarvo
