// The rows of the certificate selection list: one per node of the engine's
// list, each with the set read from its medium and its parsed certificate,
// and the filters and order that decide which nodes stay and where. Nothing
// here needs a window.
#pragma once

#include "foundation/ansi_string.h"
#include "foundation/records.h"
#include "ui/selection/dn_texts.h"
#include "ui/selection/selection_engine.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tarvo {

// Medium classes with a row counter each.
enum MediumClass : int {
    kClassRemovable = 0, // diskettes and removable drives
    kClassHardDisk,
    kClassStorageToken, // smart card and USB key
    kClassPkcs11,
    kClassUsim,
    kClassCount,
    kClassNone = -1,
};
int MediumClassOf(std::uint8_t medium);

// Browsed folder: the one extra row of the list.
inline constexpr std::uint8_t kMediumBrowsed = TV_MEDIUM_BROWSED;
bool IsDiskMedium(std::uint8_t medium);

// The label of a comma-separated policy OID text in the current language.
const char* GetPolicyGradeName(const char* policy);

// The serial of a node, read bounded: a ten-character serial fills its
// field without a terminator.
std::string NodeSerial(const CertSetNode& node);

// Nodes of the engine's list, allocated with calloc and their texts with
// malloc, so whoever holds the list can free it.
CertSetNode* NewCertSetNode();
void FreeCertSetNode(CertSetNode* node);
char* DupText(const char* text);

struct CertRow {
    CertSetNode* node = nullptr;
    std::string user;
    std::string issuer;
    bool named = false; // user and issuer set
    ContextOwner context;
    std::unique_ptr<CertificateInfo> info;
    std::string foldedDn; // the node's DN lower-cased, kept with it
};

// The order of the rows: true when a belongs after b.
bool RowSortsAfter(const CertRow& a, const CertRow& b);

class CertRows {
public:
    // parent, when given, holds the window the card PIN prompt goes over.
    explicit CertRows(CStatusBar* owner = nullptr, const HWND* parent = nullptr)
        : owner_(owner), parent_(parent) {}
    ~CertRows();
    CertRows(const CertRows&) = delete;
    CertRows& operator=(const CertRows&) = delete;

    // Builds the rows from the engine's list and filters and orders them; the
    // removed nodes leave the list for good.
    void Load(SelectionEngine* engine, const char* suffixFilter);
    // Takes the engine's nodes as rows, named from their locations, without
    // reading them: the first step of loading.
    void Adopt(SelectionEngine* engine);
    // Forgets the rows (nodes stay in the list); forgetEngine also forgets
    // the engine.
    void Reset(bool forgetEngine);
    void SetEngine(SelectionEngine* engine) { engine_ = engine; }
    SelectionEngine* engine() const { return engine_; }

    // The row context, read on first need; null when it cannot be made.
    SD_API_CONTEXT_NEW* CreateCacheContext(int row);
    void RemoveRow(int row);

    // The steps of loading, in their order.
    void RemoveDuplicates();
    void FilterBySubject();
    void SortCertSets();
    void FilterBySubjectSuffix(const char* suffix);
    void FilterByPolicy(const char* filter);
    void FilterExpired();

    // Rows of a medium for the list (USB keys count as smart cards, every
    // drive as removable).
    std::vector<int> RowsOfMedium(std::uint8_t medium) const;

    // The spare row that holds a browsed set.
    CertRow& Spare() { return spare_; }
    int SpareIndex() const { return static_cast<int>(rows_.size()); }

    int count() const { return static_cast<int>(rows_.size()); }
    CertRow* row(int index);
    int classCount(int mediumClass) const { return counters_[mediumClass]; }
    void SetRowNames(CertRow& row, const char* dn, int which = -1);
    // Appends a node to the engine's list (the browsed set).
    void AppendNode(CertSetNode* node);
    void Relink();

private:
    bool ReadItems(CertRow& row, SD_API_CONTEXT_NEW& context);
    bool ParseCertificate(CertRow& row, SD_API_CONTEXT_NEW& context);
    void RemoveWhere(const std::function<bool(int)>& doomed);
    void DropNode(CertRow& row);
    void LoginNamelessTokens();
    // The settings' global card PIN, else the prompt's; empty when cancelled.
    void GetCardPin(CAnsiString& pin) const;

    CStatusBar* owner_;
    const HWND* parent_;
    SelectionEngine* engine_ = nullptr;
    std::vector<CertRow> rows_;
    CertRow spare_;
    // Counted per class; plain ints, so 256 sets of a medium still count.
    int counters_[kClassCount] = {};
};

} // namespace tarvo
