#pragma once
// One HTTP request of the engine's client (GET or POST), awaitable from
// routines: `co_await request;` resumes the frame after it has finished.
//
//   auto request = HttpRequest::Get(url);
//   request->SetTimeout(20);
//   request->Send(world);
//   co_await request;
//   if (request->Result() == HttpResult::Success) use(request->Text());
//
// Handler callbacks, and every change of the request's state, happen on the
// main thread inside the frame loop; the transfer itself never blocks a frame.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/Pollable.h"
#include "engine/net/DownloadHandler.h"

namespace engine {

class HttpClient;
class World;
namespace detail {
struct HttpTransfer;
}

enum class HttpResult {
    InProgress,
    Success,
    ConnectionError,  // no answer, a broken or stalled connection, a time-out, an abort
    ProtocolError,    // an answer with a status of 400 or above
};

class HttpRequest : public Pollable, public std::enable_shared_from_this<HttpRequest> {
public:
    // The error text of a request ended by Abort().
    static constexpr std::string_view kAbortedError = "Request aborted";
    // The error text of a request sent while the device reports no network.
    static constexpr std::string_view kNoNetworkError = "no network connection";

    static std::shared_ptr<HttpRequest> Get(std::string url);
    static std::shared_ptr<HttpRequest> Post(std::string url, std::string body,
                                             std::string contentType = "application/x-www-form-urlencoded");
    ~HttpRequest() override;

    // Before Send.
    void SetRequestHeader(std::string_view name, std::string_view value);
    std::optional<std::string> GetRequestHeader(std::string_view name) const;
    // Whole-transfer limit in seconds; 0 for none.
    void SetTimeout(int seconds) { timeoutSeconds_ = seconds < 0 ? 0 : seconds; }
    int Timeout() const { return timeoutSeconds_; }
    // Ends the transfer as a connection error when nothing at all arrives
    // for this long: silence, not a low rate, so a slow trickle of bytes
    // never counts as a stall. Waiting for the answer counts; time the
    // transfer spends paused for a main thread that lags behind does not.
    // 0 for no limit.
    void SetStallTimeout(int seconds) { SetStallTimeout(std::chrono::seconds(seconds)); }
    void SetStallTimeout(std::chrono::milliseconds limit) {
        stallLimit_ = limit < std::chrono::milliseconds::zero() ? std::chrono::milliseconds::zero() : limit;
    }
    std::chrono::milliseconds StallTimeout() const { return stallLimit_; }
    // The body goes to a DownloadHandlerBuffer unless another handler is set.
    void SetDownloadHandler(std::shared_ptr<DownloadHandler> handler) { handler_ = std::move(handler); }
    DownloadHandler* GetDownloadHandler() const { return handler_.get(); }

    // Starts the transfer on the world's HTTP client. Once only. While the
    // device reports no network nothing is sent: the request ends at once as
    // a ConnectionError with kNoNetworkError.
    void Send(World& world);
    void Send(HttpClient& client);
    // Ends a running transfer at once: ConnectionError with kAbortedError.
    void Abort();

    bool IsRunning() const override { return sent_ && !done_; }
    bool IsDone() const { return done_; }
    HttpResult Result() const { return result_; }
    const std::string& Error() const { return error_; }
    const std::string& Url() const { return url_; }
    const std::string& Method() const { return method_; }

    // 0 until the response's status line arrived.
    long ResponseCode() const { return responseCode_; }
    // Case-insensitive; nothing when the response has no such header.
    std::optional<std::string> GetResponseHeader(std::string_view name) const;
    const std::vector<std::pair<std::string, std::string>>& ResponseHeaders() const { return responseHeaders_; }
    // The body, when it went to the default buffer handler; "" otherwise.
    std::string Text() const;
    std::uint64_t ReceivedBytes() const { return receivedBytes_; }

    // Made through Get and Post only.
    struct Key {
        explicit Key() = default;
    };
    HttpRequest(Key, std::string method, std::string url);

private:
    friend class HttpClient;

    // Main thread, from the client's frame hook. False once finished.
    bool Pump(HttpClient& client);
    void Finish(HttpResult result, std::string error);

    std::string method_;
    std::string url_;
    std::string body_;
    std::vector<std::pair<std::string, std::string>> requestHeaders_;
    int timeoutSeconds_ = 0;
    std::chrono::milliseconds stallLimit_{0};
    std::shared_ptr<DownloadHandler> handler_;

    std::shared_ptr<detail::HttpTransfer> transfer_;
    HttpClient* client_ = nullptr;
    bool sent_ = false;
    bool done_ = false;
    bool lengthGiven_ = false;
    HttpResult result_ = HttpResult::InProgress;
    std::string error_;
    long responseCode_ = 0;
    std::vector<std::pair<std::string, std::string>> responseHeaders_;
    std::uint64_t receivedBytes_ = 0;
};

}  // namespace engine
