// The signed banner bitmap: downloaded once, checked for the operator's
// banner signer, stored in the user's certificate folder and made the
// banner the dialogs show.
#pragma once

#include <cstdint>
#include <string>

namespace tarvo::relay {

struct BannerUrl {
    std::string host;
    unsigned port = 0; // 0 when the URL names none
    std::string path;  // from the first "/" on
    bool https = false;
};

// 0, or 1001 when no "/" follows the host part or its port is above 65535.
inline constexpr int kUrlNoPath = 1001;
int ParseUrl(const char* url, BannerUrl& out);

// The given name, or the host when the name is empty, up to the first line
// break, with every "." as "_" and ".bmp" appended. A name made from the host
// never names a path.
std::string MakeBannerFileName(const char* name, const std::string& host);

// Downloads, verifies and stores; 0 or a code.
int DownloadBanner(const BannerUrl& url, const char* name);

// Has the crypto core verify the downloaded signed file and checks its
// signer; stores the content at target. 0 or a code.
int verifyBannerFile(const char* downloaded, const char* target);

} // namespace tarvo::relay
