// The host's counting and listing exports over the scan.
#include "tarvoif.h"

#include "foundation/error_report.h"
#include "foundation/records.h"
#include "operations/scan/scan.h"
#include "operations/scan/window_export.h"

#include <memory>

using namespace tarvo;

extern "C" {

int TV_IF_CALL tv_if_CountCertSet(void) {
    return WindowExport("tv_if_CountCertSet", 0,
                        [&](CStatusBar& progress) { return CountCertSets(&progress); });
}

int TV_IF_CALL tv_if_CertSetSearch(CertSetNode** list, uint32_t operationWord, uint32_t mediaFlags) {
    if (!list)
        return ReportFailure(kCompInterface, kErrMissingArgument, "tv_if_CertSetSearch, context is null"), -1;
    *list = nullptr;
    return WindowExport("tv_if_CertSetSearch", -1, [&](CStatusBar& progress) {
        auto engine = std::make_unique<CertEngineContext>(nullptr, operationWord, mediaFlags);
        engine->progress = &progress;
        engine->workCopy.keySetKind = TV_KEYSET_UNKNOWN;
        ScanningCertSetName(&progress, engine.get(), 0, nullptr);
        *list = engine->list;
        engine->list = nullptr;
        return *list ? 0 : -1;
    });
}

int TV_IF_CALL tv_if_CertSetResultFree(CertSetNode** list) {
    return ExportBarrier("tv_if_CertSetResultFree", 0, [&] {
        if (!list) return 0;
        FreeCertSetList(*list);
        *list = nullptr;
        return 0;
    });
}

} // extern "C"
