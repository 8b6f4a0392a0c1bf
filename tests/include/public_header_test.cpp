#include "tarvoif.h"

#include <gtest/gtest.h>

#include "tests/support/host.h"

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
