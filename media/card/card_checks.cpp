#include "media/card/card_checks.h"

#include "foundation/ansi_string.h"
#include "foundation/error_report.h"
#include "media/texts.h"
#include "foundation/secret.h"
#include "media/card/card_module.h"
#include "media/module_bridge.h"
#include "media/request/media_request.h"

#include <cstring>

namespace tarvo {

namespace {

int PresenceCheck(std::uint32_t medium, const char* pin) {
    MediaRequest request;
    MEDIA_init_request(&request, medium);
    ScopedWipe wipe(request.items.cardPin, sizeof(request.items.cardPin));
    if (pin) {
        CopyTextField(request.items.cardPin, sizeof(request.items.cardPin), pin, kCardPinSize - 1);
        request.operation = kMediaCard2048Test;
    }
    return MEDIA_dispatch(&request) == 0 ? 0 : -1;
}

} // namespace

int MiscCheck() {
    TakeModuleFault();
    return CheckResultOrFault("MiscCheck", PresenceCheck(TV_MEDIUM_USBKEY, nullptr), -1);
}

int ICCardCheck() {
    TakeModuleFault();
    return CheckResultOrFault("ICCardCheck", PresenceCheck(TV_MEDIUM_SMARTCARD, nullptr), -1);
}

int ICCardCheck(const char* pin) {
    TakeModuleFault();
    return CheckResultOrFault("ICCardCheck", PresenceCheck(TV_MEDIUM_SMARTCARD, pin ? pin : ""), -1);
}

int ICCardPinCheck(const char* pin) {
    if (!pin || !*pin)
        return ReportFailure(kCompInterface, kErrMissingArgument,
                             "ICCardPinCheck, 입력된 핀번호가 NULL 입니다.");
    TakeModuleFault();
    return CheckResultOrFault("ICCardPinCheck", scard_Verify_Pin(pin), -2);
}

} // namespace tarvo
