// The banner export as a host calls it, against loopback web servers: the
// file is downloaded by WinINet, verified by the crypto core and stored.
#include "resources/selection_ids.h"
#include "tests/standins/core_fixture.h"
#include "tests/support/dialog_driver.h"
#include "tests/support/host.h"

#include "foundation/files.h"
#include "outside/TarvoCM.h"
#include "relay/banner/banner.h"
#include "tarvoif.h"

#include <windows.h>
#include <winsock2.h>

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using SetLogoUrlFn = decltype(&tv_if_SetLogoURL);
using LastErrorFn = decltype(&tv_if_GetLastErrorCode);

// A file that cannot be opened reads as an empty string, which is what InstallRoots tests for.
// Binary mode keeps the bytes exact, so a stored banner can be compared with its fixture byte for
// byte.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string FixturePath(const char* name) {
    return std::string(TARVO_BANNER_FIXTURES) + "/" + name;
}

// GoogleTest builds a new fixture object for each test, so lib_ starts again each time, while
// files in certFolder_ stay on disk between tests. A stored banner is reused without a request, so
// the tests that download keep to different banner names.
class BannerTest : public ::testing::Test {
protected:
    // Winsock has to be started before SetUp runs, because SetUp already talks to the web server
    // through Log().
    static void SetUpTestSuite() {
        WSADATA data;
        ::WSAStartup(MAKEWORD(2, 2), &data);
        InstallRoots();
    }

    // The banner roots go where the crypto core looks for trusted roots.
    static void InstallRoots() {
        char* folder = cert_CaHomeDirectory(TV_CA_ANY, TV_MEDIUM_HARDDISK, 3);
        ASSERT_NE(folder, nullptr);
        // The path is copied first because cert_MemFree releases the buffer that folder points to.
        std::string roots = folder;
        cert_MemFree(folder);
        tarvo::MakeDirectoryTree(roots.c_str());
        // Both roots are installed, so the refusal of /forged.p7 cannot be put down to
        // forger-root.der being absent from the folder.
        for (const char* name : {"banner-root.der", "forger-root.der"}) {
            std::string der = ReadFile(FixturePath(name));
            ASSERT_FALSE(der.empty()) << name;
            // The temporary stream closes at the end of the statement, so the file is flushed
            // before the next root is handled.
            std::ofstream(roots + "\\" + name, std::ios::binary) << der;
        }
    }

    void SetUp() override {
        const char* peer = std::getenv("TARVO_BANNER_PEER");
        ASSERT_NE(peer, nullptr) << "run under tests/relay/peers/banner_peer.py";
        // The variable holds the HTTP port, a colon and the HTTPS port: "8080:8443" gives
        // httpPort_ 8080 and httpsPort_ 8443.
        std::sscanf(peer, "%d:%d", &httpPort_, &httpsPort_);
        ASSERT_TRUE(lib_.loaded());
        setLogoUrl_ = lib_.Get<SetLogoUrlFn>("tv_if_SetLogoURL");
        lastError_ = lib_.Get<LastErrorFn>("tv_if_GetLastErrorCode");
        ASSERT_TRUE(setLogoUrl_ && lastError_);
        // The user's certificate folder, as the library finds it.
        OSVERSIONINFOA v{};
        v.dwOSVersionInfoSize = sizeof v;
        ::GetVersionExA(&v);
        // Version 6.1 takes the LocalLow folder under the user's profile, version 5.1 the one
        // under Program Files. If this choice differs from the library's, the tests look for
        // banners in the wrong place.
        if (v.dwMajorVersion >= 6) {
            certFolder_ = std::string(std::getenv("USERPROFILE")) + "\\AppData\\LocalLow\\Kestrelia\\";
        } else {
            char programFiles[MAX_PATH] = {};
            ::GetEnvironmentVariableA("ProgramFiles", programFiles, sizeof programFiles);
            certFolder_ = std::string(programFiles) + "\\NPKI\\Kestrelia\\pkitemp\\";
        }
        // Reading the log also empties it. Dropping the result here keeps the requests of earlier
        // tests out of this test's checks.
        Log();
    }

    std::string Url(const char* path, bool https = false) {
        return std::string(https ? "https" : "http") +
               "://127.0.0.1:" + std::to_string(https ? httpsPort_ : httpPort_) + path;
    }

