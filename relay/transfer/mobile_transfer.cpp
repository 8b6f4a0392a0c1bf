// Moving a certificate set to or from a smartphone: the user reads or types
// the transfer number in the approval-number dialog, the relay does the rest.
#include "foundation/dpi_bracket.h"
#include "foundation/error_report.h"
#include "foundation/export_barrier.h"
#include "foundation/records.h"
#include "foundation/secret.h"
#include "relay/protocol/icrp.h"
#include "tarvoif.h"
#include "ui/lifecycle/number_dialogs.h"

#include <cstring>
#include <memory>

namespace tarvo::relay {
namespace {

constexpr int kCancelled = -1;
constexpr int kNumberBufferSize = 13;
// Every CA's sets on every medium, the password proved in the window, a lone
// set never taken silently.
constexpr std::uint32_t kReceivedCaId = 0x40000000;
constexpr char kStorageTitle[] = "저장위치 선택";

ContextOwner NewContext() {
    ContextOwner context(new (std::nothrow) SD_API_CONTEXT_NEW);
    if (context) std::memset(context.get(), 0, sizeof(SD_API_CONTEXT_NEW));
    return context;
}

CertBlob BlobOf(std::uint8_t* field, std::uint32_t length) {
    return length > 0 ? CertBlob{length, field} : CertBlob{0, nullptr};
}

// The received items as a context; false when one is longer than its field.
bool TakeItem(std::uint8_t* field, std::uint32_t size, std::uint32_t& length, const CertBlob& item) {
    if (item.length > size || (item.length && !item.data)) return false;
    if (item.length) std::memcpy(field, item.data, item.length);
    length = item.length;
    return true;
}

bool BuildReceivedContext(SD_API_CONTEXT_NEW& context, const CertBlob& key, const CertBlob& certificate,
                          const CertBlob& kmKey, const CertBlob& kmCertificate) {
    context.caId = kReceivedCaId;
    context.position = 0;
    context.keySetKind = kmCertificate.length > 0 ? TV_KEYSET_BOTH : TV_KEYSET_SIGN_ONLY;
    CertKeySetBlock& sign = context.sign;
    if (!TakeItem(sign.privateKey, sizeof sign.privateKey, sign.privateKeyLength, key) ||
        !TakeItem(sign.certificate, sizeof sign.certificate, sign.certificateLength, certificate))
        return false;
    if (context.keySetKind != TV_KEYSET_BOTH) return true;
    CertKeySetBlock& km = context.km;
    return TakeItem(km.privateKey, sizeof km.privateKey, km.privateKeyLength, kmKey) &&
           TakeItem(km.certificate, sizeof km.certificate, km.certificateLength, kmCertificate);
}

// Each received buffer is overwritten before it is released.
struct ReceivedItems {
    CertBlob key{}, certificate{}, kmKey{}, kmCertificate{};
    ~ReceivedItems() {
        for (CertBlob* item : {&key, &certificate, &kmKey, &kmCertificate}) {
            if (item->data) SecureZero(item->data, item->length);
            tv_if_MemFree(item->data);
            *item = CertBlob{};
        }
    }
};

void ReportRelayFailure(int lastError, int code, const char* message) {
    LastErrorCode = lastError;
    LogErrorReport(kCompInterface, lastError, message);
    LogErrorReport(kCompInterface, code, tv_icrp_GetErrorString(code));
}

int ExportCertToMobile(std::uint32_t slot, const CertBlob* key, const CertBlob* certificate,
                       const CertBlob* kmKey, const CertBlob* kmCertificate) {
    CGetAuthCodeDlg dialog(nullptr);
    dialog.SetEntryMode(1);
    if (dialog.DoModal() != 1) {
        ReportFailure(kCompInterface, kErrCancelled, "Get Auth code cancel");
        return kCancelled;
    }
    SecretBuffer<kIcrpNumberLength + 1> number;
    std::strncpy(number.data(), ui::TextOf(dialog.code), kIcrpNumberLength);
    int rc = tv_icrp_ExportCert(RelayServerForSlot(slot), static_cast<int>(RelayServerPort), number.data(),
                                static_cast<int>(std::strlen(number.data())), certificate, key, kmCertificate,
                                kmKey);
    if (rc != kIcrpOk) ReportRelayFailure(rc, rc, "tv_icrp_ExportCert  Error");
    return rc;
}

int ImportCertFromMobile(std::uint32_t slot, CertBlob* key, CertBlob* certificate, CertBlob* kmKey,
                         CertBlob* kmCertificate) {
    char number[kNumberBufferSize] = {};
    ScopedWipe wipe(number);
    int length = kNumberBufferSize;
    const char* server = RelayServerForSlot(slot);
    const int port = static_cast<int>(RelayServerPort);
    int rc = tv_icrp_GenAuthNum(server, port, number, &length);
    if (rc != kIcrpOk) {
        ReportRelayFailure(kErrRecorded, rc, "cert_import_mobile_GenAuthNum  Error");
        return rc;
    }
    CGetAuthCodeDlg dialog(nullptr);
    dialog.SetEntryMode(0);
    dialog.code = number;
    if (dialog.DoModal() != 1) {
        ReportFailure(kCompInterface, kErrCancelled, "user click cancle button to stop import process");
        return kCancelled;
    }
    rc = tv_icrp_ImportCert(server, port, number, static_cast<int>(kIcrpNumberLength), certificate, key,
                            kmCertificate, kmKey);
    if (rc != kIcrpOk) ReportRelayFailure(kErrRecorded, rc, "tv_icrp_ImportCert Error");
    return rc;
}

} // namespace
} // namespace tarvo::relay

