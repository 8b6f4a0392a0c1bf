// Times the main road against a floor that makes the same platform calls,
// file reads and crypto-core calls directly, in one run, with the progress
// window off, and prints the ratios with their goals; then counts what
// repeated work leaves behind, each round counting only when it did its work.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "cloud/operations/library_upcalls.h"
#include "foundation/ansi_string.h"
#include "foundation/error_report.h"
#include "foundation/files.h"
#include "foundation/records.h"
#include "media/status_bar.h"
#include "operations/scan/engine_context.h"
#include "operations/scan/scan.h"
#include "ui/selection/cert_rows.h"
#include "media/disk/disk_checks.h"
#include "foundation/registry.h"
#include "outside/TarvoCM.h"
#include "outside/TarvoIC.h"
#include "tarvoif.h"
#include "tests/standins/core_fixture.h"
#include "bench/resource_counts.h"
#include "tests/support/allocation_watch.h"
#include "tests/support/window_closer.h"

namespace {

using SelectFn = int(__cdecl*)(CertKeySetBlock*);
using InitFn = int(__cdecl*)(CryptoCoreContext*, uint32_t, uint32_t);
using PresetFn = int(__cdecl*)(CryptoCoreContext*, CertKeySetBlock*);
using SignFn = int(__cdecl*)(CryptoCoreContext*, const PasswordValue*, const CertBlob*, CertBlob*);
using MemFreeFn = void(__cdecl*)(void*);

constexpr int kRounds = 11;
constexpr char kMessage[] = "a message of a typical length for a signature over a form the host posts";

double Now() {
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        ::QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER t;
    ::QueryPerformanceCounter(&t);
    return static_cast<double>(t.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// The median over rounds of the time of `count` calls; the two sides
// alternate round by round so that drift hits both alike.
struct Pair {
    double library;
    double floor;
};
Pair Measure(int count, const std::function<bool()>& library, const std::function<bool()>& floor,
             int rounds = kRounds) {
    std::vector<double> a, b;
    for (int round = 0; round < rounds; ++round) {
        double start = Now();
        for (int i = 0; i < count; ++i)
            if (!library()) {
                std::printf("  library call failed\n");
                return {0, 0};
            }
        a.push_back(Now() - start);
        start = Now();
        for (int i = 0; i < count; ++i)
            if (!floor()) {
                std::printf("  floor call failed\n");
                return {0, 0};
            }
        b.push_back(Now() - start);
    }
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    return {a[rounds / 2] / count, b[rounds / 2] / count};
}

// goal 0: a figure shown for reading the others, without a goal.
bool Report(const char* work, const Pair& p, double goal) {
    if (p.floor <= 0) {
        std::printf("%-46s failed\n", work);
        return false;
    }
    const double ratio = p.library / p.floor;
    const bool met = goal == 0 || ratio <= goal;
    std::printf("%-46s %8.3f ms  floor %8.3f ms  ratio %5.3f", work, p.library * 1e3, p.floor * 1e3, ratio);
    if (goal > 0) std::printf("  goal <= %.2f  %s", goal, met ? "met" : "MISSED");
    std::printf("\n");
    return met;
}

std::vector<std::string> Folders(const std::string& folder) {
    std::vector<std::string> out;
    WIN32_FIND_DATAA found;
    HANDLE find = ::FindFirstFileA((folder + "\\*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return out;
    do {
        const std::string name = found.cFileName;
        if (name != "." && name != ".." && (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            out.push_back(folder + "\\" + name);
    } while (::FindNextFileA(find, &found));
    ::FindClose(find);
    return out;
}

// Where the library keeps its configuration and its error report for this
// user, from Windows Vista on.
constexpr char kConfigKey[] = "Software\\AppDataLow\\Kestrelia\\Configuration\\pkiclient";
constexpr char kReportKey[] = "Software\\AppDataLow\\Kestrelia\\Error Report";
// The code a report of an absent card carries.
constexpr DWORD kNoCardCode = 3011;

std::string ConfigText(HKEY key, const char* name) {
    char value[MAX_PATH + 1] = {};
    DWORD size = MAX_PATH, type = 0;
    ::RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
    return value;
}

bool SwitchOn(HKEY key, const char* name) {
    const std::string text = ConfigText(key, name);
    return text.empty() || text[0] == 't';
}

void ListFolder(const std::string& folder) {
    WIN32_FIND_DATAA found;
    HANDLE find = ::FindFirstFileA((folder + "\\*.*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return;
    while (::FindNextFileA(find, &found)) {
    }
    ::FindClose(find);
}

// The folder of a medium's own sets: the crypto core's home folder for it,
// and its "User" folder.
std::string CoreHome(std::uint32_t medium, std::uint32_t position) {
    char* text = cert_CaHomeDirectory(TV_CA_OWN, medium, position);
    std::string folder = text && *text ? std::string(text) + "\\User" : "";
    cert_MemFree(text);
    return folder;
}

// The report a check leaves: code and message under the Error Report key,
// behind the registry's mutex, and the log switch read.
void ReportDirectly(DWORD code, const char* message) {
    HKEY key = nullptr;
    if (::RegCreateKeyExA(HKEY_CURRENT_USER, kReportKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                          nullptr) != ERROR_SUCCESS)
        return;
    HANDLE mutex = ::CreateMutexA(nullptr, FALSE, "MutexToProtRegistry");
    ::WaitForSingleObject(mutex, INFINITE);
    const DWORD app = 0;
    ::RegSetValueExA(key, "lastcall_app_id", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&app), sizeof(app));
    ::RegSetValueExA(key, "# of storageif", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&code), sizeof(code));
    ::RegSetValueExA(key, "msg of storageif", 0, REG_SZ, reinterpret_cast<const BYTE*>(message),
                     static_cast<DWORD>(std::strlen(message) + 1));
    ::ReleaseMutex(mutex);
    ::CloseHandle(mutex);
    ConfigText(key, "LOG_FLAG");
    ::RegCloseKey(key);
}

// What the media checks of a selection ask of the platform before the lone
// set is found, made directly, each once: the media switches; the hard
// disk's two other folders; the drive list, each drive's type and its
// folder; whether a token driver list is installed; the card module loaded,
// asked whether a card is there and released; and the report of the absent
// card. The library's own checks are not called, so that a slower one shows.
void ProbeMedia() {
    HKEY config = nullptr;
    if (::RegCreateKeyExA(HKEY_CURRENT_USER, kConfigKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &config,
                          nullptr) != ERROR_SUCCESS)
        return;
    ConfigText(config, "STATUS_BAR_ON");
    const bool removable = SwitchOn(config, "USE_DISKETTE"), floppy = SwitchOn(config, "USE_FLOPPY"),
               network = ConfigText(config, "USE_NETWORK") == "t", tokens = SwitchOn(config, "USE_PKCS11"),
               cards = SwitchOn(config, "USE_SMARTCARD");
    std::string cardModule = ConfigText(config, "IC_INTERFACE");
    ::RegCloseKey(config);

    for (std::uint32_t position : {4u, 1u}) ListFolder(CoreHome(TV_MEDIUM_HARDDISK, position));
    if (removable) {
        const DWORD drives = ::GetLogicalDrives();
        char windows[MAX_PATH] = {};
        ::GetWindowsDirectoryA(windows, MAX_PATH);
        for (char letter = floppy ? 'A' : 'C'; letter <= 'Z'; ++letter) {
            if (!(drives & (1u << (letter - 'A'))) || letter == windows[0]) continue;
            const char root[] = {letter, ':', '\\', 0};
            const UINT type = ::GetDriveTypeA(root);
            const bool wanted = type == DRIVE_REMOVABLE || type == DRIVE_FIXED || type == DRIVE_CDROM ||
                                (network && (type == DRIVE_REMOTE || type == DRIVE_UNKNOWN));
            if (wanted) ListFolder(CoreHome(TV_MEDIUM_REMOVABLE + static_cast<unsigned char>(letter), 0));
        }
    }
    if (tokens) {
        char system[MAX_PATH] = {};
        ::GetSystemDirectoryA(system, MAX_PATH);
        ::GetFileAttributesA((std::string(system) + "\\npki_pkcs11.cnf").c_str());
    }
    if (cards) {
        if (cardModule.empty()) cardModule = "TarvoIC.dll";
        int present = -1;
        if (HMODULE module = ::LoadLibraryA(cardModule.c_str())) {
            if (auto check = reinterpret_cast<scard_CheckCardExist_fn>(
                    reinterpret_cast<void*>(::GetProcAddress(module, "scard_CheckCardExist"))))
                present = check();
            if (auto cleanUp = reinterpret_cast<scard_CleanUp_fn>(
                    reinterpret_cast<void*>(::GetProcAddress(module, "scard_CleanUp"))))
                cleanUp();
            ::FreeLibrary(module);
        }
        if (present != 0) ReportDirectly(kNoCardCode, "no smart card is present");
    }
}

// What selecting a lone disk set with a given password needs at the least:
// probe the media, find the folder, list it, read the set's files, parse the
// certificate and prove the password on the key.
bool FloorSelect(const char* password, bool probe) {
    if (probe) ProbeMedia();
    const std::string folder = CoreHome(TV_MEDIUM_HARDDISK, 0);
    if (folder.empty()) return false;
    bool ok = false;
    for (const std::string& set : Folders(folder)) {
        ListFolder(set);
        unsigned char* certificate = nullptr;
        unsigned char* key = nullptr;
        unsigned long certificateLength = 0, keyLength = 0;
        if (tarvo::ReadWholeFile((set + "\\signCert.der").c_str(), &certificate, &certificateLength) != 0)
            continue;
        if (tarvo::ReadWholeFile((set + "\\signPri.key").c_str(), &key, &keyLength) == 0) {
            static CertificateInfo info;
            uint8_t plain[2048];
            uint32_t plainLength = sizeof(plain);
            KeyRandomInfo r{};
            ok = cert_ExtractSignCertificateInfo_Option(certificate, certificateLength, &info,
                                                        TV_CERTINFO_TEXTS) == 1 &&
                 cert_DecryptPriKey(key, keyLength, password, plain, &plainLength, &r) == 0;
            SecureZeroMemory(plain, sizeof(plain));
            tarvo::FreeFileBuffer(key);
        }
        tarvo::FreeFileBuffer(certificate);
    }
    return ok;
}

using CertifyAgainFn = int(__cdecl*)(const CertBlob*, const char*, CertBlob*);

constexpr char kSetFiles[][16] = {"signCert.der", "signPri.key", "kmCert.der", "kmPri.key"};

// Sets on the hard disk beside the lone one, numbered from `from`: the issued
// keys each time, the signing certificate certified again under the set's
// own DN, so that every set is distinct as a user's would be.
bool AddDiskSets(const SD_API_CONTEXT_NEW& issued, int from, int to) {
    auto certifyAgain = tarvo::test::StandinCall<CertifyAgainFn>("dev_CaCertifyAgain");
    tarvo::CAnsiString home;
    if (!certifyAgain || tarvo::HDCheck(home, TV_CA_OWN, 0, 0) != 0 || home.IsEmpty()) return false;
    const CertBlob source{issued.sign.certificateLength, const_cast<uint8_t*>(issued.sign.certificate)};
    for (int i = from; i < to; ++i) {
        char dn[128];
        std::snprintf(dn, sizeof(dn), "cn=행렬()R%04d,ou=personal4IB,o=Kestrelia,c=KR", i);
        CertBlob certificate{};
        if (certifyAgain(&source, dn, &certificate) != 0) return false;
        const std::string folder = std::string(home.GetBuffer()) + "\\" + dn;
        ::CreateDirectoryA(folder.c_str(), nullptr);
        const void* data[] = {certificate.data, issued.sign.privateKey, issued.km.certificate,
                              issued.km.privateKey};
        const uint32_t lengths[] = {certificate.length, issued.sign.privateKeyLength,
                                    issued.km.certificateLength, issued.km.privateKeyLength};
        bool ok = true;
        for (int f = 0; f < 4; ++f)
            ok =
                ok && tarvo::WriteWholeFile((folder + "\\" + kSetFiles[f]).c_str(), data[f], lengths[f]) == 0;
        cert_MemFree(certificate.data);
        if (!ok) return false;
    }
    return true;
}

// The rows of every set on the hard disk, as the selection list builds them:
// the scan, then each set read and its certificate parsed, filtered and
// ordered. Gives the number of rows.
int LibraryRows() {
    tarvo::CStatusBar progress;
    tarvo::CertEngineContext engine(nullptr, tarvo::kOpSelectOrMatch, tarvo::kScanHardDisk);
    tarvo::ScanningCertSetName(&progress, &engine, 0, nullptr);
    tarvo::CertRows rows(&progress);
    rows.Load(&engine, "");
    return rows.count();
}

// The same file listings and reads and the same two parses per set, made
// directly.
int FloorRows() {
    tarvo::CAnsiString home;
    if (tarvo::HDCheck(home, TV_CA_OWN, 0, 0) != 0 || home.IsEmpty()) return 0;
    tarvo::FileListNode* list = nullptr;
    tarvo::GetFileList(home.GetBuffer(), &list, 0);
    int count = 0;
    for (tarvo::FileListNode* entry = list; entry; entry = entry->next) {
        if (entry->kind != tarvo::kFileListFolder) continue;
        tarvo::FileListNode* files = nullptr;
        tarvo::GetFileList(entry->path, &files, 0);
        tarvo::FreeFileList(&files);
        unsigned char* data[4] = {};
        unsigned long lengths[4] = {};
        bool read = true;
        for (int f = 0; f < 4; ++f)
            read = tarvo::ReadWholeFile((std::string(entry->path) + "\\" + kSetFiles[f]).c_str(), &data[f],
                                        &lengths[f]) == 0 &&
                   read;
        static CertificateInfo info;
        std::memset(&info, 0, sizeof(info));
        if (read && cert_ExtractSignCertificateInfo_Option(data[0], lengths[0], &info, TV_CERTINFO_TEXTS) &&
            cert_ExtractSignCertificateInfoExtensionFlag(data[0], lengths[0], &info, 1,
                                                         TV_CERTEXT_KEY_USAGE | TV_CERTEXT_POLICIES))
            ++count;
        for (unsigned char* d : data)
            if (d) tarvo::FreeFileBuffer(d);
    }
    tarvo::FreeFileList(&list);
    return count;
}

} // namespace

int main() {
    // The library's insides linked in here answer as the loaded library does.
    tarvo::InstallLibraryUpcalls();
    tarvo::WriteConfigDword("STATUS_BAR_ON", 0);
    HMODULE library = ::LoadLibraryA("TarvoIF.dll");
    if (!library) {
        std::printf("TarvoIF.dll does not load\n");
        return 1;
    }
    auto get = [&](const char* name) { return reinterpret_cast<void*>(::GetProcAddress(library, name)); };
    auto select = reinterpret_cast<SelectFn>(get("tv_if_CertSetSelect"));
    auto init = reinterpret_cast<InitFn>(get("tv_if_cert_InitContextApp"));
    auto preset = reinterpret_cast<PresetFn>(get("tv_if_cert_preset_context"));
    auto sign = reinterpret_cast<SignFn>(get("tv_if_cert_SignData"));
    auto memFree = reinterpret_cast<MemFreeFn>(get("tv_if_cert_MemFree"));

    static SD_API_CONTEXT_NEW issued;
    if (tarvo::test::IssueSet(issued, "REF-BENCH", "cn=벤치()B001,ou=personal4IB,o=Kestrelia,c=KR") != 1) {
        std::printf("no set could be issued\n");
        return 1;
    }
    static CertKeySetBlock chosen;
    auto selectOnce = [&] {
        std::memset(&chosen, 0, sizeof(chosen));
        std::strcpy(reinterpret_cast<char*>(chosen.password.bytes), tarvo::test::kSetPassword);
        return select(&chosen) == 1;
    };
    if (!selectOnce()) {
        std::printf("the lone set was not selected\n");
        return 1;
    }

    bool met = true;
    std::printf("TarvoIF benchmark (progress window off)\n");
    met &= Report("selecting a lone set with a given password",
                  Measure(20, selectOnce, [] { return FloorSelect(tarvo::test::kSetPassword, true); }), 1.25);
    // For reading the figure: the same floor without the media probes.
    Report("  the same, floor without the media probes",
           Measure(20, selectOnce, [] { return FloorSelect(tarvo::test::kSetPassword, false); }), 0);

    static CryptoCoreContext library_core;
    std::memset(&library_core, 0, sizeof(library_core));
    init(&library_core, 0, 0);
    preset(&library_core, &chosen);
    static CertKeySetBlock floorSet;
    std::memcpy(&floorSet, &chosen, sizeof(floorSet));
    static CryptoCoreContext floor_core;
    tarvo::test::PointAt(floor_core, floorSet);
    const CertBlob data{static_cast<uint32_t>(std::strlen(kMessage)),
                        reinterpret_cast<uint8_t*>(const_cast<char*>(kMessage))};
    met &= Report("signing with a preset set",
                  Measure(
                      200,
                      [&] {
                          CertBlob out{};
                          const bool ok = sign(&library_core, nullptr, &data, &out) == 0;
                          memFree(out.data);
                          return ok;
                      },
                      [&] {
                          CertBlob out{};
                          const bool ok = cert_SignData(&floor_core, &data, &out, 0) == 0;
                          cert_MemFree(out.data);
                          return ok;
                      }),
                  1.05);

    std::printf("\nWhat repeated work leaves behind\n");
    // The library and the crypto core it loaded; blocks they hand each
    // other are taken and given back within the two.
    tarvo::test::WatchAllocations(library);
    if (HMODULE core = ::GetModuleHandleA("TarvoCM.dll")) tarvo::test::WatchAllocations(core);
    {
        // The heap count's own check: signatures left unfreed must show.
        std::vector<void*> kept;
        const long long before = bench::CountResources().heapBytes;
        for (int i = 0; i < 20; ++i) {
            CertBlob out{};
            if (sign(&library_core, nullptr, &data, &out) == 0) kept.push_back(out.data);
        }
        const long long held = bench::CountResources().heapBytes - before;
        for (void* p : kept) memFree(p);
        const bool seen = kept.size() == 20 && held >= 20 * 64;
        std::printf("%-46s %5d rounds  heap %+lld bytes  %s\n", "the count's check: signatures left unfreed",
                    20, held, seen ? "seen" : "NOT SEEN");
        met &= seen;
    }
    // Without a card the card module is released after every probe and
    // loaded again at the next; the stand-in module, built with this
    // toolchain, keeps a handle at each load, which is not the library's.
    // The counts below are taken with smart cards switched off.
    tarvo::WriteConfigText("USE_SMARTCARD", "f");
    const bool looking = tarvo::test::LookInFreedBlocksFor(tarvo::test::kSetPassword);
    met &= bench::ReportFlat("select and sign, 1,000 rounds", 1000, [&] {
        if (!selectOnce()) return false;
        static CryptoCoreContext core;
        std::memset(&core, 0, sizeof(core));
        CertBlob out{};
        const bool ok =
            init(&core, 0, 0) == 0 && preset(&core, &chosen) == 0 && sign(&core, nullptr, &data, &out) == 0;
        memFree(out.data);
        return ok;
    });
    {
        // The password went in as the host's text at every round; none of
        // the blocks the library or the core gave back may still hold it.
        const long blocks = tarvo::test::FreedBlocksWithSecret();
        tarvo::test::LookInFreedBlocksFor(nullptr);
        std::printf("%-46s %5d rounds  blocks %ld  %s\n", "  freed blocks that still held the password", 1000,
                    blocks,
                    !looking      ? "NOT LOOKED"
                    : blocks == 0 ? "none"
                                  : "FOUND");
        met &= looking && blocks == 0;
    }
    {
        tarvo::test::WindowCloser canceller;
        // A round counts when the closer met the window the round opened and
        // the export gave what a cancelled or closed window gives.
        auto opened = [&](const std::function<bool()> open) {
            return [&canceller, open] {
                const int before = canceller.closed();
                const bool answered = open();
                return answered && canceller.closed() > before;
            };
        };
        // Every kind of window gets the same warm-up: the platform's use of
        // GDI grows over the first windows of each kind (here still after a
        // hundred selection windows).
        constexpr int kWindowWarmUp = 200;
        auto window = [&](const char* work, const std::function<bool()>& open) {
            return bench::ReportFlat(work, 100, opened(open), kWindowWarmUp);
        };
        // The window always shows, even for the lone set.
        using ModeFn = int(__cdecl*)(int);
        auto dialogMode = reinterpret_cast<ModeFn>(get("tv_if_SetSelectDialogMode"));
        dialogMode(1);
        auto selectCancelled = [&] {
            std::memset(&chosen, 0, sizeof(chosen));
            return select(&chosen) == 0;
        };
        met &= window("the selection window opened and cancelled", selectCancelled);
        using OnOffFn = int(__cdecl*)(int);
        auto accessible = reinterpret_cast<OnOffFn>(get("tv_if_SetWebAccMode"));
        accessible(1);
        met &= window("  the same, the template for the keyboard alone", selectCancelled);
        accessible(0);
        dialogMode(0);
        using BlockFn = int(__cdecl*)(CertKeySetBlock*);
        using ContextFn = int(__cdecl*)(SD_API_CONTEXT_NEW*);
        using StorageFn = int(__cdecl*)(const char*, uint8_t, uint8_t*);
        using VoidFn = void(__cdecl*)();
        using LastErrorFn = int(__cdecl*)();
        auto changePassword = reinterpret_cast<BlockFn>(get("tv_if_CertManager_ChangePWD"));
        auto view = reinterpret_cast<ContextFn>(get("tv_if_ViewCertificate"));
        auto storage = reinterpret_cast<StorageFn>(get("tv_if_SelectStorage"));
        auto about = reinterpret_cast<VoidFn>(get("tv_if_About"));
        auto identify =
            reinterpret_cast<int(__cdecl*)(SD_API_CONTEXT_NEW*, const char*)>(get("tv_if_Identify"));
        auto issue = reinterpret_cast<BlockFn>(get("tv_if_CertManager_Issue"));
        auto lastError = reinterpret_cast<LastErrorFn>(get("tv_if_GetLastErrorCode"));
        constexpr int kCancelled = 2501;
        const std::pair<const char*, std::function<bool()>> dialogs[] = {
            {"the password prompt opened and cancelled",
             [&] {
                 static CertKeySetBlock unproven;
                 std::memcpy(&unproven, &floorSet, sizeof(unproven));
                 std::memset(unproven.password.bytes, 0, sizeof(unproven.password.bytes));
                 static CryptoCoreContext core;
                 std::memset(&core, 0, sizeof(core));
                 CertBlob out{};
                 const bool cancelled = init(&core, 0, 0) == 0 && preset(&core, &unproven) == 0 &&
                                        sign(&core, nullptr, &data, &out) != 0;
                 memFree(out.data);
                 return cancelled;
             }},
            {"the password change opened and cancelled",
             [&] {
                 static CertKeySetBlock block;
                 std::memcpy(&block, &floorSet, sizeof(block));
                 return changePassword(&block) == 0 && lastError() == kCancelled;
             }},
            {"the viewer opened and closed", [&] { return view(&issued) == 0; }},
            {"the storage choice opened and cancelled",
             [&] {
                 uint8_t medium = 0;
                 return storage(nullptr, 0, &medium) == -1 && lastError() == kCancelled;
             }},
            {"the about box opened and closed",
             [&] {
                 about();
                 return true;
             }},
            {"the registration number prompt, cancelled",
             [&] { return identify(&issued, nullptr) == 0 && lastError() == kCancelled; }},
            {"an issue's first dialog opened and cancelled",
             [&] {
                 static CertKeySetBlock block;
                 std::memset(&block, 0, sizeof(block));
                 return issue(&block) == 0 && lastError() == kCancelled;
             }},
        };
        for (const auto& [work, open] : dialogs) met &= window(work, open);
    }
    tarvo::WriteConfigText("USE_SMARTCARD", "t");
    selectOnce();

    // The rows of 100 sets, then of 1,000, the lone set among them.
    constexpr int kFewSets = 100, kManySets = 1000;
    Pair few{}, many{};
    for (auto [sets, figure] : {std::pair{kFewSets, &few}, std::pair{kManySets, &many}}) {
        if (!AddDiskSets(issued, sets == kFewSets ? 1 : kFewSets, sets)) {
            std::printf("the sets for the rows could not be made\n");
            return 1;
        }
        const int expected = sets;
        *figure = Measure(
            1, [&] { return LibraryRows() == expected; }, [&] { return FloorRows() == expected; }, kRounds);
    }
    met &= Report("building the rows of 1,000 sets on disk", many, 1.5);
    Report("  the same for 100 sets", few, 0);
    const double growth = few.library > 0 ? many.library / few.library : 0;
    const bool grew = few.library > 0 && growth <= 12;
    std::printf("%-46s %8.3f ms  100 sets %8.3f ms  ratio %5.3f  goal <= 12.00  %s\n",
                "  1,000 rows against 100", many.library * 1e3, few.library * 1e3, growth,
                grew ? "met" : "MISSED");
    met &= grew;
    ::FreeLibrary(library);
    // This platform's common dialog module, which the library imports, keeps
    // a mutex at each of its own loads; it stays loaded here, so that the
    // count is the library's and its stand-ins'.
    ::LoadLibraryA("comdlg32.dll");
    met &= bench::ReportFlat("loading and unloading the library, 100 times", 100, [] {
        HMODULE again = ::LoadLibraryA("TarvoIF.dll");
        if (!again) return false;
        // Counts from the first call on; what the start-up takes and the
        // unload gives back shows as a drop, not a growth.
        tarvo::test::WatchAllocations(again);
        using LastErrorFn = int(__cdecl*)();
        auto last = reinterpret_cast<LastErrorFn>(
            reinterpret_cast<void*>(::GetProcAddress(again, "tv_if_GetLastErrorCode")));
        if (last) last();
        return ::FreeLibrary(again) && !::GetModuleHandleA("TarvoIF.dll");
    });
    return met ? 0 : 2;
}
