// How the cloud dialogs shorten a signed-in user's name for a header or a
// line: the client masks one Hangul syllable with a single '*', so a masked
// name has an odd length, and the cut keeps the byte before the mask.
#pragma once

#include <cstddef>

namespace tarvo::cloud {

// The header form (device list, cloud list, PIN keypad): an empty name
// becomes "***"; 12 bytes or fewer stay whole; a longer one keeps 10 bytes,
// or 11 when its length is odd and its 12th byte is '*'. A cut never splits
// a double-byte character. out holds size bytes; true when the name was cut.
bool CutCloudUserName(const char* name, char* out, std::size_t size);

// The longer form of the user view: more than 30 bytes keep 30 (29 when the
// length is odd and the 30th byte is '*') followed by "···".
void CutCloudViewName(const char* name, char* out, std::size_t size);
// A phone text of 24 bytes or more keeps 24 followed by "···".
void CutCloudViewPhone(const char* phone, char* out, std::size_t size);

// The mark shown after a cut text.
inline constexpr char kCutMark[] = "···";

} // namespace tarvo::cloud
