#include "foundation/ansi_string.h"
#include "foundation/environment.h"
#include "foundation/error_report.h"
#include "foundation/records.h"
#include "foundation/secret.h"
#include "foundation/settings.h"
#include "foundation/timer_wait.h"
#include "foundation/upcalls.h"
#include "media/request/media_request.h"
#include "media/sets/set_io.h"
#include "media/texts.h"
#include "media/token/driver_list.h"
#include "media/token/token_login.h"
#include "media/token/token_read.h"
#include "media/upcalls.h"
#include "operations/lifecycle/expiry_check.h"
#include "operations/scan/scan.h"
#include "operations/selection/dialog_hooks.h"
#include "operations/selection/handlers.h"
#include "operations/selection/typed_password.h"
#include "ui/selection/cert_set_select.h"

#include <cstdlib>
#include <cstring>
#include <memory>

namespace tarvo {

namespace {

constexpr unsigned kRescanPauseMs = 100;
constexpr std::uint32_t kWidenedFlags = kScanEarlyStop | kScanNarrowA | kScanNarrowB;
constexpr std::uint32_t kLow28Bits = 0x0FFFFFFF;
constexpr std::uint32_t kPlainKeySize = 4096;

enum WindowWord : int { kWordRescan = 1, kWordSearchAll = 2, kWordWrongRepeated = 3 };

bool PasswordGiven(const CertKeySetBlock& block) {
    return block.password.bytes[0] != 0;
}

void RescanPause() {
    TimerWait(ModuleInstance, "RESCAN_COMMON", kRescanPauseMs, nullptr);
}

std::uint32_t Widen(std::uint32_t flags) {
    return (flags & ~kWidenedFlags) | kScanEveryMedium;
}

// Nothing to show: widen the scan once, or give up.
int NoList(CertEngineContext& engine) {
    ReportFailure(kCompInterface, kErrNoCertificate, "SelectCertSet, no list (afert filter)");
    const CertKeySetBlock& work = engine.workCopy.sign;
    const bool older = (engine.operationWord & kOpOwnCaOnly) || (!work.anyCa && cert_getApiCompMode() == 1);
    const bool every = engine.scanFlags & kScanEveryMedium;
    const bool any = engine.scanFlags & kScanAnyCa;
    if (work.medium == TV_MEDIUM_NONE) {
        if (older && every) return kSelectFailed;
        if (!every) {
            engine.scanFlags = Widen(engine.scanFlags);
            return kSelectRescan;
        }
        if (any) return kSelectFailed;
        engine.scanFlags = (engine.scanFlags & kLow28Bits) | kScanAnyCa;
        return kSelectRescan;
    }
    if (older || any) return kSelectFailed;
    engine.scanFlags = (engine.scanFlags & kLow28Bits) | kScanAnyCa;
    return kSelectRescan;
}

// A failed proof: the host sees which set was tried, without its password.
int ProofFailed(CertEngineContext& engine, SD_API_CONTEXT_NEW& row, int code, const char* text) {
    SecureZero(&row.sign.password, sizeof(row.sign.password));
    std::memcpy(engine.result, &row, sizeof(SD_API_CONTEXT_NEW));
    if (code)
        ReportFailure(kCompInterface, code, text);
    else
        LogErrorReport(kCompInterface, LastErrorCode, text);
    return kSelectFailed;
}

// Proves a password the host gave (or logs into a token): 0, or kSelectFailed.
int ProveGivenPassword(CertEngineContext& engine, SD_API_CONTEXT_NEW& row) {
    CertKeySetBlock& work = engine.workCopy.sign;
    const bool given = PasswordGiven(work);
    const bool inDialog = engine.operationWord & kOpPasswordInDialog;
    if (row.sign.medium == TV_MEDIUM_PKCS11 || row.sign.medium == TV_MEDIUM_USIM) {
        std::uint32_t flags = 0;
        if (given)
            flags = kTokenCallersPin;
        else if (inDialog)
            flags = kTokenDriverPin;
        if (!flags) return 0;
        const int login = row.sign.medium == TV_MEDIUM_PKCS11
                              ? HSM_CHECK(work.driverModule, &work.password, flags, nullptr, nullptr)
                              : USIM_CHECK(work.driverModule, &work.password, flags, nullptr, nullptr);
        if (login != 0) {
            if (given && LastErrorCode != kErrTokenLocked)
                return ProofFailed(engine, row, kErrPasswordLimit, "SelectCertSet, given Hsm pass wrong");
            return ProofFailed(engine, row, 0, "SelectCertSet, given Hsm pass wrong");
        }
        if (work.driverModule[0])
            std::memcpy(row.sign.driverModule, work.driverModule, sizeof(row.sign.driverModule));
        if (IsDriverListed(BioTokenDrivers, work.driverModule)) work.bioToken = 1;
        return 0;
    }
    if (!given) return 0;
    SecretBuffer<kPlainKeySize> plain;
    std::uint32_t plainLength = kPlainKeySize;
    KeyRandomInfo r;
    ScopedWipe wipeR(r);
    const std::uint32_t keyLength =
        row.sign.privateKeyLength <= sizeof(row.sign.privateKey) ? row.sign.privateKeyLength : 0;
    const int decrypted =
        DecryptPriKey(row.sign.privateKey, keyLength, reinterpret_cast<const char*>(work.password.bytes),
                      reinterpret_cast<std::uint8_t*>(plain.data()), &plainLength, &r);
    if (decrypted != 0) return ProofFailed(engine, row, kErrPasswordLimit, "SelectCertSet, given pass wrong");
    return 0;
}

// The chosen row into the work copy.
void TakeRow(CertEngineContext& engine, SD_API_CONTEXT_NEW& row, const CertificateInfo& info) {
    SD_API_CONTEXT_NEW& work = engine.workCopy;
    const bool given = PasswordGiven(work.sign);
    work.sign.medium = row.sign.medium;
    std::memcpy(work.sign.subjectDn, row.sign.subjectDn, sizeof(work.sign.subjectDn));
    std::memcpy(work.sign.cardPin, row.sign.cardPin, sizeof(work.sign.cardPin));
    std::memcpy(work.sign.location, row.sign.location, sizeof(work.sign.location));
    if (StrFindNoCase(info.signatureAlgorithm, "sha256")) work.sign.sha256Signed = 1;
    std::memcpy(work.sign.driverModule, row.sign.driverModule, sizeof(work.sign.driverModule));
    work.sign.certificateLength = row.sign.certificateLength;
    std::memcpy(work.sign.certificate, row.sign.certificate, sizeof(work.sign.certificate));
    work.sign.privateKeyLength = row.sign.privateKeyLength;
    std::memcpy(work.sign.privateKey, row.sign.privateKey, sizeof(work.sign.privateKey));
    if (!given) {
        CopyPasswordValue(&work.sign.password, &row.sign.password);
        SecureZero(&row.sign.password, sizeof(row.sign.password));
    }
    work.caId = row.caId;
    work.position = row.position;
    work.keySetKind = row.keySetKind;
    if (work.keySetKind != TV_KEYSET_SIGN_ONLY) {
        std::memcpy(&work.km, &row.km, sizeof(work.km));
        MirrorSigningBlock(work, engine.operationWord);
    }
}

// The row of a chosen node: a listed row, the browsed spare row, or -1.
int RowOf(CCommonCertSetSelect& dialog, const CertSetNode* node) {
    if (!node) return -1;
    CertRows& rows = dialog.rows();
    for (int i = 0; i <= rows.count(); ++i)
        if (rows.row(i)->node == node) return i;
    return -1;
}

bool TakesLoneSet(const CertEngineContext& engine, const CertRows& rows, const CertSetNode* lone) {
    if (Settings.scanByDialogChoice != 0 || (engine.operationWord & kOpNeverTakeLoneSet) ||
        Settings.selectDialogMode > 0 || rows.count() != 1 || !lone)
        return false;
    const bool askInDialog = engine.operationWord & kOpPasswordInDialog;
    return !(askInDialog && !PasswordGiven(engine.workCopy.sign) && lone->medium != TV_MEDIUM_SMARTCARD);
}

// The item names of SetItems, in the current layout and the older one.
const char* const* const kItemLists[][2] = {
    {SignItemList, OldSignItemList}, {KmItemList, OldKmItemList}, {FullItemList, OldFullItemList}};

// The window's record is always the engine's own.
CertEngineContext& EngineOf(SelectionEngine& engine) {
    return static_cast<CertEngineContext&>(engine);
}

int ReadSet(SelectionEngine&, CStatusBar* owner, SD_API_CONTEXT_NEW& context, SetItems items,
            bool olderLayout, SetReadRoute route, const char* operationText) {
    MediaIoTarget target{owner, &context};
    const char* const* list = kItemLists[static_cast<int>(items)][olderLayout];
    switch (route) {
    case SetReadRoute::kDisk:
        return ReadFromMedia(&target, list, kMediaReadRows, 0);
    case SetReadRoute::kToken:
        return ReadFromHSM(&target, list, kMediaReadNamed, 1);
    case SetReadRoute::kUsim:
        return ReadFromUSIM(&target, operationText && *operationText ? std::atoi(operationText) : 0, list,
                            kMediaReadNamed);
    case SetReadRoute::kOther:
    default:
        return ReadFromMedia(&target, list, kMediaReadNamed, 1);
    }
}

int LoginToken(SelectionEngine& record) {
    CertEngineContext& engine = EngineOf(record);
    return HSM_CHECK(engine.workCopy.sign.driverModule, &engine.workCopy.sign.password, kTokenDriverOnly,
                     nullptr, engine.progress);
}

int ScanMedium(SelectionEngine& record, CStatusBar* owner, HWND dialog) {
    return ScanningCertSetName(owner ? owner : EngineOf(record).progress, &EngineOf(record), 0, dialog);
}

int ScanUsim(SelectionEngine& record, CStatusBar* owner, HWND dialog) {
    return ScanUsimToken(owner ? owner : EngineOf(record).progress, &EngineOf(record), 0, dialog);
}

int UsimDrivers(SelectionEngine&, char* firstModule, std::size_t size) {
    HsmDriverList drivers;
    drivers.usimMode = 1;
    TokenDriverChoice choice;
    const int count = LoadDriverList(drivers, choice);
    if (firstModule && size) CopyTextField(firstModule, size, choice.name.GetBuffer());
    return count;
}

} // namespace

void InstallSelectionUpcalls() {
    InstallUpcalls(SelectionUpcalls{.readSet = ReadSet,
                                    .takeTypedPassword = TakeTypedPassword,
                                    .writeSigningItems = WriteSigningItems,
                                    .loginToken = LoginToken,
                                    .scanMedium = ScanMedium,
                                    .scanUsim = ScanUsim,
                                    .usimDrivers = UsimDrivers});
}

int SelectCertSet(CStatusBar* progress, CertEngineContext* engine, const char* title,
                  CCommonCertSetSelect* given) {
    CertKeySetBlock& work = engine->workCopy.sign;
    std::unique_ptr<CCommonCertSetSelect> own;
    if (!given) {
        own = std::make_unique<CCommonCertSetSelect>(progress, CCommonCertSetSelect::TemplateForSettings(),
                                                     nullptr);
        own->SetButtonMode(Settings.accessibleDialog == 1 ? 1 : 0);
    }
    CCommonCertSetSelect& dialog = given ? *given : *own;
    int chosen = -1;
    if (work.goToUsim) {
        dialog.SetContext(engine);
        engine->usimDirect = true;
        dialog.ShowUsim();
        work.goToUsim = 0;
        if (!dialog.GetSelectedCacheContext()) {
            LogErrorReport(kCompInterface, LastErrorCode, "usim_error");
            return kSelectFailed;
        }
        chosen = RowOf(dialog, dialog.GetSelectedCertSet());
    } else {
        // A caller with a dialog of its own has loaded its rows and judged an empty list.
        if (!given) {
            if (Settings.scanByDialogChoice == 0 && !engine->list) return NoList(*engine);
            dialog.LoadCertSets(engine);
            if (Settings.scanByDialogChoice == 0 && !engine->list) return NoList(*engine);
        }
        if (work.operationText[0]) dialog.SetBrowseEnabled(0);
        CertRows& rows = dialog.rows();
        if (TakesLoneSet(*engine, rows, rows.row(0) ? rows.row(0)->node : nullptr)) {
            chosen = 0;
        } else {
            dialog.SetTitle(title);
            dialog.SetIgnoreCompatMode(work.anyCa);
            const INT_PTR end = dialog.DoModal();
            if (end == kSelectEndedForReason && dialog.endReason() == kEndSearchAll) {
                engine->scanFlags |= kScanAnyCa | kScanOlderLayouts;
                if (work.medium == TV_MEDIUM_NONE) engine->scanFlags = Widen(engine->scanFlags);
                dialog.Reset(true);
                ReleaseCertSetList(engine);
                RescanPause();
                return kSelectRescan;
            }
            if (end == kSelectEndedForReason && dialog.endReason() == kEndRescan) {
                dialog.Reset(true);
                RescanPause();
                return kSelectRescan;
            }
            if (end == kSelectEndedForReason && dialog.endReason() == kEndPasswordLimit) {
                if (SD_API_CONTEXT_NEW* row = dialog.GetSelectedCacheContext()) {
                    SecureZero(&row->sign.password, sizeof(row->sign.password));
                    std::memcpy(engine->result, row, sizeof(SD_API_CONTEXT_NEW));
                }
                ReportFailure(kCompInterface, kErrPasswordLimit, "SelectCertSet, wrong pass repeatedly");
                return kSelectFailed;
            }
            if (end != kDialogAccepted) {
                if (!engine->list)
                    ReportFailure(kCompInterface, kErrNoCertificate, "SelectCertSet, no list (afert filter)");
                else
                    ReportFailure(kCompInterface, kErrCancelled, "SelectCertSet Dialog cancel by User");
                return kSelectFailed;
            }
            chosen = RowOf(dialog, dialog.GetSelectedCertSet());
        }
    }
    CertRows& rows = dialog.rows();
    CertRow* chosenRow = rows.row(chosen);
    SD_API_CONTEXT_NEW* row =
        chosenRow && chosen == rows.SpareIndex() ? chosenRow->context.get() : rows.CreateCacheContext(chosen);
    if (!row)
        return ReportFailure(kCompInterface, kErrNoCertificate, "SelectCertSet, no list(0)"), kSelectFailed;
    engine->selected = chosenRow->node;
    if (ProveGivenPassword(*engine, *row) != 0) return kSelectFailed;
    if (!chosenRow->info)
        return ReportFailure(kCompInterface, kErrMissingArgument, "SelectCertSet, certinfo empty"),
               kSelectFailed;
    TakeRow(*engine, *row, *chosenRow->info);
    std::memcpy(engine->result, &engine->workCopy, sizeof(SD_API_CONTEXT_NEW));
    if (!Settings.skipExpiryCheck && CheckExpiration(progress, engine->operationWord, &engine->workCopy,
                                                     chosenRow->info.get(), 1) == kErrRenewalChosen)
        return kSelectFailed;
    return kSelectChosen;
}

} // namespace tarvo
