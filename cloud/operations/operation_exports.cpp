// The cloud operation exports: each runs one operation on the calling thread
// and returns its result unchanged (0 or -1 with LastErrorCode).
#include "tarvoif.h"

#include "cloud/operations/cloud_operations.h"
#include "foundation/dpi_bracket.h"
#include "foundation/export_barrier.h"
#include "operations/scan/window_export.h"

using namespace tarvo;
using namespace tarvo::cloud;

namespace {

template <typename Body> int Bracketed(const char* where, Body&& body) {
    return ExportBarrier(where, -1, [&]() -> int {
        DpiUnawareScope dpi;
        return body();
    });
}

} // namespace

extern "C" {

int TV_IF_CALL tv_if_IssueCert_toCloud(SD_API_CONTEXT_NEW* context) {
    return WindowExport("tv_if_IssueCert_toCloud", -1,
                        [&](CStatusBar& progress) { return IssueCerttoCloud(&progress, context); });
}

int TV_IF_CALL tv_if_CertNew_toCloud(SD_API_CONTEXT_NEW* context) {
    return WindowExport("tv_if_CertNew_toCloud", -1,
                        [&](CStatusBar& progress) { return CertNewtoCloud(&progress, context); });
}

int TV_IF_CALL tv_if_UploadPCtoCloud(SD_API_CONTEXT_NEW* context) {
    return WindowExport("tv_if_UploadPCtoCloud", -1,
                        [&](CStatusBar& progress) { return UploadCerttoCloud(&progress, context); });
}

int TV_IF_CALL tv_if_DeleteCert_inCloud(void) {
    return Bracketed("tv_if_DeleteCert_inCloud", [] { return DeleteCertinCloud(); });
}

int TV_IF_CALL tv_if_CertChangePin_inCloud(SD_API_CONTEXT_NEW* context) {
    return Bracketed("tv_if_CertChangePin_inCloud", [&] { return CertChangePininCloud(context); });
}

int TV_IF_CALL tv_if_DownloadCloudtoPC(void) {
    return Bracketed("tv_if_DownloadCloudtoPC", [] { return DownloadCloudCert(); });
}

int TV_IF_CALL tv_if_Cloud_AutoConnected_Device(int unused) {
    return Bracketed("tv_if_Cloud_AutoConnected_Device", [&] { return CloudConnectedDeviceCheck(unused); });
}

int TV_IF_CALL tv_if_CloudUser_DeleteAccount(int unused) {
    return Bracketed("tv_if_CloudUser_DeleteAccount", [&] { return CloudUserDeleteAccount(unused); });
}

} // extern "C"
