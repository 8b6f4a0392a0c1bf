#include "operations/selection/pending.h"

#include "foundation/error_report.h"
#include "foundation/records.h"

namespace tarvo {

int CheckExpiration(CStatusBar*, std::uint32_t, SD_API_CONTEXT_NEW*, const CertificateInfo*, int) {
    return 0;
}

int PrepareCertIssue(CStatusBar*, CertEngineContext*) {
    ReportFailure(kCompInterface, kErrBadSetting, "PrepareCertIssue, not available");
    return -1;
}

int GetPassword(int, int, int, PasswordValue*, PasswordValue*) {
    return 2;
}

int SelectStorage(const char*, const std::uint8_t*, int, std::uint8_t*, SD_API_CONTEXT_NEW*) {
    return -1;
}

int ShowPasswordRuleError(const PasswordValue*, const PasswordValue* newValue) {
    return IsPasswordValueValid(newValue) ? 0 : -1;
}

} // namespace tarvo
