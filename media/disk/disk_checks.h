// Front ends over the dispatcher that dialogs, the scan and the runner call
// before they touch a disk medium, and the small judges of media codes.
#pragma once

#include "foundation/ansi_string.h"
#include "tarvoif.h"

#include <cstdint>

namespace tarvo {

// Certificate folders: with create non-zero the folder is made (and, before
// Vista, tested for writing). 0 with the folder; the folder is empty on
// failure. FDCheck gives -2 when the core knows no folder for the diskette.
int FDCheck(CAnsiString& folder, std::uint32_t caId, std::uint32_t position, int create);
int HDCheck(CAnsiString& folder, std::uint32_t caId, std::uint32_t position, int create);
int RDCheck(CAnsiString& folder, std::uint32_t medium, std::uint32_t caId, std::uint32_t position,
            int create);

// The readiness check of a medium's folder (create 0): media 1, 3, 4 and 5
// use the hard disk's, 2 the diskette's, above 128 the removable drive's.
void CheckMediaByType(CAnsiString& folder, std::uint32_t medium, std::uint32_t caId, std::uint32_t position);

// Drive list: four-byte roots ("E:\" and a zero) one after the other and a
// final zero; out holds at least kDriveListSize bytes or is null. The drive
// holding Windows is never listed. Returns the number of drives kept.
inline constexpr int kDriveListSize = 26 * 4 + 1;
int GetDriveList(char* out, int withCdRom, int withOtherTypes, int withAandB);
int IsWantedDriveType(const char* root, int withCdRom, int withOtherTypes);

// 1 for 2, 3 and every code above 128.
int IsDiskMedia(std::uint32_t medium);
// 1 when a certificate is longer than an old smart card stores (1,400 bytes).
inline constexpr std::uint32_t kOldCardCertificateMax = 1400;
int IsTooLargeForCard(const void* certificate, std::uint32_t length);

// Removes a disk set's folder of the library's own CA: RemoveDirEx's result,
// or -1.
int RemoveCertFolder(const SD_API_CONTEXT_NEW* context);

} // namespace tarvo
