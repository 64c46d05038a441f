#pragma once
// Base of typed request messages: a derived class names its request type and
// writes its fields with the big-endian writer.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "shell/net/LuaBitConverterHelper.h"

class BaseRequest {
public:
    virtual ~BaseRequest() = default;

    virtual std::int32_t GetReqType() const { return 0; }
    virtual void WriteData(LuaBitConverterHelper::Writer& stream) const { (void)stream; }

protected:
    static void _WriteBytesToMS(std::vector<std::byte>& ms, std::span<const std::byte> bs);
    // The UTF-8 bytes and one 0 byte, no length prefix.
    static void _WriteString(LuaBitConverterHelper::Writer& bw, std::string_view str);

    std::int64_t _userId = 0;
    std::int64_t _sessionId = 0;
};
