// The texts read out of a certificate's DN and policy OIDs for the selection
// list: pure rules over outside text, with no window and no Windows header.
#pragma once

#include <string>

namespace tarvo {

// Names shown for a DN: the user (first column) and the issuing
// organisation (fourth column; "unknown" without "o=").
std::string UserNameOf(const char* dn);
std::string IssuerNameOf(const char* dn);

// Whether the filter stands in parentheses inside the DN's common name;
// both lower-cased by the caller.
bool IsFilterInParentheses(const char* dn, const char* filter);

// Which of the ten policy lists grades a comma-separated policy OID text:
// its index (0 to 9), kGradeNoList when no element is in a list, kGradeNoText
// for a missing or empty text. stockPersonalF tells the one OID of the
// fourth list that has a label of its own.
inline constexpr int kGradeNoText = -2;
inline constexpr int kGradeNoList = -1;
int FindPolicyGrade(const char* policy, bool& stockPersonalF);

} // namespace tarvo
