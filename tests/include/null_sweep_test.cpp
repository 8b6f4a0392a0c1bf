// Every export called as a careless or hostile host might: each pointer in
// turn null; each buffer exactly its documented size with a no-access page
// right after it; records whose texts fill their fields without a
// terminator and whose lengths run past their fields or are no size at all;
// blobs {0, pointer} and {n, null}; 0, -1, INT_MIN and INT_MAX for each
// integer. A case passes when the call returns without a fault (a touch of a
// no-access page is a read or write past the buffer), and a result that
// reads as failure leaves a code in tv_if_GetLastErrorCode.
#include "tarvoif.h"

#include "foundation/seh_guard.h"
#include "tests/support/host.h"
#include "tests/support/window_closer.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

enum class Kind {
    kInteger,     // int or uint32_t
    kByte,        // uint8_t
    kLength,      // the length of the data argument before it
    kText,        // a terminated text the host gives
    kMutableText, // a terminated text the export overwrites
    kOutText,     // a text buffer of the documented size
    kOutBytes,    // a byte buffer whose capacity another argument gives
    kOutByte,     // one byte the export fills
    kOutPointer,  // a pointer the export fills
    kData,        // bytes the host gives, their length the next argument
    kInBlob,      // a CertBlob the host gives
    kOutBlob,     // a CertBlob the export fills
    kWord,        // a u32 or int the export reads or fills
    kWordList,    // u32 codes ended by 0
    kRecord,      // a record of its type's size
    kByValue,     // a record passed by value
    kReleased,    // what a release export takes: only null comes from a host here
    kWindow,      // a window handle
};

// Records whose fields the hostile fills know.
enum class RecordType { kPlain, kBlock, kContext, kCoreContext, kNode, kSignRequest, kSignResult, kRandom };

// How a result reads.
enum class Judge { kNone, kZeroIsSuccess, kOneIsSuccess, kMinusOneFails };

struct Param {
    Kind kind;
    std::size_t size;
    RecordType type = RecordType::kPlain;
};

struct Export {
    const char* name;
    Judge judge;
    std::vector<Param> params;
    std::intptr_t (*call)(FARPROC function, const std::uintptr_t* args);
};

const Export kExports[] = {
#include "null_sweep_cases.inc"
};

