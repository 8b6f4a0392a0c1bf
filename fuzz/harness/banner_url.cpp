// The banner address and name a host passes: the URL, a NUL, the name.
#include "relay/banner/banner.h"
#include "support/fuzz_input.h"

using namespace tarvo::relay;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::size_t nul = input.find('\0');
    const std::string url = input.substr(0, nul);
    const bool hasName = nul != std::string::npos;
    const std::string name = hasName ? tarvo::fuzz::UpToNul(input.substr(nul + 1)) : std::string();

    BannerUrl parts;
    const int rc = ParseUrl(url.c_str(), parts);
    FUZZ_CHECK(rc == 0 || rc == kUrlNoPath);
    if (rc != 0) return 0;
    FUZZ_CHECK(!parts.path.empty() && parts.path[0] == '/');
    FUZZ_CHECK(parts.host.find('/') == std::string::npos && parts.host.find(':') == std::string::npos);
    FUZZ_CHECK(parts.host.size() + parts.path.size() <= url.size());
    FUZZ_CHECK(parts.port <= 0xFFFF); // it goes to the connection as a 16-bit port

    const std::string file = MakeBannerFileName(hasName ? name.c_str() : nullptr, parts.host);
    if (file.empty()) return 0;
    FUZZ_CHECK(file.size() > 4 && file.compare(file.size() - 4, 4, ".bmp") == 0);
    const std::string stem = file.substr(0, file.size() - 4);
    FUZZ_CHECK(stem.size() <= 1024);
    FUZZ_CHECK(stem.find_first_of(".\r\n") == std::string::npos);
    // A name made from the host never names a folder or a drive.
    if (name.empty()) FUZZ_CHECK(stem.find_first_of("\\/:*?\"<>|") == std::string::npos);
    return 0;
}
