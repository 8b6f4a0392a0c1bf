#include "cloud/account/name_cut.h"

#include "cloud/client/cloud_text.h"

#include <cstring>
#include <string>

namespace tarvo::cloud {

namespace {

constexpr std::size_t kViewNameWhole = 30;
constexpr std::size_t kViewPhoneWhole = 24;

// The first keep bytes and the mark, never ending inside a character.
void PutCut(const char* text, std::size_t keep, char* out, std::size_t size) {
    const std::string shown = std::string(text, FittingLength(text, keep + 1)) + kCutMark;
    CopyCut(out, size, shown.c_str());
}

} // namespace

void CutCloudViewName(const char* name, char* out, std::size_t size) {
    const std::size_t length = name ? std::strlen(name) : 0;
    if (length <= kViewNameWhole) {
        CopyCut(out, size, name);
        return;
    }
    // The mask would end the shown name: stop before it.
    const bool maskLast = length % 2 == 1 && name[kViewNameWhole - 1] == '*';
    PutCut(name, maskLast ? kViewNameWhole - 1 : kViewNameWhole, out, size);
}

void CutCloudViewPhone(const char* phone, char* out, std::size_t size) {
    const std::size_t length = phone ? std::strlen(phone) : 0;
    if (length < kViewPhoneWhole) {
        CopyCut(out, size, phone);
        return;
    }
    PutCut(phone, kViewPhoneWhole, out, size);
}

} // namespace tarvo::cloud
