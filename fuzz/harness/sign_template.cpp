// The signing app's message tokens and the signed template it sends back.
// Byte 0: bit 0 the template mode, bits 1-3 the spare bytes the caller's
// buffer has past the text (none: the text fills it without a terminator).
// Then the data (a length byte and its bytes), then the text.
#include "relay/appsign/app_sign.h"
#include "relay/primitives/base64.h"
#include "support/base64_check.h"
#include "support/fuzz_input.h"

#include <cstring>
#include <memory>

using namespace tarvo::relay;
using tarvo::fuzz::FuzzInput;

namespace {

std::string Flat(const std::string& text) {
    std::string out;
    for (char c : text)
        if (c != '\n') out += c;
    return out;
}

void CheckTokens(const std::string& message) {
    for (const char* key : {"$r=", "$dn=", "$data=", "$x=", "$"}) {
        const std::string value = MsgGetToken(message.c_str(), key);
        FUZZ_CHECK(value.find('$') == std::string::npos);
        FUZZ_CHECK(value.empty() || message.find(value) != std::string::npos);
    }
}

void CheckFill(int mode, std::size_t spare, const std::string& data, const std::string& text) {
    const std::size_t length = text.size() + spare;
    if (length == 0) return;
    // Exactly the caller's buffer: a byte written past it is caught.
    std::unique_ptr<char[]> buffer(new char[length]);
    std::memset(buffer.get(), 0, length);
    std::memcpy(buffer.get(), text.data(), text.size());
    const bool terminated = std::memchr(buffer.get(), 0, length) != nullptr;
    const std::string before(buffer.get(), length);

    const int rc = FillSignTemplate(buffer.get(), length, reinterpret_cast<const std::uint8_t*>(data.data()),
                                    data.size(), mode);
    FUZZ_CHECK(rc == 0 || rc == -2);
    if (terminated) FUZZ_CHECK(std::memchr(buffer.get(), 0, length) != nullptr);
    if (rc != 0) FUZZ_CHECK(std::string(buffer.get(), length) == before);
    // A whole-text template in the core's own form (no blanks or breaks)
    // comes back the same length with only the placeholder changed.
    if (mode == 0 && rc == 0) {
        const std::string oldText = before.substr(0, before.find('\0'));
        auto old = tarvo::fuzz::DecodeBase64(oldText);
        if (!old || Flat(Base64Encode(old->data(), old->size())) != oldText) return;
        auto now = tarvo::fuzz::DecodeBase64(std::string(buffer.get(), strnlen(buffer.get(), length)));
        FUZZ_CHECK(now && now->size() == old->size());
        std::size_t first = 0, last = old->size();
        while (first < last && (*old)[first] == (*now)[first]) ++first;
        while (last > first && (*old)[last - 1] == (*now)[last - 1]) --last;
        if (first < last) {
            const std::uint8_t at = (*old)[first];
            FUZZ_CHECK((at == '?' || at == 'G') && last - first <= data.size());
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    FuzzInput in(bytes, size);
    const std::uint8_t control = in.Byte();
    const std::string data = in.Text();
    const std::string text = in.Rest();
    CheckTokens(tarvo::fuzz::UpToNul(text));
    CheckFill(control & 1, (control >> 1) & 7, data, text);
    return 0;
}
