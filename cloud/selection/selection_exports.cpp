// The cloud selection export.
#include "tarvoif.h"

#include "cloud/selection/cloud_selection.h"
#include "operations/scan/window_export.h"

using namespace tarvo;

extern "C" int TV_IF_CALL tv_if_CloudCertSetSelectExt(SD_API_CONTEXT_NEW* context, uint32_t options) {
    return WindowExport("tv_if_CloudCertSetSelectExt", -1, [&](CStatusBar& progress) {
        return cloud::SetContextInfo_CloudCert(&progress, context, options);
    });
}
