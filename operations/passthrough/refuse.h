// Small shared steps of the pass-through exports.
#pragma once

#include "foundation/error_report.h"

namespace tarvo {

// A missing argument: code 3 with the export's own text, and its failure value.
template <typename R> R Refuse(const char* text, R failure) {
    ReportFailure(kCompInterface, kErrMissingArgument, text);
    return failure;
}

} // namespace tarvo
