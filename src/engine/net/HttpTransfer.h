#pragma once
// Internal: the part of a request that the HTTP client's I/O thread works on,
// and the queue of what it hands back to the main thread. Not for callers.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace engine::detail {

struct HttpHeadersEvent {
    long status = 0;
    std::string statusLine;
    std::vector<std::pair<std::string, std::string>> headers;
    std::int64_t contentLength = -1;  // -1 when not announced
};
struct HttpDataEvent {
    std::vector<std::uint8_t> bytes;
};
struct HttpDoneEvent {
    bool ok = false;
    std::string error;
};
using HttpEvent = std::variant<HttpHeadersEvent, HttpDataEvent, HttpDoneEvent>;

struct HttpTransfer {
    // Fixed before the transfer starts.
    std::string method;
    std::string url;
    std::string body;
    std::vector<std::string> requestHeaders;  // "Name: value"
    long timeoutMs = 0;                        // 0: no overall limit
    std::chrono::milliseconds stallLimit{0};  // silence that ends the transfer; 0: none
    std::size_t bufferSize = 0;

    // I/O thread only.
    void* easy = nullptr;
    void* headerList = nullptr;
    std::vector<char> errorBuffer;
    std::vector<std::uint8_t> current;  // the receive buffer being filled
    HttpHeadersEvent incoming;          // headers of the response being read
    bool headersPosted = false;
    std::chrono::steady_clock::time_point lastHeard;  // start, last bytes received, or resume

    // Shared between the threads.
    std::mutex mutex;
    std::deque<HttpEvent> events;                   // under mutex
    std::vector<std::vector<std::uint8_t>> spare;  // emptied buffers for reuse, under mutex
    std::atomic<std::size_t> queuedBytes{0};
    std::atomic<bool> paused{false};

    void Post(HttpEvent e) {
        std::lock_guard lock(mutex);
        events.push_back(std::move(e));
    }
};

}  // namespace engine::detail
