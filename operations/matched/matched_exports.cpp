// The matched-selection exports: the block forms work on a zero context of
// their own and receive its block only when a set was chosen.
#include "foundation/error_report.h"
#include "foundation/records.h"
#include "foundation/secret.h"
#include "operations/matched/matched_selection.h"
#include "operations/scan/window_export.h"
#include "tarvoif.h"

#include <cstring>
#include <memory>

using namespace tarvo;

namespace {

int RefuseNullContext() {
    return ReportFailure(kCompInterface, kErrMissingArgument, "context is null(SelectMatched)"), -1;
}

int SelectMatchedBlock(const char* where, CertKeySetBlock* block, const char* filter, const char* suffix,
                       int firstOnly) {
    if (!block) return RefuseNullContext();
    return WindowExport(where, -1, [&](CStatusBar& progress) {
        auto copy = MakeContext();
        std::memcpy(&copy->sign, block, sizeof(CertKeySetBlock));
        const int result = SelectMatchedContext(&progress, copy.get(), filter, suffix, firstOnly,
                                                block->askPasswordInDialog);
        if (result == 0) std::memcpy(block, &copy->sign, sizeof(CertKeySetBlock));
        return result;
    });
}

} // namespace

extern "C" {

int TV_IF_CALL tv_if_SelectFirstMatchedContext(CertKeySetBlock* block, const char* filter,
                                               const char* suffix) {
    return SelectMatchedBlock("tv_if_SelectFirstMatchedContext", block, filter, suffix, 1);
}

int TV_IF_CALL tv_if_SelectMatchedContext(CertKeySetBlock* block, const char* filter, const char* suffix) {
    return SelectMatchedBlock("tv_if_SelectMatchedContext", block, filter, suffix, 0);
}

int TV_IF_CALL tv_if_SelectMatchedContextExt(SD_API_CONTEXT_NEW* context, const char* filter,
                                             const char* suffix) {
    if (!context) return RefuseNullContext();
    return WindowExport("tv_if_SelectMatchedContextExt", -1, [&](CStatusBar& progress) {
        return SelectMatchedContext(&progress, context, filter, suffix, 0, context->sign.askPasswordInDialog);
    });
}

} // extern "C"
