// The upper layers' answers installed before any test runs, as the library's
// entry installs them when it loads. A test that wants other answers puts
// them in place with ReplacedUpcalls.
#include "cloud/operations/library_upcalls.h"

#include <gtest/gtest.h>

namespace {

class LibraryUpcalls : public ::testing::Environment {
    void SetUp() override { tarvo::InstallLibraryUpcalls(); }
};

const auto* const installed = ::testing::AddGlobalTestEnvironment(new LibraryUpcalls);

} // namespace
