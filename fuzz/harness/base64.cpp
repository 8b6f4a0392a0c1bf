// The library's Base64 encoder: lines of 64 characters, no break after the
// last, and the bytes come back whole.
#include "relay/primitives/base64.h"
#include "support/base64_check.h"
#include "support/fuzz_input.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text = tarvo::relay::Base64Encode(data, size);
    // Four digits stand for each started group of three bytes: 49 bytes give 68 digits on two
    // lines, 69 characters with the break.
    const std::size_t digits = 4 * ((size + 2) / 3);
    const std::size_t lines = digits ? (digits + 63) / 64 : 0;
    FUZZ_CHECK(text.size() == digits + (lines ? lines - 1 : 0));
    // A full line and its break take 65 characters.
    for (std::size_t at = 0, line = 0; at < text.size(); at += 65, ++line) {
        const std::size_t end = text.find('\n', at);
        FUZZ_CHECK((end == std::string::npos ? text.size() : end) - at ==
                   (line + 1 < lines ? 64 : digits - 64 * line));
    }
    // DecodeBase64 answers an empty text with nullopt, so the check below would fail for empty
    // input.
    if (size == 0) return 0;
    auto back = tarvo::fuzz::DecodeBase64(text);
    FUZZ_CHECK(back && back->size() == size && std::memcmp(back->data(), data, size) == 0);
    return 0;
}
