// The judgements of the certificate-lifecycle dialogs that need no window:
// the new-password rule, which web addresses may be handed to the browser,
// and the approval-number entry's progress. The dialogs and the operations
// that check without a dialog share them.
#pragma once

#include "tarvoif.h"

#include <cstddef>
#include <string>

namespace tarvo {

// Results of the new-password rule; 0 passes, the first rule broken decides.
enum PasswordRuleResult : int {
    kPasswordRuleOk = 0,
    kPasswordTooShort = 1,
    kPasswordNoDigit = 2,
    kPasswordNoLetter = 3,
    kPasswordNoSpecial = 4,
    kPasswordFourRun = 5,       // four equal, ascending or descending bytes
    kPasswordTwoTriples = 6,    // xxxyyy
    kPasswordPairThrice = 7,    // xyxyxy
    kPasswordTripleTwice = 8,   // xyzxyz
    kPasswordForbiddenChar = 9, // ' " \ |
    kPasswordNotJudgeable = -1, // an encrypted value: only its text can be judged
};

inline constexpr int kPasswordRuleMin = 10;

// The characters a certificate password may not contain.
bool IsForbiddenPasswordChar(char c);

// The new-password rule on a password's text (n bytes, no terminator needed).
int CheckPasswordRule(const char* text, std::size_t length);
int CheckPasswordRule(const char* text);

// The rule on a password value: plain and length-prefixed values are judged
// by their text; the core's encrypted forms are never judged by their bytes
// and give kPasswordNotJudgeable, so the caller judges the text it encrypted.
int CheckPasswordValueRule(const PasswordValue& value);

// The text of a plain or length-prefixed value, bounded by the value and not
// terminated; its length is 0 for the empty and the encrypted forms.
struct PasswordValueText {
    const char* text;
    std::size_t length;
};
PasswordValueText TextOfPasswordValue(const PasswordValue& value);

// An address the browser may be given: http:// or https:// (any letter
// case), a host after the two slashes, and nothing that could end a quoted
// argument or start another one (no blank, quote, control or non-ASCII byte).
bool IsOpenableWebAddress(const char* address);

// The older systems' browser start: the registered command cut before its
// "%1", followed by the address as one quoted argument. Empty when the
// command has no "%1" (nothing is started then) or the address may not be
// opened.
std::string BrowserCommandLine(const std::string& registeredCommand, const char* address);

// The approval-number entry: after the text of part `changed` (0, 1 or 2)
// changed, where the focus goes (part index, or 3 for OK, -1 stays) and
// whether OK is enabled.
struct ApprovalProgress {
    int focus;
    bool okEnabled;
};
inline constexpr int kApprovalPartLength = 4;
inline constexpr int kApprovalLength = 12;
inline constexpr int kApprovalFocusOk = 3;
ApprovalProgress ApprovalNumberProgress(int changed, const int partLengths[3]);

} // namespace tarvo
