#include "operations/selection/handlers.h"

#include "foundation/ansi_string.h"
#include "foundation/error_report.h"
#include "foundation/records.h"
#include "foundation/scoped_value.h"
#include "foundation/secret.h"
#include "foundation/settings.h"
#include "media/card/card_checks.h"
#include "media/token/token_login.h"
#include "media/upcalls.h"
#include "operations/scan/scan.h"
#include "operations/selection/dialog_hooks.h"
#include "ui/prompts/get_card_pin.h"

#include <cstring>

namespace tarvo {

namespace {

constexpr std::uint32_t kPpsIncrement = 0x85020000;
constexpr std::size_t kCardPinKeep = 5;
constexpr std::size_t kCardPinMax = 32;
constexpr std::size_t kMarkerLength = 7;

const char* const kTitleUse = "인증서 선택";
const char* const kTitleSearch = "인증서 검색";
const char* const kTitleReissue = "인증서 재발급";
const char* const kTitleKmOnly = "암호화용 인증서 추가 발급";
const char* const kTitlePps = "조달청 암호화용 재발급";
const char* const kTitleRenew = "인증서 갱신";
const char* const kTitleSuspend = "인증서 효력정지";
const char* const kTitleRevoke = "인증서 폐지";
const char* const kTitleBackup = "인증서 백업";
const char* const kTitleRecover = "인증서 복구";
const char* const kTitleChangePassword = "인증서 비밀번호 변경";
const char* const kStorageReissue = "인증서재발급 저장매체 선택";
const char* const kStorageRenew = "인증서 갱신 저장매체 선택";
const char* const kStorageBackup = "인증서백업 저장매체 선택";
const char* const kStorageRecover = "인증서복구 저장매체 선택";

bool IsToken(std::uint8_t medium) {
    return medium == TV_MEDIUM_PKCS11 || medium == TV_MEDIUM_USIM;
}

// Scan and select until a set is chosen: 0, -2 failed or cancelled.
int SelectionLoop(CStatusBar* progress, CertEngineContext* engine, const char* title, bool forced,
                  void (*beforeEach)(CertEngineContext&, const char*&) = nullptr) {
    ScopedValue<int> value(Settings.scanByDialogChoiceValue, forced ? 1 : Settings.scanByDialogChoiceValue);
    ScopedValue<int> choice(Settings.scanByDialogChoice, forced ? 1 : Settings.scanByDialogChoice);
    for (;;) {
        if (beforeEach) beforeEach(*engine, title);
        ScanningCertSetName(progress, engine, 0, nullptr);
        const int result = SelectCertSet(progress, engine, title);
        if (result == kSelectRescan) continue;
        return result == kSelectChosen ? 0 : -2;
    }
}

bool NewPasswordSetButInvalid(const CertKeySetBlock& block) {
    return block.newPassword.bytes[0] != 0 && !IsPasswordValueValid(&block.newPassword);
}

// The target of a renewal or reissue: 0, or a negative step.
int ChooseTarget(CStatusBar* progress, CertEngineContext* engine, const char* storageTitle) {
    SD_API_CONTEXT_NEW& work = engine->workCopy;
    CertKeySetBlock& sign = work.sign;
    if (sign.targetMedium == TV_MEDIUM_SMARTCARD) {
        if (PinSetting(&work) != 0) return -4;
    } else if (sign.targetMedium == TV_MEDIUM_PKCS11) {
        if (HSM_CHECK(sign.driverModule, &sign.newPassword, kTokenDriverPin, nullptr, progress) != 0)
            return -1;
    } else if (!IsKnownMediaType(sign.targetMedium)) {
        std::uint8_t medium = 0;
        if (SelectStorage(storageTitle, nullptr, 0, &medium, &work) != 0) return -3;
        sign.targetMedium = medium;
    }
    if (sign.targetMedium == TV_MEDIUM_PKCS11)
        sign.trustedToken = IsDriverListed(TrustedTokenDrivers, sign.driverModule);
    if (sign.targetMedium == TV_MEDIUM_SMARTCARD && ICCardCheck(sign.cardPin) == 0) sign.card2048 = 1;
    return 0;
}

// The last step of a renewal: the new and current passwords.
int RenewPasswords(CertKeySetBlock& sign) {
    if (NewPasswordSetButInvalid(sign))
        return GetPassword(1, 1, 1, &sign.password, &sign.newPassword) == kPromptAccepted ? 0 : -5;
    if (IsPasswordValueValid(&sign.password)) return 0;
    return GetPassword(1, 0, 1, &sign.password, &sign.newPassword) == kPromptAccepted ? 0 : -4;
}

void ReissueWord(CertEngineContext& engine, const char*& title) {
    const char* marker = engine.workCopy.km.operationText;
    if (_strnicmp(marker, "KM_ONLY", kMarkerLength) == 0) {
        engine.operationWord = kOpReissueKmOnly;
        title = kTitleKmOnly;
    } else if (_strnicmp(marker, "PPS_USE", kMarkerLength) == 0) {
        engine.operationWord += kPpsIncrement;
        title = kTitlePps;
    } else {
        engine.operationWord = kOpDropSpecialUnits;
        title = kTitleReissue;
    }
}

int SuspendOrRevoke(CStatusBar* progress, CertEngineContext* engine, std::uint32_t word, const char* title) {
    engine->operationWord = word;
    SD_API_CONTEXT_NEW& work = engine->workCopy;
    if (!IsContextComplete(&work) && SelectionLoop(progress, engine, title, true) != 0) return -2;
    CertKeySetBlock& sign = work.sign;
    sign.targetMedium = sign.medium;
    if (sign.medium == TV_MEDIUM_PKCS11)
        return HSM_CHECK(sign.driverModule, &sign.password, kTokenDriverPin, nullptr, progress) == 0 ? 0 : -1;
    if (IsPasswordValueValid(&sign.password)) return 0;
    return GetPassword(1, 0, 0, &sign.password, nullptr) == kPromptAccepted ? 0 : -4;
}

} // namespace

bool IsDriverListed(const CAnsiString& list, const char* driver) {
    if (!driver || !*driver || list.IsEmpty()) return false;
    CAnsiString entry(driver);
    entry += ";";
    return StrFindNoCase(list.GetBuffer(), entry.GetBuffer()) != 0;
}

int SelectForUse(CStatusBar* progress, CertEngineContext* engine) {
    return SelectionLoop(progress, engine, kTitleUse, false);
}

int SelectForSearch(CStatusBar* progress, CertEngineContext* engine) {
    return SelectionLoop(progress, engine, kTitleSearch, (engine->operationWord & kOpNeverTakeLoneSet) != 0);
}

int SelectForSuspend(CStatusBar* progress, CertEngineContext* engine) {
    return SuspendOrRevoke(progress, engine, kOpSuspendSet, kTitleSuspend);
}

int SelectForRevoke(CStatusBar* progress, CertEngineContext* engine) {
    return SuspendOrRevoke(progress, engine, kOpRevokeSet, kTitleRevoke);
}

int SelectForBackup(CStatusBar* progress, CertEngineContext* engine) {
    if (engine->scanFlags == 0) engine->scanFlags = kScanBackupSources;
    SD_API_CONTEXT_NEW& work = engine->workCopy;
    if (!IsContextComplete(&work) && SelectionLoop(progress, engine, kTitleBackup, true) != 0) return -2;
    CertKeySetBlock& sign = work.sign;
    if (IsToken(sign.medium))
        return ReportFailure(kCompInterface, kErrTokenSourceRefused,
                             " Backup is out of service in Security(HSM) Token. !"),
               -1;
    static const std::uint8_t kRemovableOnly[] = {3, 2, 1, 4};
    static const std::uint8_t kDisketteAndDrives[] = {3, 1, 4};
    static const std::uint8_t kOneDrive[] = {3, 1, 4, 128};
    const std::uint8_t* leftOut = kDisketteAndDrives;
    int count = 3;
    if (sign.targetMedium == TV_MEDIUM_DISKETTE) {
        leftOut = kRemovableOnly;
        count = 4;
    } else if (sign.targetMedium > TV_MEDIUM_REMOVABLE) {
        leftOut = kOneDrive;
        count = 4;
    }
    std::uint8_t medium = sign.targetMedium;
    if (SelectStorage(kStorageBackup, leftOut, count, &medium, &work) != 0) return -3;
    sign.targetMedium = medium;
    return 0;
}

int SelectForRecover(CStatusBar* progress, CertEngineContext* engine) {
    if (engine->scanFlags == 0) engine->scanFlags = kScanRemovable;
    SD_API_CONTEXT_NEW& work = engine->workCopy;
    if (!IsContextComplete(&work) && SelectionLoop(progress, engine, kTitleRecover, false) != 0) return -2;
    CertKeySetBlock& sign = work.sign;
    if (IsToken(sign.medium))
        return ReportFailure(kCompInterface, kErrTokenSourceRefused,
                             " Backup/Recover is out of service in Security(HSM) Token. !"),
               -1;
    const std::uint8_t target = sign.targetMedium;
    if (target != TV_MEDIUM_SMARTCARD && target != TV_MEDIUM_DISKETTE && target != TV_MEDIUM_HARDDISK) {
        static const std::uint8_t kWithCard[] = {2, 4, 128};
        static const std::uint8_t kWithoutCard[] = {2, 4, 128, 1};
        const bool cardReady = ICCardCheck() == 0;
        std::uint8_t medium = target;
        if (SelectStorage(kStorageRecover, cardReady ? kWithCard : kWithoutCard, cardReady ? 3 : 4, &medium,
                          &work) != 0)
            return -3;
        sign.targetMedium = medium;
    }
    if (sign.targetMedium == TV_MEDIUM_SMARTCARD && PinSetting(&work) != 0) return -6;
    return 0;
}

int SelectForChangePassword(CStatusBar* progress, CertEngineContext* engine) {
    engine->operationWord = kOpChangeSetPassword;
    SD_API_CONTEXT_NEW& work = engine->workCopy;
    CertKeySetBlock& sign = work.sign;
    if (!sign.location[0] && SelectionLoop(progress, engine, kTitleChangePassword, true) != 0) return -2;
    sign.targetMedium = sign.medium;
    if (IsToken(sign.medium))
        return ReportFailure(kCompInterface, 7105, " changePwd is out of service in Security(HSM) Token. !"),
               -1;
    if (IsPasswordValueValid(&sign.newPassword)) {
        if (ShowPasswordRuleError(&sign.password, &sign.newPassword) != 0)
            return ReportFailure(kCompInterface, kErrBadName, "Input new Password,check rule Fail"), -5;
        if (IsPasswordValueValid(&sign.password)) return 0;
        return GetPassword(1, 1, 0, &sign.password, &sign.newPassword) == kPromptAccepted ? 0 : -4;
    }
    return GetPassword(1, 1, 0, &sign.password, &sign.newPassword) == kPromptAccepted ? 0 : -5;
}

int SelectForRenew(CStatusBar* progress, CertEngineContext* engine) {
    engine->operationWord = kOpRenewSet;
    SD_API_CONTEXT_NEW& work = engine->workCopy;
    if (!IsContextComplete(&work) && SelectionLoop(progress, engine, kTitleRenew, true) != 0) return -2;
    CertKeySetBlock& sign = work.sign;
    if (sign.medium) sign.targetMedium = sign.medium;
    if (IsToken(sign.medium)) {
        std::memcpy(sign.newPassword.bytes, sign.password.bytes, sizeof(sign.newPassword.bytes));
        if (IsPasswordValueValid(&sign.password)) CopyPasswordValue(&sign.newPassword, &sign.password);
    }
    if (const int target = ChooseTarget(progress, engine, kStorageRenew); target != 0) return target;
    // A token proved its PIN in the target check; it has no certificate password.
    if (sign.targetMedium == TV_MEDIUM_PKCS11) return 0;
    return RenewPasswords(sign);
}

int SelectForReissue(CStatusBar* progress, CertEngineContext* engine) {
    engine->operationWord = kOpReissueSet;
    SD_API_CONTEXT_NEW& work = engine->workCopy;
    CertKeySetBlock& sign = work.sign;
    const char* marker = work.km.operationText;
    const bool keepMedium =
        _strnicmp(marker, "KM_ONLY", kMarkerLength) == 0 || _strnicmp(marker, "PPS_USE", kMarkerLength) == 0;
    if (!IsContextComplete(&work) && SelectionLoop(progress, engine, kTitleReissue, true, ReissueWord) != 0)
        return -2;
    if (keepMedium) {
        sign.targetMedium = sign.medium;
        if (IsPasswordValueValid(&sign.password)) CopyPasswordValue(&sign.newPassword, &sign.password);
    }
    if (const int target = ChooseTarget(progress, engine, kStorageReissue); target != 0) return target;
    if (sign.targetMedium == TV_MEDIUM_PKCS11) {
        if (IsToken(sign.medium)) {
            CopyPasswordValue(&sign.password, &sign.newPassword);
            return 0;
        }
        if (IsPasswordValueValid(&sign.password)) return 0;
        return GetPassword(1, 0, 0, &sign.password, nullptr) == kPromptAccepted ? 0 : -4;
    }
    if (!IsToken(sign.medium)) return RenewPasswords(sign);
    const int login = sign.medium == TV_MEDIUM_USIM
                          ? USIM_CHECK(sign.driverModule, &sign.password, kTokenDriverPin, nullptr, progress)
                          : HSM_CHECK(sign.driverModule, &sign.password, kTokenDriverPin, nullptr, progress);
    if (login != 0) return -1;
    if (IsPasswordValueValid(&sign.newPassword)) return 0;
    return GetPassword(0, 1, 0, nullptr, &sign.newPassword) == kPromptAccepted ? 0 : -5;
}

int PinSetting(SD_API_CONTEXT_NEW* work) {
    char* field = work->sign.cardPin;
    if (strnlen(field, sizeof(work->sign.cardPin)) > kCardPinKeep) return 0;
    if (!Settings.globalCardPin.IsEmpty()) {
        SecureZero(field, sizeof(work->sign.cardPin));
        std::strncpy(field, Settings.globalCardPin.GetBuffer(), kCardPinMax);
        return 0;
    }
    CGetCardPin prompt(nullptr);
    if (prompt.DoModal() != kPromptAccepted) {
        prompt.pin.SecureEmpty();
        return ReportFailure(kCompInterface, kErrCancelled, "PinSetting, cancel(pin)"), -1;
    }
    SecureZero(field, sizeof(work->sign.cardPin));
    std::strncpy(field, prompt.pin.GetBuffer() ? prompt.pin.GetBuffer() : "", kCardPinMax);
    prompt.pin.SecureEmpty();
    return 0;
}

} // namespace tarvo
