// The root-certificate exports: installation with the user's confirmation,
// and the compatibility switch, which looks for the roots when it is left.
#include "foundation/error_report.h"
#include "foundation/records.h"
#include "foundation/dpi_bracket.h"
#include "foundation/export_barrier.h"
#include "operations/lifecycle/root_certs.h"
#include "outside/TarvoCM.h"
#include "tarvoif.h"

using namespace tarvo;

extern "C" {

int TV_IF_CALL tv_if_VerifyRootCertUserConfirm(const CertBlob* root, int mode) {
    return ExportBarrier("tv_if_VerifyRootCertUserConfirm", -1, [&] {
        if (!BlobsAreSizes("tv_if_VerifyRootCertUserConfirm", {root})) return -1;
        DpiUnawareScope dpi;
        return VerifyRootCert(root, mode);
    });
}

int TV_IF_CALL tv_if_SetApiCompatibleMode(int mode) {
    return ExportBarrier("tv_if_SetApiCompatibleMode", -1, [&] {
        if (mode == 1) return cert_setApiCompMode(1);
        cert_setApiCompMode(0);
        DpiUnawareScope dpi;
        CheckRootCertFiles();
        return 0;
    });
}

} // extern "C"
