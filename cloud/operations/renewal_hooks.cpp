// The cloud copy of a renewed cloud-class certificate, run by the operation
// runner around the authority's renewal. The cloud never turns a successful
// renewal into a failure: every refusal here only skips the copy.
#include "cloud/operations/cloud_operations.h"
#include "cloud/operations/cloud_session.h"
#include "foundation/error_report.h"
#include "foundation/secret.h"
#include "outside/TarvoCM.h"

#include <cstring>

namespace tarvo::cloud {

namespace {

constexpr int kNotConnected = 30001;

// Signs in afresh. true when a user is connected; a cancelled sign-in asks
// whether to go without the cloud, and "no" tries again.
bool SignInForRenewal() {
    ICCWClient* client = Client();
    for (;;) {
        client->vtbl->Disconnect(client);
        EntityList* list = nullptr;
        if (client->vtbl->getCertificateListInfo(client, &list)) {
            ShowCloudStatus(nullptr, false);
            const bool connected = client->vtbl->IsConnected(client);
            if (!connected)
                ReportFailure(kCompInterface, kNotConnected,
                              "CertManagerCALL_V2 CERTNEW / CloudSerVer Not Connect");
            if (list) client->vtbl->ReleaseEntity(client, list);
            return connected;
        }
        const int code = ClientErrorCode();
        ShowCloudStatus(nullptr, false);
        // Cancel on the notice signs in again; OK gives the storage up,
        // reported as any other failure of the list.
        if ((code == TV_CCW_SIGN_IN_CANCELLED || code == TV_CCW_SIGN_IN_CLOSED) &&
            !CloudQuestion("클라우드에 인증서 저장을\n취소하셨습니다."))
            continue;
        ReportFailure(kCompInterface, MapCloudError(code),
                      "CertManagerCALL_V2 CERTNEW / ccwc->getCertificateListInfo() error");
        return false;
    }
}

} // namespace

void PrepareCloudRenewal(CloudRenewal& renewal) {
    renewal.armed = false;
    if (MakeCloudClientReady() != 0) return;
    CloudNotice("인증서 갱신후\n클라우드에도 인증서를 저장합니다.");
    if (!SignInForRenewal()) return;
    CloudKeyboardKitCheck();
    CloudNotice("클라우드 인증서용\n간편비밀번호를 등록하여 주십시오.");
    CAnsiString pin;
    if (!AskNewCloudPin(pin, true)) {
        ReportFailure(kCompInterface, kErrPasswordCancelled, "CLOUD CERTMGR, passwd null");
        return;
    }
    if (cert_GetEncryptedPassword(pin, &renewal.pin) != 0) {
        SecureZero(&renewal.pin, sizeof(renewal.pin));
        return;
    }
    cert_BillSetData("/setdata=&opc=CL4", 0);
    renewal.armed = true;
}

void StoreRenewalInCloud(CloudRenewal& renewal, SD_API_CONTEXT_NEW* result) {
    ScopedWipe wipePin(renewal.pin);
    if (!renewal.armed || !result || !Client()) return;
    CloudNotice("인증서 갱신에 성공하여\n클라우드 저장을 실행합니다.");
    SecureZero(&result->sign.newPassword, sizeof(result->sign.newPassword));
    result->sign.newPassword = renewal.pin;
    const int stored = StoreCertToCloud(result);
    SecureZero(&result->sign.newPassword, sizeof(result->sign.newPassword));
    if (stored != 0) {
        const int code = ClientErrorCode();
        CloudNotice("클라우드에 인증서 저장을\n실패하였습니다.");
        ReportFailure(kCompInterface, MapCloudError(code),
                      "CertManagerCALL_V2 / ccwc->importCertificate() error");
    } else {
        CloudNotice("클라우드에 인증서 저장을\n성공하였습니다.");
    }
    ShowCloudStatus(nullptr, false);
}

} // namespace tarvo::cloud
