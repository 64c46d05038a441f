#pragma once
// Base of typed response messages: a derived class reads its fields with the
// big-endian reader.
#include <string>

#include "shell/net/LuaBitConverterHelper.h"

class BaseResponse {
public:
    virtual ~BaseResponse() = default;

    virtual void Read(LuaBitConverterHelper::Reader& br) { (void)br; }

protected:
    // Bytes up to the next 0 byte, which is consumed.
    static std::string _ReadString(LuaBitConverterHelper::Reader& br);
};
