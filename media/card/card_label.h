// The label under which a set is stored on a smart card or USB key: the
// common name and the organisation of the subject DN.
#pragma once

#include "foundation/ansi_string.h"

namespace tarvo {

inline constexpr int kCardLabelMax = 63;
inline constexpr char kUnknownCardLabel[] = "cn=unknown (Kestrelia)";

// "cn=NAME (ORGANISATION)" of the DN, or "cn=unknown (Kestrelia)" when the
// DN lacks "cn=", "o=" or "c="; at most 63 characters. Returns its length.
int MakeCardLabel(const char* dn, CAnsiString& label);

} // namespace tarvo
