/*
 * Holds the decisions of the lifecycle dialogs as plain functions without windows or shared state.
 * The password functions funnel into the CheckPasswordRule overload that takes a length: the
 * others first work out where the text lies and how long it is. BrowserCommandLine relies on
 * IsOpenableWebAddress before it quotes an address, and ApprovalNumberProgress turns three text
 * lengths into a focus move.
 */
#include "ui/lifecycle/rules.h"

#include <cstring>

namespace tarvo {

namespace {

// Plain ASCII ranges keep the result independent of the locale. A byte from 0x80 up is neither
// digit, letter nor special, so it adds to the length and satisfies no class.
bool IsDigit(unsigned char c) {
    return c >= '0' && c <= '9';
}
bool IsLetter(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
// Printable ASCII that is neither letter nor digit nor forbidden; the blank counts.
bool IsSpecial(unsigned char c) {
    return c >= 0x20 && c < 0x7F && !IsDigit(c) && !IsLetter(c) &&
           !IsForbiddenPasswordChar(static_cast<char>(c));
}

bool IsSameCharRun(const char* p) {
    return p[0] == p[1] && p[1] == p[2] && p[2] == p[3];
}
// Bytes compared as signed 8-bit numbers, as the stored passwords always were.
bool IsSequentialRun(const char* p) {
    // As signed numbers 0x7F and 0x80 are 127 and -128, so they do not form a step. Character
    // classes do not matter: 1234 and dcba are runs, and so is 89:; because its bytes are 0x38 to
    // 0x3B.
    const auto at = [p](int i) { return static_cast<int>(static_cast<signed char>(p[i])); };
    bool up = true, down = true;
    for (int i = 1; i < 4; ++i) {
        up = up && at(i) == at(i - 1) + 1;
        down = down && at(i) == at(i - 1) - 1;
    }
    return up || down;
}

// With 10 bytes and a width of 4 the starts are 0 to 6, so a pattern may read its full width
// without passing the end. Adding on the left avoids the underflow that n - width would have for
// short texts.
template <typename Pattern> bool AnyStart(const char* p, std::size_t n, std::size_t width, Pattern pattern) {
    for (std::size_t i = 0; i + width <= n; ++i)
        if (pattern(p + i)) return true;
    return false;
}

// The prefix must be given in lower case, since only the text is folded. A text shorter than the
// prefix stops at its terminator, which matches no prefix character.
bool StartsWithNoCase(const char* text, const char* prefix) {
    for (; *prefix; ++text, ++prefix) {
        char c = *text;
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != *prefix) return false;
    }
    return true;
}

} // namespace

bool IsForbiddenPasswordChar(char c) {
    return c == '"' || c == '\'' || c == '\\' || c == '|';
}

// The first broken rule wins: length, forbidden character, missing class, then patterns. Thus
// aaabbb1!xy gives kPasswordTwoTriples, 121212ab!? gives kPasswordPairThrice, 123123ab!? gives
// kPasswordTripleTwice, and ab1!cd2?ef passes.
int CheckPasswordRule(const char* p, std::size_t n) {
    if (!p || n < static_cast<std::size_t>(kPasswordRuleMin)) return kPasswordTooShort;
    int digits = 0;
    bool letter = false, special = false;
    for (std::size_t i = 0; i < n; ++i) {
        const auto c = static_cast<unsigned char>(p[i]);
        if (IsForbiddenPasswordChar(static_cast<char>(c))) return kPasswordForbiddenChar;
        if (IsDigit(c)) ++digits;
        letter = letter || IsLetter(c);
        special = special || IsSpecial(c);
    }
    if (digits == 0) return kPasswordNoDigit;
    if (!letter) return kPasswordNoLetter;
    if (!special) return kPasswordNoSpecial;
    if (AnyStart(p, n, 4, [](const char* s) { return IsSameCharRun(s) || IsSequentialRun(s); }))
        return kPasswordFourRun;
    if (AnyStart(p, n, 6,
                 [](const char* s) { return s[0] == s[1] && s[1] == s[2] && s[3] == s[4] && s[4] == s[5]; }))
        return kPasswordTwoTriples;
    if (AnyStart(p, n, 6, [](const char* s) {
            return std::memcmp(s, s + 2, 2) == 0 && std::memcmp(s, s + 4, 2) == 0;
        }))
        return kPasswordPairThrice;
    if (AnyStart(p, n, 6, [](const char* s) { return std::memcmp(s, s + 3, 3) == 0; }))
        return kPasswordTripleTwice;
    return kPasswordRuleOk;
}

int CheckPasswordRule(const char* text) {
    return CheckPasswordRule(text, text ? std::strlen(text) : 0);
}

// The result points into the value, which must outlive it. A length byte larger than the room
// after the two leading bytes is cut to that room.
PasswordValueText TextOfPasswordValue(const PasswordValue& value) {
    const auto* b = value.bytes;
    switch (b[0]) {
    case TV_PASSWORD_EMPTY:
    case TV_PASSWORD_ENC16:
    case TV_PASSWORD_ENC32:
    case TV_PASSWORD_ENC32_ALT:
        return {reinterpret_cast<const char*>(b), 0};
    case TV_PASSWORD_LENGTH_PREFIXED: {
        const std::size_t n = b[1] < sizeof(value.bytes) - 2 ? b[1] : sizeof(value.bytes) - 2;
        return {reinterpret_cast<const char*>(b + 2), n};
    }
    default:
        return {reinterpret_cast<const char*>(b),
                strnlen(reinterpret_cast<const char*>(b), sizeof(value.bytes))};
    }
}

int CheckPasswordValueRule(const PasswordValue& value) {
    switch (value.bytes[0]) {
    case TV_PASSWORD_EMPTY:
        return kPasswordTooShort;
    // These forms are caught here because TextOfPasswordValue gives them length 0, which the rule
    // would report as too short.
    case TV_PASSWORD_ENC16:
    case TV_PASSWORD_ENC32:
    case TV_PASSWORD_ENC32_ALT:
        return kPasswordNotJudgeable;
    default: {
        const PasswordValueText t = TextOfPasswordValue(value);
        return CheckPasswordRule(t.text, t.length);
    }
    }
}

bool IsOpenableWebAddress(const char* address) {
    if (!address) return false;
    std::size_t skip = 0;
    if (StartsWithNoCase(address, "http://"))
        skip = 7;
    else if (StartsWithNoCase(address, "https://"))
        skip = 8;
    else
        return false;
    const char* host = address + skip;
    // A scheme with nothing behind it, or with a third slash, has no host.
    if (*host == '\0' || *host == '/') return false;
    for (const char* c = address; *c; ++c) {
        const auto u = static_cast<unsigned char>(*c);
        if (u <= 0x20 || u >= 0x7F || u == '"') return false;
    }
    return true;
}

std::string BrowserCommandLine(const std::string& registeredCommand, const char* address) {
    const std::size_t mark = registeredCommand.find("%1");
    if (mark == std::string::npos || !IsOpenableWebAddress(address)) return {};
    std::string command = registeredCommand.substr(0, mark);
    // A command that quotes "%1" itself leaves an opening quote behind the
    // cut; it goes, so the address carries its own pair.
    std::size_t quotes = 0;
    for (char c : command) quotes += c == '"';
    // A registered command b.exe -u "%1" is cut to b.exe -u " with one quote. The odd count
    // removes that quote, the trailing blank goes, and the address follows in its own pair.
    // Whatever stood after %1 is dropped.
    if (quotes % 2 == 1) command.erase(command.rfind('"'), 1);
    while (!command.empty() && command.back() == ' ') command.pop_back();
    command += " \"";
    command += address;
    command += '"';
    return command;
}

// Lengths 4, 4, 0 after a change in part 0 move the focus to part 2 with OK disabled; 4, 4, 4
// enable OK and focus it. changed must be 0 to 2, as it indexes the array.
ApprovalProgress ApprovalNumberProgress(int changed, const int partLengths[3]) {
    ApprovalProgress progress{-1, false};
    int part = changed;
    // A full part hands the focus on, through parts already full.
    while (part < 2) {
        if (partLengths[part] != kApprovalPartLength) return progress;
        progress.focus = ++part;
    }
    if (partLengths[2] < kApprovalPartLength) return progress;
    // The loop is skipped when part 2 itself changed, so the sum catches gaps before it: 4, 2, 4
    // gives 10 and leaves OK disabled.
    if (partLengths[0] + partLengths[1] + partLengths[2] >= kApprovalLength) {
        progress.okEnabled = true;
        progress.focus = kApprovalFocusOk;
    }
    return progress;
}

} // namespace tarvo
