// The PKCS#11 driver configuration's texts: the "Driver" value's section
// names and each section's Info and Name. Byte 0: bit 0 the USIM mode, bit 1
// installed drivers; then the Driver value, and Info and Name per section.
#include "media/token/driver_list.h"
#include "support/fuzz_input.h"

#include <cstring>

using namespace tarvo;
using tarvo::fuzz::FuzzInput;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput in(data, size);
    const std::uint8_t control = in.Byte();
    const std::string names = fuzz::UpToNul(in.Text());
    const std::vector<std::string> sections = SplitDriverSections(names.c_str());
    std::size_t total = 0;
    for (const std::string& s : sections) {
        FUZZ_CHECK(!s.empty() && s.find(' ') == std::string::npos && names.find(s) != std::string::npos);
        total += s.size();
    }
    // Finding each section in names would not notice the same stretch handed out twice; the summed
    // lengths limit that.
    FUZZ_CHECK(total <= names.size());

    HsmDriverList list;
    list.usimMode = control & 1;
    for (const std::string& s : sections) {
        HsmDriverRecord record;
        record.section = s.c_str();
        // Info is taken before Name, and once the input runs out both are empty, so short inputs
        // also reach the filter with blank records.
        record.info = fuzz::UpToNul(in.Text()).c_str();
        record.name = fuzz::UpToNul(in.Text()).c_str();
        record.installed = (control >> 1) & 1;
        list.records.push_back(std::move(record));
    }
    // FilterDrivers changes the list in place, so the count is taken first.
    const std::size_t before = list.records.size();
    FilterDrivers(list);
    const auto& kept = list.records;
    FUZZ_CHECK(kept.size() <= before);
    for (std::size_t i = 0; i < kept.size(); ++i) {
        FUZZ_CHECK(!kept[i].info.IsEmpty() && !kept[i].name.IsEmpty());
        // The modes look at different fields: the name in USIM mode, the info otherwise.
        if (list.usimMode)
            FUZZ_CHECK(StrFindNoCase(kept[i].name, "Mobile_USIM") != 0);
        else
            FUZZ_CHECK(StrFindNoCase(kept[i].info, "Mobile") == 0);
        // The harness never sets number; after filtering the numbers must rise strictly, though
        // gaps are allowed.
        if (i) FUZZ_CHECK(kept[i - 1].number < kept[i].number);
        // Sharing any one of the three texts is enough to fail, and a Driver value that repeats a
        // section can feed duplicates in.
        for (std::size_t j = i + 1; j < kept.size(); ++j)
            FUZZ_CHECK(kept[i].section != kept[j].section && kept[i].info != kept[j].info &&
                       kept[i].name != kept[j].name);
        TokenDriverChoice choice;
        TakeDriver(kept[i], choice);
        FUZZ_CHECK(choice.name == kept[i].name);
        // Unlike the searches above, strstr minds letter case, so "bio_" must give 0.
        FUZZ_CHECK(choice.biometric == (std::strstr(kept[i].info, "BIO_") ? 1 : 0));
    }
    return 0;
}
