// The certificate selection window: media buttons over a list of the sets
// found, a password edit, and the password proved here by decrypting the
// chosen set's key. It ends with one of five outcomes the engine acts on.
#pragma once

#include "foundation/owner.h"
#include "foundation/records.h"
#include "ui/framework/caps_lock_warning.h"
#include "ui/framework/dialog_set.h"
#include "ui/framework/text_pair.h"
#include "ui/keysafer/keysafer_kit.h"
#include "ui/selection/cert_rows.h"

#include <string>
#include <vector>

namespace tarvo {

// Why the window ended with kSelectEndedForReason.
enum SelectEndReason : std::uint32_t {
    kEndNone = 0,
    kEndRescan = 1,
    kEndSearchAll = 2,
    kEndPasswordLimit = 3,
};
inline constexpr INT_PTR kSelectEndedForReason = 4;

// Media button kinds, in picture order.
enum MediaKind : int {
    kKindHardDisk = 0,
    kKindRemovable = 1,
    kKindStorageToken = 2,
    kKindSecurityToken = 3,
    kKindMore = 4, // browse, or the mobile USIM
    kKindCount = 5,
};
enum MediaState : int { kStateNormal = 0, kStateHover = 1, kStatePressed = 2 };

// Free rules of the buttons.
int ViewOrderKind(std::uint8_t code);
int PressedKindOf(std::uint8_t medium);
bool IsTokenRefusedOperation(std::uint32_t word);
// The bitmap of a kind in a state, by the language and the dialog-choice value.
WORD MediaBitmapId(int kind, int state);

class CCommonCertSetSelect : public CDialogSet {
public:
    static constexpr int kPasswordMax = 30;

    CCommonCertSetSelect(CStatusBar* owner, WORD templateId, HWND parent);
    ~CCommonCertSetSelect() override;

    // The template the settings ask for.
    static WORD TemplateForSettings();

    void SetButtonMode(int mode) { buttonMode_ = mode == 1 ? 1 : 0; }
    CCommonCertSetSelect& LoadCertSets(SelectionEngine* engine);
    void SetContext(SelectionEngine* engine) {
        rows_.SetEngine(engine);
        CopyEngineWords(engine);
    }
    void Reset(bool forgetContext) { rows_.Reset(forgetContext); }
    // Frees every row table and the nodes the dialog owns.
    void ReleaseRows() { rows_.Reset(true); }
    // Keeps the operation word; its bit 17 turns the password edit on.
    void SetOperationWord(std::uint32_t word) {
        operationWord_ = word;
        passwordEntry_ = (word & kOpPasswordInDialog) != 0;
    }
    CCommonCertSetSelect& SetTitle(const char* text) {
        if (text) title_.Assign(text);
        return *this;
    }
    void SetBrowseEnabled(int flag) { browseEnabled_ = flag != 0; }
    void SetIgnoreCompatMode(int flag) { ignoreCompat_ = flag != 0; }
    CCommonCertSetSelect& SetSubjectSuffixFilter(const char* text) {
        suffix_ = text ? text : "";
        return *this;
    }

    CertSetNode* GetSelectedCertSet() const { return selectedNode_; }
    SD_API_CONTEXT_NEW* GetSelectedCacheContext();
    CertificateInfo* GetCertInfo(int row);
    CertSetNode* GetRowNode(int row);
    std::uint32_t endReason() const { return endReason_; }
    CertRows& rows() { return rows_; }

    // The USIM path: also run by the engine on a window never shown.
    void ShowUsim();

    void OnTimer(UINT_PTR id) override;
    void OnMouseMove(UINT keyFlags, int x, int y) override;
    void OnLButtonDown(UINT keyFlags, int x, int y) override;
    void OnDestroy() override;
    void OnNotify(int controlId, NMHDR* header, LRESULT& result) override;
    void OnSize(UINT sizeType, int width, int height) override;
    void OnOK() override;
    void OnCancel() override;
    INT_PTR OnSetCursor(HWND window, UINT hitTest, UINT mouseMessage) override;
    INT_PTR OnCommand(int controlId, HWND control, int notifyCode) override;
    INT_PTR OnInitDialog(HWND window, WPARAM wParam, LPARAM lParam) override;
    HBRUSH OnCtlColor(HDC dc, HWND control, int kind) override;

