#pragma once
#include <cstdint>

// Kinds of message a server may declare; kept beside the codec for scripts
// and tools, the channel itself does not look at them.
enum class MsgType : std::int32_t {
    KCP_KEEPALIVE = 0,
    NOTICE = 3,
    REQUEST = 4,
    RESPONSE = 5,
};
