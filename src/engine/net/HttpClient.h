#pragma once
// The engine's HTTP client: one per world (World::Service<HttpClient>()).
// Transfers run on one I/O thread driving libcurl's multi interface; what
// they receive is handed to the main thread, where a begin-frame hook feeds
// each request's download handler and finishes the request. A slow consumer
// pauses its transfer instead of growing memory without bound.
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <thread>
#include <variant>
#include <vector>

namespace engine {

class HttpRequest;
class World;
namespace detail {
struct HttpTransfer;
}

class HttpClient {
public:
    // Received bytes waiting for the main thread beyond which a transfer pauses.
    static constexpr std::size_t kMaxQueuedBytes = 32 * 1024 * 1024;

    explicit HttpClient(World& world);
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Hands received data to the requests' handlers; the frame hook calls it.
    void Poll();
    std::size_t InFlight() const { return active_.size(); }

private:
    friend class HttpRequest;
    struct Command {
        enum Kind { Add, Remove, Resume } kind;
        std::shared_ptr<detail::HttpTransfer> transfer;
    };

    void Start(std::shared_ptr<HttpRequest> request);
    void Cancel(const std::shared_ptr<detail::HttpTransfer>& transfer);
    void Resume(const std::shared_ptr<detail::HttpTransfer>& transfer);
    void Push(Command command);
    void Run();  // the I/O thread

    World& world_;
    int hook_ = 0;
    std::vector<std::shared_ptr<HttpRequest>> active_;  // main thread

    std::mutex mutex_;
    std::vector<Command> commands_;  // under mutex_
    bool stop_ = false;              // under mutex_
    void* multi_ = nullptr;
    std::thread io_;
};

}  // namespace engine
