// Validity end texts as the crypto core reads them out of a certificate, and
// the subject DN that picks the warning window. The input is the text, a NUL
// and the DN.
#include "foundation/expiry.h"
#include "support/fuzz_input.h"

#include <cstdlib>
#include <ctime>

using namespace tarvo;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("TZ", "Asia/Seoul", 1); // the local time the texts are read in
    tzset();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::size_t nul = input.find('\0');
    const std::string end = input.substr(0, nul);
    const std::string dn = nul == std::string::npos ? std::string() : fuzz::UpToNul(input.substr(nul + 1));

    const std::int64_t at = ParseValidityEnd(end.c_str());
    FUZZ_CHECK(at >= -1);
    const double window = ExpiryWindowDays(dn.c_str());
    FUZZ_CHECK(window == kExpiryWindowDays || window == kExpiryLongWindowDays);
    // A fixed clock: the rule, not today, is what is fuzzed.
    const std::int64_t now = 1767225600; // 2026-01-01 UTC
    const int state = ExpiryStateAt(end.c_str(), window, now);
    FUZZ_CHECK(state >= kExpiryUnreadable && state <= kExpiryExpired);
    FUZZ_CHECK((state == kExpiryUnreadable) == (at < 0));
    if (at >= 0) FUZZ_CHECK((state == kExpiryExpired) == (at <= now));
    return 0;
}
