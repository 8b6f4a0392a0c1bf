// The upper layers' answers installed before the tests run, as the library's
// entry installs them at load; a test puts others in place with
// ReplacedUpcalls.
#include "cloud/operations/library_upcalls.h"

#include <gtest/gtest.h>

namespace {

struct LibraryUpcalls : ::testing::Environment {
    void SetUp() override { tarvo::InstallLibraryUpcalls(); }
};
const auto* const installed = ::testing::AddGlobalTestEnvironment(new LibraryUpcalls);

} // namespace
