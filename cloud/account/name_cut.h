// How the user view shortens the signed-in user's name and phone. The
// client masks one Hangul syllable of a name with a single '*', so a masked
// name has an odd length; the header form of the name is CutCloudUserName.
#pragma once

#include <cstddef>

namespace tarvo::cloud {

// More than 30 bytes keep 30 (29 when the length is odd and the 30th byte is
// '*') followed by "···". out holds size bytes.
void CutCloudViewName(const char* name, char* out, std::size_t size);
// A phone text of 24 bytes or more keeps 24 followed by "···".
void CutCloudViewPhone(const char* phone, char* out, std::size_t size);

// The mark shown after a cut text.
inline constexpr char kCutMark[] = "···";

} // namespace tarvo::cloud
