#pragma once
#include <cstdint>

// Where a file is read from. The values are part of the script interface.
enum class LoadSource : std::int32_t {
    Auto = 0,     // the writable data folder first, then the package
    Package = 1,  // the read-only package data only
    Data = 2,     // the writable data folder only
};
