/*
 * Runs the main-thread side of one HTTP request. Headers and body are gathered first, Send copies
 * them into a shared HttpTransfer and gives that to the client, and Pump later turns the
 * transfer's queued events into status, headers, handler calls and a result. The result is set in
 * Finish, where the first call wins, so an abort made inside a handler callback is not overruled
 * by a later event. With the I/O thread the request shares just the transfer's event queue, spare
 * buffers and atomics.
 */
#include "engine/net/HttpRequest.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "engine/core/World.h"
#include "engine/net/DownloadHandlerBuffer.h"
#include "engine/net/HttpClient.h"
#include "engine/net/HttpTransfer.h"
#include "engine/net/Reachability.h"

namespace engine {

namespace {

// The four-iterator std::equal also compares lengths, so "Accept" does not match
// "Accept-Encoding". The casts are needed because tolower is undefined for negative char values.
bool SameName(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

bool HasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

}  // namespace

HttpRequest::HttpRequest(Key, std::string method, std::string url) : method_(std::move(method)), url_(std::move(url)) {}

HttpRequest::~HttpRequest() = default;

std::shared_ptr<HttpRequest> HttpRequest::Get(std::string url) {
    return std::make_shared<HttpRequest>(Key{}, "GET", std::move(url));
}

std::shared_ptr<HttpRequest> HttpRequest::Post(std::string url, std::string body, std::string contentType) {
    auto r = std::make_shared<HttpRequest>(Key{}, "POST", std::move(url));
    r->body_ = std::move(body);
    if (!contentType.empty()) r->SetRequestHeader("Content-Type", contentType);
    return r;
}

void HttpRequest::SetRequestHeader(std::string_view name, std::string_view value) {
    if (sent_) throw std::logic_error("SetRequestHeader after Send");
    // A line break would let a value add headers of its own.
    if (name.empty() || HasLineBreak(name) || HasLineBreak(value) || name.find(':') != std::string_view::npos)
        throw std::invalid_argument("invalid request header \"" + std::string(name) + "\"");
    for (auto& [k, v] : requestHeaders_) {
        if (SameName(k, name)) {
            // The first spelling of the name stays: setting "content-type" after "Content-Type"
            // leaves one header, under the old name with the new value.
            v = value;
            return;
        }
    }
    requestHeaders_.emplace_back(std::string(name), std::string(value));
}

std::optional<std::string> HttpRequest::GetRequestHeader(std::string_view name) const {
    for (const auto& [k, v] : requestHeaders_)
        if (SameName(k, name)) return v;
    return std::nullopt;
}

std::optional<std::string> HttpRequest::GetResponseHeader(std::string_view name) const {
    for (const auto& [k, v] : responseHeaders_)
        if (SameName(k, name)) return v;
    return std::nullopt;
}

std::string HttpRequest::Text() const {
    if (auto* buffer = dynamic_cast<const DownloadHandlerBuffer*>(handler_.get())) return buffer->Text();
    return {};
}

void HttpRequest::Send(World& world) { Send(world.Service<HttpClient>()); }

void HttpRequest::Send(HttpClient& client) {
    if (sent_) throw std::logic_error("an HTTP request is sent once only");
    // Set before the network check, so a request refused for lack of a network is used up as well
    // and a second Send throws.
    sent_ = true;
    client_ = &client;
    if (Reachability::Current() == NetworkReachability::NotReachable) {
        Finish(HttpResult::ConnectionError, std::string(kNoNetworkError));
        return;
    }
    // Pump calls the handler without a null check, so one must be in place before the transfer
    // starts.
    if (!handler_) handler_ = std::make_shared<DownloadHandlerBuffer>();
    transfer_ = std::make_shared<detail::HttpTransfer>();
    auto& t = *transfer_;
    t.method = method_;
    t.url = url_;
    t.body = body_;
    for (const auto& [k, v] : requestHeaders_) t.requestHeaders.push_back(k + ": " + v);
    t.timeoutMs = static_cast<long>(timeoutSeconds_) * 1000;
    t.stallLimit = stallLimit_;
    t.bufferSize = handler_->ReceiveBufferSize();
    client.Start(shared_from_this());
}

void HttpRequest::Abort() {
    // Past this check client_ and transfer_ are both set: an unsent request, or one ended for lack
    // of a network, returns here.
    if (!IsRunning()) return;
    client_->Cancel(transfer_);
    Finish(HttpResult::ConnectionError, std::string(kAbortedError));
}

void HttpRequest::Finish(HttpResult result, std::string error) {
    if (done_) return;
    result_ = result;
    error_ = std::move(error);
    done_ = true;
}

bool HttpRequest::Pump(HttpClient& client) {
    if (done_) return false;
    auto& t = *transfer_;
    std::deque<detail::HttpEvent> events;
    {
        std::lock_guard lock(t.mutex);
        // Taking the whole queue at once keeps the lock short: handlers run without it while the
        // I/O thread goes on posting.
        events.swap(t.events);
    }
    for (auto& event : events) {
        if (done_) break;  // finished by a handler (refused data, or Abort from a callback)
        if (auto* h = std::get_if<detail::HttpHeadersEvent>(&event)) {
            responseCode_ = h->status;
            responseHeaders_ = std::move(h->headers);
            // The handler hears a length once, even if more header events follow. An unannounced
            // length (-1) reaches it as 0.
            if (!lengthGiven_) {
                lengthGiven_ = true;
                handler_->ReceiveContentLength(h->contentLength > 0 ? static_cast<std::uint64_t>(h->contentLength) : 0);
            }
            // Kept for the done event, which reports it. With status 404 and no status line the
            // text is "HTTP/1.1 404".
            if (responseCode_ >= 400 && error_.empty()) {
                error_ = h->statusLine.empty() ? "HTTP/1.1 " + std::to_string(responseCode_) : h->statusLine;
            }
        } else if (auto* d = std::get_if<detail::HttpDataEvent>(&event)) {
            const std::size_t n = d->bytes.size();
            receivedBytes_ += n;
            const bool accepted = handler_->ReceiveData(d->bytes);
            // Subtracted after the handler returns, so bytes still being handled count towards the
            // pause limit.
            t.queuedBytes -= n;
            {
                std::lock_guard lock(t.mutex);
                // At most four emptied buffers are kept for reuse; others are freed with the local
                // events.
                if (t.spare.size() < 4) t.spare.push_back(std::move(d->bytes));
            }
            // A handler that called Abort has already cancelled the transfer and finished the
            // request.
            if (!accepted && !done_) {
                client.Cancel(transfer_);
                Finish(responseCode_ >= 400 ? HttpResult::ProtocolError : HttpResult::ConnectionError,
                       responseCode_ >= 400 ? error_ : "Download handler stopped the transfer");
            }
        } else if (auto* e = std::get_if<detail::HttpDoneEvent>(&event)) {
            // The status is tested before the transfer's own outcome, so a 404 whose connection
            // then broke is still a ProtocolError.
            if (responseCode_ >= 400) {
                Finish(HttpResult::ProtocolError, error_);
            } else if (!e->ok) {
                Finish(HttpResult::ConnectionError, e->error.empty() ? "Connection error" : e->error);
            } else {
                // Finishing first means that the handler's CompleteContent already sees the
                // request done and successful.
                Finish(HttpResult::Success, {});
                handler_->CompleteContent();
            }
        }
    }
    if (!done_ && t.paused.load() && t.queuedBytes.load() < HttpClient::kMaxQueuedBytes) client.Resume(transfer_);
    return !done_;
}

}  // namespace engine
