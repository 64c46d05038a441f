#pragma once
// What an I/O thread tells the main thread about a channel's socket. Records
// are posted to the channel's command queue and recycled through its pool.
#include <cstdint>
#include <string>
#include <system_error>

#include "shell/jobs/ByteChunk.h"

class SocketCommand {
public:
    enum class Type : std::int32_t {
        NOP = 0,
        SEND_DATA = 1,
        RECEIVE_DATA = 2,
        SEND_EXCEPTION = 3,
        RECEIVE_EXCEPTION = 4,
        ON_CONNECT_FINISH = 5,
        ON_CONNECT_FAILED = 6,
        ON_SERVER_ACTIVE_CLOSE = 7,
    };

    Type DataType = Type::NOP;
    std::uint64_t ConnectSocket = 0;  // serial of the socket the event belongs to (0: none)
    OwnedChunk Data;                  // RECEIVE_DATA: the received bytes, at its front
    std::int32_t DataLength = 0;      // RECEIVE_DATA: how many bytes of Data were received
    std::int64_t SendBytesNum = 0;    // SEND_DATA: bytes written
    std::error_code Exception;        // SEND_EXCEPTION, RECEIVE_EXCEPTION

    // Back to a cleared NOP record; a chunk still held returns to the pool.
    void Dispose();

    // A short name of a socket error ("ConnectionReset"), for log lines.
    static std::string ErrorName(const std::error_code& error);
};
