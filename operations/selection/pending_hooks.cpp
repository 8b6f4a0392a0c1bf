#include "operations/selection/pending.h"

#include "foundation/error_report.h"

namespace tarvo {

int CheckExpiration(CStatusBar*, std::uint32_t, SD_API_CONTEXT_NEW*, const CertificateInfo*, int) {
    return 0;
}

int PrepareCertIssue(CStatusBar*, CertEngineContext*) {
    ReportFailure(kCompInterface, kErrBadSetting, "PrepareCertIssue, not available");
    return -1;
}

} // namespace tarvo
