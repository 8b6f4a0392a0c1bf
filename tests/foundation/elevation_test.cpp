// The elevation helper as a medium-integrity process meets it: the stand-in
// helper and tool are real programs beside this one, registered and started
// as they would be.
#include "foundation/elevation.h"
#include "foundation/environment.h"
#include "foundation/error_report.h"
#include "foundation/files.h"
#include "tests/support/config.h"
#include "foundation/scoped_value.h"
#include "outside/TarvoAD.h"
#include "tests/support/host.h"

#include <objbase.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace tarvo {
namespace {

std::string Get(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool Exists(const std::string& path) {
    return ::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string ProgramFolder() {
    char path[MAX_PATH];
    ::GetModuleFileNameA(nullptr, path, MAX_PATH);
    *std::strrchr(path, '\\') = '\0';
    return path;
}

std::string ToolArguments() {
    char text[128] = {};
    DWORD size = sizeof text;
    ::RegGetValueA(HKEY_CURRENT_USER, "Software\\TarvoTM", "LastInvoke", RRF_RT_REG_SZ, nullptr, text, &size);
    return text;
}

DWORD ToolRuns() {
    DWORD runs = 0, size = sizeof runs;
    ::RegGetValueA(HKEY_CURRENT_USER, "Software\\TarvoTM", "Runs", RRF_RT_REG_DWORD, nullptr, &runs, &size);
    return runs;
}

std::string HelperServerKey() {
    wchar_t text[64];
    ::StringFromGUID2(outside::kTarvoAdClassId, text, 64);
    char key[128];
    std::snprintf(key, sizeof key, "CLSID\\%ls\\InprocServer32", text);
    return key;
}

class ElevatedWrites : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ProcessIntegrityClass = kIntegrityMedium;
        scratch_ = test::RunFolder();
        if (scratch_.back() != '\\') scratch_ += '\\';
        scratch_ += "elevation";
        MakeDirectoryTree(scratch_.c_str());
        CacheFolder = (scratch_ + "\\cache").c_str();
        log_ = scratch_ + "\\tvapi.log";
        test::LogReportsTo(log_);
    }
    // The log lines written since the last call.
    std::string NewLog() {
        const std::string all = Get(log_);
        std::string fresh = all.substr(std::min(seen_, all.size()));
        seen_ = all.size();
        return fresh;
    }
    static int Count(const std::string& text, const std::string& what) {
        int n = 0;
        for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    }
    static std::string scratch_, log_;
    std::size_t seen_ = 0;
};
std::string ElevatedWrites::scratch_, ElevatedWrites::log_;

struct ThreadWrite {
    const char* path;
    int result;
};

DWORD WINAPI WriteOnThread(void* argument) {
    auto* write = static_cast<ThreadWrite*>(argument);
    write->result = SaveToFileNew(write->path, "thread", 6, 1);
    return 0;
}

int WriteFromNewThread(const char* path) {
    ThreadWrite write{path, 99};
    HANDLE thread = ::CreateThread(nullptr, 0, WriteOnThread, &write, 0, nullptr);
    ::WaitForSingleObject(thread, 60000);
    ::CloseHandle(thread);
    return write.result;
}

// One helper's life in order: missing tool, registration by the tool,
// reuse, a second thread, a broken registration mended by the tool.
TEST_F(ElevatedWrites, HelperLifecycle) {
    const std::string folder = "C:\\Program Files\\NPKI\\Kestrelia\\User\\x";
    const std::string target = folder + "\\signPri.key";
    const std::string staged =
        CacheFolder.GetBuffer() + std::string("\\C-%Program Files%NPKI%Kestrelia%User%x\\signPri.key");

    {
        SCOPED_TRACE("no tool in the system folder or beside the library");
        // The library as if it lived in the system folder; a tool in the
        // current folder is never run.
        ScopedValue<HINSTANCE> elsewhere(ModuleInstance, ::GetModuleHandleA("kernel32.dll"));
        ASSERT_TRUE(::SetCurrentDirectoryA(ProgramFolder().c_str()));
        ASSERT_TRUE(::CreateDirectoryA("C:\\Program Files\\NPKI", nullptr) ||
                    Exists("C:\\Program Files\\NPKI"));
        MakeDirectoryTree(folder.c_str());
        EXPECT_EQ(SaveToFileNew(target.c_str(), "key-1", 5, 1), -1);
        EXPECT_FALSE(Exists(target));
        EXPECT_EQ(Get(staged), "key-1") << "the staged copy waits for the cache clean-up";
        const std::string log = NewLog();
        EXPECT_EQ(Count(log, "CoInitialize success ["), 1) << log;
        EXPECT_EQ(Count(log, "Com Object registry information is not exist ["), 1) << log;
        EXPECT_EQ(Count(log, "*TarvoTM is not exist in "), 2) << log;
        EXPECT_EQ(Count(log, "GetCoFileInterface Find Error"), 1) << log;
        EXPECT_EQ(ToolRuns(), 0u);
    }
    {
        SCOPED_TRACE("the tool registers the helper, which copies the staged file");
        ASSERT_TRUE(::SetCurrentDirectoryA(scratch_.c_str()));
        EXPECT_EQ(SaveToFileNew(target.c_str(), "key-2", 5, 1), 0);
        EXPECT_EQ(Get(target), "key-2");
        EXPECT_FALSE(Exists(staged));
        EXPECT_EQ(ToolRuns(), 1u);
        EXPECT_EQ(ToolArguments(), "invoke=regsvr");
        char windows[MAX_PATH];
        ::GetWindowsDirectoryA(windows, MAX_PATH);
        EXPECT_TRUE(Exists(std::string(windows) + "\\TarvoAD.dll"));
        const std::string log = NewLog();
        EXPECT_EQ(Count(log, "CoInitialize success ["), 0) << "COM stays initialised on this thread";
        EXPECT_EQ(Count(log, "*ShellExecute regsvr TarvoTM OK\r\n"), 1) << log;
        EXPECT_EQ(Count(log, "*Elevation:Administrator!new:{746700C5-41E9-4A0D-BA40-061F9ADD5E1C}\r\n"), 1)
            << log;
        EXPECT_EQ(Count(log, "* CoCreateInstanceAsAdmin SUCCESS : CoCreateInstance \r\n"), 1) << log;
        EXPECT_EQ(Count(log, "*CopyAsAdmin(Com) Call: [" + staged + "] -> [" + target + "]\r\n"), 1) << log;
    }
    {
        SCOPED_TRACE("later writes and folders reuse the object");
        EXPECT_EQ(SaveToFileNew(target.c_str(), "key-3", 5, 1), 0);
        EXPECT_EQ(Get(target), "key-3");
        MakeDirectoryEx((folder + "\\made").c_str(), 1);
        EXPECT_TRUE(Exists(folder + "\\made"));
        EXPECT_EQ(RemoveDirEx((folder + "\\made").c_str(), 1), 0);
        EXPECT_FALSE(Exists(folder + "\\made"));
        const std::string log = NewLog();
        EXPECT_EQ(Count(log, "CoCreateInstanceAsAdmin"), 0) << log;
        EXPECT_EQ(Count(log, "*raw_MakeDirectoryAsAdmin(Com) Call: [" + folder + "\\made] "), 1) << log;
        EXPECT_EQ(Count(log, "*storageif*<000000>*raw_RemoveDirAsAdmin(Com) Call: ["), 1) << log;
        EXPECT_EQ(ToolRuns(), 1u);
    }
    {
        SCOPED_TRACE("a second thread gets an object of its own after one retry");
        EXPECT_EQ(WriteFromNewThread(target.c_str()), 0);
        EXPECT_EQ(Get(target), "thread");
        const std::string log = NewLog();
        EXPECT_EQ(Count(log, " CoCreateInstance Retry the other thread Com init 0x8001010E "), 1) << log;
        EXPECT_EQ(Count(log, " CoCreateInstanceAsAdmin SUCCESS"), 1) << log;
    }
    {
        SCOPED_TRACE("a registration whose server file is gone is mended by the tool");
        HKEY key;
        ASSERT_EQ(::RegOpenKeyExA(HKEY_CLASSES_ROOT, HelperServerKey().c_str(), 0, KEY_SET_VALUE, &key), 0);
        const char gone[] = "C:\\windows\\TarvoAD-gone.dll";
        ::RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(gone), sizeof gone);
        ::RegCloseKey(key);
        EXPECT_EQ(SaveToFileNew(target.c_str(), "key-4", 5, 1), 0); // this thread's object is stale now
        EXPECT_EQ(Get(target), "key-4");
        EXPECT_EQ(ToolRuns(), 2u);
        const std::string log = NewLog();
        EXPECT_EQ(Count(log, "CoCreateInstanceAsAdmin ERROR [8007007E] == 0  "), 1) << log;
        EXPECT_EQ(Count(log, " CoCreateInstanceAsAdmin try after TARVOTM SUCCESS  "), 1) << log;
    }
    {
        SCOPED_TRACE("a failed elevated removal is reported");
        MakeDirectoryTree((folder + "\\busy").c_str());
        HANDLE held = ::CreateFileA((folder + "\\busy").c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        EXPECT_EQ(RemoveDirEx((folder + "\\busy").c_str(), 1), -1);
        ::CloseHandle(held);
        const std::string log = NewLog();
        EXPECT_EQ(Count(log, "*interface*<000000>*CoRemoveDir fail  [" + folder + "\\busy]\r\n"), 1) << log;
        EXPECT_EQ(Count(log, " raw_RemoveDirAsAdmin is FAILED : CoCreateInstance "), 1) << log;
    }
}

struct ClientThread {
    const char* path;
    HANDLE written;
    HANDLE proceed;
    int result;
    HRESULT comAfter;
    static DWORD WINAPI Run(void* argument) {
        auto* self = static_cast<ClientThread*>(argument);
        self->result = SaveToFileNew(self->path, "client", 6, 1);
        ::SetEvent(self->written);
        ::WaitForSingleObject(self->proceed, 30000);
        ComUninitialize(); // what this thread's detach runs
        self->comAfter = ::CoInitialize(nullptr);
        ::CoUninitialize();
        return 0;
    }
};

// A host thread with COM of its own that never used the helper detaches.
DWORD WINAPI HostThreadDetaches(void* result) {
    ::CoInitialize(nullptr);
    ComUninitialize();
    *static_cast<HRESULT*>(result) = ::CoInitialize(nullptr);
    ::CoUninitialize();
    ::CoUninitialize();
    return 0;
}

// COM is undone only on a thread that the client initialised, and there once.
TEST_F(ElevatedWrites, UninitialisesOnlyItsOwnThreads) {
    MakeDirectoryTree("C:\\Program Files\\NPKI\\Own");
    const std::string target = "C:\\Program Files\\NPKI\\Own\\only.bin";
    ASSERT_EQ(NeedsElevatedWrite(target.c_str()), 1);
    NewLog();

    ClientThread client{target.c_str(), ::CreateEventA(nullptr, TRUE, FALSE, nullptr),
                        ::CreateEventA(nullptr, TRUE, FALSE, nullptr), 99, E_FAIL};
    HANDLE clientThread = ::CreateThread(nullptr, 0, ClientThread::Run, &client, 0, nullptr);
    ASSERT_EQ(::WaitForSingleObject(client.written, 60000), WAIT_OBJECT_0);
    EXPECT_EQ(client.result, 0);

    // While the client's thread still has its COM, another thread detaches.
    HRESULT hostAfter = E_FAIL;
    HANDLE host = ::CreateThread(nullptr, 0, HostThreadDetaches, &hostAfter, 0, nullptr);
    ::WaitForSingleObject(host, 10000);
    ::CloseHandle(host);
    EXPECT_EQ(hostAfter, S_FALSE) << "the host's COM on its own thread is left alone";

    ::SetEvent(client.proceed);
    ::WaitForSingleObject(clientThread, 30000);
    ::CloseHandle(clientThread);
    EXPECT_EQ(client.comAfter, S_OK) << "the client's own initialisation was undone";
    ::CloseHandle(client.written);
    ::CloseHandle(client.proceed);

    const std::string log = NewLog();
    EXPECT_EQ(Count(log, " CoUninitialize is called called  ["), 1) << log;
}

} // namespace
} // namespace tarvo