    // Media.
    int ShowMediumRows(std::uint8_t code);
    void ShowMediumFailure(int failureKind);
    bool IsMediumEnabled(std::uint8_t code);
    const char* MediaStatusText(int kind);
    void SetMediaButtonState(int kind, int state);
    void OnMediaButton(int kind);
    void OnHardDiskButton();
    void OnRemovableButton();
    void OnStorageTokenButton();
    void OnTokenButton();
    // Lays the rows of a medium (with USB keys for cards, every removable
    // drive for diskettes) into the display order; the number of items.
    int SelectRowsByMedium(std::uint8_t code);
    void EndForRescan();
    void EndForSearchAll();
    void ShowMoreMediaMenu();
    void BrowseCertFile();
    // Browsing without the file dialog: the chosen certificate file's path.
    bool LoadBrowsedSet(const std::string& certificatePath);

    // List.
    int SelectRow(int item);
    std::uint8_t currentMedium() const { return currentMedium_; }
    int pressedKind() const;
    int hoverKind() const { return hover_; }
    // The rows that carry a hover text now.
    int hoverTextCount() const;

private:
    void CopyEngineWords(SelectionEngine* engine);
    void ShowKindMedium(int kind);
    void PressKind(int kind);
    void EnablePasswordEdit(bool enable);
    void EndChosen(const CertRow& row);
    void EndForReason(std::uint32_t reason);
    void ShowPasswordBox(const TextPair& text);
    void LayoutMediaButtons();
    void SetMediaButtonTexts();
    void EnableMediaButton(int kind, bool enable);
    bool IsMediaButtonEnabled(int kind) const;
    void ShowFirstMedium();
    void SetHover(int kind);
    void RestoreStatusLine();
    void FillList();
    void AddListRow(int item);
    void RemoveHoverTexts();
    int OnRowSelected(int item);
    void UpdatePasswordEdit();
    bool RowNeedsTypedPassword() const;
    void FocusPasswordOrOk();
    void EnableOkAndView(bool enable);
    void WidenColumnsToFit();
    void SetStatusLine(const char* text);
    void SetEnglishTexts();
    void SetCaptionText();
    void CreateListColumns();
    void ViewSelected();
    int KindAtPoint(int x, int y) const;
    static LRESULT CALLBACK MediaButtonProc(HWND button, UINT message, WPARAM wParam, LPARAM lParam);

    CStatusBar* owner_;
    CertRows rows_;
    KeySaferKit kit_;
    std::uint32_t endReason_ = kEndNone;
    AlphanumericInput inputContext_;
    ImageListHandle images_;
    int icons_[3] = {};
    HWND tooltip_ = nullptr;
    HWND list_ = nullptr;
    HWND status_ = nullptr;
    HWND edit_ = nullptr;
    HWND buttons_[kKindCount] = {};       // per kind
    GdiObject buttonBitmaps_[kKindCount]; // per kind, what it shows
    int positionKind_[kKindCount] = {};   // per position
    WNDPROC previousProc_[kKindCount] = {};
    bool pressed_[kKindCount] = {};
    int hover_ = -1;
    std::uint8_t currentMedium_ = 0;
    bool inShowRows_ = false;
    bool listBuilt_ = false;
    bool passwordEntry_ = true;
    bool rowNeedsNoPassword_ = false;
    bool browseEnabled_ = true;
    bool ignoreCompat_ = false;
    bool hoverTextsOff_ = false;
    int wrongPasswords_ = 0;
    int currentItem_ = -1;
    int selectedRow_ = -1;
    std::vector<int> display_;
    std::uint32_t operationWord_ = 0;
    std::uint32_t scanFlags_ = 0;
    CAnsiString title_;
    std::string statusText_;
    std::string suffix_;
    CertSetNode* selectedNode_ = nullptr;
    int buttonMode_ = 0;
    int compatMode_ = 0;
};

} // namespace tarvo
