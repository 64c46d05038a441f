#pragma once
// The default download handler: keeps the body in memory.
#include <string>

#include "engine/net/DownloadHandler.h"

namespace engine {

class DownloadHandlerBuffer : public DownloadHandler {
public:
    DownloadHandlerBuffer() = default;
    bool ReceiveData(std::span<const std::uint8_t> data) override;
    void ReceiveContentLength(std::uint64_t contentLength) override;
    const std::string& Text() const { return text_; }

private:
    std::string text_;
};

}  // namespace engine
