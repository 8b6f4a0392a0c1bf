// What a host can find in TarvoIF.dll: its export table holds exactly the
// names kept in export_names.txt, and every one of them is a tv_if_ name.
// Anything else there is an entry a host could call without a contract.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/host.h"

namespace tarvo::test {
namespace {

// The names of the module's export directory, read from its image.
std::vector<std::string> ExportedNames(HMODULE module) {
    const auto* base = reinterpret_cast<const BYTE*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& entry = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    std::vector<std::string> names;
    if (!entry.VirtualAddress) return names;
    const auto* directory = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + entry.VirtualAddress);
    const auto* nameTable = reinterpret_cast<const DWORD*>(base + directory->AddressOfNames);
    for (DWORD i = 0; i < directory->NumberOfNames; ++i)
        names.emplace_back(reinterpret_cast<const char*>(base + nameTable[i]));
    // Exports reached by number alone would have no name to look for.
    EXPECT_EQ(directory->NumberOfFunctions, directory->NumberOfNames);
    return names;
}

std::vector<std::string> KeptNames() {
    std::ifstream file(TARVO_EXPORT_NAMES);
    std::vector<std::string> names;
    for (std::string line; std::getline(file, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) names.push_back(line);
    }
    return names;
}

std::string Missing(const std::vector<std::string>& from, const std::vector<std::string>& in) {
    std::string text;
    for (const std::string& name : from)
        if (!std::binary_search(in.begin(), in.end(), name)) text += " " + name;
    return text;
}

TEST(ExportTable, HoldsExactlyTheKeptTvIfNames) {
    std::vector<std::string> kept = KeptNames();
    ASSERT_EQ(kept.size(), 189u) << TARVO_EXPORT_NAMES;
    for (const std::string& name : kept) EXPECT_EQ(name.rfind("tv_if_", 0), 0u) << name;
    std::sort(kept.begin(), kept.end());

    LoadedLibrary library;
    ASSERT_TRUE(library.loaded());
    std::vector<std::string> exported = ExportedNames(library.handle());
    std::sort(exported.begin(), exported.end());
    EXPECT_EQ(Missing(exported, kept), "") << "exported but not kept";
    EXPECT_EQ(Missing(kept, exported), "") << "kept but not exported";
    EXPECT_EQ(std::adjacent_find(exported.begin(), exported.end()), exported.end()) << "a name twice";
}

} // namespace
} // namespace tarvo::test
