// Until the root-certificate installation of the certificate operations is
// built, no root can be installed: every root counts as not trusted, which
// the validation page reports as a failed validation. The operations that
// bring the real VerifyRootCert remove this file (a second one does not link).
#include "foundation/error_report.h"
#include "ui/lifecycle/root_install.h"

namespace tarvo {

int VerifyRootCert(const CertBlob*, int) {
    LogErrorReport(kCompInterface, kErrNone, "VerifyRootCert: root installation is not available");
    return -1;
}

} // namespace tarvo
