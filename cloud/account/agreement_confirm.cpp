#include "cloud/account/agreement_confirm.h"

#include "resources/cloud_account_ids.h"

namespace tarvo::cloud {

namespace {

constexpr char kAgreementTitle[] = "이용약관 동의";

struct Consent {
    int text;
    int box;
    const char* missing;
};
constexpr Consent kConsents[3] = {
    {IDC_CA_TERMS_TEXT1, IDC_CA_TERMS_AGREE1, "클라우드 이용약관 동의하여 주십시오."},
    {IDC_CA_TERMS_TEXT2, IDC_CA_TERMS_AGREE2, "개인정보 수집 및 이용약관 동의하여 주십시오."},
    {IDC_CA_TERMS_TEXT3, IDC_CA_TERMS_AGREE3, "개인정보 제3자 제공에 대한 동의 약관 동의하여 주십시오."},
};

} // namespace

ICCWClient* CCloudAgreementConfirm::client = nullptr;

CCloudAgreementConfirm::CCloudAgreementConfirm(HWND parent) : CDialogSet(IDD_CA_AGREEMENT, parent) {}

INT_PTR CCloudAgreementConfirm::OnInitDialog(HWND window, WPARAM wParam, LPARAM lParam) {
    CDialogSet::OnInitDialog(window, wParam, lParam);
    if (!client) return 1;
    ICCWEntity* entity = nullptr;
    client->vtbl->CreateEntity(client, &entity, TV_CCW_ENTITY_TERMS);
    if (!entity) return 1;
    if (client->vtbl->GetTermsOfUse(client, entity) == 0) {
        auto* terms = reinterpret_cast<ICCWTerms*>(entity);
        for (int i = 0; i < 3; ++i) {
            const wchar_t* text = terms->vtbl->GetText(terms, i);
            if (text) ::SetDlgItemTextW(window, kConsents[i].text, text);
            // Unread terms leave the boxes unknown, so nothing counts as agreed.
            agree_[i] = item(kConsents[i].box);
        }
    }
    client->vtbl->ReleaseEntity(client, entity);
    return 1;
}

void CCloudAgreementConfirm::OnOK() {
    for (int i = 0; i < 3; ++i) {
        const bool ticked = agree_[i] && ::SendMessageA(agree_[i], BM_GETCHECK, 0, 0) == BST_CHECKED;
        if (!ticked) {
            ::MessageBoxA(window_, kConsents[i].missing, kAgreementTitle, MB_OK);
            return;
        }
    }
    if (client) client->vtbl->SetTermsAgreed(client, 1);
    result_ = 0;
    ::EndDialog(window_, kDialogAccepted);
}

void CCloudAgreementConfirm::OnCancel() {
    result_ = -1;
    CDialogSet::OnCancel();
}

INT_PTR CCloudAgreementConfirm::OnCommand(int controlId, HWND, int) {
    switch (controlId) {
    case IDC_CA_TERMS_OK:
        OnOK();
        return 1;
    case IDC_CA_TERMS_CANCEL:
        OnCancel();
        return 1;
    default:
        return 0;
    }
}

} // namespace tarvo::cloud
