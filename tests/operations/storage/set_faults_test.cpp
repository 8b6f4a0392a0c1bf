// Every export that writes a set, with the disk failing. A clean run counts
// the file calls of the library and of the modules it loaded; then each call
// in turn fails (access denied, disk full, sharing violation) in a run of its
// own. After every run: a failure is reported with a code; each set that was
// there before is still there whole and signs; for a replace, exactly one of
// the old and the new set is whole; no key is left without its certificate,
// no set with one pair under another password than the other. Each whole
// set found signs a message, which the host's openssl checks afterwards.
//
// ctest fails a spread of the calls; TARVO_FAULTS_ALL=1 (make faults) fails
// every one, TARVO_FAULT_AT=k only call k, with the library's log in the run
// folder. Each scenario prints its line of the table: calls of a clean run,
// runs, lost or corrupted sets, half sets, successes that were not, failures
// without a code, left-overs that are no set, dialogs answered.
#include <gtest/gtest.h>

#include <windows.h>
#include <shlobj.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/ansi_string.h"
#include "foundation/files.h"
#include "tests/support/config.h"
#include "media/disk/disk_checks.h"
#include "tarvoif.h"
#include "tests/media/media_fixture.h"
#include "tests/standins/core_fixture.h"
#include "tests/support/file_faults.h"
#include "tests/support/host_suite.h"
#include "tests/support/window_closer.h"

