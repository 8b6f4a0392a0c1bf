// A test suite that loads the library once, as a host does, and looks up its
// exports by name.
#pragma once

#include <gtest/gtest.h>

#include "tests/support/host.h"

namespace tarvo::test {

class HostSuite : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        library_ = new LoadedLibrary();
        ASSERT_TRUE(library_->loaded());
    }
    static void TearDownTestSuite() {
        delete library_;
        library_ = nullptr;
    }
    template <typename F> static F Export(const char* name) {
        F f = library_->Get<F>(name);
        EXPECT_NE(f, nullptr) << name;
        return f;
    }
    // The code of the last failure, as tv_if_GetLastErrorCode gives it.
    static int LastCode() { return Export<int(__cdecl*)()>("tv_if_GetLastErrorCode")(); }

    static inline LoadedLibrary* library_ = nullptr;
};

} // namespace tarvo::test
