// Which keyboard-security kit the cloud paths may use. Kits 2, 4, 6 and 8
// are never used there; any other kit is probed once before the first PIN or
// list dialog, and one that fails is turned off for the process.
#pragma once

namespace tarvo::cloud {

// The kit the cloud paths last probed successfully; 0 at load.
extern int LastProbedKit;

void CheckCloudKeySaferKit();

} // namespace tarvo::cloud
