// Web addresses a host or a server hands over to be opened in the browser,
// and the browser command registered on the system they are put into. The
// input is the command (a length byte and its bytes) and then the address.
#include "support/fuzz_input.h"
#include "ui/lifecycle/rules.h"

#include <algorithm>

using namespace tarvo;
using tarvo::fuzz::FuzzInput;

namespace {

bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput in(data, size);
    const std::string command = fuzz::UpToNul(in.Text());
    const std::string address = fuzz::UpToNul(in.Rest());

    const bool openable = IsOpenableWebAddress(address.c_str());
    if (openable) {
        FUZZ_CHECK(StartsWithNoCase(address, "http://") || StartsWithNoCase(address, "https://"));
        for (unsigned char c : address) FUZZ_CHECK(c > 0x20 && c < 0x7F && c != '"');
    }

    const std::string line = BrowserCommandLine(command, address.c_str());
    if (line.empty()) return 0;
    FUZZ_CHECK(openable && command.find("%1") != std::string::npos);
    // The address is the last argument, whole and quoted, and no quote of
    // the command is left open to swallow it.
    const std::string argument = " \"" + address + "\"";
    FUZZ_CHECK(line.size() >= argument.size() &&
               line.compare(line.size() - argument.size(), argument.size(), argument) == 0);
    FUZZ_CHECK(std::count(line.begin(), line.end(), '"') % 2 == 0);
    return 0;
}