using namespace tarvo;
using namespace tarvo::relay;

int TV_IF_CALL tv_if_cert_export_mobile(uint32_t, const CertBlob* key, const CertBlob* certificate,
                                        const CertBlob* kmKey, const CertBlob* kmCertificate) {
    return ExportBarrier("tv_if_cert_export_mobile", -1, [&] {
        if (!BlobsAreSizes("tv_if_cert_export_mobile", {key, certificate, kmKey, kmCertificate})) return -1;
        std::uint32_t slot = ReadRelayServerSlot();
        DpiUnawareScope dpi;
        return ExportCertToMobile(slot, key, certificate, kmKey, kmCertificate);
    });
}

int TV_IF_CALL tv_if_cert_import_mobile(uint32_t, CertBlob* key, CertBlob* certificate, CertBlob* kmKey,
                                        CertBlob* kmCertificate) {
    return ExportBarrier("tv_if_cert_import_mobile", -1, [&] {
        std::uint32_t slot = ReadRelayServerSlot();
        DpiUnawareScope dpi;
        return ImportCertFromMobile(slot, key, certificate, kmKey, kmCertificate);
    });
}

int TV_IF_CALL tv_if_cert_export_ToMobile(void) {
    return ExportBarrier("tv_if_cert_export_ToMobile", -1, [&] {
        ContextOwner context = NewContext();
        if (!context) return -1;
        context->sign.anyCa = 1;
        context->keySetKind = TV_KEYSET_UNKNOWN;
        DpiUnawareScope dpi;
        if (tv_if_CertSetSelectExt(context.get(), kOpSelectToSend, kScanEverySet) != 1) return -1;
        CertKeySetBlock& sign = context->sign;
        CertKeySetBlock& km = context->km;
        const CertBlob key = BlobOf(sign.privateKey, sign.privateKeyLength);
        const CertBlob certificate = BlobOf(sign.certificate, sign.certificateLength);
        CertBlob kmKey{}, kmCertificate{};
        if (context->keySetKind != TV_KEYSET_SIGN_ONLY) {
            kmKey = BlobOf(km.privateKey, km.privateKeyLength);
            kmCertificate = BlobOf(km.certificate, km.certificateLength);
        }
        if (ExportCertToMobile(ReadRelayServerSlot(), &key, &certificate, &kmKey, &kmCertificate) !=
            kIcrpOk) {
            LogErrorReport(kCompActivePfx, tv_if_GetLastErrorCode(), "cert_export_mobile error");
            return -1;
        }
        return 0;
    });
}

int TV_IF_CALL tv_if_cert_import_FromMobile(void) {
    return ExportBarrier("tv_if_cert_import_FromMobile", -1, [&] {
        ReceivedItems items;
        const std::uint32_t slot = ReadRelayServerSlot();
        DpiUnawareScope dpi;
        if (ImportCertFromMobile(slot, &items.key, &items.certificate, &items.kmKey, &items.kmCertificate) !=
            kIcrpOk) {
            LogErrorReport(kCompActivePfx, tv_if_GetLastErrorCode(), "cert_import_mobile error");
            return -1;
        }
        ContextOwner context = NewContext();
        if (!context) return -1;
        if (!BuildReceivedContext(*context, items.key, items.certificate, items.kmKey, items.kmCertificate)) {
            ReportFailure(kCompActivePfx, kErrTooLong, " received item longer than its field");
            return -1;
        }
        if (tv_if_SelectStorage(kStorageTitle, TV_MEDIUM_PKCS11, &context->sign.medium) != 0) {
            LogErrorReport(kCompActivePfx, kErrNone, " fail to select storage ");
            return -1;
        }
        if (tv_if_StoreContext(context.get()) != 0) {
            LogErrorReport(kCompActivePfx, kErrNone, " cant save the Certificate imported by mobile");
            return -1;
        }
        return 0;
    });
}
