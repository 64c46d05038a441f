/*
 * Replaces a receive buffer size of zero with the default size.
 */
#include "engine/net/DownloadHandler.h"

namespace engine {

DownloadHandler::DownloadHandler(std::size_t receiveBufferSize)
    : bufferSize_(receiveBufferSize == 0 ? kDefaultBufferSize : receiveBufferSize) {}

}  // namespace engine
