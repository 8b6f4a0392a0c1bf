// Moving a certificate set to or from a smartphone: the user reads or types
// the transfer number in the approval-number dialog, the relay does the rest.
#include "foundation/dpi_bracket.h"
#include "foundation/error_report.h"
#include "foundation/export_barrier.h"
#include "foundation/secret.h"
#include "relay/protocol/icrp.h"
#include "tarvoif.h"
#include "ui/lifecycle/number_dialogs.h"

#include <cstring>
#include <string>

namespace tarvo::relay {
namespace {

constexpr int kCancelled = -1;
constexpr int kNumberBufferSize = 13;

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
    std::string number = ui::TextOf(dialog.code);
    if (number.size() > kIcrpNumberLength) number.resize(kIcrpNumberLength);
    int rc = tv_icrp_ExportCert(RelayServerForSlot(slot), static_cast<int>(RelayServerPort), number.c_str(),
                                static_cast<int>(number.size()), certificate, key, kmCertificate, kmKey);
    SecureZero(number.data(), number.size());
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
