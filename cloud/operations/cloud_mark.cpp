/*
 * Holds one shared mark, 0 at first, handed out by reference.
 */
#include "cloud/operations/cloud_operations.h"

namespace tarvo::cloud {

std::int32_t& CloudSelectionCallMark() {
    static std::int32_t mark = 0;
    return mark;
}

} // namespace tarvo::cloud
