// Conversions a host can keep, digests, the extended verification, the
// read-back of the last error and the retired names.
#include "tarvoif.h"

#include "foundation/error_report.h"
#include "foundation/export_barrier.h"
#include "foundation/records.h"
#include "operations/passthrough/passthrough_rules.h"
#include "operations/passthrough/refuse.h"
#include "outside/TarvoCM.h"

#include <cstdlib>
#include <cstring>
#include <memory>

namespace tarvo {

namespace {

constexpr std::size_t kChoiceBytes = 260;
constexpr std::size_t kChoiceOffset = 4;
constexpr int kCmsMode = 1;
constexpr int kSignerExtensions = 143;
constexpr std::size_t kMessageBuffer = 256;

int PemToBin(const char* pem, uint8_t** out, uint32_t* length) {
    if (!out || !length) return Refuse("tv_if_PEM2BIN, context null", 0);
    *out = nullptr;
    *length = 0;
    if (!pem || !*pem) return Refuse("tv_if_PEM2BIN, context null", 0);
    CertBlob bin{};
    if (cert_Pem2Bin(pem, &bin) != 0) return 0;
    auto* copy = static_cast<uint8_t*>(std::calloc(std::size_t{bin.length} + 1, 1));
    if (copy) {
        std::memcpy(copy, bin.data, bin.length);
        *out = copy;
        *length = bin.length;
    }
    cert_MemFree(bin.data);
    return copy ? 1 : 0;
}

int BinToPem(const uint8_t* data, uint32_t length, char** out) {
    if (!out) return Refuse("tv_if_BIN2PEM, out param is null", 0);
    *out = nullptr;
    if (!data || length == 0) return Refuse("tv_if_BIN2PEM, no data", 0);
    if (!IsPlausibleSpan(data, length))
        return ReportFailure(kCompInterface, kErrTooLong, "tv_if_BIN2PEM, length is no size"), 0;
    CertBlob in{length, const_cast<uint8_t*>(data)};
    char* base64 = cert_Bin2Pem(&in);
    if (!base64) return 0;
    const std::size_t size = std::strlen(base64);
    char* copy = static_cast<char*>(std::calloc(size + 1, 1));
    if (copy) std::memcpy(copy, base64, size);
    cert_MemFree(base64);
    *out = copy;
    return copy ? 1 : 0;
}

// The record is cleared first; a failed digest or one that does not fit
// leaves it cleared and gives -1, never a success without a digest.
int Hash(int algorithm, const CertBlob* data, HashResult* out, const char* refusal) {
    if (!data || !out) return Refuse(refusal, -1);
    std::memset(out, 0, sizeof *out);
    CertBlob digest{};
    if (cert_Hash(algorithm, data, &digest) != 0) return -1;
    int result = 0;
    if (digest.length > sizeof out->digest || (!digest.data && digest.length)) {
        result = Refuse("tv_if_Hash, digest too long", -1);
    } else {
        std::memcpy(out->digest, digest.data, digest.length);
        out->length = digest.length;
    }
    cert_MemFree(digest.data);
    return result;
}

bool AcceptedConstAlgorithm(uint32_t algorithm) {
    return algorithm == TV_HASH_SHA1 || algorithm == TV_HASH_SHA256_ALT || algorithm == TV_HASH_SHA256;
}

// Clears the choice bytes when the record asks for a choice; true for CMS.
bool TakeChoice(SignedDataVerifyRecord* record) {
    auto* bytes = reinterpret_cast<uint8_t*>(record);
    if (!RecordAsksForChoice(bytes)) return false;
    const bool cms = RecordAsksForCms(bytes);
    std::memset(bytes + kChoiceOffset, 0, kChoiceBytes);
    return cms;
}

int VerifyIntegrate(CryptoCoreContext* context, const CertBlob* in, CertBlob* out,
                    SignedDataVerifyRecord* record) {
    if (!in || !out) return Refuse("tv_if_cert_VerifySign(E), in/out null", -1);
    // The core writes its work record into the host's (larger) record here.
    auto* work = reinterpret_cast<SignerVerifyRecord*>(record);
    if (record && TakeChoice(record))
        return cert_CMSVerifySignedDataInfo(context, kCmsMode, in, out, 0, work);
    return cert_VerifySignedData_Ext(context, in, out, work);
}

int VerifyExt(CryptoCoreContext* context, const CertBlob* in, CertBlob* out, SignedDataVerifyRecord* record) {
    if (!in || !out) return Refuse("tv_if_cert_VerifySign(E), in/out null", -1);
    if (!record) return cert_VerifySignedData_Ext(context, in, out, nullptr);
    auto work = std::make_unique<SignerVerifyRecord>();
    std::memset(work.get(), 0, sizeof *work);
    work->word = record->word;
    const int result = TakeChoice(record)
                           ? cert_CMSVerifySignedDataInfo(context, kCmsMode, in, out, 0, work.get())
                           : cert_VerifySignedData_Ext(context, in, out, work.get());
    if (result != 0) return result;
    std::memcpy(record->signerResult, work->signerResult, sizeof record->signerResult);
    // A signer certificate longer than the work record's field is not read.
    if (work->certificateLength > sizeof work->certificate) return result;
    if (cert_ExtractSignCertificateInfo_Option(work->certificate, work->certificateLength, &record->signer,
                                               TV_CERTINFO_WITH_KEY) == 1)
        cert_ExtractSignCertificateInfoExtensionFlag(work->certificate, work->certificateLength,
                                                     &record->signer, 1, kSignerExtensions);
    return result;
}

const char* LastErrorMessage() {
    static char formatted[513];
    char recorded[kMessageBuffer] = {};
    const int code = ReadLastErrorReport(recorded, sizeof recorded);
    if (code != kErrRecorded) return GetErrorMessage(code);
    FormatRecordedMessage(GetErrorMessage(code), recorded, formatted, sizeof formatted);
    return formatted;
}

int RetiredNoOp() {
    return -1;
}

int Retired(const char* message) {
    ReportFailure(kCompInterface, kErrRetired, message);
    return 0;
}

} // namespace

} // namespace tarvo

