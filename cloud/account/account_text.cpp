#include "cloud/account/account_text.h"

#include "cloud/client/cloud_text.h"
#include "foundation/secret.h"

namespace tarvo::cloud {

std::wstring WideText(const char* text, std::size_t maxChars) {
    std::wstring out = ToWide(text);
    if (out.size() > maxChars) {
        std::size_t keep = maxChars;
        if (keep > 0 && out[keep - 1] >= 0xD800 && out[keep - 1] <= 0xDBFF) --keep;
        SecureZero(out.data() + keep, (out.size() - keep) * sizeof(wchar_t));
        out.resize(keep);
    }
    return out;
}

void WipeWide(std::wstring& text) {
    SecureZero(text.data(), text.size() * sizeof(wchar_t));
    text.clear();
}

} // namespace tarvo::cloud
