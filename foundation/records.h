// The shared records that cross the library's boundary (certificate context,
// key-set block, tagged password) and the two words that steer every
// selection and certification-authority operation, with the small routines
// that judge and copy them. The layouts themselves are in the public header.
#pragma once

#include "foundation/secret.h"
#include "tarvoif.h"

#include <cstdint>
#include <initializer_list>
#include <memory>

namespace tarvo {

// CertOperationWord: the low 16 bits name the operation, the high bits steer
// the selection list and the engine.
enum CertOperation : std::uint32_t {
    kOpSelect = 0, // select, list, search or match
    kOpIssue = 1,
    kOpReissue = 2,
    kOpRenew = 4,
    kOpSuspend = 8,
    kOpRevoke = 16,
    kOpBackup = 32,
    kOpRecover = 64,
    kOpChangePassword = 128,
    kOpMask = 0x0000FFFF,
    kOpNeverTakeLoneSet = 0x00010000,
    kOpPasswordInDialog = 0x00020000,
    kOpDropSpecialUnits = 0x01000000,
    kOpOnlySpecialUnits = 0x02000000,
    kOpApplyPolicyFilter = 0x04000000,
    kOpDropExpired = 0x08000000,
    kOpListOrSearch = 0x10000000,
    kOpSelectOrMatch = 0x20000000,
    kOpOwnCaOnly = 0x40000000,
    kOpCarriedMark = 0x80000000, // carried by some words; no behaviour of its own
    // The whole words the exports and operations hand the engine.
    kOpSelectWithPassword = kOpSelectOrMatch | kOpPasswordInDialog,
    kOpListing = kOpListOrSearch | kOpNeverTakeLoneSet,
    kOpListingWithPassword = kOpListing | kOpPasswordInDialog,
    kOpSelectForUpload = kOpSelectWithPassword | kOpDropExpired,
    kOpSelectToSend = kOpCarriedMark | kOpListingWithPassword,
    kOpIssueSet = kOpOwnCaOnly | kOpIssue,
    kOpReissueSet = kOpOwnCaOnly | kOpApplyPolicyFilter | kOpNeverTakeLoneSet | kOpReissue,
    kOpRenewSet = kOpOwnCaOnly | kOpApplyPolicyFilter | kOpNeverTakeLoneSet | kOpRenew,
    kOpSuspendSet = kOpOwnCaOnly | kOpNeverTakeLoneSet | kOpPasswordInDialog | kOpSuspend,
    kOpRevokeSet = kOpOwnCaOnly | kOpNeverTakeLoneSet | kOpPasswordInDialog | kOpRevoke,
    kOpBackupSet = kOpOwnCaOnly | kOpNeverTakeLoneSet | kOpPasswordInDialog | kOpBackup,
    kOpRecoverSet = kOpOwnCaOnly | kOpNeverTakeLoneSet | kOpPasswordInDialog | kOpRecover,
    kOpChangeSetPassword = kOpOwnCaOnly | kOpNeverTakeLoneSet | kOpChangePassword,
    kOpReissueKmOnly = kOpCarriedMark | kOpApplyPolicyFilter | kOpOnlySpecialUnits | kOpPasswordInDialog,
};

// MediaScanFlags: which media a scan visits and how it stops.
enum MediaScan : std::uint32_t {
    kScanEarlyStop = 0x00000001,
    kScanEveryMedium = 0x00000002,
    kScanNarrowA = 0x00000004, // cleared, with the early stop, when a scan is widened
    kScanNarrowB = 0x00000008,
    kScanSmartCard = 0x00010000,
    kScanRemovable = 0x00020000,
    kScanHardDisk = 0x00040000,
    kScanPkcs11 = 0x00080000,
    kScanUsim = 0x00100000,
    kScanMediumFixed = 0x10000000,
    kScanAnyCa = 0x20000000,
    kScanOlderLayouts = 0x40000000,
    // The media a host's word names (the selection window adds the USIM),
    // and the whole words the exports and operations hand the engine.
    kScanMediumBits = kScanSmartCard | kScanRemovable | kScanHardDisk | kScanPkcs11,
    kScanFirstSet = kScanMediumFixed | kScanMediumBits | kScanEarlyStop,
    kScanFirstAnyCa = kScanAnyCa | kScanMediumBits | kScanEarlyStop,
    kScanEverySet = kScanMediumFixed | kScanMediumBits | kScanEveryMedium,
    kScanBackupSources = kScanMediumFixed | kScanSmartCard | kScanHardDisk | kScanEveryMedium,
};

// The scan flags that visit one medium alone (any drive as the diskette), or 0.
std::uint32_t ScanFlagsOfMedium(std::uint8_t medium);

// Sizes of the password forms, first byte included.
inline constexpr std::size_t kPasswordEnc16Size = 17;
inline constexpr std::size_t kPasswordEnc32Size = 33;
inline constexpr std::size_t kPasswordMaxPayload = 31;
inline constexpr std::size_t kPasswordTextMin = 8;
inline constexpr std::size_t kPasswordTextMax = 30;

// False for null or empty; true for the encrypted forms; a text form is
// valid with 8 to 30 characters.
bool IsPasswordValueValid(const PasswordValue* value);

// Copies by form: 1 when a usable value was copied, 0 otherwise (an unknown
// form is still copied as text of at most 32 bytes). The destination is not
// cleared first.
int CopyPasswordValue(PasswordValue* destination, const PasswordValue* source);

// True for media 1 to 7, 15 and one removable drive (above 128).
bool IsKnownMediaType(std::uint8_t medium);

// Whether a context already names a whole set, so that an operation needs no
// selection. A key or certificate length past its field is none.
bool IsContextComplete(const SD_API_CONTEXT_NEW* context);

// A host's record may fill a text field to its last byte or give a key or
// certificate length past its field. The library's working copy of one is
// admitted first: every text ends within its field (its last byte becomes
// the terminator) and a length past its field becomes 0, none.
void AdmitBlock(CertKeySetBlock& block);
void AdmitContext(SD_API_CONTEXT_NEW& context);
// A key or certificate length that fits its field, else 0.
std::uint32_t KeyLengthWithin(const CertKeySetBlock& block);
std::uint32_t CertificateLengthWithin(const CertKeySetBlock& block);
// Whether the block holds a key and a certificate.
inline bool HoldsPair(const CertKeySetBlock& block) {
    return block.privateKeyLength != 0 && block.certificateLength != 0;
}

// Whether length bytes from data can be a host's buffer at all: none for a
// length of 0, else a pointer and a span that ends inside the process's
// address space. A length of 2 GB or more, or one from null, never is; the
// crypto core is not asked with one.
bool IsPlausibleSpan(const void* data, std::uint64_t length);
// The same for every blob a host gave; a null blob is the export's own
// business.
bool BlobsAreSizes(std::initializer_list<const CertBlob*> blobs);
// The same two, and when the answer is no, the export's refusal: 1008 with
// "<export>, a length is no size".
bool IsPlausibleSpan(const char* exportName, const void* data, std::uint64_t length);
bool BlobsAreSizes(const char* exportName, std::initializer_list<const CertBlob*> blobs);

// Gives the key-management block of a two-pair set what the signing block
// holds: card PIN, current password (for a password change only when the
// key-management block has no valid one of its own), new password, location,
// driver module, subject DN, operation text, medium and target medium.
void MirrorSigningBlock(SD_API_CONTEXT_NEW& context, std::uint32_t operationWord);

// The crypto core's certificate parsers, with every text field of the result
// terminated within the field, so that no reader runs past one the core
// filled to the brim. The serial, which fills its field when it has ten
// digits, is left as it is and read bounded. The core's result: 1 success.
int ReadCertificateInfo(const uint8_t* der, uint32_t length, CertificateInfo* info, int option);
int ReadCertificateExtensions(const uint8_t* der, uint32_t length, CertificateInfo* info, int mode,
                              int flags);

// A context on the heap carries the set's passwords and PINs, so it is
// wiped before it goes back. Made zeroed, or as a copy.
using ContextOwner = std::unique_ptr<SD_API_CONTEXT_NEW, WipedDelete<SD_API_CONTEXT_NEW>>;
inline ContextOwner MakeContext() {
    return ContextOwner(new SD_API_CONTEXT_NEW());
}
inline ContextOwner MakeContextCopy(const SD_API_CONTEXT_NEW& from) {
    return ContextOwner(new SD_API_CONTEXT_NEW(from));
}

} // namespace tarvo
