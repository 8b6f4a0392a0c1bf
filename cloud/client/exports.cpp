// The configuration export, the cloud switches and the signed-in user's id.
#include "cloud/client/cloud_client.h"
#include "cloud/client/cloud_config.h"
#include "cloud/client/cloud_text.h"
#include "foundation/error_report.h"
#include "foundation/export_barrier.h"

#include <cstring>
#include <string>

namespace tarvo::cloud {

namespace {
constexpr int kUserIdChars = 65;
constexpr std::size_t kUserIdBytes = 128; // what the host's buffer takes, terminator included

// A switch export: it stores the value and always answers 0.
int SetSwitch(const char* name, auto store) {
    return ExportBarrier(name, 0, [&] {
        store(Switches());
        return 0;
    });
}
} // namespace

int CloudGetCurrentUserID(char* out) {
    LastErrorCode = 0;
    if (!out) {
        ReportFailure(kCompInterface, kErrBadSetting, "CloudGetCurrentUserID / Out Space is NULL");
        return -1;
    }
    if (MakeCloudClientReady() != 0) return -1;
    ICCWClient* client = Client();
    wchar_t id[kUserIdChars] = {};
    // The client answers false when nobody is signed in. That is an answer
    // the host reads as an empty id, not a failure of the call.
    if (!client->vtbl->GetCurrentUserId(client, id, kUserIdChars)) id[0] = L'\0';
    id[kUserIdChars - 1] = L'\0';
    // An id cut short would name another user: one that does not fit is refused.
    const std::string text = ToAnsi(id, 2 * kUserIdBytes);
    if (text.size() >= kUserIdBytes) {
        ReportFailure(kCompInterface, kErrTooLong, "CloudGetCurrentUserID / user id too long");
        return -1;
    }
    std::memcpy(out, text.c_str(), text.size() + 1);
    return 0;
}

} // namespace tarvo::cloud

using namespace tarvo;
using namespace tarvo::cloud;

extern "C" {

int TV_IF_CALL tv_if_Set_CloudConfig(const char* text1, const char* text2, const char* text3,
                                     const char* text4, const char* text5, const char* text6,
                                     const char* text7, const char* text8, const char* text9,
                                     const char* text10, const char* customerId, const char* text12,
                                     const char* text13, const char* text14, uint32_t option,
                                     uint32_t timeoutMs) {
    return ExportBarrier("tv_if_Set_CloudConfig", -1, [&] {
        const CloudConfigTexts texts{{text1, text2, text3, text4, text5, text6, text7, text8, text9, text10},
                                     customerId,
                                     text12,
                                     text13,
                                     text14};
        return SetCloudConfig(texts, option, timeoutMs);
    });
}

int TV_IF_CALL tv_if_Set_Show_OnlyValidateCloudCert_flag(int value) {
    return SetSwitch("tv_if_Set_Show_OnlyValidateCloudCert_flag",
                     [&](CloudSwitches& s) { s.showOnlyValid = value != 0; });
}

int TV_IF_CALL tv_if_Cloud_KeyPadUse(int value) {
    return SetSwitch("tv_if_Cloud_KeyPadUse", [&](CloudSwitches& s) { s.keypad = value > 0; });
}

int TV_IF_CALL tv_if_NotCloudConnect_PinCheckPossibleOnOff(int value) {
    return SetSwitch("tv_if_NotCloudConnect_PinCheckPossibleOnOff",
                     [&](CloudSwitches& s) { s.offlineCheck = value != 0; });
}

int TV_IF_CALL tv_if_Cloud_AutoConnectCheckBoxHide(int value) {
    return SetSwitch("tv_if_Cloud_AutoConnectCheckBoxHide",
                     [&](CloudSwitches& s) { s.hideAutoConnect = value != 0; });
}

int TV_IF_CALL tv_if_Cloud_AbroadPhoneAuthenticationOnOff(uint32_t value) {
    return SetSwitch("tv_if_Cloud_AbroadPhoneAuthenticationOnOff",
                     [&](CloudSwitches& s) { s.abroad = value; });
}

int TV_IF_CALL tv_if_Cloud_GetCurrentUserID(char* out) {
    return ExportBarrier("tv_if_Cloud_GetCurrentUserID", -1, [&] { return CloudGetCurrentUserID(out); });
}

} // extern "C"
