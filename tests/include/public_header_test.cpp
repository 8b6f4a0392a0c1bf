#include "tarvoif.h"

#include <gtest/gtest.h>

#include "tests/support/host.h"
#include "tests/support/window_closer.h"

extern "C" size_t tarvo_c99_context_size(void);
extern "C" size_t tarvo_c99_node_size(void);

TEST(PublicHeader, CAndCppAgreeOnRecordSizes) {
    EXPECT_EQ(tarvo_c99_context_size(), sizeof(SD_API_CONTEXT_NEW));
    EXPECT_EQ(tarvo_c99_node_size(), sizeof(CertSetNode));
    EXPECT_EQ(sizeof(SD_API_CONTEXT_NEW), 12300u);
    EXPECT_EQ(sizeof(CertSetNode), 76u);
}

TEST(PublicHeader, LibraryLoadsAndUnloads) {
    tarvo::test::LoadedLibrary library;
    ASSERT_TRUE(library.loaded()) << "LoadLibrary failed: " << GetLastError();
    EXPECT_TRUE(library.Unload());
}

// A host may load and unload the library for every page: each load, with
// the modules it imports, must give back every handle it took, the locks of
// their statically linked C++ runtimes among them.
TEST(PublicHeader, RepeatedLoadsKeepNoHandle) {
    // The platform's common dialog module keeps a mutex at each of its own
    // loads; that one is not the library's.
    HMODULE dialogs = ::LoadLibraryA("comdlg32.dll");
    auto cycle = [] {
        HMODULE library = ::LoadLibraryA("TarvoIF.dll");
        if (!library) return false;
        auto last = reinterpret_cast<int(__cdecl*)()>(
            reinterpret_cast<void*>(::GetProcAddress(library, "tv_if_GetLastErrorCode")));
        if (last) last();
        return ::FreeLibrary(library) && !::GetModuleHandleA("TarvoIF.dll");
    };
    ASSERT_TRUE(cycle());
    const long before = tarvo::test::OpenHandles();
    for (int i = 0; i < 50; ++i) ASSERT_TRUE(cycle()) << "load " << i;
    EXPECT_LE(tarvo::test::OpenHandles() - before, 2) << "handles kept over 50 loads";
    ::FreeLibrary(dialogs);
}
