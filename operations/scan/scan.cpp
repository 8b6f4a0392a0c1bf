#include "operations/scan/scan.h"

#include "foundation/ansi_string.h"
#include "foundation/environment.h"
#include "foundation/error_report.h"
#include "foundation/records.h"
#include "foundation/registry.h"
#include "foundation/settings.h"
#include "media/card/card_checks.h"
#include "media/disk/disk_checks.h"
#include "media/request/media_request.h"
#include "media/texts.h"
#include "media/token/token_login.h"
#include "outside/TarvoCM.h"

#include <cstdio>
#include <cstring>

namespace tarvo {

namespace {

constexpr std::uint32_t kTokenOrAbove = kScanPkcs11 | kScanUsim;
constexpr int kMaxUsbMaps = 100; // a module that never ends its listing still ends ours
constexpr std::uint32_t kOlderCaIds[] = {TV_CA_OLD_LAYOUT_1, TV_CA_OLD_LAYOUT_2};
constexpr std::uint32_t kRemovableOtherCas[] = {2, 1, 4, 8, 16, 32};
constexpr std::uint32_t kHardDiskOtherCas[] = {2, 1, 8, 16, 32};

constexpr char kSignKeyFile[] = "signPri.key";
constexpr char kSignCertFile[] = "signCert.der";
constexpr char kKmCertFile[] = "kmCert.der";
constexpr char kKmKeyFile[] = "kmPri.key";
constexpr char kOldCertSuffix[] = "_sig.cer";
constexpr char kOldKeySuffix[] = "_sig.key";

bool OrderHolds(std::uint8_t code) {
    for (int i = 0; i < kMaxDeviceOrder && Settings.deviceOrder[i]; ++i)
        if (Settings.deviceOrder[i] == code) return true;
    return false;
}

bool Vista() {
    return OsVersionCode == kOsVistaOrLater;
}

// One medium class of the walk.
struct MediumState {
    bool wanted = false;
    bool stopAfter = false;
    bool done = false;
};

struct ScanState {
    CStatusBar* progress = nullptr;
    CertEngineContext* engine = nullptr;
    HWND parent = nullptr;
    MediumState card, removable, disk, token;
    bool earlyStop = false;
    bool anyCa = false;
    bool older = false;
    bool byChoice = false;
    int compatMode = 0;
    bool drivesScanned = false;
    std::uint32_t kind() const { return engine->workCopy.keySetKind; }
    bool listed() const { return engine->list != nullptr; }
};

void ChooseMedia(ScanState& s, std::uint32_t flags) {
    const std::uint32_t bits = flags & kScanMediumBits;
    if (flags & kScanEveryMedium) {
        s.card.wanted = flags & kScanSmartCard;
        s.removable.wanted = flags & kScanRemovable;
        s.disk.wanted = flags & kScanHardDisk;
        s.token.wanted = (flags & kTokenOrAbove) != 0;
        return;
    }
    MediumState* lone = nullptr;
    if (bits == kScanSmartCard) lone = &s.card;
    if (bits == kScanRemovable) lone = &s.removable;
    if (bits == kScanHardDisk) lone = &s.disk;
    if (bits == kScanPkcs11) lone = &s.token;
    if (lone) {
        lone->wanted = lone->stopAfter = true;
        return;
    }
    const bool all = bits == 0;
    s.card.wanted = all || (bits & kScanSmartCard);
    s.removable.wanted = all || (bits & kScanRemovable);
    s.disk.wanted = all || (bits & kScanHardDisk);
    s.token.wanted = all || (bits & kScanPkcs11);
}

// Lists one medium folder and turns its set folders (or older files) into nodes.
void ScanFolder(ScanState& s, const CAnsiString& folder, std::uint8_t medium, std::uint32_t caId,
                std::uint32_t position, bool olderFiles) {
    if (folder.IsEmpty()) return;
    GetFileList(folder.GetBuffer(), &s.engine->fileList, 0);
    if (olderFiles)
        ScanSigCerFiles(s.progress, s.engine, medium, caId, position);
    else
        ScanCertSetDirs(s.progress, s.engine, medium, caId, position);
    FreeFileList(&s.engine->fileList);
}

void ScanDrive(ScanState& s, std::uint8_t medium) {
    CAnsiString folder;
    if (RDCheck(folder, medium, TV_CA_OWN, 0, 0) == 0) ScanFolder(s, folder, medium, TV_CA_OWN, 0, false);
    if (s.anyCa) {
        for (std::uint32_t ca : kRemovableOtherCas) {
            CAnsiString other;
            if (RDCheck(other, medium, ca, 0, 0) == 0) ScanFolder(s, other, medium, ca, 0, false);
        }
    }
    if (s.older) {
        for (std::uint32_t ca : kOlderCaIds) {
            CAnsiString old;
            if (RDCheck(old, medium, ca, 0, 0) == 0) ScanFolder(s, old, medium, ca, 0, true);
        }
    }
}

void ScanDrives(ScanState& s) {
    if (s.drivesScanned) return;
    s.drivesScanned = true;
    if (!OrderHolds(TV_MEDIUM_REMOVABLE) || !CheckOpCode(s.engine->operationWord)) return;
    char drives[kDriveListSize] = {};
    GetDriveList(drives, 1, ReadConfigSwitch("USE_NETWORK", "f") ? 1 : 0,
                 ReadConfigSwitch("USE_FLOPPY", "t") ? 1 : 0);
    for (const char* root = drives; *root; root += 4)
        ScanDrive(s, static_cast<std::uint8_t>(TV_MEDIUM_REMOVABLE + static_cast<unsigned char>(root[0])));
}

// Returns true when the walk ends.
bool ScanCard(ScanState& s) {
    if (!s.card.wanted || s.card.done || s.byChoice) return false;
    if (!ReadConfigSwitch("USE_SMARTCARD", "t")) {
        LogErrorReport(kCompInterface, 0, "Scanning certificate logic ,Storage Token is disabled");
        return false;
    }
    s.card.done = true;
    if (ICCardCheck() == 0) {
        AppendCertSetNode(*s.engine, TV_MEDIUM_SMARTCARD, "map00", nullptr, TV_CA_OWN, 0, s.kind());
        if (s.earlyStop) return true;
    } else if ((Settings.scanByDialogChoiceValue == 1 || !Vista() || Settings.miscMediaMode == 1) &&
               (Settings.mediaOrderFlags & kMediaOrderUsbBehindCard) && MiscCheck() == 0) {
        MediaRequest request;
        MEDIA_init_request(&request, TV_MEDIUM_USBKEY);
        CopyTextField(request.items.name, sizeof(request.items.name), "map00");
        request.operation = kMediaReadRows;
        for (int maps = 0; maps < kMaxUsbMaps && MEDIA_dispatch(&request) == 0; ++maps) {
            AppendCertSetNode(*s.engine, TV_MEDIUM_USBKEY, request.items.name, nullptr, TV_CA_OWN, 0,
                              s.kind());
            request.operation = kMediaReadNext;
        }
    }
    return s.card.stopAfter;
}

bool ScanRemovable(ScanState& s, std::uint8_t code) {
    if (!s.removable.wanted || s.removable.done) return false;
    if (!ReadConfigSwitch("USE_DISKETTE", "t")) {
        LogErrorReport(kCompInterface, 0, "Scanning certificate logic , removeable is disabled");
        return false;
    }
    ScanDrives(s);
    if (code == TV_MEDIUM_REMOVABLE) return s.byChoice && s.listed();
    s.removable.done = true;
    return (!s.anyCa && s.listed() && s.earlyStop) ||
           (s.compatMode == 0 && s.anyCa && s.listed() && s.earlyStop) || (s.byChoice && s.listed()) ||
           s.removable.stopAfter;
}

void ScanHardDiskAt(ScanState& s, std::uint32_t caId, std::uint32_t position, bool olderFiles = false) {
    CAnsiString folder;
    if (HDCheck(folder, caId, position, 0) == 0)
        ScanFolder(s, folder, TV_MEDIUM_HARDDISK, caId, position, olderFiles);
}

bool ScanHardDisk(ScanState& s) {
    if (!s.disk.wanted || s.disk.done) return false;
    CAnsiString first;
    if (HDCheck(first, TV_CA_OWN, 0, 0) == 0) ScanFolder(s, first, TV_MEDIUM_HARDDISK, TV_CA_OWN, 0, false);
    if (Vista()) {
        CAnsiString fourth;
        if (HDCheck(fourth, TV_CA_OWN, 4, 0) == 0 && fourth != first)
            ScanFolder(s, fourth, TV_MEDIUM_HARDDISK, TV_CA_OWN, 4, false);
        ScanHardDiskAt(s, TV_CA_OWN, 1);
    }
    if (s.older)
        for (std::uint32_t ca : kOlderCaIds) ScanHardDiskAt(s, ca, 0, true);
    s.disk.done = true;
    if (s.anyCa && s.compatMode == 0) {
        for (std::uint32_t ca : kHardDiskOtherCas) {
            ScanHardDiskAt(s, ca, 0);
            if (Vista()) ScanHardDiskAt(s, ca, 1);
        }
    }
    return (s.byChoice && s.listed()) || s.disk.stopAfter;
}

void AppendTokenSets(CertEngineContext& engine, std::uint8_t medium, int count, std::uint32_t tokenId) {
    for (int i = 0; i < count; ++i) {
        char location[32];
        if (i == 0)
            std::snprintf(location, sizeof(location), "HSM00S%08x", tokenId);
        else
            std::snprintf(location, sizeof(location), "HSM%02dS%08x", i, tokenId);
        AppendCertSetNode(engine, medium, location, nullptr, TV_CA_OWN, 0, engine.workCopy.keySetKind);
    }
}

// The token's set count and id after a login: false when the core cannot tell.
bool ListToken(TokenLibRequest& request) {
    std::memset(&request, 0, sizeof(request));
    return cert_HSM_LibManager(TV_TOKEN_LIST, &request, 0) == 0;
}

bool ScanToken(ScanState& s) {
    if (!s.token.wanted || s.token.done || s.byChoice) return false;
    if (!ReadConfigSwitch("USE_PKCS11", "t")) {
        LogErrorReport(kCompInterface, 0, "Scanning certificate,HSM(PKCS11) is disabled");
        return false;
    }
    if (s.progress) s.progress->Close();
    CertKeySetBlock& work = s.engine->workCopy.sign;
    if (HSM_CHECK(work.driverModule, &work.password, kTokenDriverOnly, s.parent, s.progress) == 0) {
        work.tokenLoggedIn = 1;
        TokenLibRequest request;
        if (ListToken(request) && request.setCount > 0) {
            AppendTokenSets(*s.engine, TV_MEDIUM_PKCS11, request.setCount, request.tokenId);
        } else {
            CAnsiString text;
            text.Format("certificate not found in Security Token [%s]", work.driverModule);
            LogErrorReport(kCompInterface, 0, text.GetBuffer());
        }
    }
    s.token.done = true;
    return s.token.stopAfter;
}

const char* SearchText(bool anyCa) {
    if (anyCa)
        return Pick({"발급된 모든 인증서를 검색하고 있습니다...", "Searching all certs issued by any CA..."});
    return Pick(
        {"저장매체로부터 인증서를 검색하고 있습니다...", "Searching all certs issued by Kestrelia CA..."});
}

bool FindFile(const FileListNode* files, const char* name) {
    return FilterListContains(files, name);
}

} // namespace

int ScanningCertSetName(CStatusBar* progress, CertEngineContext* engine, std::uint32_t, HWND parent) {
    if (!engine) return 0;
    CertKeySetBlock& work = engine->workCopy.sign;
    if (work.goToUsim) return 0;
    ScanState s;
    s.progress = progress;
    s.engine = engine;
    s.parent = parent;
    if (work.anyCa) {
        engine->scanFlags |= kScanAnyCa;
        s.compatMode = 0;
    } else {
        s.compatMode = cert_getApiCompMode();
    }
    if (work.olderLayouts) engine->scanFlags |= kScanOlderLayouts;
    const std::uint32_t flags = engine->scanFlags;
    s.anyCa = flags & kScanAnyCa;
    s.older = flags & kScanOlderLayouts;
    s.earlyStop = flags & kScanEarlyStop;
    if (Settings.scanByDialogChoice == 0 && (flags & kScanEveryMedium)) s.earlyStop = false;

    if (progress) progress->Show(SearchText(s.anyCa), nullptr);
    ReleaseCertSetList(engine);
    ++engine->scanCounter;
    s.byChoice = Settings.scanByDialogChoice != 0 && !(flags & kScanEveryMedium) &&
                 !(progress && progress->scanChoiceOverride);
    ChooseMedia(s, flags);

    for (int i = 0; i < kMaxDeviceOrder; ++i) {
        const std::uint8_t code = Settings.deviceOrder[i];
        if (code == 0) break;
        bool end = false;
        switch (code) {
        case TV_MEDIUM_SMARTCARD:
            end = ScanCard(s);
            break;
        case TV_MEDIUM_DISKETTE:
        case TV_MEDIUM_REMOVABLE:
            end = ScanRemovable(s, code);
            break;
        case TV_MEDIUM_HARDDISK:
            end = ScanHardDisk(s);
            break;
        case TV_MEDIUM_PKCS11:
            end = ScanToken(s);
            break;
        default:
            break;
        }
        if (end) break;
    }

    if (progress) progress->Close();
    if (!engine->list)
        ReportFailure(kCompInterface, kErrNoCertificate, "ScanningCertSetName, Find No Certificate !");
    return 0;
}

int ScanUsimToken(CStatusBar* progress, CertEngineContext* engine, std::uint32_t, HWND parent) {
    if (!engine) return 0;
    CertKeySetBlock& work = engine->workCopy.sign;
    if (work.anyCa) engine->scanFlags |= kScanAnyCa;
    ReleaseCertSetList(engine);
    if (!ReadConfigSwitch("USE_USIM", "t")) {
        LogErrorReport(kCompInterface, 0, "Scanning USIM SERVICE is disabled");
        return 0;
    }
    if (USIM_CHECK(work.driverModule, &work.password, kTokenDriverOnly, parent, progress) != 0) return 0;
    work.usimLoggedIn = 1;
    TokenLibRequest request;
    if (ListToken(request) && request.setCount > 0) {
        AppendTokenSets(*engine, TV_MEDIUM_USIM, 1, request.tokenId);
    } else {
        CAnsiString text;
        text.Format("certificate not found in mobile Token [%s]", work.driverModule);
        ReportFailure(kCompInterface, kErrNoCertificate, text.GetBuffer());
    }
    return 0;
}

bool FilterListContains(const FileListNode* files, const char* name) {
    for (const FileListNode* f = files; f; f = f->next)
        if (f->kind == kFileListFile && f->name && _stricmp(f->name, name) == 0) return true;
    return false;
}

int CheckKmCertFiles(const FileListNode* files, std::uint32_t wantedKind) {
    if (wantedKind == TV_KEYSET_SIGN_ONLY) return TV_KEYSET_SIGN_ONLY;
    const bool any = wantedKind == TV_KEYSET_UNKNOWN;
    if (!FindFile(files, kKmCertFile)) return any ? TV_KEYSET_SIGN_ONLY : -1;
    if (FindFile(files, kKmKeyFile))
        return wantedKind == TV_KEYSET_KM_ONLY ? TV_KEYSET_KM_ONLY : TV_KEYSET_BOTH;
    return any ? TV_KEYSET_SIGN_ONLY : -1;
}

int ScanCertSetDirs(CStatusBar*, CertEngineContext* engine, std::uint8_t medium, std::uint32_t caId,
                    std::uint32_t position) {
    if (!engine) return 0;
    int added = 0;
    for (FileListNode* entry = engine->fileList; entry; entry = entry->next) {
        if (entry->kind != kFileListFolder || !entry->path) continue;
        FileListNode* files = nullptr;
        GetFileList(entry->path, &files, 0);
        const int kind = CheckKmCertFiles(files, engine->workCopy.keySetKind);
        const bool isSet = kind != -1 && FindFile(files, kSignKeyFile) && FindFile(files, kSignCertFile);
        FreeFileList(&files);
        if (!isSet) continue;
        AppendCertSetNode(*engine, medium, entry->name, entry->name, caId, position,
                          static_cast<std::uint32_t>(kind));
        ++added;
    }
    return added;
}

int ScanSigCerFiles(CStatusBar*, CertEngineContext* engine, std::uint8_t medium, std::uint32_t caId,
                    std::uint32_t position) {
    if (!engine) return 0;
    for (FileListNode* f = engine->fileList; f; f = f->next)
        if (f->name) CharLowerA(f->name);
    int added = 0;
    const std::size_t suffix = std::strlen(kOldCertSuffix);
    for (FileListNode* f = engine->fileList; f; f = f->next) {
        if (f->kind != kFileListFile || !f->name || !std::strstr(f->name, kOldCertSuffix)) continue;
        const std::size_t length = std::strlen(f->name);
        if (length < suffix) continue;
        CAnsiString base;
        base.Format("%.*s", static_cast<int>(length - suffix), f->name);
        CAnsiString key = base;
        key += kOldKeySuffix;
        if (!FindFile(engine->fileList, key.GetBuffer())) continue;
        AppendCertSetNode(*engine, medium, base.GetBuffer(), base.GetBuffer(), caId, position,
                          TV_KEYSET_SIGN_ONLY);
        ++added;
    }
    return added;
}

int CheckOpCode(std::uint32_t operationWord) {
    const std::uint32_t op = operationWord & kOpMask;
    return op == kOpIssue || op == kOpBackup ? 0 : 1;
}

int CountCertSets(CStatusBar* progress) {
    auto engine = std::make_unique<CertEngineContext>(nullptr, kOpListOrSearch, kScanEverySet);
    engine->progress = progress;
    ScanningCertSetName(progress, engine.get(), 0, nullptr);
    int count = 0;
    for (CertSetNode* n = engine->list; n; n = n->next) ++count;
    return count;
}

} // namespace tarvo