    // The paths the web server was asked for since the last look.
    std::string Log() { return Ask("/__log"); }

    // The body of the web server's answer to a GET of path.
    std::string Ask(const std::string& path) {
        // A plain socket keeps these control requests apart from the WinINet download under test.
        // A failed connection, or an answer with no blank line after its headers, comes back as an
        // empty string.
        SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = ::htons(static_cast<u_short>(httpPort_));
        a.sin_addr.s_addr = ::inet_addr("127.0.0.1");
        ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
        // The request asks for no kept-alive connection, so the server's close marks the end of
        // the answer and ends the recv loop below.
        const std::string request = "GET " + path + " HTTP/1.0\r\n\r\n";
        ::send(s, request.data(), static_cast<int>(request.size()), 0);
        std::string answer;
        char buffer[512];
        int n;
        while ((n = ::recv(s, buffer, sizeof buffer, 0)) > 0) answer.append(buffer, n);
        ::closesocket(s);
        std::size_t body = answer.find("\r\n\r\n");
        // The 4 skips the two CR LF pairs that separate the headers from the body.
        return body == std::string::npos ? "" : answer.substr(body + 4);
    }

    tarvo::test::LoadedLibrary lib_;
    SetLogoUrlFn setLogoUrl_ = nullptr;
    LastErrorFn lastError_ = nullptr;
    int httpPort_ = 0, httpsPort_ = 0;
    // Ends in a backslash, so file names are appended to it directly.
    std::string certFolder_;
};

