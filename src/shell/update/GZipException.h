#pragma once
// Input that is not a well-formed gzip stream, or an output over the limit.
#include <stdexcept>

class GZipException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
