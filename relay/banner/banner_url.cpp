// The banner's address and file name, read from the host's texts; kept apart
// from the download so that the parsing builds and is fuzzed on any system.
#include "relay/banner/banner.h"

#include <cstdlib>
#include <cstring>

namespace tarvo::relay {
namespace {

constexpr std::size_t kBannerNameMax = 1024;
constexpr unsigned long kMaxPort = 0xFFFF;

} // namespace

int ParseUrl(const char* url, BannerUrl& out) {
    out = BannerUrl{};
    if (!url) return kUrlNoPath;
    std::string text = url;
    if (text.rfind("http://", 0) == 0) text.erase(0, 7);
    if (text.rfind("https://", 0) == 0) {
        text.erase(0, 8);
        out.https = true;
    }
    std::size_t slash = text.find('/');
    if (slash == std::string::npos) return kUrlNoPath;
    std::string hostPart = text.substr(0, slash);
    out.path = text.substr(slash);
    std::size_t colon = hostPart.find(':');
    out.host = hostPart.substr(0, colon);
    if (colon != std::string::npos) {
        // The connection takes a 16-bit port: a larger number would quietly
        // reach another port.
        const unsigned long port = std::strtoul(hostPart.c_str() + colon + 1, nullptr, 10);
        if (port > kMaxPort) {
            out = BannerUrl{};
            return kUrlNoPath;
        }
        out.port = static_cast<unsigned>(port);
    }
    return 0;
}

std::string MakeBannerFileName(const char* name, const std::string& host) {
    const bool fromHost = !name || !name[0];
    std::string source = fromHost ? host : std::string(name);
    std::size_t end = source.find_first_of("\r\n");
    if (end != std::string::npos) source.resize(end);
    if (source.size() > kBannerNameMax) source.resize(kBannerNameMax);
    if (source.empty()) return {};
    for (char& c : source) {
        if (c == '.') c = '_';
        // A host is never a path: no separator or drive may come from it.
        if (fromHost && std::strchr("\\/:*?\"<>|", c)) c = '_';
    }
    return source + ".bmp";
}

} // namespace tarvo::relay
