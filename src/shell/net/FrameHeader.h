#pragma once
#include <cstdint>

// The fixed header fields of a frame, in wire order.
struct FrameHeader {
    std::int32_t UserID = 0;
    std::int32_t MsgID = 0;
    std::int32_t RoomID = 0;
    std::int32_t RequestID = 0;
    std::int32_t sequence = 0;
    std::uint8_t flag = 0;
    std::int32_t apkVersion = 0;
    std::int32_t resVersion = 0;
    std::int32_t dataVersion = 0;

    bool operator==(const FrameHeader&) const = default;
};
