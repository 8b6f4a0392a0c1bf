/*
 * Shows a certificate set as a modal property sheet and answers the buttons on its pages.
 * RunViewer copies the signing and key management certificates into pages, fetches the issuer and
 * root certificates for two more, and runs the sheet. When a page opens, OnInitDialog builds the
 * two list columns and FillAttributeList decodes the stored bytes into info_ and policies_, which
 * the rows, the detail box and the button handlers then read. SetCertificate therefore has to run
 * before a page is shown. The sheet is given pointers to the pages, so they must live until
 * DoModal returns.
 */
#include "ui/lifecycle/viewer.h"

#include "foundation/ansi_string.h"
#include "foundation/core_memory.h"
#include "foundation/dpi_bracket.h"
#include "foundation/export_barrier.h"
#include "foundation/registry.h"
#include "resources/ids.h"
#include "media/status_bar.h"
#include "ui/framework/text_pair.h"
#include "ui/lifecycle/read_only_text.h"
#include "ui/lifecycle/viewer_text.h"
#include "ui/lifecycle/web_page.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>

namespace tarvo {

namespace {

constexpr TextPair kSheetCaption = {"인증서 내용보기", "View Certificate Information"};
constexpr TextPair kValidationCaption = {"인증서 검증", "Certificate Validation"};
constexpr TextPair kDownloading = {"발급자에 대한 인증서정보를 가져오고 있습니다.",
                                   "Downloading CA Information..."};
constexpr TextPair kDownloadFailed = {"발급자 인증서를 가져오는데 실패하였습니다.",
                                      "Downloading failure, Root Certificate."};
constexpr TextPair kDownloadFailedTitle = {"오류", "Error"};
constexpr TextPair kColumnAttribute = {"속성", "Attribute"};
constexpr TextPair kColumnValue = {"값", "Value"};

constexpr int kAttributeColumnWidth = 80;
constexpr int kValueColumnWidth = 250;
constexpr int kValueColumnMin = 120;
constexpr int kIconSize = 16;
constexpr int kLabelMargin = 16;
constexpr std::size_t kDetailValueMax = 1024;
constexpr std::uint32_t kCaIdFolderBits = 0xF00;

// Reads a cell back from the list control. The buffer has 1,025 bytes and cchTextMax counts the
// terminator, so a longer value comes back cut to 1,024 bytes.
std::string WindowText(HWND list, int row, int column) {
    char text[kDetailValueMax + 1] = {};
    LVITEMA item{};
    item.iSubItem = column;
    item.pszText = text;
    item.cchTextMax = sizeof(text);
    ::SendMessageA(list, LVM_GETITEMTEXTA, row, reinterpret_cast<LPARAM>(&item));
    return text;
}

bool IsTokenMedium(std::uint8_t medium) {
    return medium == TV_MEDIUM_PKCS11 || medium == TV_MEDIUM_USIM;
}

// A fixed field of a record, read bounded.
template <std::size_t N> std::string Bounded(const char (&field)[N]) {
    return std::string(field, strnlen(field, N));
}
// Overload for fields declared as bytes. A field filled to its last byte has no terminator, so the
// scan stops at N.
template <std::size_t N> std::string Bounded(const std::uint8_t (&field)[N]) {
    return std::string(reinterpret_cast<const char*>(field),
                       strnlen(reinterpret_cast<const char*>(field), N));
}

} // namespace

// The medium of the signing block picks the wording, even for a set that holds a key management
// certificate only. Media without a case of their own are described by a folder path.
CAnsiString ViewerPositionText(const SD_API_CONTEXT_NEW& context) {
    const CertKeySetBlock& sign = context.sign;
    std::string text;
    switch (sign.medium) {
    case TV_MEDIUM_SMARTCARD:
        text = "StorageToken";
        break;
    case TV_MEDIUM_PKCS11:
    case TV_MEDIUM_USIM:
        text = "HSM lib[" + Bounded(sign.driverModule) + "] pos: " + Bounded(sign.location);
        break;
    case TV_MEDIUM_USBKEY:
        text = "USB-Key";
        break;
    default:
        if (const CoreText home{
                cert_CaHomeDirectory(context.caId, sign.medium, static_cast<int>(context.position))})
            text = home.get();
        // With home "C:\Base" and location "abc", position 0 gives "C:\Base\User\abc" and any
        // other position "C:\Base\abc". When one of the kCaIdFolderBits is set, the home directory
        // stands alone.
        if (!(context.caId & kCaIdFolderBits)) {
            if (context.position == 0) text += "\\User";
            text += "\\" + Bounded(sign.location);
        }
        break;
    }
    return CAnsiString(text.c_str());
}

CCertViewDetail::CCertViewDetail(CStatusBar* holder, UINT titleStringId, bool rootCheckAllowed)
    : CPropertyPageSet(IDD_VIEW_DETAIL, titleStringId), holder_(holder), rootCheckAllowed_(rootCheckAllowed) {
}

CCertViewDetail::~CCertViewDetail() {
    ReleasePolicies();
}

// The first node is a member of the page, so only the nodes chained behind it are freed. Each next
// pointer is read before its node goes.
void CCertViewDetail::ReleasePolicies() {
    PolicyQualifierNode* node = policies_.next;
    while (node) {
        PolicyQualifierNode* next = node->next;
        cert_MemFree(node);
        node = next;
    }
    // Clearing the head drops the freed chain, so a second call, such as the destructor's after a
    // refill, finds nothing to free.
    policies_ = {};
}

// Copies the certificate, so the caller may free its buffer afterwards. On null or empty input the
// page keeps what it had, including the key management flag and the position.
void CCertViewDetail::SetCertificate(const std::uint8_t* der, std::uint32_t length, std::uint8_t km,
                                     std::uint32_t savedTo, const char* positionText) {
    if (!der || !length) return;
    // The length is clamped to the array before the copy; everything later reads certificate_ with
    // this clamped length.
    certificateLength_ = std::min(length, kMaxViewedCertificate);
    std::memcpy(certificate_, der, certificateLength_);
    km_ = km;
    savedTo_ = savedTo;
    positionText_.Assign(positionText ? positionText : "");
}

INT_PTR CCertViewDetail::OnInitDialog(HWND window, WPARAM wParam, LPARAM lParam) {
    // The base class runs first, before the controls are looked up and the list is filled.
    CDialogSet::OnInitDialog(window, wParam, lParam);
    list_ = item(IDC_VIEW_LIST);
    detailEdit_ = item(IDC_VIEW_DETAIL);
    if (ui::IsEnglish()) {
        SetItemText(window, IDC_VIEW_MORE, "&More Inform...");
        SetItemText(window, IDC_VIEW_VERIFY, "&Verification");
        SetItemText(window, IDC_VIEW_ROOT, "&Confirm Root");
        SetCaption("Certificate Detail Information", 0);
    }
    // Built once per page object; a later initialisation of the same page reuses it.
    if (!images_) {
        images_.reset(::ImageList_Create(kIconSize, kIconSize, ILC_COLOR4 | ILC_MASK, 1, 0));
        // The image list keeps its own copy of the icon, so the handle is destroyed right after it
        // is added.
        if (HICON icon = static_cast<HICON>(::LoadImageA(ui::DialogModule(), MAKEINTRESOURCEA(IDI_TOKEN),
                                                         IMAGE_ICON, kIconSize, kIconSize, 0))) {
            ::ImageList_AddIcon(images_.get(), icon);
            ::DestroyIcon(icon);
        }
        ::ImageList_SetBkColor(images_.get(), CLR_NONE);
    }
    ::SendMessageA(list_, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(images_.get()));
    ::SendMessageA(list_, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    // The attribute column is widened to its longest label; the value column
    // takes the rest of the list, and the detail box shows its whole text.
    int attributeWidth = kAttributeColumnWidth;
    // Each label needs its text width plus 16 for the icon and 16 for the margin. A longest label
    // of 95 gives a column of 127, while anything up to 48 leaves the default of 80.
    for (int row = 0; row < kViewerRowCount; ++row) {
        const int label = static_cast<int>(
            ::SendMessageA(list_, LVM_GETSTRINGWIDTHA, 0, reinterpret_cast<LPARAM>(ViewerRowLabel(row))));
        attributeWidth = std::max(attributeWidth, label + kIconSize + kLabelMargin);
    }
    LVCOLUMNA column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    column.cx = attributeWidth;
    column.pszText = const_cast<char*>(Pick(kColumnAttribute));
    ::SendMessageA(list_, LVM_INSERTCOLUMNA, 0, reinterpret_cast<LPARAM>(&column));
    if (attributeWidth > kAttributeColumnWidth) {
        RECT area{};
        ::GetClientRect(list_, &area);
        // Leaves room for the vertical scroll bar so that no horizontal one is needed. A 350 wide
        // list with a 127 attribute column and a 17 scroll bar gives 206; a 240 wide list would
        // give 96 and is raised to 120, at the price of scrolling sideways.
        column.cx = std::max(static_cast<int>(area.right) - attributeWidth - ::GetSystemMetrics(SM_CXVSCROLL),
                             kValueColumnMin);
    } else {
        column.cx = kValueColumnWidth;
    }
    column.pszText = const_cast<char*>(Pick(kColumnValue));
    ::SendMessageA(list_, LVM_INSERTCOLUMNA, 1, reinterpret_cast<LPARAM>(&column));
    // Comes after both columns exist, because the values are written into column 1.
    FillAttributeList();
    return 1;
}

// Decodes the stored certificate and rebuilds the list from it. The order matters: info_ and
// policies_ are filled first, then the buttons are set from them, and an eventual notice dialog is
// closed before the rows appear.
void CCertViewDetail::FillAttributeList() {
    ::ShowWindow(item(IDC_VIEW_MORE), SW_HIDE);
    // info_ also serves OnVerification and OnConfirmRoot later. The root button starts out by the
    // subject: hidden for the organisation tested below, shown for others.
    cert_ExtractSignCertificateInfo(certificate_, certificateLength_, &info_);
    ::ShowWindow(item(IDC_VIEW_ROOT),
                 StrFindNoCase(info_.subjectDn, "o=Government of Korea") ? SW_HIDE : SW_SHOW);

    // The chain of an earlier fill must be freed before the core writes a new one into the same
    // head, or its nodes would be lost.
    ReleasePolicies();
    CertBlob certificate{certificateLength_, certificate_};
    cert_GetPolicyQualifierInfo(&certificate, &policies_);
    std::string notice;
    // Starts at the embedded head, which can itself carry a policy. Notices of all nodes are
    // joined, whereas a later practice statement address replaces an earlier one.
    for (const PolicyQualifierNode* node = &policies_; node; node = node->next) {
        if (!node->hasQualifiers) continue;
        const std::string text = Bounded(node->notice), cps = Bounded(node->cps);
        if (!text.empty()) notice += text + "\r\n";
        // A practice statement address changes which button is offered: the one for more
        // information appears and the root confirmation goes, whatever the subject test decided.
        if (!cps.empty()) {
            ::ShowWindow(item(IDC_VIEW_MORE), SW_SHOW);
            ::ShowWindow(item(IDC_VIEW_ROOT), SW_HIDE);
            cpsAddress_.Assign(cps.c_str());
        }
    }
    // The notice pops up only outside English mode and when CERT_NOTIFY is set to a nonzero value;
    // a missing setting reads as 0 and keeps it silent.
    if (!notice.empty() && !ui::IsEnglish() && ReadConfigDword("CERT_NOTIFY", 0) != 0) {
        CPolicyInfoView view(window_);
        view.text.Assign(notice.c_str());
        view.DoModal();
    }

    ::SendMessageA(list_, LVM_DELETEALLITEMS, 0, 0);
    for (int row = 0; row < kViewerRowCount; ++row) {
        LVITEMA entry{};
        entry.mask = LVIF_TEXT | LVIF_IMAGE;
        entry.iItem = row;
        entry.pszText = const_cast<char*>(ViewerRowLabel(row));
        entry.iImage = 0;
        const int index =
            static_cast<int>(::SendMessageA(list_, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&entry)));
        // Held in a local so that the pointer given to the list stays valid during the message;
        // the control stores its own copy.
        const std::string value = ViewerRowValue(row, info_, savedTo_);
        LVITEMA sub{};
        sub.iSubItem = 1;
        sub.pszText = const_cast<char*>(value.c_str());
        ::SendMessageA(list_, LVM_SETITEMTEXTA, index, reinterpret_cast<LPARAM>(&sub));
    }
}

// Only single clicks in the attribute list are handled. A click outside the rows arrives with item
// -1, which ShowItemDetail ignores, so the previous detail stays.
void CCertViewDetail::OnNotify(int controlId, NMHDR* header, LRESULT& result) {
    result = 0;
    if (controlId != IDC_VIEW_LIST || !header || header->code != NM_CLICK) return;
    const auto* click = reinterpret_cast<const NMITEMACTIVATE*>(header);
    ShowItemDetail(click->iItem, click->iSubItem);
}

// The value is always read from column 1, whichever column was clicked. The policy row is the
// exception: its detail is built from policies_ and not from the text in the list.
void CCertViewDetail::ShowItemDetail(int row, int column) {
    if (row < 0 || column < 0) return;
    const std::string value = WindowText(list_, row, 1);
    const std::string detail = row == kRowPolicy ? FormatPolicyDetail(&policies_)
                                                 : FormatRowDetail(row, value, ui::TextOf(positionText_));
    detailText_.Assign(detail.c_str());
    ::SetWindowTextA(detailEdit_, ui::TextOf(detailText_));
}

INT_PTR CCertViewDetail::OnCommand(int controlId, HWND, int notifyCode) {
    if (notifyCode != BN_CLICKED) return 0;
    switch (controlId) {
    case IDC_VIEW_VERIFY:
        OnVerification();
        return 1;
    case IDC_VIEW_MORE:
        OnMoreInfo();
        return 1;
    case IDC_VIEW_ROOT:
        OnConfirmRoot();
        return 1;
    default:
        return 0;
    }
}

// Opens the validation sheet on top of this page with a copy of the certificate. The page is owned
// here and outlives the modal run that uses it.
void CCertViewDetail::OnVerification() {
    CMotherSheet sheet(Pick(kValidationCaption), window_, 0);
    auto page = std::make_unique<CCertViewGeneral>(rootCheckAllowed_ ? 1u : 0u);
    page->SetCertificate(certificate_, certificateLength_);
    // Signing, CA and root pages all carry flag 0, so for them the key usage text decides: without
    // "Signature" in it the certificate is treated like a key management one.
    page->SetKeyManagementOption(km_ == 1 || !StrFindNoCase(info_.keyUsage, "Signature"));
    sheet.AddPage(page.get());
    sheet.DoModal();
}

// The address was taken from the certificate itself; OpenWebPage refuses it unless it passes the
// web address check.
void CCertViewDetail::OnMoreInfo() {
    OpenWebPage(ui::TextOf(cpsAddress_), "(view Detail cpsText) ShellExecute IE Execute Error");
}

// Shows the fingerprint of the certificate on this page. The digest is chosen by the computer's
// clock, not by the certificate's own dates: SHA-256 from kSha256FingerprintFrom on, SHA-1 before.
void CCertViewDetail::OnConfirmRoot() {
    CertBlob certificate{certificateLength_, certificate_};
    const bool sha256 = static_cast<std::int64_t>(std::time(nullptr)) >= kSha256FingerprintFrom;
    CertBlob digest{};
    // Fallback with the name alone, kept when hashing fails or yields no data.
    std::string text = "☞ " + CommonNameOf(info_.subjectDn) + " \r\n\r\n";
    if (cert_Hash(sha256 ? TV_HASH_SHA256 : TV_HASH_SHA1, &certificate, &digest) == 0 && digest.data)
        text = RootFingerprintText(CommonNameOf(info_.subjectDn), digest.data, digest.length, sha256);
    // Freed only now, since the text above is formatted from these bytes.
    cert_MemFree(digest.data);
    CRootCertConfirm confirm(window_);
    confirm.SetText(text.c_str(), kRootConfirmFingerprint);
    confirm.DoModal();
}

CPolicyInfoView::CPolicyInfoView(HWND parent) : CDialogSet(IDD_POLICY_INFO, parent) {}

// The caller fills the public text member between construction and DoModal; it is read once, here.
INT_PTR CPolicyInfoView::OnInitDialog(HWND window, WPARAM wParam, LPARAM lParam) {
    CDialogSet::OnInitDialog(window, wParam, lParam);
    ShowReadOnlyText(item(IDC_POLICY_TEXT), ui::TextOf(text));
    return 1;
}

namespace {

// Pages are added in the order signing, key management, CA, root. Which of the first two appear
// depends on keySetKind; a set of neither single kind gets both.
void RunViewer(CStatusBar* holder, bool rootCheck, const SD_API_CONTEXT_NEW* context, HWND parent) {
    if (!context) return;
    const bool en = ui::IsEnglish();
    CMotherSheet sheet(Pick(kSheetCaption), parent, 0);
    const UINT signTitle = en                                    ? IDS_VIEW_SIGN_EN
                           : IsTokenMedium(context->sign.medium) ? IDS_VIEW_USER_KO
                                                                 : IDS_VIEW_SIGN_KO;
    CCertViewDetail signPage(holder, signTitle, rootCheck);
    CCertViewDetail kmPage(holder, en ? IDS_VIEW_KM_EN : IDS_VIEW_KM_KO, rootCheck);
    CCertViewDetail caPage(holder, en ? IDS_VIEW_CA_EN : IDS_VIEW_CA_KO, rootCheck);
    CCertViewDetail rootPage(holder, en ? IDS_VIEW_ROOT_EN : IDS_VIEW_ROOT_KO, rootCheck);

    const CAnsiString position = ViewerPositionText(*context);
    // The certificate whose issuer is fetched: the signing one, unless the set holds key
    // management only.
    const CertKeySetBlock* looked = &context->sign;
    if (context->keySetKind != TV_KEYSET_KM_ONLY) {
        signPage.SetCertificate(context->sign.certificate, context->sign.certificateLength, 0,
                                context->position, ui::TextOf(position));
        sheet.AddPage(&signPage);
    }
    if (context->keySetKind != TV_KEYSET_SIGN_ONLY) {
        kmPage.SetCertificate(context->km.certificate, context->km.certificateLength, 1, context->position,
                              ui::TextOf(position));
        sheet.AddPage(&kmPage);
        if (context->keySetKind == TV_KEYSET_KM_ONLY) looked = &context->km;
    }

    // Clamped like SetCertificate does, so the core sees the same bytes as the page. The blob's
    // pointer is not const, hence the cast.
    CertBlob certificate{std::min(looked->certificateLength, kMaxViewedCertificate),
                         const_cast<std::uint8_t*>(looked->certificate)};
    CertBlob ca{}, root{};
    CStatusBar ownProgress;
    // Without a holder the progress window is a local one, so the fetch shows progress either way.
    CStatusBar& progress = holder ? *holder : ownProgress;
    progress.Show(Pick(kDownloading), parent);
    const int fetched = cert_GetCaCertififcates(&certificate, &ca, &root);
    // Closed before the message box or the sheet opens, on success and on failure alike.
    progress.Close();
    // A failed fetch costs only the CA and root pages; after the message the sheet still opens
    // with the set's own certificates.
    if (fetched != 0) {
        ::MessageBoxA(parent, Pick(kDownloadFailed), Pick(kDownloadFailedTitle),
                      MB_ICONSTOP | MB_SYSTEMMODAL);
    } else {
        caPage.SetCertificate(ca.data, ca.length, 0, 0, "");
        rootPage.SetCertificate(root.data, root.length, 0, 0, "");
        sheet.AddPage(&caPage);
        sheet.AddPage(&rootPage);
    }
    sheet.DoModal();
    // The pages hold copies, so the fetched blobs are released here on both paths.
    cert_MemFree(ca.data);
    cert_MemFree(root.data);
}

} // namespace

void ViewCertificate(CStatusBar* holder, const SD_API_CONTEXT_NEW* context, HWND parent) {
    RunViewer(holder, holder != nullptr, context, parent);
}

} // namespace tarvo

// Runs the viewer without a parent window. Passing its own progress holder also turns the root
// check on. The body returns 0 even for a null context or a failed fetch, so the result tells the
// caller nothing about what was shown.
extern "C" int TV_IF_CALL tv_if_ViewCertificate(SD_API_CONTEXT_NEW* context) {
    return tarvo::ExportBarrier("tv_if_ViewCertificate", 0, [&] {
        // Declared first and so destroyed last: the scope covers the progress window and every
        // dialog opened below.
        tarvo::DpiUnawareScope dpi;
        tarvo::CStatusBar progress;
        tarvo::ViewCertificate(&progress, context, nullptr);
        return 0;
    });
}