namespace tarvo::test {
namespace {

using Bytes = std::vector<uint8_t>;

constexpr char kDn[] = "cn=Fault Holder()F001,ou=personal4IB,o=Kestrelia,c=KR";
constexpr char kNewPassword[] = "Changed#2026pw";
constexpr char kContent[] = "the host's message";
constexpr uint8_t kDriveE = TV_MEDIUM_REMOVABLE + 'E';
const char* const kPasswords[] = {kSetPassword, kNewPassword};
constexpr int kMarkCode = 3;
// A set found whole under a certificate no test made.
constexpr int kRenewed = 10;

std::string CaFolder(uint32_t medium) {
    CAnsiString folder;
    CheckMediaByType(folder, medium, TV_CA_OWN, 0);
    return folder.GetBuffer() ? folder.GetBuffer() : "";
}

// The names in a folder, folders marked with a trailing backslash.
std::vector<std::string> Entries(const std::string& folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE find = ::FindFirstFileA((folder + "\\*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return names;
    do {
        const std::string name = found.cFileName;
        if (name == "." || name == "..") continue;
        names.push_back(name + ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? "\\" : ""));
    } while (::FindNextFileA(find, &found));
    ::FindClose(find);
    return names;
}

// A set as a medium holds it: the four items, each empty when missing.
struct Items {
    Bytes signCert, signKey, kmCert, kmKey;
};

Bytes Of(const uint8_t* data, uint32_t length) {
    return Bytes(data, data + length);
}

// Where a set is kept, and the files there that belong to it.
struct Place {
    std::string name;
    std::string folder;      // the set's folder or map
    std::string files[4];    // sign certificate, sign key, km certificate, km key
    std::string debrisUnder; // a folder whose other entries are left-overs

    Items Read() const {
        Items items;
        Bytes* fields[] = {&items.signCert, &items.signKey, &items.kmCert, &items.kmKey};
        for (int i = 0; i < 4; ++i) *fields[i] = ReadFileBytes(folder + "\\" + files[i]);
        return items;
    }
    void Write(const Items& items) const {
        const Bytes* fields[] = {&items.signCert, &items.signKey, &items.kmCert, &items.kmKey};
        for (int i = 0; i < 4; ++i) {
            if (fields[i]->empty()) continue;
            const std::string path = folder + "\\" + files[i];
            MakeDirectoryTree(path.substr(0, path.rfind('\\')).c_str());
            ASSERT_TRUE(WriteFileBytes(path, fields[i]->data(), fields[i]->size()));
        }
    }
};

Place DiskPlace(const char* name, uint32_t medium) {
    const std::string ca = CaFolder(medium);
    return Place{name, ca + "\\" + kDn, {"signCert.der", "signPri.key", "kmCert.der", "kmPri.key"}, ca};
}
Place CardPlace() {
    const std::string card = LocalAppData() + "\\TarvoIC";
    return Place{"card", card, {"map00\\signcert", "map00\\signkey", "map01\\kmcert", "map01\\kmkey"}, ""};
}
Place KeyPlace(int map) {
    char name[16];
    std::snprintf(name, sizeof name, "map%02d", map);
    const std::string folder = LocalAppData() + "\\UsbKey\\" + name;
    return Place{std::string("usb key ") + name, folder, {"signcert", "signkey", "kmcert", "kmkey"}, ""};
}

// What a place holds after a run.
enum class Held { Absent, Whole, Half, Corrupt };
struct Found {
    Held held = Held::Absent;
    int set = -1;      // which known set
    int password = -1; // under which password
    bool km = false;   // with its key-management pair
};

struct Known {
    Items items;
    Bytes plainSign, plainKm;
};

Bytes Plain(const Bytes& key, const char* password) {
    uint8_t plain[1536];
    uint32_t length = sizeof plain;
    KeyRandomInfo r{};
    if (key.empty() ||
        cert_DecryptPriKey(key.data(), static_cast<uint32_t>(key.size()), password, plain, &length, &r) != 0)
        return {};
    return Bytes(plain, plain + length);
}

Found Judge(const Items& items, const std::vector<Known>& known) {
    Found f;
    const bool sc = !items.signCert.empty(), sk = !items.signKey.empty(), kc = !items.kmCert.empty(),
               kk = !items.kmKey.empty();
    if (!sc && !sk && !kc && !kk) return f;
    // A key without its certificate, or a pair cut in two beside a whole one.
    if ((sk && !sc) || (kk && !kc) || (kc != kk) || !sc || !sk) {
        f.held = (!sk && !kk) ? Held::Absent : Held::Half;
        return f;
    }
    f.held = Held::Corrupt;
    for (std::size_t s = 0; s < known.size(); ++s) {
        if (items.signCert != known[s].items.signCert) continue;
        for (int p = 0; p < 2; ++p) {
            if (Plain(items.signKey, kPasswords[p]) != known[s].plainSign) continue;
            if (kc && (items.kmCert != known[s].items.kmCert ||
                       Plain(items.kmKey, kPasswords[p]) != known[s].plainKm))
                return f;
            return Found{Held::Whole, static_cast<int>(s), p, kc};
        }
    }
    // A certificate the run made (a renewal): the key opens under a known
    // password; whether it is the certificate's key, signing shows.
    for (int p = 0; p < 2; ++p) {
        if (Plain(items.signKey, kPasswords[p]).empty()) continue;
        if (kc && Plain(items.kmKey, kPasswords[p]).empty()) return f;
        return Found{Held::Whole, kRenewed, p, kc};
    }
    return f;
}

// What a place should hold: a known set under a password (-1 any), with or
// without its key-management pair; set -1 is nothing.
struct Want {
    int set;
    int password = 0;
    bool km = true;
};
bool Meets(const Found& f, const Want& w) {
    if (w.set < 0) return f.held == Held::Absent;
    return f.held == Held::Whole && f.set == w.set && (w.password < 0 || f.password == w.password) &&
           f.km == w.km;
}

std::string Describe(const Found& f) {
    static const char* const held[] = {"absent", "whole", "half", "corrupt"};
    return std::string(" (") + held[static_cast<int>(f.held)] + " set " + std::to_string(f.set) +
           " password " + std::to_string(f.password) + (f.km ? " with" : " without") +
           " its key-management pair)";
}

struct Check {
    Place place;
    std::vector<Want> before; // laid out before the run (empty: nothing)
    Want success;
    std::vector<Want> failure; // any of them
};

struct Scenario {
    const char* name;
    std::vector<Check> checks;
    std::function<bool()> call;   // true when the export reports success
    bool freshOldSet = false;     // each run starts from an old set of its own
    const char* spared = nullptr; // a module whose file calls do not fail
    long spread = 16;             // calls failed in ctest's run, about
};

struct Tally {
    long calls = 0, runs = 0, lost = 0, half = 0, falseSuccess = 0, noCode = 0, debris = 0, signatures = 0;
};

class SetFaults : public HostSuite {
protected:
    static void SetUpTestSuite() {
        HostSuite::SetUpTestSuite();
        SetConfig("USE_SMARTCARD", "t");
        SetConfig("USE_MISCMEDIA", "t");
        SetConfig("STATUS_BAR_ON", "0");
        SetCard("new");
        SetUsbKey(true);
        UseUsbModule("rozarizida.dll");
        auto a = NewHostSet(), b = NewHostSet();
        ASSERT_EQ(IssueSet(*a, "REF-F001", kDn), 1);
        ASSERT_EQ(IssueSet(*b, "REF-F002", kDn), 1);
        known_.resize(2);
        contexts_.resize(2);
        Keep(kOldSet, *a);
        Keep(kNewSet, *b);
        ASSERT_NE(known_[0].items.signCert, known_[1].items.signCert);
        ASSERT_FALSE(known_[1].items.kmCert.empty()) << "the sets carry a key-management pair";
        ASSERT_GT(WatchFileCalls(library_->handle()), 0);
        ASSERT_GT(WatchFileCalls(::GetModuleHandleA("TarvoCM.dll")), 0);
        every_ = std::getenv("TARVO_FAULTS_ALL") != nullptr;
    }

    static constexpr int kOldSet = 0, kNewSet = 1;
    static void Keep(int which, const SD_API_CONTEXT_NEW& set) {
        Known k;
        k.items = {Of(set.sign.certificate, set.sign.certificateLength),
                   Of(set.sign.privateKey, set.sign.privateKeyLength),
                   Of(set.km.certificate, set.km.certificateLength),
                   Of(set.km.privateKey, set.km.privateKeyLength)};
        k.plainSign = Plain(k.items.signKey, kSetPassword);
        k.plainKm = Plain(k.items.kmKey, kSetPassword);
        ASSERT_FALSE(k.plainSign.empty());
        known_[which] = k;
        contexts_[which] = set;
    }
    // A new old set: the authority renews a certificate once.
    static void IssueOldSet() {
        static int issued = 0;
        const std::string reference = "REF-FR" + std::to_string(++issued);
        auto set = NewHostSet();
        ASSERT_EQ(IssueSet(*set, reference.c_str(), kDn), 1);
        Keep(kOldSet, *set);
    }

    // The set as a host hands it over, on a medium.
    static HostSet Context(int set, uint8_t medium, const char* location = kDn) {
        auto context = NewHostSet(contexts_[set]);
        context->sign.medium = medium;
        context->caId = TV_CA_OWN;
        context->position = 0;
        std::memset(context->sign.location, 0, sizeof context->sign.location);
        std::strcpy(context->sign.location, location);
        std::strcpy(context->sign.subjectDn, kDn);
        std::strcpy(context->sign.cardPin, kCardPin);
        SetPassword(context->sign.password, kSetPassword);
        SetPassword(context->km.password, kSetPassword);
        return context;
    }

    static void ClearAll() {
        RemoveTree(CaFolder(TV_MEDIUM_HARDDISK));
        RemoveTree(CaFolder(kDriveE));
        ClearStandinMedia();
        ::CreateDirectoryA(CaFolder(TV_MEDIUM_HARDDISK).c_str(), nullptr);
    }

    static void LayOut(const Scenario& s) {
        ClearAll();
        for (const Check& c : s.checks) {
            for (const Want& w : c.before) {
                Items items = known_[w.set].items;
                if (!w.km) items.kmCert.clear(), items.kmKey.clear();
                c.place.Write(items);
            }
        }
    }

    // Signs with a set found whole, for openssl to check afterwards.
    static bool Signs(const Items& items, int password, const std::string& file) {
        CertKeySetBlock block;
        std::memset(&block, 0, sizeof block);
        std::memcpy(block.certificate, items.signCert.data(), items.signCert.size());
        block.certificateLength = static_cast<uint32_t>(items.signCert.size());
        std::memcpy(block.privateKey, items.signKey.data(), items.signKey.size());
        block.privateKeyLength = static_cast<uint32_t>(items.signKey.size());
        SetPassword(block.password, kPasswords[password]);
        CryptoCoreContext core;
        std::memset(&core, 0, sizeof core);
        PointAt(core, block);
        const CertBlob data{static_cast<uint32_t>(std::strlen(kContent)),
                            reinterpret_cast<uint8_t*>(const_cast<char*>(kContent))};
        CertBlob out{};
        if (cert_SignData(&core, &data, &out, 0) != 0 || !out.data) return false;
        // The signature carries the certificate: it verifies only when the
        // key is the certificate's.
        CryptoCoreContext checker;
        std::memset(&checker, 0, sizeof checker);
        cert_InitContextApp(&checker, 0, 0);
        CertBlob content{};
        const bool verified = cert_VerifySignedData(&checker, &out, &content) == 0 &&
                              content.length == std::strlen(kContent) &&
                              std::memcmp(content.data, kContent, content.length) == 0;
        if (content.data) cert_MemFree(content.data);
        const bool saved = verified && WriteFileBytes(RunFolder() + "\\" + file, out.data, out.length);
        cert_MemFree(out.data);
        return saved;
    }

    static long Debris(const Scenario& s) {
        long left = 0;
        for (const Check& c : s.checks) {
            if (!c.place.debrisUnder.empty())
                for (const std::string& e : Entries(c.place.debrisUnder))
                    if (e != std::string(kDn) + "\\") ++left;
            for (const std::string& e : Entries(c.place.folder))
                if (e.find(".tv") != std::string::npos) ++left;
        }
        return left;
    }

    // One run with call k failing (0: none). Adds to the tally; gives the
    // calls the run made.
    static long Run(const Scenario& s, long k, Tally& tally, std::string& notes) {
        if (s.freshOldSet) IssueOldSet();
        LayOut(s);
        FailFileCall(k);
        // No export clears the code; a refused null leaves 3, which none of
        // these calls gives on its own: a failure that leaves 3 left none.
        HOST_EXPORT(tv_if_RemoveFromMedia)(nullptr);
        const bool ok = s.call();
        const long made = FileCallsMade();
        const std::string failedCall = FailedFileCall();
        FailFileCall(0);
        const int code = LastCode();
        ++tally.runs;
        auto note = [&](const char* what, const std::string& where) {
            if (notes.size() < 4000)
                notes += "  k=" + std::to_string(k) + " " + failedCall + ": " + what + " at " + where +
                         (ok ? ", reported as success" : ", code " + std::to_string(code)) + "\n";
        };
        if (!ok && (code == 0 || code == kMarkCode))
            ++tally.noCode, note("failure without a code", "the export");
        for (const Check& c : s.checks) {
            const Items items = c.place.Read();
            const Found f = Judge(items, known_);
            if (f.held == Held::Half) ++tally.half, note("half set", c.place.name);
            // Certificates without any key: no set, but something left.
            if (f.held == Held::Absent && !(items.signCert.empty() && items.kmCert.empty())) ++tally.debris;
            if (ok && !Meets(f, c.success))
                ++tally.falseSuccess, note("success, but not the new state", c.place.name + Describe(f));
            if (!ok) {
                bool met = false;
                for (const Want& w : c.failure) met = met || Meets(f, w);
                if (!met && f.held != Held::Half)
                    ++tally.lost, note("lost or corrupted set", c.place.name + Describe(f));
            }
            if (f.held == Held::Whole) {
                // One file per signature of the whole program, for openssl.
                static long made = 0;
                const std::string file = "signed-" + std::to_string(++made) + ".der";
                if (Signs(items, f.password, file))
                    ++tally.signatures;
                else
                    ++tally.lost, note("a set whose key does not sign for its certificate", c.place.name);
            }
        }
        tally.debris += Debris(s);
        return made;
    }

    static void Sweep(const Scenario& s) {
        // A dialog nobody scripted (a message a failure shows) is answered
        // as a user pressing Escape would.
        WindowCloser closer(50);
        SpareFileCallsOf(s.spared);
        // Fresh old sets stand in for the old one only while this sweep runs:
        // a reissue revokes each.
        const Known keptOld = known_[kOldSet];
        const SD_API_CONTEXT_NEW keptContext = contexts_[kOldSet];
        Tally tally;
        std::string notes;
        const long calls = Run(s, 0, tally, notes);
        if (!notes.empty())
            for (const Check& c : s.checks) {
                const Items i = c.place.Read();
                notes += "  " + c.place.name + ": sizes " + std::to_string(i.signCert.size()) + " " +
                         std::to_string(i.signKey.size()) + " " + std::to_string(i.kmCert.size()) + " " +
                         std::to_string(i.kmKey.size()) + ", code " + std::to_string(LastCode()) + "\n";
            }
        ASSERT_TRUE(notes.empty()) << s.name << ", clean run:\n" << notes;
        tally = Tally{};
        tally.calls = calls;
        if (const char* one = std::getenv("TARVO_FAULT_AT")) {
            // One call, to look at: the library's reports go to the run's log.
            LogReportsTo(RunFolder() + "\\faults.log");
            Run(s, std::atol(one), tally, notes);
        } else {
            // A spread of the calls, the first and the last among them.
            const long step = every_ ? 1 : (calls > s.spread ? calls / s.spread : 1);
            for (long k = 1; k <= calls; k += step) Run(s, k, tally, notes);
            if (!every_ && (calls - 1) % step != 0) Run(s, calls, tally, notes);
        }
        SpareFileCallsOf(nullptr);
        known_[kOldSet] = keptOld;
        contexts_[kOldSet] = keptContext;
        std::printf("| %-48s | %5ld | %4ld | %4ld | %4ld | %4ld | %4ld | %4ld | %4d |\n", s.name, tally.calls,
                    tally.runs, tally.lost, tally.half, tally.falseSuccess, tally.noCode, tally.debris,
                    closer.closed());
        std::fflush(stdout);
        EXPECT_EQ(tally.lost + tally.half + tally.falseSuccess + tally.noCode, 0) << s.name << ":\n" << notes;
    }

    static inline std::vector<Known> known_;
    static inline std::vector<SD_API_CONTEXT_NEW> contexts_;
    static inline bool every_ = false;
};

const int kOld = 0, kNew = 1, kNone = -1;

TEST_F(SetFaults, StoreAndPkcs12StoreAndRestoreWriteASetWholeOrNotAtAll) {
    const Place hd = DiskPlace("hard disk", TV_MEDIUM_HARDDISK);
    auto store = [] {
        auto context = Context(kNew, TV_MEDIUM_HARDDISK);
        return HOST_EXPORT(tv_if_StoreContext)(context.get()) == 0;
    };
    Sweep({"store, new set, hard disk", {{hd, {}, {kNew}, {{kNone}}}}, store});
    Sweep(
        {"store over a set of the same name, hard disk", {{hd, {{kOld}}, {kNew}, {{kOld}, {kNew}}}}, store});

    // The new set as a PKCS#12 file, read and stored over the old one.
    const std::string pfx = RunFolder() + "\\new.pfx";
    {
        const Items& n = known_[kNew].items;
        const CertBlob key{static_cast<uint32_t>(n.signKey.size()), const_cast<uint8_t*>(n.signKey.data())},
            cert{static_cast<uint32_t>(n.signCert.size()), const_cast<uint8_t*>(n.signCert.data())},
            kmKey{static_cast<uint32_t>(n.kmKey.size()), const_cast<uint8_t*>(n.kmKey.data())},
            kmCert{static_cast<uint32_t>(n.kmCert.size()), const_cast<uint8_t*>(n.kmCert.data())};
        CertBlob cas{}, out{};
        ASSERT_EQ(cert_GetCaPubs(&cert, &cas), 0);
        ASSERT_EQ(
            cert_exportV2_p12(kSetPassword, kSetPassword, kDn, &key, &cert, &kmKey, &kmCert, &cas, &out), 0);
        ASSERT_TRUE(WriteFileBytes(pfx, out.data, out.length));
        cert_MemFree(out.data);
        if (cas.data) cert_MemFree(cas.data);
    }
    Sweep({"PKCS#12 import and store over a set, hard disk", {{hd, {{kOld}}, {kNew}, {{kOld}, {kNew}}}}, [&] {
               auto context = NewHostSet();
               return HOST_EXPORT(tv_if_cert_SetContextbyReadP12)(pfx.c_str(), context.get(), kSetPassword) ==
                          0 &&
                      HOST_EXPORT(tv_if_StoreContextP12)(context.get()) == 0;
           }});

    Sweep({"restore over a set, hard disk",
           {{hd, {{kOld, 0, false}}, {kNew, 0, false}, {{kOld, 0, false}, {kNew, 0, false}}}},
           [] {
               auto context = Context(kNew, TV_MEDIUM_HARDDISK);
               std::strcpy(context->sign.operationText, kDn);
               return HOST_EXPORT(tv_if_RestoreCertificateInfo)(&context->sign) == 1;
           }});
}

TEST_F(SetFaults, UpdateAndPasswordChangeReplaceASetWholeOrNotAtAll) {
    const Place hd = DiskPlace("hard disk", TV_MEDIUM_HARDDISK), card = CardPlace();
    Sweep({"update of the certificate, hard disk", {{hd, {{kNew}}, {kNew}, {{kNew}}}}, [] {
               auto context = Context(kNew, TV_MEDIUM_HARDDISK);
               return HOST_EXPORT(tv_if_UpdateSignCert)(&context->sign) == 1;
           }});
    auto change = [](uint8_t medium, const char* location) {
        return [=] {
            auto context = Context(kNew, medium, location);
            context->keySetKind = TV_KEYSET_BOTH;
            PasswordValue before{}, after{};
            SetPassword(before, kSetPassword);
            SetPassword(after, kNewPassword);
            return HOST_EXPORT(tv_if_ChangePasswdV2)(context.get(), &before, &after) == 1;
        };
    };
    Sweep({"password change, both pairs, hard disk",
           {{hd, {{kNew}}, {kNew, 1}, {{kNew, 0}, {kNew, 1}}}},
           change(TV_MEDIUM_HARDDISK, kDn)});
    Sweep({"password change, block form, signing pair, hard disk",
           {{hd, {{kNew, 0, false}}, {kNew, 1, false}, {{kNew, 0, false}, {kNew, 1, false}}}},
           [] {
               auto context = Context(kNew, TV_MEDIUM_HARDDISK);
               SetPassword(context->sign.newPassword, kNewPassword);
               return HOST_EXPORT(tv_if_CertManager_ChangePWD)(&context->sign) == 1;
           }});
    Sweep({"password change, both pairs, card",
           {{card, {{kNew}}, {kNew, 1}, {{kNew, 0}, {kNew, 1}}}},
           change(TV_MEDIUM_SMARTCARD, "map00")});
}

TEST_F(SetFaults, ACopyThatFailsTakesBackOnlyWhatItWrote) {
    const Place hd = DiskPlace("hard disk", TV_MEDIUM_HARDDISK), drive = DiskPlace("drive E:", kDriveE),
                card = CardPlace(), map0 = KeyPlace(0), map1 = KeyPlace(1);
    auto copy = [](uint8_t target) {
        return [=] {
            auto context = Context(kNew, TV_MEDIUM_HARDDISK);
            context->sign.targetMedium = target;
            return HOST_EXPORT(tv_if_ChangeStorageMedia)(&context->sign) == 1;
        };
    };
    // A block carries the signing pair alone: that is the set the copy makes.
    const Want signingPair = {kNew, 0, false};
    Sweep({"copy over an older set, drive E:",
           {{hd, {{kNew}}, {kNew}, {{kNew}}}, {drive, {{kOld}}, signingPair, {{kOld}, signingPair}}},
           copy(kDriveE)});
    Sweep({"copy beside another set, usb key",
           {{hd, {{kNew}}, {kNew}, {{kNew}}},
            {map0, {{kOld}}, {kOld}, {{kOld}}},
            {map1, {}, signingPair, {{kNone}, signingPair}}},
           copy(TV_MEDIUM_USBKEY)});
    Sweep({"move (Ext) over an older set, card",
           {{hd, {{kNew}}, {kNew}, {{kNew}}}, {card, {{kOld}}, {kNew}, {{kOld}, {kNew}}}},
           [] {
               auto context = Context(kNew, TV_MEDIUM_HARDDISK);
               context->sign.targetMedium = TV_MEDIUM_SMARTCARD;
               return HOST_EXPORT(tv_if_ChangeStorageMediaExt)(context.get()) == 1;
           }});
}

// The authority renews or reissues a set: the new one goes where the user
// aimed it, in place of the old one or beside it, or the old one stays. The
// calls that fail are the library's, the card and USB-key modules' and the
// crypto core's own, the authority's records among them. A key generated
// for each new set makes these runs long: ctest fails fewer of their calls.
TEST_F(SetFaults, ARenewalOrReissueLeavesTheNewSetOrTheOldOneWhole) {
    auto manage = [](uint8_t medium, const char* location, uint8_t target, uint32_t op) {
        return [=] {
            auto context = Context(kOld, medium, location);
            context->sign.targetMedium = target;
            return HOST_EXPORT(tv_if_CertManager)(context.get(), op) == 1;
        };
    };
    constexpr uint32_t kRenew = 4, kReissue = 2;
    const Place hd = DiskPlace("hard disk", TV_MEDIUM_HARDDISK);
    Sweep({"renewal in place, card",
           {{CardPlace(), {{kOld}}, {kRenewed}, {{kOld}, {kRenewed}}}},
           manage(TV_MEDIUM_SMARTCARD, "map00", TV_MEDIUM_SMARTCARD, kRenew),
           true,
           nullptr,
           8});
    Sweep({"renewal in place, hard disk",
           {{hd, {{kOld}}, {kRenewed}, {{kOld}, {kRenewed}}}},
           manage(TV_MEDIUM_HARDDISK, kDn, TV_MEDIUM_HARDDISK, kRenew),
           true,
           nullptr,
           8});
    // The old set stays on the hard disk, revoked once the reissue is
    // confirmed, so it signs no more: the medium written is what is judged.
    Sweep({"reissue from the hard disk onto the card",
           {{CardPlace(), {}, {kRenewed}, {{kNone}, {kRenewed}}}},
           manage(TV_MEDIUM_HARDDISK, kDn, TV_MEDIUM_SMARTCARD, kReissue),
           true,
           nullptr,
           8});
    Sweep({"reissue from the hard disk beside a set, usb key",
           {{KeyPlace(0), {{kNew}}, {kNew}, {{kNew}}}, {KeyPlace(1), {}, {kRenewed}, {{kNone}, {kRenewed}}}},
           manage(TV_MEDIUM_HARDDISK, kDn, TV_MEDIUM_USBKEY, kReissue),
           true,
           nullptr,
           8});
}

TEST_F(SetFaults, ARemovalLeavesTheSetWholeOrGone) {
    // The block form, or the context form (Ext) that removes both pairs.
    auto remove = [](uint8_t medium, const char* location, bool ext = false) {
        return [=] {
            auto context = Context(kNew, medium, location);
            return (ext ? HOST_EXPORT(tv_if_RemoveFromMediaExt)(context.get())
                        : HOST_EXPORT(tv_if_RemoveFromMedia)(&context->sign)) == 1;
        };
    };
    Sweep({"removal, hard disk",
           {{DiskPlace("hard disk", TV_MEDIUM_HARDDISK), {{kNew}}, {kNone}, {{kNew}, {kNone}}}},
           remove(TV_MEDIUM_HARDDISK, kDn)});
    Sweep({"removal, drive E:",
           {{DiskPlace("drive E:", kDriveE), {{kNew}}, {kNone}, {{kNew}, {kNone}}}},
           remove(kDriveE, kDn)});
    Sweep({"removal, card",
           {{CardPlace(), {{kNew}}, {kNone}, {{kNew}, {kNone}}}},
           remove(TV_MEDIUM_SMARTCARD, "map00")});
    Sweep({"removal of one map, usb key",
           {{KeyPlace(0), {{kOld}}, {kOld}, {{kOld}}}, {KeyPlace(1), {{kNew}}, {kNone}, {{kNew}, {kNone}}}},
           remove(TV_MEDIUM_USBKEY, "map01")});
    Sweep({"removal (Ext), hard disk",
           {{DiskPlace("hard disk", TV_MEDIUM_HARDDISK), {{kNew}}, {kNone}, {{kNew}, {kNone}}}},
           remove(TV_MEDIUM_HARDDISK, kDn, true)});
    Sweep({"removal (Ext), card",
           {{CardPlace(), {{kNew}}, {kNone}, {{kNew}, {kNone}}}},
           remove(TV_MEDIUM_SMARTCARD, "map00", true)});
    Sweep({"removal (Ext) of one map, usb key",
           {{KeyPlace(0), {{kOld}}, {kOld}, {{kOld}}}, {KeyPlace(1), {{kNew}}, {kNone}, {{kNew}, {kNone}}}},
           remove(TV_MEDIUM_USBKEY, "map01", true)});
}

TEST_F(SetFaults, AStoreOntoACardOrKeyReplacesOrAddsWholeOrNotAtAll) {
    auto store = [](uint8_t medium) {
        return [=] {
            auto context = Context(kNew, medium, "map00");
            return HOST_EXPORT(tv_if_StoreContext)(context.get()) == 0;
        };
    };
    Sweep({"store over a set, card",
           {{CardPlace(), {{kOld}}, {kNew}, {{kOld}, {kNew}}}},
           store(TV_MEDIUM_SMARTCARD)});
    Sweep({"store beside a set, usb key",
           {{KeyPlace(0), {{kOld}}, {kOld}, {{kOld}}}, {KeyPlace(1), {}, {kNew}, {{kNone}, {kNew}}}},
           store(TV_MEDIUM_USBKEY)});
}

} // namespace
} // namespace tarvo::test
