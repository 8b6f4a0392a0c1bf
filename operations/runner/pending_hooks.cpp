#include "operations/runner/pending.h"

#include "foundation/error_report.h"
#include "foundation/secret.h"

namespace tarvo {

int RecoverCertSet(MediaIoTarget*, int) {
    ReportFailure(kCompInterface, kErrBadSetting, "RecoverCertSet, not available");
    return 0;
}

void PrepareCloudRenewal(CloudRenewal& renewal) {
    renewal.armed = false;
}

void StoreRenewalInCloud(CloudRenewal& renewal, SD_API_CONTEXT_NEW*) {
    SecureZero(&renewal.pin, sizeof(renewal.pin));
}

} // namespace tarvo
