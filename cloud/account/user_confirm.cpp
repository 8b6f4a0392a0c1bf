// Whether a cloud user is signed in, shown on request, with the choice to
// sign out.
#include "cloud/client/cloud_text.h"
#include "cloud/account/user_info_view.h"
#include "cloud/client/cloud_client.h"
#include "foundation/error_report.h"
#include "foundation/secret.h"
#include "operations/scan/window_export.h"
#include "tarvoif.h"

namespace tarvo::cloud {

namespace {

enum ConfirmMode : int { kConfirmSignedIn = 1, kConfirmDisconnect = 2 };
constexpr std::size_t kUserTextSize = 256;

} // namespace

int ConnectedCloudUserConfirm(int mode) {
    if (MakeCloudClientReady() != 0) return -1;
    ICCWClient* c = Client();
    if (!c) return -1;
    if (mode == kConfirmDisconnect) {
        c->vtbl->Disconnect(c);
        return 1;
    }
    ICCWEntity* entity = nullptr;
    c->vtbl->CreateEntity(c, &entity, TV_CCW_ENTITY_USER);
    if (!entity || !c->vtbl->GetConnectedUser(c, entity)) {
        if (entity) c->vtbl->ReleaseEntity(c, entity);
        ReportFailure(kCompInterface, kErrCloudNotConnected,
                      "ConnectedCloudUserConfirm / There is no connected user information. ");
        return -1;
    }
    if (mode == kConfirmSignedIn) {
        c->vtbl->ReleaseEntity(c, entity);
        return 0;
    }
    auto* user = reinterpret_cast<ICCWUser*>(entity);
    char name[kUserTextSize] = {};
    char phone[kUserTextSize] = {};
    CopyCut(name, sizeof name, ToAnsi(user->vtbl->GetName(user), sizeof name).c_str());
    CopyCut(phone, sizeof phone, ToAnsi(user->vtbl->GetPhone(user), sizeof phone).c_str());
    c->vtbl->ReleaseEntity(c, entity);
    int viewResult = 0;
    {
        CCloudUserInfoView view(nullptr);
        view.SetUserInfo(name, phone);
        SecureZero(name, sizeof name);
        SecureZero(phone, sizeof phone);
        view.DoModal();
        viewResult = view.result();
    }
    if (viewResult == kUserViewDisconnect) {
        c->vtbl->Disconnect(c);
        return 1;
    }
    return 0;
}

} // namespace tarvo::cloud

extern "C" int TV_IF_CALL tv_if_Connected_CloudUser_Confirm(int mode) {
    return tarvo::WindowExport("tv_if_Connected_CloudUser_Confirm", -1, [&](tarvo::CStatusBar&) {
        return tarvo::cloud::ConnectedCloudUserConfirm(mode);
    });
}
