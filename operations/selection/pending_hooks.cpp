#include "operations/selection/pending.h"

#include "foundation/error_report.h"

namespace tarvo {

int PrepareCertIssue(CStatusBar*, CertEngineContext*) {
    ReportFailure(kCompInterface, kErrBadSetting, "PrepareCertIssue, not available");
    return -1;
}

} // namespace tarvo
