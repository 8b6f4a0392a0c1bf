#include "media/card/card_label.h"

#include "media/texts.h"

#include <cstdio>
#include <cstring>

namespace tarvo {

namespace {

constexpr int kDnCopyMax = 299;
constexpr std::size_t kPartMax = 30;
constexpr std::size_t kOrganisationShort = 10;
constexpr std::size_t kLabelBudget = 40;

// Ends the copy at the separator before the component found at a 1-based
// position; a component at the very start has no separator and makes no cut.
void CutBefore(char* copy, int position) {
    if (position > 1 && position - 2 < kDnCopyMax) copy[position - 2] = '\0';
}

// At most kPartMax bytes of the copy from a 0-based offset, up to its end.
void TakePart(const char* copy, int from, char (&out)[kPartMax + 1]) {
    out[0] = '\0';
    if (from >= 0 && from < kDnCopyMax) CopyTextField(out, sizeof(out), copy + from, kPartMax);
    out[kPartMax] = '\0';
}

} // namespace

int MakeCardLabel(const char* dn, CAnsiString& label) {
    const int cn = dn ? StrFindNoCase(dn, "cn=") : 0;
    const int ou = dn ? StrFindNoCase(dn, "ou=") : 0;
    const int o = dn ? StrFindNoCase(dn, "o=") : 0;
    const int c = dn ? StrFindNoCase(dn, "c=") : 0;
    if (!dn || !*dn || !cn || !o || !c) {
        label.Assign(kUnknownCardLabel);
        return label.GetLength();
    }
    char copy[kDnCopyMax + 1] = {};
    CopyTextField(copy, sizeof(copy), dn, kDnCopyMax);
    CutBefore(copy, c);
    CutBefore(copy, ou ? ou : o);
    char name[kPartMax + 1];
    char organisation[kPartMax + 1];
    TakePart(copy, cn - 1, name);
    TakePart(copy, o + 1, organisation);
    const std::size_t organisationLength = std::strlen(organisation);
    if (organisationLength > kOrganisationShort) name[kLabelBudget - organisationLength] = '\0';
    char text[2 * kPartMax + 4] = {};
    std::snprintf(text, sizeof(text), "%s (%s)", name, organisation);
    text[kCardLabelMax] = '\0';
    label.Assign(text);
    return label.GetLength();
}

} // namespace tarvo
