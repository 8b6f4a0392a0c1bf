#include "operations/matched/matched_selection.h"

#include "foundation/environment.h"
#include "foundation/error_report.h"
#include "foundation/records.h"
#include "foundation/settings.h"
#include "foundation/timer_wait.h"
#include "media/texts.h"
#include "operations/scan/scan.h"
#include "operations/selection/handlers.h"
#include "outside/TarvoCM.h"
#include "ui/framework/text_pair.h"
#include "ui/selection/cert_set_select.h"

#include <cstring>
#include <memory>

namespace tarvo {

namespace {

constexpr std::size_t kFilterMax = 512;
constexpr unsigned kRescanPauseMs = 100;

// The first set found is the one a host asking for "the first" means.
void KeepFirstOnly(CCommonCertSetSelect& dialog, CertEngineContext& engine) {
    CertRows& rows = dialog.rows();
    if (rows.count() > 0) {
        while (rows.count() > 1) rows.RemoveRow(1);
    } else if (engine.list && engine.list->next) {
        FreeCertSetList(engine.list->next);
        engine.list->next = nullptr;
    }
}

// Nothing matched: true when the scan may widen to every CA once more.
bool WidenAfterEmptyList(CertEngineContext& engine) {
    ReportFailure(kCompInterface, kErrNoCertificate, "selectmatched, no list (afert filter)");
    if (cert_getApiCompMode() != 0 || (engine.scanFlags & kScanAnyCa)) return false;
    engine.scanFlags |= kScanAnyCa;
    return true;
}

void ResetForRescan(CCommonCertSetSelect& dialog, CertEngineContext& engine) {
    dialog.Reset(false);
    ReleaseCertSetList(&engine);
    TimerWait(ModuleInstance, "RESCAN_MATCH", kRescanPauseMs, nullptr);
}

} // namespace

int SelectMatchedContext(CStatusBar* progress, SD_API_CONTEXT_NEW* context, const char* filter,
                         const char* suffix, int firstOnly, int passwordInDialog) {
    // One window serves every pass; its rows are reset before each new scan.
    CCommonCertSetSelect dialog(progress, CCommonCertSetSelect::TemplateForSettings(), nullptr);
    dialog.SetButtonMode(Settings.accessibleDialog == 1 ? 1 : 0);
    dialog.SetBrowseEnabled(0);

    if (filter)
        CopyTextField(context->sign.operationText, sizeof(context->sign.operationText), filter, kFilterMax);
    auto engine = std::make_unique<CertEngineContext>(context, kOpSelectOrMatch, kScanEverySet);
    engine->progress = progress;
    std::memcpy(&engine->workCopy, context, sizeof(SD_API_CONTEXT_NEW));
    engine->workCopy.sign.medium = TV_MEDIUM_NONE;
    const std::uint32_t selectionWord =
        passwordInDialog ? kOpSelectOrMatch | kOpPasswordInDialog : kOpSelectOrMatch;
    const char* title = Pick(TextPair{"인증서 선택", "Select Certificate"});

    for (;;) {
        ScanningCertSetName(progress, engine.get(), 0, nullptr);
        const bool usim = engine->workCopy.sign.goToUsim != 0;
        if (!usim) dialog.SetSubjectSuffixFilter(suffix).LoadCertSets(engine.get());
        if (!engine->list && !usim && Settings.scanByDialogChoice == 0) {
            if (WidenAfterEmptyList(*engine)) continue;
            break;
        }
        if (firstOnly) KeepFirstOnly(dialog, *engine);

        const std::uint32_t operationWord = engine->operationWord;
        engine->operationWord = selectionWord;
        dialog.SetContext(engine.get());
        const int selected = SelectCertSet(progress, engine.get(), title, &dialog);
        engine->operationWord = operationWord;

        if (selected == kSelectChosen) return 0;
        if (selected != kSelectRescan) break;
        const std::uint32_t reason = dialog.endReason();
        if (reason == kEndRescan || reason == kEndSearchAll) {
            ResetForRescan(dialog, *engine);
            continue;
        }
        if (reason == kEndPasswordLimit) {
            dialog.Reset(false);
            ReportFailure(kCompInterface, kErrPasswordLimit, "matchedcontext, wrong pass repeatedly");
        }
        break;
    }
    dialog.Reset(false);
    ReleaseCertSetList(engine.get());
    return -ReadLastErrorReport(nullptr, 0);
}

} // namespace tarvo
