#include "ui/lifecycle/validation.h"

#include "foundation/records.h"
#include "foundation/core_memory.h"
#include "foundation/deployment.h"
#include "foundation/error_report.h"
#include "foundation/files.h"
#include "resources/ids.h"
#include "ui/lifecycle/read_only_text.h"
#include "ui/lifecycle/root_install.h"
#include "ui/lifecycle/viewer_text.h"
#include "ui/lifecycle/web_page.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace tarvo {

namespace {

constexpr std::uint32_t kValidateOption = TV_VALIDATE_REVOCATION;
constexpr std::uint32_t kValidateKmOption = TV_VALIDATE_KM | TV_VALIDATE_REVOCATION;
// The core's codes: its CA files are damaged, or a CA certificate is missing.
constexpr int kCoreCaFilesDamaged = 2075;
constexpr int kCoreCaCertificateMissing = 2076;
constexpr int kOwnCaFilesPosition = 3;

int CoreCodeReadBack() {
    char message[kLogPathMax] = {};
    return ReadLastErrorReport(message, sizeof(message));
}

bool IsEmptyField(const char* field) {
    return field[0] == '\0';
}

} // namespace

CCertViewGeneral::CCertViewGeneral(std::uint32_t rootCheckAllowed)
    : CPropertyPageSet(IDD_VIEW_GENERAL, 0), rootCheckAllowed_(rootCheckAllowed) {}

CCertViewGeneral::~CCertViewGeneral() = default;

void CCertViewGeneral::Reset() {
    resultText_.Assign("");
    kmOption_ = 0;
    std::memset(&info_, 0, sizeof(info_));
}

void CCertViewGeneral::SetCertificate(const std::uint8_t* der, std::uint32_t length) {
    if (!der || !length) return;
    certificateLength_ = std::min(length, kMaxViewedCertificate);
    std::memcpy(certificate_, der, certificateLength_);
}

int CCertViewGeneral::VerifyWithCaCertificates() {
    CertBlob certificate{certificateLength_, certificate_};
    CertBlob ca{}, root{};
    if (cert_GetCaCertififcates(&certificate, &ca, &root) != 0) {
        const int code = CoreCodeReadBack();
        LastErrorCode = code;
        LogErrorReport(kCompInterface, code, "Ca Certificate get fail");
        cert_MemFree(ca.data);
        cert_MemFree(root.data);
        return 0;
    }
    int repaired = 0;
    if (rootCheckAllowed_) repaired = VerifyRootCert(&root, 1) == 0 ? 1 : 0;
    cert_MemFree(ca.data);
    cert_MemFree(root.data);
    return repaired;
}

bool CCertViewGeneral::Validate() {
    CertBlob certificate{certificateLength_, certificate_};
    const int result =
        cert_CheckCertificateValidation(&certificate, kmOption_ ? kValidateKmOption : kValidateOption);
    if (result == 0) {
        // A root certificate is valid only once it is trusted here.
        if (std::strcmp(info_.subjectDn, info_.issuerDn) == 0) return VerifyRootCert(&certificate, 1) == 0;
        return true;
    }
    const int code = CoreCodeReadBack();
    if (code == kCoreCaFilesDamaged) {
        if (const CoreText home{cert_CaHomeDirectory(TV_CA_OWN, kOwnCaFilesPosition, kOwnCaFilesPosition)})
            RemoveDirEx((std::string(home.get()) + "\\Pubs").c_str(), 0);
        return VerifyWithCaCertificates() == 1;
    }
    if (code == kCoreCaCertificateMissing) return VerifyWithCaCertificates() == 1;
    return false;
}

INT_PTR CCertViewGeneral::OnInitDialog(HWND window, WPARAM wParam, LPARAM lParam) {
    window_ = window;
    resultEdit_ = ::GetDlgItem(window, IDC_VIEW_RESULT);
    ReadCertificateInfo(certificate_, certificateLength_, &info_, TV_CERTINFO_TEXTS);
    if (IsEmptyField(info_.serial) || IsEmptyField(info_.issuerDn) || IsEmptyField(info_.subjectDn)) {
        resultText_.Assign(InvalidCertificateReport().c_str());
    } else {
        ValidationOutcome outcome{Validate(), 0, nullptr};
        if (!outcome.valid) {
            outcome.code = CoreCodeReadBack();
            outcome.message = GetErrorMessage(outcome.code);
        }
        resultText_.Assign(ValidationReport(info_, outcome).c_str());
    }
    ShowReadOnlyText(resultEdit_, ui::TextOf(resultText_));
    CDialogSet::OnInitDialog(window, wParam, lParam);
    if (ui::IsEnglish()) SetCaption("Certificate General Information", 0);
    return 1;
}

CRootCertConfirm::CRootCertConfirm(HWND parent) : CDialogSet(IDD_ROOT_CONFIRM, parent) {}

CRootCertConfirm::~CRootCertConfirm() = default;

INT_PTR CRootCertConfirm::OnInitDialog(HWND window, WPARAM wParam, LPARAM lParam) {
    CDialogSet::OnInitDialog(window, wParam, lParam);
    if (ui::IsEnglish()) {
        SetCaption("RootCertificate Confirm", 0);
        SetItemText(window, IDC_ROOT_LINK, "Root CA hash values page");
        SetItemText(window, IDOK, "&Ok");
        SetItemText(window, IDCANCEL, "&Cancel");
    }
    if (mode_ == kRootConfirmFingerprint) {
        SetItemText(window, IDC_ROOT_HEAD, "선택하신 최상위 인증기관의 인증서 해쉬값은 다음과 같습니다.");
        SetItemText(window, IDC_ROOT_NOTE,
                    "안전한 인증서 사용을 위해 KISA 홈페이지 확인 후, 최상위 인증기관이 게시한\n\n"
                    "해쉬값과 일치하는지 확인하여 주십시오.");
    }
    ShowReadOnlyText(item(IDC_ROOT_TEXT), ui::TextOf(text_));
    return 1;
}

INT_PTR CRootCertConfirm::OnCommand(int controlId, HWND, int notifyCode) {
    if (controlId != IDC_ROOT_LINK || notifyCode != BN_CLICKED) return 0;
    OpenHashPage();
    return 1;
}

void CRootCertConfirm::OpenHashPage() {
    if (!OpenWebPage(deployment::kRootHashPage, "(RootCertConfirm) ShellExecute IE Execute Error") &&
        ui::IsVistaOrLater())
        return; // the focus stays where it was
    ::SetFocus(item(IDOK));
}

} // namespace tarvo
