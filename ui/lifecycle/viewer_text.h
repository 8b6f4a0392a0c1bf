// The texts the certificate viewer and its validation page build from a
// certificate's values, kept apart from the windows that show them.
#pragma once

#include "outside/TarvoCM.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace tarvo {

// Attribute rows of the viewer.
enum ViewerRow : int {
    kRowSubject = 0,
    kRowVersion,
    kRowSerial,
    kRowIssuer,
    kRowValidFrom,
    kRowValidTo,
    kRowSignatureAlgorithm,
    kRowPublicKeyAlgorithm,
    kRowPublicKey,
    kRowSignature,
    kRowKeyUsage,
    kRowIssuerKeyId,
    kRowSubjectKeyId,
    kRowExtendedKeyUsage,
    kRowAltName,
    kRowBasicConstraints,
    kRowPolicy,
    kRowDistribution,
    kRowOcsp,
    kRowSavedTo,
    kViewerRowCount
};

// A row's label in the current language.
const char* ViewerRowLabel(int row);
// A row's value from the certificate's information; savedTo is the
// context's position word.
std::string ViewerRowValue(int row, const CertificateInfo& info, std::uint32_t savedTo);
// What the detail box shows for a clicked row (not the policy row).
std::string FormatRowDetail(int row, const std::string& value, const std::string& positionText);
// The policy row's detail from the policy list.
std::string FormatPolicyDetail(const PolicyQualifierNode* first);
// The class line of a policy OID; "" when it belongs to no class.
std::string PolicyClassLine(const char* oid);

// The common name of a DN: after "cn=" up to the next "," (at most 63).
std::string CommonNameOf(const char* dn);
// The root confirmation's text for a certificate's digest.
std::string RootFingerprintText(const std::string& commonName, const std::uint8_t* digest, std::size_t length,
                                bool sha256);
// Before this time (2012-01-01 00:00:00 KST) roots were shown by SHA-1.
inline constexpr std::int64_t kSha256FingerprintFrom = 1325343600;

// The validation page's report.
struct ValidationOutcome {
    bool valid;
    int code;            // the core's code read back (invalid only)
    const char* message; // its wording (invalid only)
};
std::string InvalidCertificateReport();
std::string ValidationReport(const CertificateInfo& info, const ValidationOutcome& outcome);

} // namespace tarvo
