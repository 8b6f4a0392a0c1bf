// The installation of a root CA certificate after the user trusted it, which
// the certificate operations own. The validation page calls up to it.
#pragma once

#include "tarvoif.h"

namespace tarvo {

// 0 when the root is installed or already present; non-zero otherwise.
// confirm 1 shows the root confirmation before a new root is installed.
int VerifyRootCert(const CertBlob* root, int confirm);

} // namespace tarvo
