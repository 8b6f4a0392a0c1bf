// The expiry check after every successful selection: a notice inside the
// last 60 days with the way to renewal, a system-modal warning once expired.
#include "foundation/error_report.h"
#include "foundation/records.h"
#include "foundation/ansi_string.h"
#include "foundation/expiry.h"
#include "foundation/export_barrier.h"
#include "foundation/registry.h"
#include "operations/lifecycle/clock.h"
#include "operations/lifecycle/expiry_check.h"
#include "outside/TarvoCM.h"
#include "ui/framework/text_pair.h"
#include "ui/lifecycle/issue_dialogs.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>

namespace tarvo {

namespace {

constexpr double kSecondsPerDay = 86400.0;
constexpr double kNoticeDays = 60.0;
constexpr char kWarnSubkey[] = "pkiclient\\EXPIRED_CERT_WARN";
constexpr DWORD kWarnOn = 1;
constexpr DWORD kWarnOff = 0;
constexpr INT_PTR kNoticeOk = 1;
constexpr INT_PTR kNoticeRenew = 2;

std::string NowText(std::int64_t now) {
    __time64_t t = static_cast<__time64_t>(now);
    std::tm* local = _localtime64(&t);
    if (!local) return "2039-?\?-?\? Fix the PC time";
    char text[64];
    std::snprintf(text, sizeof text, "%d-%02d-%02d %02d:%02d:%02d", local->tm_year + 1900, local->tm_mon + 1,
                  local->tm_mday, local->tm_hour, local->tm_min, local->tm_sec);
    return text;
}

// The per-certificate switch of the notice; 1 (written back) when missing.
DWORD WarningSwitch(const char* serial) {
    DWORD value = kWarnOn;
    if (const RegKey key = RegOpenConfigKey(kConfigKeyPath, kWarnSubkey))
        RegGetDword(key.get(), serial, &value, kWarnOn);
    return value;
}

void TurnWarningOff(const char* serial) {
    if (const RegKey key = RegOpenConfigKey(kConfigKeyPath, kWarnSubkey))
        RegSetDword(key.get(), serial, kWarnOff);
}

// Only the authority's own classes other than corporate and personal hear of
// the coming end: the others have their own renewal channels.
bool EarnsNotice(const char* subjectDn) {
    return StrFindNoCase(subjectDn, "o=kestrelia") && !StrFindNoCase(subjectDn, "ou=corporation4EC") &&
           !StrFindNoCase(subjectDn, "ou=personal");
}

int ShowNotice(const CertificateInfo& info, int daysLeft, const std::string& now, const char* end) {
    char head[128];
    std::snprintf(
        head, sizeof head,
        Pick({"인증서 유효기간이 앞으로 %d 일 남았습니다.\n", "Certificate will be expired in %d days.\n"}),
        daysLeft);
    std::string text = head;
    text += Pick({"컴퓨터 현재 시간 : ", "Your computer Current Time : "});
    text += now + "\n";
    text += Pick({"인증서 만료 일자 : ", "Certificate Expiration Time : "});
    text += end;

    CCertWarnExpireDlg notice(nullptr);
    notice.message.Assign(text.c_str());
    const INT_PTR answer = notice.DoModal();
    if (answer == kNoticeOk && notice.result == 1) TurnWarningOff(info.serial);
    if (answer == kNoticeRenew) {
        LastErrorCode = kErrRenewalChosen;
        LogErrorReport(kCompInterface, kErrRenewalChosen, "Termiated by user's certnew request ");
        return kErrRenewalChosen;
    }
    return kExpiryWarning;
}

void ShowExpired(const CertificateInfo& info, const std::string& now, const char* end) {
    std::string text = Pick({"인증서가 만료되었습니다.\n\n", "This Certificate is EXPIRED.\n\n"});
    text += std::string("[ ") + info.subjectDn + " ]" + "\n";
    text += Pick({"컴퓨터 현재 시간 : ", "Computer Current Time : "});
    text += now + "\n";
    text += Pick({"인증서 만료 일자 : ", "Certificate Expiration Date : "});
    text += std::string(end) + "\n\n";
    text += Pick({"인증서를 사용하기 위해서는 인증서를 재발급받으셔야 합니다.",
                  "Please issue a new certificate to use this service."});
    ::MessageBoxA(nullptr, text.c_str(), Pick({"인증서 만료", "Expiration Notice"}),
                  MB_OK | MB_ICONWARNING | MB_SYSTEMMODAL);
}

} // namespace

int CheckBlockExpiration(std::uint32_t operationWord, const CertKeySetBlock* block,
                         const CertificateInfo* given, int show) {
    if (operationWord == kOpRenew) return kExpiryValid;
    std::unique_ptr<CertificateInfo> read;
    if (!given) {
        read = std::make_unique<CertificateInfo>();
        if (!block || block->certificateLength == 0 || block->certificateLength > sizeof block->certificate ||
            ReadCertificateInfo(block->certificate, block->certificateLength, read.get(),
                                TV_CERTINFO_TEXTS) != 1) {
            LogErrorReport(kCompInterface, LastErrorCode, "CheckExpiration, get cert info");
            return kExpiryUnreadable;
        }
        given = read.get();
    }
    char end[sizeof given->validTo + 1] = {};
    std::memcpy(end, given->validTo, sizeof given->validTo);
    const std::int64_t now = LifecycleNow();
    const std::string nowText = NowText(now);
    const std::int64_t endTime = ParseValidityEnd(end);
    if (endTime < 0) return kExpiryUnreadable;

    const double days = now < endTime ? static_cast<double>(endTime - now) / kSecondsPerDay : -1.0;
    if (days > 0 && days < kNoticeDays) {
        char serial[sizeof given->serial + 1] = {};
        std::memcpy(serial, given->serial, sizeof given->serial);
        char dn[sizeof given->subjectDn + 1] = {};
        std::memcpy(dn, given->subjectDn, sizeof given->subjectDn);
        if (show && EarnsNotice(dn) && WarningSwitch(serial) != kWarnOff)
            return ShowNotice(*given, static_cast<int>(days), nowText, end);
        return kExpiryWarning;
    }
    if (days <= 0) {
        ReportFailure(kCompInterface, kErrCertExpired, "CheckExpiration, expired");
        ShowExpired(*given, nowText, end);
        return kExpiryExpired;
    }
    return kExpiryValid;
}

int CheckExpiration(CStatusBar*, std::uint32_t operationWord, SD_API_CONTEXT_NEW* work,
                    const CertificateInfo* info, int interactive) {
    return CheckBlockExpiration(operationWord, work ? &work->sign : nullptr, info, interactive);
}

} // namespace tarvo

extern "C" int TV_IF_CALL tv_if_CertificateStatus(const CertKeySetBlock* block) {
    using namespace tarvo;
    return ExportBarrier("tv_if_CertificateStatus", -1, [&] {
        // A missing block is no certificate at all, never a valid one.
        if (!block)
            return ReportFailure(kCompInterface, kErrMissingArgument, "context is null(CheckStatus)"), -1;
        return CheckBlockExpiration(0, block, nullptr, 0);
    });
}
