// Errors of the conversion driver.
#pragma once

#include <string>

#include "base/zpPDFExceptions.h"

namespace tolvane {

// The output type has no writer in this build.
class EOutputUnavailable : public Exception {
public:
    explicit EOutputUnavailable(const std::string& type)
        : Exception("The " + type + " output is not available in this version") {}
};

// The conversion was stopped before its end (the window closed during it).
class EConversionStopped : public Exception {
public:
    EConversionStopped() : Exception("The conversion was stopped") {}
};

}  // namespace tolvane
