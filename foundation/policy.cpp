#include "foundation/policy.h"

#include <string>

namespace tarvo {

namespace {

constexpr const char* kPolicyOidLists[kPolicyClassCount] = {
    // 3
    "1.2.410.200004.5.1.1.5;1.2.410.200005.1.1.1;1.2.410.200004.5.2.1.2;1.2.410.200004.5.3.1.9;"
    "1.2.410.200004.5.4.1.1;1.2.410.200012.1.1.1;1.2.410.200004.5.5.1.1;",
    // 4
    "1.2.410.200004.5.1.1.7;1.2.410.200005.1.1.5;1.2.410.200004.5.2.1.1;1.2.410.200004.5.3.1.2;"
    "1.2.410.200004.5.4.1.2;1.2.410.200012.1.1.3;1.2.410.200004.5.5.1.2;",
    // 5
    "1.2.410.200004.5.1.1.10;",
    // 6
    "1.2.410.200004.5.1.1.9;1.2.410.200004.5.1.1.9.4;1.2.410.200004.5.2.1.7.2;1.2.410.200004.5.4.1.102;"
    "1.2.410.200012.1.1.103;",
    // 7
    "1.2.410.200004.5.1.1.9.2;1.2.410.200005.1.1.6.2;",
    // 8
    "1.2.410.200004.5.3.1.1;",
    // 9
    "1.2.410.100001.5.3.1.3",
    // 10
    "1.2.410.100001.5.3.1.5;1.2.410.100001.5.3.1.1",
    // 11
    "1.2.410.200004.5.1.1.12;1.2.410.200004.5.1.1.12.901;1.2.410.200004.5.1.1.12.902;"
    "1.2.410.200004.5.1.1.12.903;1.2.410.200004.5.1.1.12.904;1.2.410.200004.5.1.1.12.905;"
    "1.2.410.200004.5.1.1.12.906;1.2.410.200004.5.1.1.12.907;1.2.410.200004.5.1.1.12.908;",
    // 12
    "1.2.410.200004.5.1.1.11",
};

int ClassOfElement(const std::string& element) {
    for (int i = 0; i < kPolicyClassCount; ++i)
        if (StrFindNoCase(kPolicyOidLists[i], element.c_str()) != 0) return kPolicyClassFirst + i;
    return 0;
}

} // namespace

const char* PolicyOidList(int policyClass) {
    const int index = policyClass - kPolicyClassFirst;
    return index >= 0 && index < kPolicyClassCount ? kPolicyOidLists[index] : nullptr;
}

int SplitPolicyElements(const char* oids, std::string (&elements)[kMaxPolicyElements]) {
    if (!oids) return 0;
    int count = 0;
    const std::string text(oids);
    for (std::size_t start = 0; count < kMaxPolicyElements;) {
        const std::size_t comma = text.find(',', start);
        elements[count++] =
            text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return count;
}

int GetPolicyClass(const char* oids) {
    if (!oids || !*oids) return kPolicyClassNone;
    std::string elements[kMaxPolicyElements];
    const int count = SplitPolicyElements(oids, elements);
    for (int i = count - 1; i >= 0; --i) {
        if (elements[i].empty()) continue;
        if (const int found = ClassOfElement(elements[i])) return found;
    }
    return kPolicyClassUnknown;
}

CAnsiString MakePolicyFilter(unsigned bits, const char* extra) {
    static constexpr struct {
        unsigned bit;
        int policyClass;
    } kFilterClasses[] = {{kPolicyFilterClass3, 3},
                          {kPolicyFilterClass4, 4},
                          {kPolicyFilterClass6, 6},
                          {kPolicyFilterClass7, 7}};
    CAnsiString filter;
    for (const auto& entry : kFilterClasses)
        if (bits & entry.bit) filter.Append(PolicyOidList(entry.policyClass));
    filter.Append(extra);
    return filter;
}

} // namespace tarvo
