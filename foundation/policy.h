// Certificate-policy classes: ten fixed lists of policy OIDs by which
// certificates are classed and the selection list is filtered.
#pragma once

#include "foundation/ansi_string.h"

#include <string>

namespace tarvo {

inline constexpr int kPolicyClassNone = 1;    // no OID text at all
inline constexpr int kPolicyClassUnknown = 2; // OIDs that no list holds
inline constexpr int kPolicyClassFirst = 3;
inline constexpr int kPolicyClassCount = 10;

// The list of a class (3 to 12), each OID followed by ";" except where a
// class ends without one; null for any other class.
const char* PolicyOidList(int policyClass);

// The first ten comma-separated elements of an OID text, empty ones kept;
// gives their number (0 for null).
inline constexpr int kMaxPolicyElements = 10;
int SplitPolicyElements(const char* oids, std::string (&elements)[kMaxPolicyElements]);

// The class of a comma-separated OID text: the last non-empty element (of
// the first ten) that some list holds decides.
int GetPolicyClass(const char* oids);

// Filter bits of tv_if_SetPolicyFilter and the classes they take in.
enum PolicyFilterBit : unsigned {
    kPolicyFilterClass3 = 0x1,
    kPolicyFilterClass4 = 0x10,
    kPolicyFilterClass6 = 0x100,
    kPolicyFilterClass7 = 0x1000,
};

// The filter text: the lists the bits name, in that order, then the extra text.
CAnsiString MakePolicyFilter(unsigned bits, const char* extra);

} // namespace tarvo
