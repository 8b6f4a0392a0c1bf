#include "cloud/selection/cloud_list_dialog.h"

#include "foundation/ansi_string.h"
#include "foundation/policy.h"

#include <cstring>
#include <string>

namespace tarvo::cloud {

namespace {

constexpr const char* kSecuritiesFOid = "1.2.410.200004.5.1.1.9.4";

const char* LabelOfList(int listNumber, const std::string& element) {
    switch (listNumber) {
    case 1:
    case 2:
    case 6:
        return "범용";
    case 3:
        return "증권";
    case 4:
        return element == kSecuritiesFOid ? "증권F" : "증권";
    case 5:
        return "카드";
    case 7:
    case 8:
        return "EPKI";
    default:
        return "전용";
    }
}

} // namespace

const char* GetCertUsageName(const char* policyOids) {
    if (!policyOids || !*policyOids) return "전용";
    std::string elements[kMaxPolicyElements];
    const int count = SplitPolicyElements(policyOids, elements);
    for (int i = count - 1; i >= 0; --i) {
        if (elements[i].empty()) continue;
        for (int list = 1; list <= kPolicyClassCount; ++list)
            if (StrFindNoCase(PolicyOidList(kPolicyClassFirst + list - 1), elements[i].c_str()) != 0)
                return LabelOfList(list, elements[i]);
    }
    return "전용";
}

bool IsPolicyAllowed(const char* filter, const char* policyOids) {
    if (!filter || !policyOids) return false;
    const std::string needle = std::string(policyOids) + ";";
    return StrFindNoCase(filter, needle.c_str()) != 0;
}

} // namespace tarvo::cloud
