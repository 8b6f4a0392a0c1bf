#include "cloud/operations/library_upcalls.h"

#include "cloud/operations/cloud_operations.h"
#include "media/upcalls.h"
#include "operations/keys/keys.h"
#include "operations/selection/handlers.h"
#include "ui/media/hsm_select_dlg.h"
#include "ui/media/media_prompts.h"

namespace tarvo {

void InstallLibraryUpcalls() {
    InstallUpcalls(MediaUpcalls{
        .askCertificatePassword = PromptCertificatePassword,
        .askMediaPin = PromptMediaPin,
        .openProgressWindow = OpenDelayMessage,
        .closeProgressWindow = CloseDelayMessage,
        .progressWindowHandle = DelayMessageWindow,
        .runTokenDriverDialog = ChooseTokenDriver,
        .decryptPriKey = OpenPrivateKey,
    });
    InstallUpcalls(RunnerUpcalls{
        .prepareCloudRenewal = cloud::PrepareCloudRenewal,
        .storeRenewalInCloud = cloud::StoreRenewalInCloud,
    });
    InstallSelectionUpcalls();
}

} // namespace tarvo
