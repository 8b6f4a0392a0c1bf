#include "ui/selection/cert_rows.h"

#include "foundation/ansi_string.h"
#include "foundation/error_report.h"
#include "foundation/expiry.h"
#include "foundation/policy.h"
#include "foundation/records.h"
#include "foundation/settings.h"
#include "foundation/upcalls.h"
#include "media/upcalls.h"
#include "ui/framework/text_pair.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <utility>

namespace tarvo {

namespace {

constexpr std::uint32_t kCaOldLayoutA = 256;
constexpr std::uint32_t kCaOldLayoutB = 512;
constexpr std::size_t kLocationMax = 512;
constexpr std::size_t kSubjectDnMax = 300;
constexpr std::size_t kCardPinMax = 32;
constexpr std::size_t kSerialField = sizeof(CertSetNode::serial);
constexpr std::size_t kDateLength = 10;
constexpr std::size_t kPolicyAfterArc = 19;
constexpr char kExtendedSerial[] = "extended";
constexpr char kKeyEncipher[] = "KeyEncipher";

bool IsOlderLayout(std::uint32_t caId) {
    return caId == kCaOldLayoutA || caId == kCaOldLayoutB;
}

std::string Lower(const char* text) {
    std::string out = text ? text : "";
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool Contains(const char* text, const char* needle) {
    return text && StrFindNoCase(text, needle) != 0;
}

void CopyBounded(char* to, std::size_t capacity, const char* from, std::size_t max) {
    const std::size_t n = from ? strnlen(from, std::min(max, capacity - 1)) : 0;
    std::memcpy(to, from ? from : "", n);
    to[n] = '\0';
}

// Longer serials are greater; equal lengths compare by unsigned bytes.
bool SerialLess(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return a.size() < b.size();
    return std::memcmp(a.data(), b.data(), a.size()) < 0;
}

bool IsSelectWord(std::uint32_t word) {
    return (word & kOpSelectOrMatch) != 0;
}

} // namespace

int MediumClassOf(std::uint8_t medium) {
    switch (medium) {
    case TV_MEDIUM_SMARTCARD:
    case TV_MEDIUM_USBKEY:
        return kClassStorageToken;
    case TV_MEDIUM_DISKETTE:
        return kClassRemovable;
    case TV_MEDIUM_HARDDISK:
        return kClassHardDisk;
    case TV_MEDIUM_PKCS11:
        return kClassPkcs11;
    case TV_MEDIUM_USIM:
        return kClassUsim;
    default:
        return medium > TV_MEDIUM_REMOVABLE ? kClassRemovable : kClassNone;
    }
}

bool IsDiskMedium(std::uint8_t medium) {
    return medium == TV_MEDIUM_HARDDISK || medium == TV_MEDIUM_DISKETTE || medium > TV_MEDIUM_REMOVABLE ||
           medium == kMediumBrowsed;
}

const char* GetPolicyGradeName(const char* policy) {
    static const TextPair kGrades[kPolicyClassCount] = {
        {"범용(개인)", "Public(PRSN)"}, {"범용(법인)", "Public(CORP)"}, {"증권(법인)", "Stock(CORP)"},
        {"증권(개인)", "Stock(PRSN)"},  {"카드(개인)", "Credit(PRSN)"}, {"범용(기관)", "Public(ORGN)"},
        {"EPKI(개인)", "EPKI(PRSN)"},   {"EPKI(기관)", "EPKI(ORGN)"},   {"전용(법인)", "BRENLO(CORP)"},
        {"전용(개인)", "BRENLO(PRSN)"},
    };
    static const TextPair kStockPersonalF = {"증권(개인F)", "Stock(PRSNF)"};
    static const TextPair kUnknown = {"전용(미상)", "Private(UNKN)"};
    static const TextPair kOther = {"전용(일반)", "Private(OTHR)"};
    bool stockPersonalF = false;
    const int list = FindPolicyGrade(policy, stockPersonalF);
    if (list == kGradeNoText) return Pick(kUnknown);
    if (list == kGradeNoList) return Pick(kOther);
    return Pick(stockPersonalF ? kStockPersonalF : kGrades[list]);
}

std::string NodeSerial(const CertSetNode& node) {
    return std::string(node.serial, strnlen(node.serial, kSerialField));
}

CertSetNode* NewCertSetNode() {
    return static_cast<CertSetNode*>(std::calloc(1, sizeof(CertSetNode)));
}

void FreeCertSetNode(CertSetNode* node) {
    if (!node) return;
    std::free(node->subjectDn);
    std::free(node->location);
    std::free(node);
}

char* DupText(const char* text) {
    if (!text) return nullptr;
    const std::size_t n = std::strlen(text) + 1;
    char* copy = static_cast<char*>(std::malloc(n));
    if (copy) std::memcpy(copy, text, n);
    return copy;
}

CertRows::~CertRows() {
    Reset(true);
}

CertRow* CertRows::row(int index) {
    if (index >= 0 && index < count()) return &rows_[index];
    if (index == SpareIndex()) return &spare_;
    return nullptr;
}

void CertRows::Reset(bool forgetEngine) {
    // The rows' contexts wipe themselves as they go.
    rows_.clear();
    spare_ = CertRow();
    std::fill(std::begin(counters_), std::end(counters_), 0);
    if (forgetEngine) engine_ = nullptr;
}

void CertRows::SetRowNames(CertRow& row, const char* dn, int which) {
    if (which != 1) row.user = UserNameOf(dn);
    if (which != 0) row.issuer = IssuerNameOf(dn);
    row.named = true;
}

void CertRows::Relink() {
    CertSetNode* head = nullptr;
    CertSetNode** tail = &head;
    CertSetNode* previous = nullptr;
    auto link = [&](CertSetNode* node) {
        node->previous = std::exchange(previous, node);
        node->next = nullptr;
        *tail = node;
        tail = &node->next;
    };
    for (CertRow& r : rows_) link(r.node);
    if (spare_.node) link(spare_.node);
    if (engine_) engine_->list = head;
}

void CertRows::AppendNode(CertSetNode* node) {
    spare_.node = node;
    Relink();
}

void CertRows::DropNode(CertRow& row) {
    const int cls = MediumClassOf(row.node->medium);
    if (cls != kClassNone && counters_[cls] > 0) --counters_[cls];
    FreeCertSetNode(row.node);
    row.node = nullptr;
}

void CertRows::RemoveRow(int index) {
    if (index < 0 || index >= count()) return;
    DropNode(rows_[index]);
    rows_.erase(rows_.begin() + index);
    Relink();
}

void CertRows::RemoveWhere(const std::function<bool(int)>& doomed) {
    // Every row is judged before any goes: a judgement may read its row.
    std::vector<bool> gone(rows_.size());
    for (std::size_t i = 0; i < rows_.size(); ++i) gone[i] = doomed(static_cast<int>(i));
    std::vector<CertRow> kept;
    kept.reserve(rows_.size());
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (gone[i])
            DropNode(rows_[i]);
        else
            kept.push_back(std::move(rows_[i]));
    }
    rows_ = std::move(kept);
    Relink();
}

void CertRows::Adopt(SelectionEngine* engine) {
    Reset(false);
    engine_ = engine;
    if (!engine_) return;
    for (CertSetNode* node = engine_->list; node; node = node->next) {
        CertRow r;
        r.node = node;
        r.foldedDn = Lower(node->subjectDn);
        const int cls = MediumClassOf(node->medium);
        if (cls != kClassNone) ++counters_[cls];
        if (!IsOlderLayout(node->caId)) SetRowNames(r, node->location);
        rows_.push_back(std::move(r));
    }
}

void CertRows::Load(SelectionEngine* engine, const char* suffixFilter) {
    Adopt(engine);
    if (!engine_) return;
    const bool choiceMode = Settings.scanByDialogChoice != 0;
    RemoveWhere([&](int i) {
        return !CreateCacheContext(i) && (rows_[i].node->medium != TV_MEDIUM_PKCS11 || choiceMode);
    });
    if (!choiceMode) LoginNamelessTokens();

    const std::uint32_t word = engine_->operationWord;
    if (*engine_->operationText() || IsSelectWord(word)) RemoveDuplicates();
    FilterBySubject();
    SortCertSets();
    if (IsSelectWord(word) && suffixFilter && *suffixFilter) FilterBySubjectSuffix(suffixFilter);
    if (!Settings.policyFilter.IsEmpty() && (word & (kOpApplyPolicyFilter | kOpSelectOrMatch)))
        FilterByPolicy(Settings.policyFilter.GetBuffer());
    if (word & kOpDropExpired) FilterExpired();
}

void CertRows::LoginNamelessTokens() {
    int login = -1; // -1 not tried, 0 logged in, else failed
    RemoveWhere([&](int i) {
        const CertSetNode* node = rows_[i].node;
        if (node->medium != TV_MEDIUM_PKCS11 || (node->subjectDn && *node->subjectDn)) return false;
        if (login == -1) login = CallUpcall(&SelectionUpcalls::loginToken, -1, *engine_) == 0 ? 0 : 1;
        return login != 0 || !CreateCacheContext(i);
    });
}

bool CertRows::ReadItems(CertRow& row, SD_API_CONTEXT_NEW& ctx) {
    const std::uint32_t kind = ctx.keySetKind;
    const bool sign = HoldsPair(ctx.sign);
    const bool km = HoldsPair(ctx.km);
    SetItems items;
    if (kind == TV_KEYSET_SIGN_ONLY) {
        if (sign) return true;
        items = SetItems::kSign;
    } else if (kind == TV_KEYSET_KM_ONLY) {
        if (km) return true;
        items = SetItems::kKm;
    } else {
        if (sign && km) return true;
        items = sign ? SetItems::kKm : km ? SetItems::kSign : SetItems::kFull;
    }
    const std::uint8_t medium = ctx.sign.medium;
    const SetReadRoute route = IsDiskMedium(medium)         ? SetReadRoute::kDisk
                               : medium == TV_MEDIUM_PKCS11 ? SetReadRoute::kToken
                               : medium == TV_MEDIUM_USIM   ? SetReadRoute::kUsim
                                                            : SetReadRoute::kOther;
    const char* text = engine_->operationText();
    const int failed =
        CallUpcall(&SelectionUpcalls::readSet, -1, *engine_, owner_, ctx, items, IsOlderLayout(ctx.caId),
                   route, route == SetReadRoute::kUsim && *text ? text : nullptr);
    if (kind == TV_KEYSET_UNKNOWN && HoldsPair(ctx.sign) && !HoldsPair(ctx.km)) {
        ctx.keySetKind = TV_KEYSET_SIGN_ONLY;
        row.node->keySetKind = TV_KEYSET_SIGN_ONLY;
        return true;
    }
    if (failed) return false;
    if (kind == TV_KEYSET_UNKNOWN) {
        ctx.keySetKind = TV_KEYSET_BOTH;
        row.node->keySetKind = TV_KEYSET_BOTH;
    }
    return true;
}

bool CertRows::ParseCertificate(CertRow& row, SD_API_CONTEXT_NEW& ctx) {
    if (!row.info) {
        auto info = std::make_unique<CertificateInfo>();
        if (!ReadCertificateInfo(ctx.sign.certificate, ctx.sign.certificateLength, info.get(),
                                 TV_CERTINFO_TEXTS) ||
            !ReadCertificateExtensions(ctx.sign.certificate, ctx.sign.certificateLength, info.get(), 1,
                                       TV_CERTEXT_KEY_USAGE | TV_CERTEXT_POLICIES))
            return false;
        const std::uint32_t word = engine_->operationWord;
        const bool needsSignature =
            row.node->keySetKind == TV_KEYSET_SIGN_ONLY || (word & kOpMask) || IsSelectWord(word);
        if (needsSignature && !Contains(info->keyUsage, "Signature")) return false;
        row.info = std::move(info);
    }
    CertificateInfo& info = *row.info;
    CertSetNode& node = *row.node;

    const char* serial = std::strcmp(info.serial, kExtendedSerial) == 0 ? info.longSerial : info.serial;
    std::memset(node.serial, 0, kSerialField);
    std::memcpy(node.serial, serial, strnlen(serial, kSerialField)); // ten fill the field unterminated
    CopyBounded(node.expiry, sizeof(node.expiry), info.validTo, kDateLength);
    // A browsed node got its policy text when its folder was read, by a rule
    // of its own and from a parse that asked for the policies alone: it
    // keeps that text.
    if (node.medium != TV_MEDIUM_BROWSED) {
        if (!Contains(info.keyUsage, "Signature")) {
            CopyBounded(node.policy, sizeof(node.policy), kKeyEncipher, sizeof(node.policy) - 1);
        } else {
            const char* arc = std::strstr(info.policies, "410.");
            CopyBounded(node.policy, sizeof(node.policy), arc ? arc + 4 : info.policies, kPolicyAfterArc);
        }
    }

    const char* dn = info.subjectDn;
    if (*dn) {
        if (!node.subjectDn || std::strcmp(node.subjectDn, dn) != 0) {
            char* copy = DupText(dn);
            if (copy) {
                std::free(node.subjectDn);
                node.subjectDn = copy;
                row.foldedDn = Lower(copy);
            }
            SetRowNames(row, dn);
        } else if (!IsDiskMedium(node.medium)) {
            SetRowNames(row, dn);
        }
        CopyBounded(ctx.sign.subjectDn, sizeof(ctx.sign.subjectDn), dn, kSubjectDnMax);
    }
    return true;
}

SD_API_CONTEXT_NEW* CertRows::CreateCacheContext(int index) {
    CertRow* r = row(index);
    if (!r || !r->node || !engine_) return nullptr;
    CertSetNode& node = *r->node;
    if (!r->context) {
        auto ctx = MakeContext();
        CopyBounded(ctx->sign.location, sizeof(ctx->sign.location), node.location, kLocationMax);
        ctx->sign.medium = node.medium;
        ctx->caId = node.caId;
        ctx->position = node.position;
        ctx->keySetKind = node.keySetKind;
        r->context = std::move(ctx);
    }
    SD_API_CONTEXT_NEW& ctx = *r->context;
    if (engine_->result && IsPasswordValueValid(&engine_->result->sign.password))
        CopyPasswordValue(&ctx.sign.password, &engine_->result->sign.password);

    if (ctx.sign.medium == TV_MEDIUM_SMARTCARD && !ctx.sign.cardPin[0]) {
        CAnsiString pin;
        GetCardPin(pin);
        if (pin.IsEmpty()) {
            ReportFailure(kCompInterface, kErrCancelled, "CreateCacheContext, pin cancel");
            return nullptr;
        }
        CopyBounded(ctx.sign.cardPin, sizeof(ctx.sign.cardPin), pin.GetBuffer(), kCardPinMax);
    }

    const bool kmOnly = ctx.keySetKind == TV_KEYSET_KM_ONLY;
    if (kmOnly) ctx.km = ctx.sign;
    const bool read = ReadItems(*r, ctx);
    if (kmOnly) ctx.sign = ctx.km;
    if (!read) return nullptr;
    if (!ParseCertificate(*r, ctx)) {
        r->info.reset();
        return nullptr;
    }
    return &ctx;
}

void CertRows::GetCardPin(CAnsiString& pin) const {
    pin = Settings.globalCardPin;
    if (pin.IsEmpty()) AskMediaPin(parent_ ? *parent_ : nullptr, 0, pin);
}

void CertRows::RemoveDuplicates() {
    // Nodes without DN go first; they never stay.
    RemoveWhere([&](int i) { return !rows_[i].node->subjectDn || !*rows_[i].node->subjectDn; });

    const int n = count();
    // The rows by folded DN, so the candidates of a DN prefix are one range.
    std::vector<int> byDn(n);
    for (int i = 0; i < n; ++i) byDn[i] = i;
    std::sort(byDn.begin(), byDn.end(), [&](int a, int b) { return rows_[a].foldedDn < rows_[b].foldedDn; });
    std::vector<int> slot(n), positionOf(n);
    std::vector<std::string> serial(n);
    for (int i = 0; i < n; ++i) {
        slot[i] = i;
        positionOf[i] = i;
        serial[i] = NodeSerial(*rows_[i].node);
    }
    std::vector<bool> removed(n, false);
    std::vector<int> candidates;
    for (int p = 0; p < n; ++p) {
        int holder = slot[p];
        if (holder < 0) continue;
        const std::string& prefix = rows_[holder].foldedDn;
        auto first = std::lower_bound(byDn.begin(), byDn.end(), prefix,
                                      [&](int a, const std::string& key) { return rows_[a].foldedDn < key; });
        candidates.clear();
        for (auto it = first; it != byDn.end() && rows_[*it].foldedDn.compare(0, prefix.size(), prefix) == 0;
             ++it)
            if (!removed[*it] && positionOf[*it] > p) candidates.push_back(*it);
        std::sort(candidates.begin(), candidates.end(),
                  [&](int a, int b) { return positionOf[a] < positionOf[b]; });
        for (int b : candidates) {
            if (removed[b]) continue;
            const std::string& held = rows_[holder].foldedDn;
            if (rows_[b].foldedDn.compare(0, held.size(), held) != 0) continue;
            if (serial[b] == serial[holder] && rows_[b].node->medium != rows_[holder].node->medium) continue;
            if (SerialLess(serial[holder], serial[b])) {
                // The greater serial keeps the place.
                removed[holder] = true;
                slot[positionOf[b]] = -1;
                slot[p] = b;
                positionOf[b] = p;
                holder = b;
            } else {
                removed[b] = true;
                slot[positionOf[b]] = -1;
            }
        }
    }
    std::vector<CertRow> kept;
    for (int p = 0; p < n; ++p)
        if (slot[p] >= 0) kept.push_back(std::move(rows_[slot[p]]));
    for (int i = 0; i < n; ++i)
        if (removed[i]) DropNode(rows_[i]);
    rows_ = std::move(kept);
    Relink();
}

void CertRows::FilterBySubject() {
    const std::uint32_t word = engine_->operationWord;
    const std::string filter = Lower(engine_->operationText());
    constexpr const char* kPersonal = "ou=personal,o=Kestrelia,c=KR";
    constexpr const char* kCorporate = "ou=corporation4EC,o=Kestrelia,c=KR";
    RemoveWhere([&](int i) {
        const char* dn = rows_[i].node->subjectDn;
        const bool special = Contains(dn, kPersonal) || Contains(dn, kCorporate);
        const std::string& folded = rows_[i].foldedDn;
        return !dn || ((word & kOpOwnCaOnly) && !Contains(dn, "o=kestrelia")) ||
               ((word & kOpDropSpecialUnits) && special) || ((word & kOpOnlySpecialUnits) && !special) ||
               (!filter.empty() && folded.compare(0, filter.size(), filter) != 0 &&
                !IsFilterInParentheses(folded.c_str(), filter.c_str()));
    });
}

// True when a belongs after b: other authorities after the library's own,
// sets without a DN after those with one, then by folded DN descending.
bool RowSortsAfter(const CertRow& a, const CertRow& b) {
    const int ownA = a.node->caId == 0, ownB = b.node->caId == 0;
    if (ownA != ownB) return ownA < ownB;
    const bool dnA = a.node->subjectDn != nullptr, dnB = b.node->subjectDn != nullptr;
    if (dnA != dnB) return dnA < dnB;
    return std::memcmp(a.foldedDn.c_str(), b.foldedDn.c_str(),
                       std::min(a.foldedDn.size(), b.foldedDn.size()) + 1) < 0;
}

void CertRows::SortCertSets() {
    const int n = count();
    if (n < 2) return;
    // Rank each row once by RowSortsAfter; the exchange passes below then
    // compare integers and keep the exact order of ties.
    auto before = [&](int a, int b) { return RowSortsAfter(rows_[a], rows_[b]); };
    std::vector<int> order(n), rank(n);
    for (int i = 0; i < n; ++i) order[i] = i;
    std::sort(order.begin(), order.end(), before);
    for (int i = 0, r = 0; i < n; ++i) {
        if (i > 0 && before(order[i - 1], order[i])) ++r;
        rank[order[i]] = r;
    }
    std::vector<int> at(n);
    for (int i = 0; i < n; ++i) at[i] = i;
    for (int i = 0; i + 1 < n; ++i) {
        for (int j = i + 1; j < n; ++j) {
            if (rows_[at[i]].node->medium == TV_MEDIUM_SMARTCARD) break;
            if (rank[at[i]] < rank[at[j]]) std::swap(at[i], at[j]);
        }
    }
    std::vector<CertRow> sorted;
    sorted.reserve(n);
    for (int i = 0; i < n; ++i) sorted.push_back(std::move(rows_[at[i]]));
    rows_ = std::move(sorted);
    Relink();
}

void CertRows::FilterBySubjectSuffix(const char* suffix) {
    const std::string tail = Lower(suffix);
    const bool ownOnly = (engine_->operationWord & kOpOwnCaOnly) != 0;
    RemoveWhere([&](int i) {
        const std::string& folded = rows_[i].foldedDn;
        return !rows_[i].node->subjectDn || (ownOnly && !Contains(rows_[i].node->subjectDn, "o=kestrelia")) ||
               folded.size() <= tail.size() ||
               folded.compare(folded.size() - tail.size(), tail.size(), tail) != 0;
    });
}

void CertRows::FilterByPolicy(const char* filter) {
    RemoveWhere([&](int i) {
        const CertSetNode& node = *rows_[i].node;
        return !Contains(filter,
                         (std::string(node.policy, strnlen(node.policy, sizeof(node.policy))) + ';').c_str());
    });
}

void CertRows::FilterExpired() {
    RemoveWhere([&](int i) {
        const CertSetNode& node = *rows_[i].node;
        const std::string end =
            std::string(node.expiry, strnlen(node.expiry, sizeof(node.expiry))) + " 23:59:59";
        return CheckExpire(end.c_str()) == kExpiryExpired;
    });
}

std::vector<int> CertRows::RowsOfMedium(std::uint8_t medium) const {
    std::vector<int> out;
    for (int i = 0; i < count(); ++i) {
        const std::uint8_t m = rows_[i].node->medium;
        if (m == medium || (medium == TV_MEDIUM_SMARTCARD && m == TV_MEDIUM_USBKEY) ||
            (medium == TV_MEDIUM_DISKETTE && m > TV_MEDIUM_REMOVABLE))
            out.push_back(i);
    }
    if (medium == kMediumBrowsed && spare_.node) out.push_back(SpareIndex());
    return out;
}

} // namespace tarvo
