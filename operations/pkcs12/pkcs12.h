// Certificate sets to and from PKCS#12: the crypto core does the encoding;
// this side supplies passwords, names, files and the selection.
#pragma once

#include "media/status_bar.h"
#include "outside/TarvoCM.h"

#include <cstdint>

namespace tarvo {

// A PKCS#12 file into a context (asks the password when none is given).
// 0 or an error.
int cert_Readp12(const char* file, SD_API_CONTEXT_NEW* context, const char* password);
// A PKCS#12 file's pairs into core blobs. The core's result or -1.
int ImportP12New(const char* password, const char* file, CertBlob* signKey, CertBlob* signCertificate,
                 CertBlob* kmKey, CertBlob* kmCertificate, int* kind);
// A context read from PKCS#12 as a disk set under its CA's home folder.
// Its files replace what the folder held as one. 0, or the negative result
// of the file writes or the CA lookup.
int StoreContextP12(SD_API_CONTEXT_NEW* context);
// A pair (and a key-management pair, when given) as PKCS#12: into out, or
// into a file the user picks when out is null. 0 or an error.
int ExportP12(const char* password, const CertBlob* key, const CertBlob* certificate, const CertBlob* kmKey,
              const CertBlob* kmCertificate, CertBlob* out, bool twoPairs);
// Both pairs in the newer form, the key-management one named in the file's
// suggested name when it is there.
int ExportP12ToFile(const char* password, const CertBlob* key, const CertBlob* certificate,
                    const CertBlob* kmKey, const CertBlob* kmCertificate, CertBlob* out);
// The PKCS#12 of the context's chosen signing set into out (a copy the host
// frees with tv_if_MemFree). 0 or an error.
int GET_PKCS12_RTN_BY_SELECTED(SD_API_CONTEXT_NEW* context, CertBlob* out);
// Lets the user choose a set and makes its PKCS#12. 0 or an error.
int SELECT_AND_MAKE_P12(CStatusBar* progress, SD_API_CONTEXT_NEW* work, std::uint8_t anyCa,
                        const char* filter, const PasswordValue* password, CertBlob* out);
// The same with the set's identity value R when wanted. 0 or an error.
int GetPkcs12WithRInfo(CStatusBar* progress, const char* filter, std::uint8_t anyCa,
                       const PasswordValue* password, CertBlob* pkcs12, CertBlob* r, int wantR);

} // namespace tarvo
