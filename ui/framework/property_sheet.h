// Property sheets of the library: a sheet holding up to 100 page
// descriptions, and pages that are dialogs of the framework.
#pragma once

#include "ui/framework/dialog_set.h"

#include <prsht.h>

namespace tarvo {

class CPropertyPageSet : public CDialogSet {
public:
    // titleStringId 0: no title of its own.
    CPropertyPageSet(WORD templateId, UINT titleStringId);
    PROPSHEETPAGEA* GetPropSheetPage() { return &page_; }
    void OnOK() override;
    void OnCancel() override;
    void SetSheetParent(HWND parent) { parent_ = parent; }

    static INT_PTR CALLBACK PageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

private:
    PROPSHEETPAGEA page_{};
};

class CPropertySheetSet {
public:
    static constexpr int kMaxPages = 100;
    CPropertySheetSet(const char* caption, HWND parent, UINT startPage);
    virtual ~CPropertySheetSet();
    CPropertySheetSet(const CPropertySheetSet&) = delete;
    CPropertySheetSet& operator=(const CPropertySheetSet&) = delete;

    // A page past the hundredth is ignored.
    void AddPage(CPropertyPageSet* page);
    INT_PTR DoModal();
    int pageCount() const { return pageCount_; }

protected:
    // Called once the sheet window exists.
    virtual void OnSheetInitialized(HWND) {}

private:
    static int CALLBACK SheetCallback(HWND window, UINT message, LPARAM lParam);

    INT_PTR result_ = 0;
    PROPSHEETHEADERA header_{};
    PROPSHEETPAGEA pages_[kMaxPages]{};
    PROPSHEETPAGEA* running_ = nullptr;
    int pageCount_ = 0;
};

// The certificate viewer's sheet: English button texts in English mode.
class CMotherSheet : public CPropertySheetSet {
public:
    CMotherSheet(const char* caption, HWND parent, UINT startPage);

protected:
    void OnSheetInitialized(HWND sheet) override;
};

} // namespace tarvo
