/*
 * Resets socket event records for reuse and turns socket error codes into short names for logging.
 */
#include "shell/net/SocketCommand.h"

#include <cerrno>

void SocketCommand::Dispose() {
    DataType = Type::NOP;
    ConnectSocket = 0;
    // Gives up the chunk now, so a record idling in the pool does not keep a buffer.
    Data.Reset();
    DataLength = 0;
    SendBytesNum = 0;
    Exception.clear();
}

std::string SocketCommand::ErrorName(const std::error_code& error) {
    // The errno constants apply only to these two categories; an equal number from another
    // category must fall through to its own message text.
    if (error.category() == std::system_category() || error.category() == std::generic_category()) {
        switch (error.value()) {
            case ECONNRESET: return "ConnectionReset";
            case ECONNABORTED: return "ConnectionAborted";
            case ECONNREFUSED: return "ConnectionRefused";
            case ETIMEDOUT: return "TimedOut";
            case ENETUNREACH: return "NetworkUnreachable";
            case EHOSTUNREACH: return "HostUnreachable";
            case ENETDOWN: return "NetworkDown";
            case EPIPE: return "Shutdown";
            case ENOTCONN: return "NotConnected";
            case ENOBUFS: return "NoBufferSpaceAvailable";
            default: break;
        }
    }
    return error.message();
}
