// The library's own bodies behind some pass-through exports, for other
// operations that need the same checks.
#pragma once

#include "tarvoif.h"

#include <cstdint>

namespace tarvo {

// A PEM certificate validated by the crypto core with option: 1 valid, 0 not
// (a missing text is refused with code 3).
int CERTAPI_VerifySignCert(const char* pem, uint32_t option);
// The certificate of a DN from the directory service into out (the core's
// blob); the core's result, or -1 with code 3 for a missing argument.
int CERTAPI_DownloadCertificate(const char* dn, int id, CertBlob* out);

} // namespace tarvo