// A buffer that ends where a no-access page begins: any byte touched past
// it faults.
class Fenced {
public:
    explicit Fenced(std::size_t size) : size_(size) {
        const std::size_t page = 4096, pages = (size + page - 1) / page + 1;
        base_ = static_cast<unsigned char*>(
            ::VirtualAlloc(nullptr, pages * page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
        fence_ = base_ + (pages - 1) * page;
        DWORD old = 0;
        ::VirtualProtect(fence_, page, PAGE_NOACCESS, &old);
        data_ = fence_ - size;
    }
    ~Fenced() { ::VirtualFree(base_, 0, MEM_RELEASE); }
    Fenced(const Fenced&) = delete;
    Fenced& operator=(const Fenced&) = delete;
    unsigned char* data() const { return data_; }
    bool IsFence(const void* at) const {
        auto* p = static_cast<const unsigned char*>(at);
        return p >= fence_ && p < fence_ + 4096;
    }

private:
    std::size_t size_;
    unsigned char* base_ = nullptr;
    unsigned char* fence_ = nullptr;
    unsigned char* data_ = nullptr;
};

// The fenced buffers of one case, each named for the argument it serves.
class Arena {
public:
    unsigned char* Take(std::size_t size, int argument) {
        buffers_.push_back({std::make_unique<Fenced>(size), argument});
        return buffers_.back().fenced->data();
    }
    template <typename T> T* Record(int argument) { return reinterpret_cast<T*>(Take(sizeof(T), argument)); }
    // The argument whose fence was touched, or -1.
    int FenceOwner(const void* at) const {
        for (const auto& b : buffers_)
            if (b.fenced->IsFence(at)) return b.argument;
        return -1;
    }
    void Clear() { buffers_.clear(); }

private:
    struct Buffer {
        std::unique_ptr<Fenced> fenced;
        int argument;
    };
    std::vector<Buffer> buffers_;
};

template <std::size_t N> void Brim(char (&field)[N]) {
    std::memset(field, 'A', N);
}

// Every text of a block up to its last byte, no terminator.
void BrimTexts(CertKeySetBlock& b) {
    Brim(b.referenceNumber);
    Brim(b.authorisationCode);
    Brim(b.location);
    Brim(b.driverModule);
    Brim(b.subjectDn);
    Brim(b.cardPin);
    Brim(b.operationText);
    std::memset(b.password.bytes, 'A', sizeof b.password.bytes);
    std::memset(b.newPassword.bytes, 'A', sizeof b.newPassword.bytes);
}

void ShortTexts(CertKeySetBlock& b) {
    std::strcpy(b.location, "nowhere");
    std::strcpy(b.subjectDn, "cn=nobody,o=sweep,c=kr");
}

enum class Fill { kZero, kBytes, kBytesOnToken, kBytesOnUsim, kBrimTexts, kBrim, kNoSize };

// A record as a hostile host fills it. Pointers inside are left null: a
// wild pointer is the host's own fault, not the library's.
void FillRecord(unsigned char* at, std::size_t size, RecordType type, Fill fill) {
    const bool bytes = fill == Fill::kBytes || fill == Fill::kBytesOnToken || fill == Fill::kBytesOnUsim;
    std::memset(at, bytes ? 'A' : 0, size);
    if (fill == Fill::kZero) return;
    auto blocks = [&](auto each) {
        if (type == RecordType::kBlock) each(*reinterpret_cast<CertKeySetBlock*>(at));
        if (type == RecordType::kContext) {
            auto& c = *reinterpret_cast<SD_API_CONTEXT_NEW*>(at);
            each(c.sign);
            each(c.km);
            if (!bytes) c.keySetKind = TV_KEYSET_SIGN_ONLY;
        }
    };
    switch (type) {
    case RecordType::kBlock:
    case RecordType::kContext:
        blocks([&](CertKeySetBlock& b) {
            // Every byte set up to the record's end, on the token paths,
            // which read the driver's name before any length.
            if (fill == Fill::kBytesOnToken) b.medium = TV_MEDIUM_PKCS11;
            if (fill == Fill::kBytesOnUsim) b.medium = TV_MEDIUM_USIM;
            if (fill == Fill::kBrimTexts) {
                // Texts without an end, but lengths a set may have: the
                // texts are read on the paths past the length checks.
                BrimTexts(b);
                std::memset(b.password.bytes, 0, sizeof b.password.bytes);
                b.privateKeyLength = 16;
                b.certificateLength = 16;
            } else if (fill == Fill::kBrim) {
                BrimTexts(b);
                b.privateKeyLength = sizeof b.privateKey + 1;
                b.certificateLength = sizeof b.certificate + 1;
            } else if (fill == Fill::kNoSize) {
                ShortTexts(b);
                b.privateKeyLength = 0xFFFFFFFFu;
                b.certificateLength = 0xFFFFFFFFu;
            }
        });
        break;
    case RecordType::kCoreContext:
        reinterpret_cast<CryptoCoreContext*>(at)->set = nullptr;
        if (fill == Fill::kNoSize) reinterpret_cast<CryptoCoreContext*>(at)->sessionKeyLength = 0xFFFFFFFFu;
        break;
    case RecordType::kNode: {
        auto& n = *reinterpret_cast<CertSetNode*>(at);
        n.subjectDn = n.location = nullptr;
        n.previous = n.next = nullptr;
        break;
    }
    case RecordType::kSignRequest: {
        auto& r = *reinterpret_cast<PocketkeySignRequest*>(at);
        r.data = nullptr;
        r.optionalText2 = nullptr;
        if (fill == Fill::kNoSize) r.dataLength = 0xFFFFFFFFu;
        break;
    }
    case RecordType::kSignResult:
        reinterpret_cast<PocketkeySignResult*>(at)->signedText = nullptr;
        break;
    case RecordType::kRandom:
        if (fill == Fill::kNoSize) reinterpret_cast<KeyRandomInfo*>(at)->length = 0xFFFFFFFFu;
        if (fill == Fill::kBrim) reinterpret_cast<KeyRandomInfo*>(at)->length = sizeof(KeyRandomInfo::r) + 1;
        break;
    case RecordType::kPlain:
        break;
    }
}

constexpr std::size_t kDataSize = 64;
constexpr std::size_t kLongText = 4095;

struct Variant {
    std::string label;
    std::function<std::uintptr_t(Arena&, int)> make;
};

std::uintptr_t Word(std::uint64_t value) {
    return static_cast<std::uintptr_t>(value);
}

std::uintptr_t Text(Arena& arena, int arg, std::size_t length) {
    char* text = reinterpret_cast<char*>(arena.Take(length + 1, arg));
    std::memset(text, 'A', length);
    text[length] = '\0';
    return reinterpret_cast<std::uintptr_t>(text);
}

std::uintptr_t Blob(Arena& arena, int arg, std::uint32_t length, bool withData) {
    auto* blob = arena.Record<CertBlob>(arg);
    blob->length = length;
    blob->data = nullptr;
    if (withData) {
        blob->data = arena.Take(kDataSize, arg);
        std::memset(blob->data, 'A', kDataSize);
    }
    return reinterpret_cast<std::uintptr_t>(blob);
}

// The first variant of each argument is the one every other argument's
// cases are run with.
std::vector<Variant> VariantsOf(const Param& p) {
    std::vector<Variant> v;
    auto null = [](Arena&, int) { return std::uintptr_t{0}; };
    auto fenced = [size = p.size](Arena& a, int arg) {
        return reinterpret_cast<std::uintptr_t>(a.Take(size, arg));
    };
    switch (p.kind) {
    case Kind::kInteger:
        for (std::int64_t value :
             {0LL, -1LL, static_cast<long long>(INT_MIN), static_cast<long long>(INT_MAX)})
            v.push_back({std::to_string(value), [value](Arena&, int) { return Word(value); }});
        break;
    case Kind::kByte:
        for (unsigned value : {0u, 0xFFu, 0x80u, 0x7Fu})
            v.push_back({std::to_string(value), [value](Arena&, int) { return Word(value); }});
        break;
    case Kind::kLength:
        for (std::uint64_t value : {std::uint64_t{kDataSize}, std::uint64_t{0}, std::uint64_t{INT_MAX},
                                    std::uint64_t{0x80000000u}, std::uint64_t{0xFFFFFFFFu}})
            v.push_back({"length " + std::to_string(value), [value](Arena&, int) { return Word(value); }});
        break;
    case Kind::kText:
    case Kind::kMutableText:
        v.push_back({"short", [](Arena& a, int arg) { return Text(a, arg, 10); }});
        v.push_back({"empty", [](Arena& a, int arg) { return Text(a, arg, 0); }});
        v.push_back({"null", null});
        v.push_back({"long", [](Arena& a, int arg) { return Text(a, arg, kLongText); }});
        break;
    case Kind::kOutText:
    case Kind::kOutBytes:
    case Kind::kOutByte:
    case Kind::kOutPointer:
    case Kind::kOutBlob:
        v.push_back({"fenced " + std::to_string(p.size), fenced});
        v.push_back({"null", null});
        break;
    case Kind::kData:
        v.push_back({"data", [](Arena& a, int arg) {
                         unsigned char* d = a.Take(kDataSize, arg);
                         std::memset(d, 'A', kDataSize);
                         return reinterpret_cast<std::uintptr_t>(d);
                     }});
        v.push_back({"null", null});
        break;
    case Kind::kInBlob:
        v.push_back({"{64, data}", [](Arena& a, int arg) { return Blob(a, arg, kDataSize, true); }});
        v.push_back({"null", null});
        v.push_back({"{0, data}", [](Arena& a, int arg) { return Blob(a, arg, 0, true); }});
        v.push_back({"{64, null}", [](Arena& a, int arg) { return Blob(a, arg, kDataSize, false); }});
        v.push_back({"{INT_MAX, data}", [](Arena& a, int arg) { return Blob(a, arg, INT_MAX, true); }});
        v.push_back(
            {"{0xFFFFFFFF, data}", [](Arena& a, int arg) { return Blob(a, arg, 0xFFFFFFFFu, true); }});
        break;
    case Kind::kWord:
        for (std::uint32_t value : {std::uint32_t{kDataSize}, 0u, 0xFFFFFFFFu})
            v.push_back({"*" + std::to_string(value), [value](Arena& a, int arg) {
                             auto* w = a.Record<std::uint32_t>(arg);
                             *w = value;
                             return reinterpret_cast<std::uintptr_t>(w);
                         }});
        v.push_back({"null", null});
        break;
    case Kind::kWordList:
        v.push_back(
            {"{0}", [](Arena& a, int arg) { return reinterpret_cast<std::uintptr_t>(a.Take(4, arg)); }});
        v.push_back({"null", null});
        // Nine codes, the most the list holds, and no end.
        v.push_back({"nine codes, no end", [](Arena& a, int arg) {
                         auto* codes = reinterpret_cast<std::uint32_t*>(a.Take(9 * 4, arg));
                         for (int i = 0; i < 9; ++i) codes[i] = TV_MEDIUM_HARDDISK;
                         return reinterpret_cast<std::uintptr_t>(codes);
                     }});
        break;
    case Kind::kRecord:
    case Kind::kByValue: {
        const std::size_t size = p.size;
        const RecordType type = p.type;
        auto filled = [size, type](Fill fill) {
            return [size, type, fill](Arena& a, int arg) {
                unsigned char* at = a.Take(size, arg);
                FillRecord(at, size, type, fill);
                return reinterpret_cast<std::uintptr_t>(at);
            };
        };
        v.push_back({"zeroed " + std::to_string(size), filled(Fill::kZero)});
        if (p.kind == Kind::kRecord) v.push_back({"null", null});
        v.push_back({"bytes 'A'", filled(Fill::kBytes)});
        if (type == RecordType::kBlock || type == RecordType::kContext || type == RecordType::kRandom) {
            if (type != RecordType::kRandom) {
                v.push_back({"bytes 'A' on a token", filled(Fill::kBytesOnToken)});
                v.push_back({"bytes 'A' on a USIM", filled(Fill::kBytesOnUsim)});
                v.push_back({"texts to the brim", filled(Fill::kBrimTexts)});
            }
            v.push_back({"texts to the brim, lengths past their fields", filled(Fill::kBrim)});
            v.push_back({"lengths 0xFFFFFFFF", filled(Fill::kNoSize)});
        }
        if (type == RecordType::kCoreContext || type == RecordType::kSignRequest)
            v.push_back({"length 0xFFFFFFFF", filled(Fill::kNoSize)});
        break;
    }
    case Kind::kReleased:
        v.push_back({"null", null});
        break;
    case Kind::kWindow:
        v.push_back({"null", null});
        v.push_back({"no window", [](Arena&, int) { return std::uintptr_t{0x12345678}; }});
        break;
    }
    return v;
}

bool IsFailure(Judge judge, std::intptr_t result) {
    switch (judge) {
    case Judge::kZeroIsSuccess:
        return result != 0;
    case Judge::kOneIsSuccess:
        return result != 1;
    case Judge::kMinusOneFails:
        return result == -1;
    case Judge::kNone:
        return false;
    }
    return false;
}

// The error report a host reads back (under AppDataLow from Vista on):
// emptied before each case, so that a code afterwards is the case's own.
void ForgetLastReport() {
    for (const char* path :
         {"Software\\Kestrelia\\Error Report", "Software\\AppDataLow\\Kestrelia\\Error Report"}) {
        HKEY key = nullptr;
        if (::RegOpenKeyExA(HKEY_CURRENT_USER, path, 0, KEY_SET_VALUE | KEY_QUERY_VALUE, &key) !=
            ERROR_SUCCESS)
            continue;
        // The last reporter and every reporter's code ("# of <component>").
        std::vector<std::string> names{"lastcall_app_id"};
        char name[256];
        for (DWORD i = 0;; ++i) {
            DWORD length = sizeof name;
            if (::RegEnumValueA(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
                break;
            if (std::strncmp(name, "# of ", 5) == 0) names.emplace_back(name);
        }
        for (const std::string& n : names) ::RegDeleteValueA(key, n.c_str());
        ::RegCloseKey(key);
    }
}

// The names the DLL's export table holds.
std::vector<std::string> ExportedNames(HMODULE module) {
    auto* base = reinterpret_cast<const unsigned char*>(module);
    auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    auto* exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + dir.VirtualAddress);
    auto* names = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
    std::vector<std::string> out;
    for (DWORD i = 0; i < exports->NumberOfNames; ++i)
        out.emplace_back(reinterpret_cast<const char*>(base + names[i]));
    return out;
}

// A case that does not return in time hangs the host: the run ends there.
class Watchdog {
public:
    static constexpr DWORD kCaseBoundMs = 60000;
    Watchdog() : thread_(::CreateThread(nullptr, 0, &Watchdog::Run, this, 0, nullptr)) {}
    ~Watchdog() {
        stop_ = true;
        ::WaitForSingleObject(thread_, INFINITE);
        ::CloseHandle(thread_);
    }
    void Start(const std::string& name) {
        name_ = name;
        started_ = ::GetTickCount();
        running_ = true;
    }
    void Stop() { running_ = false; }

private:
    static DWORD WINAPI Run(void* self) {
        auto* w = static_cast<Watchdog*>(self);
        while (!w->stop_) {
            ::Sleep(500);
            if (w->running_ && ::GetTickCount() - w->started_ > kCaseBoundMs) {
                std::printf("HANG: %s did not return in %lu ms\n", w->name_.c_str(), kCaseBoundMs);
                std::fflush(stdout);
                ::ExitProcess(4);
            }
        }
        return 0;
    }
    std::string name_;
    volatile DWORD started_ = 0;
    volatile bool running_ = false;
    volatile bool stop_ = false;
    HANDLE thread_;
};

// Where the last fault of a guarded case happened.
void* LastFaultAddress = nullptr;
void* LastFaultAt = nullptr;
LONG CALLBACK NoteFault(EXCEPTION_POINTERS* e) {
    if (e->ExceptionRecord->ExceptionCode == EXCEPTION_ACCESS_VIOLATION) {
        LastFaultAt = e->ExceptionRecord->ExceptionAddress;
        LastFaultAddress = reinterpret_cast<void*>(e->ExceptionRecord->ExceptionInformation[1]);
    }
    return EXCEPTION_CONTINUE_SEARCH;
}

std::string ModuleOf(void* at) {
    HMODULE module = nullptr;
    char name[MAX_PATH] = "?";
    if (::GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                 GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                             static_cast<LPCSTR>(at), &module))
        ::GetModuleFileNameA(module, name, sizeof name);
    char text[MAX_PATH + 32];
    std::snprintf(text, sizeof text, "%s+0x%lx",
                  std::strrchr(name, '\\') ? std::strrchr(name, '\\') + 1 : name,
                  static_cast<unsigned long>(static_cast<char*>(at) - reinterpret_cast<char*>(module)));
    return text;
}

struct Case {
    const Export* e;
    int argument; // -1: every argument at its first variant
    std::size_t variant;
};

std::string CaseName(const Case& c, const std::vector<std::vector<Variant>>& variants) {
    std::string name = c.e->name;
    if (c.argument >= 0)
        name += " arg " + std::to_string(c.argument) + " " + variants[c.argument][c.variant].label;
    return name;
}

TEST(HostSweep, EveryExportMeetsAHostileHostAndLeavesItRunning) {
    const char* from = std::getenv("TARVO_SWEEP_FROM"); // start at this export when chasing one
    tarvo::test::LoadedLibrary library;
    ASSERT_TRUE(library.loaded());
    auto lastCode = library.Get<int(__cdecl*)()>("tv_if_GetLastErrorCode");
    ASSERT_NE(lastCode, nullptr);

    // Every tv_if_ name the DLL exports has cases, and every declared one is exported.
    std::set<std::string> declared;
    for (const Export& e : kExports) declared.insert(e.name);
    for (const std::string& name : ExportedNames(library.handle()))
        if (name.rfind("tv_if_", 0) == 0) {
            EXPECT_TRUE(declared.count(name)) << name << " is exported without cases";
        }
    for (const Export& e : kExports)
        EXPECT_NE(::GetProcAddress(library.handle(), e.name), nullptr)
            << e.name << " is declared but not exported";

    ForgetLastReport();
    ASSERT_EQ(lastCode(), 0) << "the error report cannot be emptied";
    PVOID noter = ::AddVectoredExceptionHandler(1, &NoteFault);
    std::vector<std::string> faults, uncoded;
    int cases = 0;
    {
        tarvo::test::WindowCloser closer(50);
        Watchdog watchdog;
        Arena arena;
        for (const Export& e : kExports) {
            if (from && *from) {
                if (std::strcmp(from, e.name) != 0) continue;
                from = nullptr;
            }
            FARPROC f = ::GetProcAddress(library.handle(), e.name);
            if (!f) continue;
            std::vector<std::vector<Variant>> variants;
            for (const Param& p : e.params) variants.push_back(VariantsOf(p));
            std::vector<Case> run{{&e, -1, 0}};
            for (std::size_t a = 0; a < variants.size(); ++a)
                for (std::size_t v = 1; v < variants[a].size(); ++v)
                    run.push_back({&e, static_cast<int>(a), v});
            for (const Case& c : run) {
                const std::string name = CaseName(c, variants);
                std::printf("%s\n", name.c_str());
                std::fflush(stdout);
                std::uintptr_t args[20] = {};
                for (std::size_t a = 0; a < variants.size(); ++a) {
                    const std::size_t v = static_cast<int>(a) == c.argument ? c.variant : 0;
                    args[a] = variants[a][v].make(arena, static_cast<int>(a));
                }
                ForgetLastReport();
                std::intptr_t result = 0;
                LastFaultAddress = LastFaultAt = nullptr;
                auto call = [&] { result = e.call(f, args); };
                watchdog.Start(name);
                const bool returned = tarvo::RunGuarded(call);
                watchdog.Stop();
                ++cases;
                if (!returned) {
                    const int owner = arena.FenceOwner(LastFaultAddress);
                    std::string what = name + ": fault at " + (LastFaultAt ? ModuleOf(LastFaultAt) : "?");
                    if (owner >= 0) what += ", touching past argument " + std::to_string(owner);
                    faults.push_back(what);
                    std::printf("FAULT %s\n", what.c_str());
                } else if (IsFailure(e.judge, result) && lastCode() == 0) {
                    uncoded.push_back(name + ": " + std::to_string(result) + " without a code");
                    std::printf("NO CODE %s\n", uncoded.back().c_str());
                }
                arena.Clear();
            }
        }
        std::printf("%d cases, %d windows closed on the way\n", cases, closer.closed());
    }
    ::RemoveVectoredExceptionHandler(noter);
    for (const std::string& f : faults) ADD_FAILURE() << f;
    for (const std::string& u : uncoded) ADD_FAILURE() << u;
    ::Sleep(300);
    EXPECT_TRUE(tarvo::test::VisibleProcessWindows().empty()) << "a window outlived its call";
}

} // namespace
