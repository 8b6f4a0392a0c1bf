// The PKCS#11 drivers that token makers install are listed in the shared
// file "npki_pkcs11.cnf" in the system folder. The list drops unusable and
// duplicate entries; in USIM mode only the mobile USIM driver remains.
#pragma once

#include "foundation/ansi_string.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tarvo {

inline constexpr char kDriverConfigName[] = "npki_pkcs11.cnf";

// Result codes of the list and its dialog.
enum HsmListResult : int {
    kHsmListOk = 0,
    kHsmFileMissing = 8001,
    kHsmEntriesDropped = 8002,
    kHsmChoiceCancelled = 8003,
    kHsmLoneDriverNotLoadable = 8004,
};

struct HsmDriverRecord {
    std::uint32_t number = 0; // equals the record's row once the dialog shows it
    CAnsiString section;
    CAnsiString info; // shown in the list; "BIO_" biometric, "Mobile_" mobile
    CAnsiString name; // the PKCS#11 module's file name
    CAnsiString signatureToken;
    CAnsiString programs;
    int installed = 0; // the SignatureToken file exists
};

struct HsmDriverList {
    std::vector<HsmDriverRecord> records;
    int resultCode = kHsmListOk;
    int ready = 0;
    int usimMode = 0;
};

// What a driver choice yields.
struct TokenDriverChoice {
    CAnsiString name;
    CAnsiString signatureToken; // installed drivers only
    CAnsiString programs;       // installed drivers only
    int installed = 0;
    int biometric = 0;
    int mobile = 0;
};

// The system folder's "npki_pkcs11.cnf".
CAnsiString DriverConfigPath();
// The section names of the "Driver" value: words separated by blanks.
std::vector<std::string> SplitDriverSections(const char* names);
// Reads the driver sections of the file into the list.
void ReadDriverConfig(HsmDriverList& list, const char* path);
// Numbers the records, drops empty, mobile (or, in USIM mode, non-USIM) and
// duplicate entries.
void FilterDrivers(HsmDriverList& list);
// The count of usable drivers; -1 when the file is missing, 0 for an empty
// list. In USIM mode and for a single loadable driver, choice is filled.
int LoadDriverList(HsmDriverList& list, TokenDriverChoice& choice);
// Fills the choice from a record: name, marks and, for an installed driver,
// its signature token and programs.
void TakeDriver(const HsmDriverRecord& record, TokenDriverChoice& choice);
// Whether the driver's module loads (it is released at once); a fault while
// it loads counts as not loading.
bool DriverLoads(const char* name);

} // namespace tarvo
