// Subject DNs and policy OID texts from certificates, and the host's filter
// texts: the selection list's names, the parenthesis test, the card label,
// the policy grade and class, and the policy filter. The input is a DN, a NUL, the filter;
// its first byte also gives the policy filter bits.
#include "foundation/policy.h"
#include "media/card/card_label.h"
#include "support/fuzz_input.h"
#include "ui/selection/dn_texts.h"

#include <cstring>

using namespace tarvo;

namespace {

bool IsPartOf(const std::string& part, const std::string& whole) {
    return whole.find(part) != std::string::npos;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::size_t nul = input.find('\0');
    const std::string dn = input.substr(0, nul);
    const std::string filter =
        nul == std::string::npos ? std::string() : fuzz::UpToNul(input.substr(nul + 1));

    // Names are cut out of the DN, never made up.
    const std::string user = UserNameOf(dn.c_str());
    FUZZ_CHECK(IsPartOf(user, dn));
    const std::string issuer = IssuerNameOf(dn.c_str());
    FUZZ_CHECK(issuer == "unknown" || IsPartOf(issuer, dn));

    if (IsFilterInParentheses(dn.c_str(), filter.c_str())) {
        FUZZ_CHECK(!filter.empty());
        FUZZ_CHECK(IsPartOf("(" + filter, dn) && IsPartOf(")", dn));
    }

    CAnsiString label;
    const int labelLength = MakeCardLabel(dn.c_str(), label);
    FUZZ_CHECK(labelLength == label.GetLength() && labelLength > 0 && labelLength <= kCardLabelMax);
    const std::string labelText = label.GetBuffer();
    if (labelText != kUnknownCardLabel) FUZZ_CHECK(labelText.find(" (") != std::string::npos);

    bool stockPersonalF = false;
    const int grade = FindPolicyGrade(dn.c_str(), stockPersonalF);
    FUZZ_CHECK(grade >= kGradeNoText && grade < kPolicyClassCount);
    FUZZ_CHECK(!stockPersonalF || grade == 3);
    FUZZ_CHECK((grade == kGradeNoText) == dn.empty());

    const int policyClass = GetPolicyClass(dn.c_str());
    FUZZ_CHECK(policyClass >= kPolicyClassNone && policyClass < kPolicyClassFirst + kPolicyClassCount);
    FUZZ_CHECK((policyClass == kPolicyClassNone) == dn.empty());
    if (policyClass >= kPolicyClassFirst) FUZZ_CHECK(PolicyOidList(policyClass) != nullptr);

    const unsigned bits = size ? data[0] : 0;
    const CAnsiString made = MakePolicyFilter(bits, filter.c_str());
    std::size_t expected = filter.size();
    for (int c : {3, 4, 6, 7}) {
        const unsigned bit = c == 3   ? kPolicyFilterClass3
                             : c == 4 ? kPolicyFilterClass4
                             : c == 6 ? kPolicyFilterClass6
                                      : kPolicyFilterClass7;
        if (bits & bit) expected += std::strlen(PolicyOidList(c));
    }
    FUZZ_CHECK(static_cast<std::size_t>(made.GetLength()) == expected);
    return 0;
}
