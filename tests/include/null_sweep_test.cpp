// Every export called as a careless host might: zeroed records for every
// pointer argument, then each pointer in turn null, then all of them null.
// None may crash the host or leave a window open; which result each gives
// is its own test's business.
#include "tarvoif.h"

#include "tests/support/host.h"
#include "tests/support/window_closer.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Zeroed buffers, one per pointer argument, each larger than any record.
class Arena {
public:
    static constexpr std::size_t kSize = 64 * 1024;
    static constexpr int kNone = -1, kAll = -2;

    void Clear() {
        for (auto& b : buffers_) std::memset(b.data(), 0, b.size());
    }
    template <typename T> T Pointer(int index, int nullArg) {
        if (nullArg == index || nullArg == kAll) return nullptr;
        while (static_cast<int>(buffers_.size()) <= index) buffers_.emplace_back(kSize, 0);
        return static_cast<T>(static_cast<void*>(buffers_[index].data()));
    }

private:
    std::vector<std::vector<unsigned char>> buffers_;
};

struct Export {
    const char* name;
    int pointers;
    void (*call)(FARPROC function, int nullArg, Arena& arena);
};

const Export kExports[] = {
#include "null_sweep_cases.inc"
};

// A fault ends the run at once with the module and offset it happened in,
// rather than waiting on a debugger.
LONG WINAPI ReportFault(EXCEPTION_POINTERS* e) {
    void* at = e->ExceptionRecord->ExceptionAddress;
    HMODULE module = nullptr;
    char name[MAX_PATH] = "?";
    if (::GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                 GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                             static_cast<LPCSTR>(at), &module))
        ::GetModuleFileNameA(module, name, sizeof name);
    std::printf("fault 0x%08lx at %p (thread %lu) in %s at +0x%lx\n", e->ExceptionRecord->ExceptionCode, at,
                ::GetCurrentThreadId(), name,
                static_cast<unsigned long>(static_cast<char*>(at) - reinterpret_cast<char*>(module)));
    // The caller chain, from the frame pointers the library is built with.
    auto* frame = reinterpret_cast<void**>(e->ContextRecord->Ebp);
    for (int depth = 0; depth < 12 && frame && !::IsBadReadPtr(frame, 8); ++depth) {
        void* ret = frame[1];
        HMODULE m = nullptr;
        char n[MAX_PATH] = "?";
        if (::GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                     GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                 static_cast<LPCSTR>(ret), &m))
            ::GetModuleFileNameA(m, n, sizeof n);
        std::printf("  called from %p %s +0x%lx\n", ret, n,
                    static_cast<unsigned long>(static_cast<char*>(ret) - reinterpret_cast<char*>(m)));
        frame = static_cast<void**>(frame[0]);
    }
    std::fflush(stdout);
    ::ExitProcess(3);
}

TEST(NullSweep, NoExportCrashesOnNullOrZeroedArguments) {
    ::SetUnhandledExceptionFilter(&ReportFault);
    const char* from = std::getenv("TARVO_SWEEP_FROM"); // start at this export when chasing one
    tarvo::test::LoadedLibrary library;
    ASSERT_TRUE(library.loaded());
    std::printf("TarvoIF.dll at %p\n", static_cast<void*>(library.handle()));
    Arena arena;
    int calls = 0;
    {
        tarvo::test::WindowCloser closer(100);
        for (const Export& e : kExports) {
            if (from && *from) {
                if (std::strcmp(from, e.name) != 0) continue;
                from = nullptr;
            }
            FARPROC f = ::GetProcAddress(library.handle(), e.name);
            ASSERT_NE(f, nullptr) << e.name << " is declared but not exported";
            // What a release export takes must come from the library: it
            // is given null only.
            const bool release = std::strstr(e.name, "Free") != nullptr;
            std::vector<int> runs;
            if (!release) runs.push_back(Arena::kNone);
            for (int i = 0; i < e.pointers && !release; ++i) runs.push_back(i);
            if (e.pointers > 1 || release) runs.push_back(Arena::kAll);
            for (int nullArg : runs) {
                // A crash ends the program: the last line names the call.
                std::printf("%s null=%d\n", e.name, nullArg);
                std::fflush(stdout);
                arena.Clear();
                e.call(f, nullArg, arena);
                ++calls;
            }
        }
        std::printf("%d calls, %d windows closed on the way\n", calls, closer.closed());
    }
    ::Sleep(300);
    EXPECT_TRUE(tarvo::test::VisibleProcessWindows().empty()) << "a window outlived its call";
    if (std::getenv("TARVO_SWEEP_MODULES")) {
        HMODULE modules[256];
        DWORD needed = 0;
        ::EnumProcessModules(::GetCurrentProcess(), modules, sizeof modules, &needed);
        for (DWORD i = 0; i < needed / sizeof(HMODULE); ++i) {
            char n[MAX_PATH] = {};
            ::GetModuleFileNameA(modules[i], n, sizeof n);
            std::printf("module %p %s\n", static_cast<void*>(modules[i]), n);
        }
    }
}

} // namespace
