/*
 * Three connection states with fixed 32-bit values, STOPPED being zero.
 */
#pragma once
#include <cstdint>

enum class ConnectionState : std::int32_t {
    STOPPED = 0,
    CONNECTING = 1,
    CONNECTED = 2,
};