TEST_F(BannerTest, SignedBannerIsStoredOnceAndReused) {
    ASSERT_EQ(setLogoUrl_(Url("/good.p7").c_str(), "site.banner"), 1) << lastError_();
    // The dot in "site.banner" becomes an underscore in the stored name, and ".bmp" is added.
    EXPECT_EQ(ReadFile(certFolder_ + "site_banner.bmp"), ReadFile(FixturePath("banner.bmp")));
    // The download goes through cache\banner.tmp, which must be gone once the banner is stored.
    EXPECT_EQ(::GetFileAttributesA((certFolder_ + "cache\\banner.tmp").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(Log(), "/good.p7");
    // Already on disk: no request at all, even for a URL that would fail.
    EXPECT_EQ(setLogoUrl_(Url("/missing.p7").c_str(), "site.banner"), 1);
    EXPECT_EQ(Log(), "");
}

TEST_F(BannerTest, ForgedBannerIsRefusedAndNothingStays) {
    EXPECT_EQ(setLogoUrl_(Url("/forged.p7").c_str(), "forged.two"), 0);
    EXPECT_EQ(lastError_(), 2423);
    // A leftover file would matter beyond this call: a banner already on disk is accepted without
    // a new download, so the next call with this name would succeed.
    EXPECT_EQ(::GetFileAttributesA((certFolder_ + "forged_two.bmp").c_str()), INVALID_FILE_ATTRIBUTES);
}

// The Unix path of a Windows path, percent-encoded for a URL.
std::string EncodedUnixPath(const std::string& windowsPath) {
    using UnixNameFn = char*(__cdecl*)(const WCHAR*);
    // Wine's kernel32 exports this function and that of Windows does not. Without it the result is
    // empty, and the full-disk test stops at its check of the path.
    auto unixName =
        tarvo::test::ProcAt<UnixNameFn>(::GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name");
    if (!unixName) return {};
    wchar_t wide[MAX_PATH] = {};
    ::MultiByteToWideChar(CP_ACP, 0, windowsPath.c_str(), -1, wide, MAX_PATH);
    // The name comes from the process heap, hence the HeapFree once it has been encoded.
    char* name = unixName(wide);
    if (!name) return {};
    std::string out;
    // Room for the percent sign, two hex digits and the terminating null.
    char escape[4];
    for (const char* p = name; *p; ++p) {
        // Without the cast, a byte such as 0xEA could be sign-extended to FFFFFFEA and cut to
        // "%FF" instead of "%EA".
        std::snprintf(escape, sizeof escape, "%%%02X", static_cast<unsigned char>(*p));
        // Letters, digits and slashes stay as they are and other bytes are escaped: "/c:/a.b"
        // becomes "/c%3A/a%2Eb".
        out += std::isalnum(static_cast<unsigned char>(*p)) || *p == '/' ? std::string(1, *p) : escape;
    }
    ::HeapFree(::GetProcessHeap(), 0, name);
    return out;
}

TEST_F(BannerTest, BodyOnAFullDiskIsRefusedAndNothingStays) {
    const std::string downloads = certFolder_ + "cache";
    // The folder is made here because no earlier download can be counted on to have created it.
    tarvo::MakeDirectoryTree(downloads.c_str());
    const std::string downloaded = downloads + "\\banner.tmp";
    const std::string path = EncodedUnixPath(downloaded);
    ASSERT_NE(path, "") << "the download file's place on the host";
    ASSERT_EQ(Ask("/__disk-full?" + path), "OK");
    EXPECT_EQ(setLogoUrl_(Url("/good.p7").c_str(), "full.disk"), 0);
    // The code differs from the 2423 of a forged banner, so a failed write is told apart from a
    // failed signature.
    EXPECT_EQ(lastError_(), 2022);
    EXPECT_EQ(::GetFileAttributesA((certFolder_ + "full_disk.bmp").c_str()), INVALID_FILE_ATTRIBUTES);
    // With room on the disk again the same banner is downloaded and stored.
    ASSERT_EQ(Ask("/__disk-room?" + path), "OK");
    // The same name is used again on purpose: had the failed attempt left a file behind, this call
    // would succeed without a request and the log below would show one download.
    ASSERT_EQ(setLogoUrl_(Url("/good.p7").c_str(), "full.disk"), 1) << lastError_();
    EXPECT_EQ(ReadFile(certFolder_ + "full_disk.bmp"), ReadFile(FixturePath("banner.bmp")));
    // Both attempts reached the server, and the two disk commands do not appear in its log.
    EXPECT_EQ(Log(), "/good.p7 /good.p7");
}

// A picture's size and pixels, read as the screen would show them.
std::string Fingerprint(HBITMAP bitmap) {
    BITMAP b{};
    // A null handle, or one that is not a bitmap, gives a fixed text that no real picture can
    // produce.
    if (!bitmap || !::GetObjectA(bitmap, sizeof b, &b)) return "no picture";
    BITMAPINFO info{};
    // The negative height asks for rows from the top down. At 32 bits a pixel fills one array
    // element and rows need no padding, so width times height elements are enough.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), b.bmWidth, -b.bmHeight, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(b.bmWidth) * b.bmHeight);
    HDC screen = ::GetDC(nullptr);
    ::GetDIBits(screen, bitmap, 0, b.bmHeight, pixels.data(), &info, DIB_RGB_COLORS);
    ::ReleaseDC(nullptr, screen);
    std::uint32_t hash = 2166136261u;
    // The mask drops the unused high byte, so 0xFF102030 and 0x00102030 count as the same colour.
    // The hash uses the FNV-1a constants but takes a whole pixel per step, not a byte.
    for (std::uint32_t p : pixels) hash = (hash ^ (p & 0xFFFFFF)) * 16777619u;
    return std::to_string(b.bmWidth) + "x" + std::to_string(b.bmHeight) + " #" + std::to_string(hash);
}

// The banner the selection window shows when a host asks for a set.
class BannerInTheWindow : public BannerTest {
protected:
    static void SetUpTestSuite() {
        // This function hides the base one, and GoogleTest calls just the derived version, so the
        // roots and Winsock need this explicit call.
        BannerTest::SetUpTestSuite();
        // Two sets: a lone one would be taken without the window.
        static SD_API_CONTEXT_NEW first{}, second{};
        ASSERT_EQ(tarvo::test::IssueSet(first, "REF-B001", "cn=배너()B001,ou=personal4IB,o=Kestrelia,c=KR"),
                  1);
        ASSERT_EQ(tarvo::test::IssueSet(second, "REF-B002", "cn=배너()B002,ou=personal4IB,o=Kestrelia,c=KR"),
                  1);
    }

    // The fingerprint of the picture in the window's banner, and of the
    // banner file loaded to that size as the window loads it.
    std::string ShownBanner(const std::string& file, std::string& fileAtThatSize, const char* screenshot) {
        using SelectFn = decltype(&tv_if_CertSetSelect);
        auto select = lib_.Get<SelectFn>("tv_if_CertSetSelect");
        if (!select) return "no export";
        std::string shown;
        CertKeySetBlock block{};
        // The first callable opens the selection window and the second inspects it while it is up.
        // Both capture by reference, so their results land in shown and fileAtThatSize.
        tarvo::test::DialogDriver::Run(
            [&] { return select(&block); },
            [&](tarvo::test::DialogDriver& d) {
                HWND w = d.WaitForDialog("인증서");
                // A failure here leaves the lambda alone; ShownBanner then still returns, with
                // shown empty.
                ASSERT_NE(w, nullptr);
                // STM_GETIMAGE hands out the control's own bitmap, so it is not deleted here,
                // unlike the copy loaded below.
                auto picture = reinterpret_cast<HBITMAP>(
                    ::SendDlgItemMessageA(w, IDC_SEL_BANNER, STM_GETIMAGE, IMAGE_BITMAP, 0));
                shown = Fingerprint(picture);
                BITMAP b{};
                ::GetObjectA(picture, sizeof b, &b);
                // The size comes from the picture on show, because scaling changes the pixels and
                // so the fingerprint.
                HANDLE loaded = ::LoadImageA(nullptr, file.c_str(), IMAGE_BITMAP, b.bmWidth, b.bmHeight,
                                             LR_LOADFROMFILE | LR_LOADTRANSPARENT | LR_LOADMAP3DCOLORS |
                                                 LR_CREATEDIBSECTION);
                fileAtThatSize = Fingerprint(static_cast<HBITMAP>(loaded));
                ::DeleteObject(loaded);
                d.Screenshot(w, screenshot);
                // Cancelling closes the window so that the select call can return.
                d.Click(w, IDCANCEL);
            });
        return shown;
    }

    std::string BuiltInBanner() {
        // The zero sizes load the resource at its own size, so matching the window's picture also
        // requires the window to show it unscaled.
        HANDLE picture = ::LoadImageA(lib_.handle(), MAKEINTRESOURCEA(IDB_SELECTION_BANNER), IMAGE_BITMAP, 0,
                                      0, LR_DEFAULTCOLOR);
        std::string out = Fingerprint(static_cast<HBITMAP>(picture));
        ::DeleteObject(picture);
        return out;
    }
};

// The library is loaded afresh for the test, so no banner is set at its start.
TEST_F(BannerInTheWindow, ASignedBannerShowsAndAForgedOneLeavesTheBuiltInOne) {
    const std::string builtIn = BuiltInBanner();
    ASSERT_NE(builtIn, "no picture");
    std::string download;
    EXPECT_EQ(setLogoUrl_(Url("/forged.p7").c_str(), "window.forged"), 0);
    EXPECT_EQ(lastError_(), 2423);
    EXPECT_EQ(ShownBanner(FixturePath("banner.bmp"), download, "banner_builtin_in_selection"), builtIn);
    // If the two pictures looked alike, the check above could not tell which of them the window
    // was showing.
    EXPECT_NE(download, builtIn) << "the downloaded banner looks like the built-in one";

    ASSERT_EQ(setLogoUrl_(Url("/good.p7").c_str(), "window.signed"), 1) << lastError_();
    const std::string stored = certFolder_ + "window_signed.bmp";
    const std::string shown = ShownBanner(stored, download, "banner_downloaded_in_selection");
    EXPECT_EQ(shown, download);
    EXPECT_NE(shown, builtIn);
    // One request per SetLogoURL call: opening the window twice fetched nothing more.
    EXPECT_EQ(Log(), "/forged.p7 /good.p7");
}

TEST_F(BannerTest, NetworkAndUrlFailures) {
    EXPECT_EQ(setLogoUrl_(Url("/missing.p7").c_str(), "missing"), 0);
    EXPECT_EQ(lastError_(), 5602);
    // A 503 is read and then fails the signature check with the core's code.
    EXPECT_EQ(setLogoUrl_(Url("/busy.p7").c_str(), "busy"), 0);
    EXPECT_NE(lastError_(), 5602);
    EXPECT_NE(lastError_(), 0);
    EXPECT_EQ(::GetFileAttributesA((certFolder_ + "busy.bmp").c_str()), INVALID_FILE_ATTRIBUTES);
    // A server certificate nobody trusts is refused.
    EXPECT_EQ(setLogoUrl_(Url("/good.p7", true).c_str(), "secure"), 0);
    EXPECT_EQ(lastError_(), 5602);
    EXPECT_EQ(::GetFileAttributesA((certFolder_ + "secure.bmp").c_str()), INVALID_FILE_ATTRIBUTES);
    // Empties the log, so the check at the end covers just the calls below.
    Log();
    EXPECT_EQ(setLogoUrl_("http://127.0.0.1", "x"), 0);
    EXPECT_EQ(lastError_(), 5600);
    EXPECT_EQ(setLogoUrl_(nullptr, "x"), 0);
    EXPECT_EQ(lastError_(), 5600);
    // The prefix has 17 characters, and 240 more make 257.
    std::string tooLong = "http://127.0.0.1/" + std::string(240, 'a');
    EXPECT_EQ(tooLong.size(), 257u);
    // The URL is well formed here, so the 257-character name is the one thing left to refuse.
    EXPECT_EQ(setLogoUrl_("http://127.0.0.1/a", std::string(257, 'n').c_str()), 0);
    EXPECT_EQ(lastError_(), 1008) << "a name too long is refused with its own code";
    EXPECT_EQ(setLogoUrl_(tooLong.c_str(), "x"), 0);
    EXPECT_EQ(lastError_(), 5600) << "a URL too long is a bad URL";
    EXPECT_EQ(Log(), "");
}

TEST(BannerRules, UrlsAndFileNames) {
    using tarvo::relay::BannerUrl;
    BannerUrl u;
    ASSERT_EQ(tarvo::relay::ParseUrl("https://img.tarvo.example/a/b.p7", u), 0);
    EXPECT_TRUE(u.https);
    EXPECT_EQ(u.host, "img.tarvo.example");
    // Port 0 means that the URL named none.
    EXPECT_EQ(u.port, 0u);
    EXPECT_EQ(u.path, "/a/b.p7");
    ASSERT_EQ(tarvo::relay::ParseUrl("http://h.example:8080/x", u), 0);
    EXPECT_FALSE(u.https);
    EXPECT_EQ(u.port, 8080u);
    ASSERT_EQ(tarvo::relay::ParseUrl("h.example/x", u), 0);
    // A host with no slash after it does not parse. ParseUrl answers 1001, while the export
    // reports 5600 for a URL of this shape.
    EXPECT_EQ(tarvo::relay::ParseUrl("http://h.example", u), 1001);
    // A port past 16 bits would wrap to another port: the URL does not parse.
    ASSERT_EQ(tarvo::relay::ParseUrl("http://h.example:65535/x", u), 0);
    EXPECT_EQ(u.port, 65535u);
    // 65616 is 65536 + 80, so cut to 16 bits it would become port 80.
    EXPECT_EQ(tarvo::relay::ParseUrl("http://h.example:65616/x", u), 1001);
    EXPECT_EQ(tarvo::relay::ParseUrl("U:22222222/", u), 1001);
    // A failed parse leaves no host from an earlier success in the reused record.
    EXPECT_EQ(u.host, "");
    // An empty or null name falls back to the host.
    EXPECT_EQ(tarvo::relay::MakeBannerFileName("", "img.tarvo.example"), "img_tarvo_example.bmp");
    // Each dot and backslash turns into an underscore, six here, so the name cannot climb out of
    // the banner folder.
    EXPECT_EQ(tarvo::relay::MakeBannerFileName(nullptr, "..\\..\\evil"), "______evil.bmp");
    EXPECT_EQ(tarvo::relay::MakeBannerFileName("", "c:x"), "c_x.bmp");
    // The name ends at the line break; "rest" is dropped before ".bmp" is added.
    EXPECT_EQ(tarvo::relay::MakeBannerFileName("logo.v2\nrest", "h"), "logo_v2.bmp");
    // With neither name nor host the result is empty, not a bare ".bmp".
    EXPECT_EQ(tarvo::relay::MakeBannerFileName("", ""), "");
}

} // namespace
