#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "shell/net/MsgType.h"

// A decoded message as protocol layers above the channel describe it.
class MsgObject {
public:
    virtual ~MsgObject() = default;

    ::MsgType Type = ::MsgType::KCP_KEEPALIVE;
    std::int32_t MsgIndex = 0;
    std::uint8_t MsgType = 0;
    std::vector<std::byte> RawContent;
};