using namespace tarvo;

extern "C" {

int TV_IF_CALL tv_if_PEM2BIN(const char* pem, uint8_t** out, uint32_t* length) {
    return ExportBarrier("tv_if_PEM2BIN", 0, [&] { return PemToBin(pem, out, length); });
}

int TV_IF_CALL tv_if_BIN2PEM(const uint8_t* data, uint32_t length, char** out) {
    return ExportBarrier("tv_if_BIN2PEM", 0, [&] { return BinToPem(data, length, out); });
}

int TV_IF_CALL tv_if_Hash(int algorithm, const CertBlob* data, HashResult* out) {
    return ExportBarrier("tv_if_Hash", -1, [&] {
        if (!BlobsAreSizes("tv_if_Hash", {data})) return -1;
        return Hash(algorithm, data, out, "tv_if_Hash, context is null");
    });
}

int TV_IF_CALL tv_if_cert_Hash_const(const uint32_t* algorithm, const CertBlob* data, HashResult* out) {
    return ExportBarrier("tv_if_cert_Hash_const", -1, [&] {
        if (!BlobsAreSizes("tv_if_cert_Hash_const", {data})) return -1;
        if (!algorithm || !data || !out) return Refuse("tv_if_cert_Hash, context is null", -1);
        if (!AcceptedConstAlgorithm(*algorithm)) {
            ReportFailure(kCompInterface, kErrHashAlgorithm, "tv_if_cert_Hash, alg unknown");
            return -1;
        }
        return Hash(static_cast<int>(*algorithm), data, out, "tv_if_cert_Hash, context is null");
    });
}

int TV_IF_CALL tv_if_cert_VerifySignedData_ExtV2_Integrate(CryptoCoreContext* context, const CertBlob* in,
                                                           CertBlob* out, SignedDataVerifyRecord* record) {
    return ExportBarrier("tv_if_cert_VerifySignedData_ExtV2_Integrate", -1, [&] {
        if (!BlobsAreSizes("tv_if_cert_VerifySignedData_ExtV2_Integrate", {in})) return -1;
        return VerifyIntegrate(context, in, out, record);
    });
}

int TV_IF_CALL tv_if_cert_VerifySignedData_Ext(CryptoCoreContext* context, const CertBlob* in, CertBlob* out,
                                               SignedDataVerifyRecord* record) {
    return ExportBarrier("tv_if_cert_VerifySignedData_Ext", -1, [&] {
        if (!BlobsAreSizes("tv_if_cert_VerifySignedData_Ext", {in})) return -1;
        return VerifyExt(context, in, out, record);
    });
}

int TV_IF_CALL tv_if_GetLastErrorCode(void) {
    return ExportBarrier("tv_if_GetLastErrorCode", -1, [] { return ReadLastErrorReport(nullptr, 0); });
}

const char* TV_IF_CALL tv_if_GetLastErrorMsg(void) {
    return ExportBarrier("tv_if_GetLastErrorMsg", static_cast<const char*>(""),
                         [] { return LastErrorMessage(); });
}

void TV_IF_CALL tv_if_MemFree(void* p) {
    std::free(p);
}

int TV_IF_CALL tv_if_EncryptPrivateKey(void) {
    return ExportBarrier("tv_if_EncryptPrivateKey", 0,
                         [] { return Retired("please... use tv_if_EncryptPrivateKey_Ext"); });
}

int TV_IF_CALL tv_if_DecryptPrivateKey(void) {
    return ExportBarrier("tv_if_DecryptPrivateKey", 0,
                         [] { return Retired("please... use tv_if_DecryptPrivateKey_Ext"); });
}

// Seven retired names over one body that does nothing.
int TV_IF_CALL tv_if_ShowMsg(void) {
    return RetiredNoOp();
}

int TV_IF_CALL tv_if_SetOldCertUpdateMode(void) {
    return RetiredNoOp();
}

int TV_IF_CALL tv_if_cert_set_static_context(void) {
    return RetiredNoOp();
}

int TV_IF_CALL tv_if_cert_static_context(void) {
    return RetiredNoOp();
}

int TV_IF_CALL tv_if_cert_static_contextV2(void) {
    return RetiredNoOp();
}

int TV_IF_CALL tv_if_cert_static_context_release(void) {
    return RetiredNoOp();
}

int TV_IF_CALL tv_if_set_static_context(void) {
    return RetiredNoOp();
}

} // extern "C"
