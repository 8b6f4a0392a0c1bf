// The driver list's rules over the configuration's texts, apart from reading
// the file, so that they build and are fuzzed on any system.
#include "media/token/driver_list.h"

#include <cstring>

namespace tarvo {

std::vector<std::string> SplitDriverSections(const char* names) {
    std::vector<std::string> sections;
    const char* p = names;
    while (p && *p) {
        while (*p == ' ') ++p;
        const char* end = std::strchr(p, ' ');
        const std::size_t length = end ? static_cast<std::size_t>(end - p) : std::strlen(p);
        if (length) sections.emplace_back(p, length);
        p += length;
    }
    return sections;
}

void FilterDrivers(HsmDriverList& list) {
    auto& records = list.records;
    for (std::size_t i = 0; i < records.size(); ++i) records[i].number = static_cast<std::uint32_t>(i + 1);
    std::erase_if(records, [&](const HsmDriverRecord& r) {
        const bool empty = r.info.IsEmpty() || r.name.IsEmpty();
        if (empty) list.resultCode = kHsmEntriesDropped;
        return empty;
    });
    std::erase_if(records, [&](const HsmDriverRecord& r) {
        return list.usimMode ? StrFindNoCase(r.name, "Mobile_USIM") == 0
                             : StrFindNoCase(r.info, "Mobile") != 0;
    });
    if (records.size() < 2) return;
    for (std::size_t i = 0; i < records.size(); ++i) {
        for (std::size_t j = i + 1; j < records.size();) {
            const bool same = records[j].section == records[i].section ||
                              records[j].info == records[i].info || records[j].name == records[i].name;
            if (same) {
                records.erase(records.begin() + static_cast<std::ptrdiff_t>(j));
                list.resultCode = kHsmEntriesDropped;
            } else {
                ++j;
            }
        }
    }
}

void TakeDriver(const HsmDriverRecord& record, TokenDriverChoice& choice) {
    choice = TokenDriverChoice{};
    choice.name = record.name;
    choice.biometric = std::strstr(record.info.GetBuffer() ? record.info.GetBuffer() : "", "BIO_") ? 1 : 0;
    choice.mobile = std::strstr(record.info.GetBuffer() ? record.info.GetBuffer() : "", "Mobile_") ? 1 : 0;
    if (record.installed) {
        choice.installed = 1;
        choice.signatureToken = record.signatureToken;
        choice.programs = record.programs;
    }
}

} // namespace tarvo
