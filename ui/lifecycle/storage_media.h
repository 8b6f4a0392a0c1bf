// The media layer's checks as the storage-medium choice asks for them.
#pragma once

#include "ui/lifecycle/save_storage.h"

namespace tarvo {

const StorageMediaChecks& MediaStorageChecks();

} // namespace tarvo
