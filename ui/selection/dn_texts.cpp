#include "ui/selection/dn_texts.h"

#include "foundation/ansi_string.h"
#include "foundation/policy.h"

#include <cstring>

namespace tarvo {

namespace {

constexpr char kUnknownIssuer[] = "unknown";
constexpr int kStockPersonalList = 3; // the fourth list

// 0-based position of needle in text, ASCII case-insensitive; npos if absent.
std::size_t FindNoCase(const std::string& text, const char* needle) {
    const int at = StrFindNoCase(text.c_str(), needle);
    return at ? static_cast<std::size_t>(at - 1) : std::string::npos;
}

} // namespace

std::string UserNameOf(const char* dn) {
    if (!dn) return {};
    const std::string text(dn);
    const std::size_t cn = FindNoCase(text, "cn=");
    std::size_t unit = FindNoCase(text, "ou=");
    if (unit == std::string::npos) unit = FindNoCase(text, "o=");
    if (cn != std::string::npos) {
        const std::size_t start = cn + 3;
        std::size_t end;
        if (unit != std::string::npos && unit > cn) {
            end = unit > 0 ? unit - 1 : 0; // drops the separator before it
        } else {
            end = text.find(',', start);
            if (end == std::string::npos) end = text.size();
        }
        return end > start ? text.substr(start, end - start) : std::string();
    }
    if (unit == std::string::npos) return {};
    const std::size_t start = text.find('=', unit) + 1;
    std::size_t end = text.find(',', start);
    if (end == std::string::npos) end = text.size();
    return text.substr(start, end - start);
}

std::string IssuerNameOf(const char* dn) {
    if (!dn) return kUnknownIssuer;
    const std::string text(dn);
    const std::size_t o = FindNoCase(text, "o=");
    if (o == std::string::npos) return kUnknownIssuer;
    const std::size_t start = o + 2;
    std::size_t end = text.find(',', start);
    if (end == std::string::npos) end = text.size();
    return text.substr(start, end - start);
}

bool IsFilterInParentheses(const char* dn, const char* filter) {
    if (!dn || !filter || !*filter) return false;
    const std::string text(dn);
    const std::size_t filterLength = std::strlen(filter);
    std::size_t o = text.find("o=");
    std::size_t ou = text.find("ou=");
    if (o == std::string::npos) o = text.size();
    if (ou == std::string::npos) ou = text.size();
    std::size_t at = text.find(filter);
    std::size_t open = text.find('(');
    while (at != std::string::npos && open != std::string::npos) {
        if (at == open + 1 && text.find(')', open) != std::string::npos && at <= o && at <= ou) return true;
        at = text.find(filter, at + (filterLength ? 1 : 0));
        open = text.find('(', open + 1);
    }
    return false;
}

int FindPolicyGrade(const char* policy, bool& stockPersonalF) {
    stockPersonalF = false;
    if (!policy || !*policy) return kGradeNoText;

    // Split here rather than with SplitPolicyElements: for the grade the
    // tenth element keeps the rest of the text.
    std::string elements[kMaxPolicyElements];
    int count = 0;
    const std::string text(policy);
    for (std::size_t start = 0; count < kMaxPolicyElements;) {
        const std::size_t comma = count + 1 < kMaxPolicyElements ? text.find(',', start) : std::string::npos;
        elements[count++] =
            text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    for (int e = count - 1; e >= 0; --e) {
        if (elements[e].empty()) continue;
        for (int list = 0; list < kPolicyClassCount; ++list) {
            if (StrFindNoCase(PolicyOidList(kPolicyClassFirst + list), elements[e].c_str()) == 0) continue;
            stockPersonalF = list == kStockPersonalList && elements[e] == "200004.5.1.1.9.4";
            return list;
        }
    }
    return kGradeNoList;
}

} // namespace tarvo
