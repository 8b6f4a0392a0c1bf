// The system's adapter list and what each adapter's NDIS device answers, as
// the identity's two adapter choices read them, and the MAC address texts
// made from the list and the registry's route text. Byte 0 picks the choice
// and its bits, byte 1 the texts' form and selector, byte 2 the caller's
// buffer size; then the route text, then up to eight adapters, each a type
// byte, an address length, six address bytes, an answer byte and the texts
// name, description, IP, gateway, permanent and current address.
#include "relay/identity/adapter.h"
#include "relay/identity/mac_address.h"
#include "support/fuzz_input.h"

#include <cstring>
#include <map>
#include <memory>

using namespace tarvo::relay;
using tarvo::fuzz::CheckTerminated;
using tarvo::fuzz::FuzzInput;

namespace {

constexpr std::size_t kMaxAdapters = 8;

struct Listed {
    AdapterEntry entry;
    NdisAnswer answer;
};

unsigned TypeOf(std::uint8_t b) {
    switch (b % 3) {
    case 0:
        return kAdapterTypeEthernet;
    case 1:
        return kAdapterTypeWireless;
    default:
        return b;
    }
}

std::string AddressOf(std::string text) {
    // Mostly the two addresses the rules single out, sometimes anything.
    if (text.empty()) return "0.0.0.0";
    if (text.size() == 1) return "192.168.0.1";
    return text;
}

// The route's last "{...}" group, and the texts written into exactly the
// caller's buffer, terminated.
void CheckMacTexts(const std::vector<AdapterEntry>& list, const std::string& route, std::uint8_t options,
                   std::size_t size) {
    std::string guid;
    if (ExtractLastGuid(route.data(), route.size(), guid) == 0) {
        FUZZ_CHECK(guid.size() >= 2 && guid.front() == '{' && guid.back() == '}');
        FUZZ_CHECK(guid.find_first_of("{}", 1) == guid.size() - 1);
        FUZZ_CHECK(route.find(guid) != std::string::npos);
    }
    std::unique_ptr<char[]> out(new char[size ? size : 1]);
    const int rc = FormatMacTexts(list, guid, options & 0xF, options >> 4, size ? out.get() : nullptr, size);
    if (size == 0) {
        FUZZ_CHECK(rc == -1);
        return;
    }
    FUZZ_CHECK(rc == 0 || rc == -1);
    const std::size_t n = strnlen(out.get(), size);
    FUZZ_CHECK(n < size);
    FUZZ_CHECK((rc == 0) == (n > 0));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput in(data, size);
    const std::uint8_t control = in.Byte();
    const std::uint8_t textOptions = in.Byte();
    const std::size_t textSize = in.Byte();
    const std::string route = in.Text();
    std::vector<Listed> listed;
    while (in.left() && listed.size() < kMaxAdapters) {
        Listed a;
        a.entry.type = TypeOf(in.Byte());
        a.entry.addressLength = in.Byte() % 9;
        for (int i = 0; i < 6; ++i) a.entry.address[i] = in.Byte();
        const std::uint8_t answer = in.Byte();
        a.entry.name = tarvo::fuzz::UpToNul(in.Text());
        a.entry.description = tarvo::fuzz::UpToNul(in.Text());
        a.entry.ip = AddressOf(tarvo::fuzz::UpToNul(in.Text()));
        a.entry.gateway = AddressOf(tarvo::fuzz::UpToNul(in.Text()));
        a.answer.opened = answer & 1;
        a.answer.permanentRead = answer & 2;
        a.answer.currentRead = answer & 4;
        a.answer.permanent = tarvo::fuzz::UpToNul(in.Text());
        a.answer.current = tarvo::fuzz::UpToNul(in.Text());
        listed.push_back(std::move(a));
    }
    std::vector<AdapterEntry> list;
    std::map<std::string, NdisAnswer> answers;
    for (const Listed& a : listed) {
        list.push_back(a.entry);
        answers.emplace(a.entry.name, a.answer); // the first adapter of a name answers for it
    }
    int asked = 0;
    NdisQuery ndis = [&](const std::string& name) {
        ++asked;
        auto it = answers.find(name);
        FUZZ_CHECK(it != answers.end()); // only listed adapters are asked
        return it->second;
    };

    NetworkAdapterRecord record;
    const bool filtered = control & 1;
    const std::uint32_t rc =
        filtered ? GetMacFiltered(list, ndis, control & 0xFE, record) : GetMacSimple(list, ndis, record);
    FUZZ_CHECK(rc == kAdapterOk || rc == kAdapterNoMacText || rc == kAdapterNoneQualified);
    FUZZ_CHECK(asked <= static_cast<int>(list.size()));
    CheckTerminated(record.name);
    CheckTerminated(record.description);
    CheckTerminated(record.mac);
    CheckTerminated(record.currentMac);
    CheckTerminated(record.ip);
    CheckTerminated(record.mask);
    CheckTerminated(record.gateway);
    FUZZ_CHECK(record.macSource <= 1);
    if (rc == kAdapterOk) FUZZ_CHECK(std::strlen(record.mac) > 10);
    if (filtered) FUZZ_CHECK(rc != kAdapterNoneQualified);
    if (filtered && rc == kAdapterOk) {
        // The chosen address belongs to an adapter of the list whose device
        // read it and found it valid.
        bool owned = false;
        for (const Listed& a : listed) {
            const std::string& mac = record.macSource == 0 ? a.answer.permanent : a.answer.current;
            owned = owned || (a.answer.opened && mac.compare(0, 12, record.mac) == 0 && IsValidMacText(mac));
        }
        FUZZ_CHECK(owned);
    }
    CheckMacTexts(list, route, textOptions, textSize);
    return 0;
}
