/*
 * Runs HTTP transfers through libcurl on one background thread and delivers their results from a
 * frame hook. Start, Cancel and Resume queue commands and wake the I/O thread; Run applies them,
 * drives curl, and turns its callbacks into header, data and done events on the transfer. Poll,
 * hooked to the start of a frame, has the active requests pump those events. While the I/O thread
 * runs, it alone uses the multi handle here, wake-ups aside. A transfer pauses when too many
 * received bytes are still queued.
 */
#include "engine/net/HttpClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/World.h"
#include "engine/net/HttpRequest.h"
#include "engine/net/HttpTransfer.h"

namespace engine {

using detail::HttpDataEvent;
using detail::HttpDoneEvent;
using detail::HttpHeadersEvent;
using detail::HttpTransfer;

namespace {

void GlobalInit() {
    // curl's global set-up is not thread-safe and must run before any handle.
    static std::once_flag once;
    // If the set-up throws, call_once leaves the flag unset and the next client tries again.
    std::call_once(once, [] {
        if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) throw std::runtime_error("libcurl failed to initialise");
    });
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

// Called at the first body bytes and again when the transfer ends, which covers an empty body; the
// flag keeps it to one event.
void PostHeaders(HttpTransfer& t) {
    if (t.headersPosted) return;
    t.headersPosted = true;
    auto* easy = static_cast<CURL*>(t.easy);
    long code = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code);
    // curl also reports -1 when the length is unknown, and that value is passed on unchanged.
    curl_off_t length = -1;
    curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    HttpHeadersEvent e = t.incoming;
    e.status = code;
    e.contentLength = length;
    t.Post(std::move(e));
}

void FlushBuffer(HttpTransfer& t) {
    if (t.current.empty()) return;
    HttpDataEvent e;
    e.bytes = std::move(t.current);
    // Counted before the chunk is published, so nobody can take bytes that are not yet in the
    // total.
    t.queuedBytes += e.bytes.size();
    std::lock_guard lock(t.mutex);
    t.events.push_back(std::move(e));
    // Reusing a spare vector saves an allocation. The clear below is needed in both cases, since a
    // moved-from vector has no guaranteed content.
    if (!t.spare.empty()) {
        t.current = std::move(t.spare.back());
        t.spare.pop_back();
    }
    t.current.clear();
}

std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* user) {
    auto& t = *static_cast<HttpTransfer*>(user);
    const std::size_t n = size * count;
    t.lastHeard = std::chrono::steady_clock::now();
    const std::string_view line = Trim(std::string_view(data, n));
    if (line.starts_with("HTTP/")) {
        // A new response (after a redirect or an interim answer) replaces the last.
        t.incoming = {};
        t.incoming.statusLine = std::string(line);
    } else if (const auto colon = line.find(':'); colon != std::string_view::npos) {
        t.incoming.headers.emplace_back(std::string(Trim(line.substr(0, colon))),
                                        std::string(Trim(line.substr(colon + 1))));
    }
    return n;
}

std::size_t OnWrite(char* data, std::size_t size, std::size_t count, void* user) {
    auto& t = *static_cast<HttpTransfer*>(user);
    const std::size_t n = size * count;
    t.lastHeard = std::chrono::steady_clock::now();
    PostHeaders(t);
    // Tested before anything is copied, because curl offers the whole block again after a pause.
    // The limit is soft: a block accepted just below it can carry the total past.
    if (t.queuedBytes.load() >= HttpClient::kMaxQueuedBytes) {
        // curl keeps these bytes and offers them again once resumed.
        t.paused = true;
        return CURL_WRITEFUNC_PAUSE;
    }
    std::size_t done = 0;
    // With a bufferSize of 1000 and 600 bytes waiting, a block of 900 adds 400, flushes, and
    // leaves 500 in the buffer. bufferSize must not be zero, or the loop would never advance.
    while (done < n) {
        if (t.current.capacity() < t.bufferSize) t.current.reserve(t.bufferSize);
        const std::size_t take = std::min(n - done, t.bufferSize - t.current.size());
        t.current.insert(t.current.end(), data + done, data + done + take);
        done += take;
        if (t.current.size() >= t.bufferSize) FlushBuffer(t);
    }
    return n;
}

void Configure(HttpTransfer& t) {
    CURL* easy = curl_easy_init();
    if (!easy) throw std::runtime_error("curl_easy_init failed");
    // Stored at once so that Release can free the handle if a later step throws.
    t.easy = easy;
    t.errorBuffer.assign(CURL_ERROR_SIZE, '\0');
    curl_easy_setopt(easy, CURLOPT_URL, t.url.c_str());
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, t.errorBuffer.data());
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 8L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &OnHeader);
    // curl keeps raw pointers to the transfer and its error buffer, so both must stay in place
    // until Release; the live map in Run holds a reference for that time.
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &OnWrite);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, static_cast<long>(std::min<std::size_t>(t.bufferSize, 512 * 1024)));
    curl_easy_setopt(easy, CURLOPT_PRIVATE, &t);
    if (t.timeoutMs > 0) curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, t.timeoutMs);
    if (t.method == "POST") {
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        // curl does not copy the body, so it must stay unchanged until Release. The explicit size
        // lets it contain zero bytes.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, t.body.data());
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t.body.size()));
    }
    curl_slist* list = nullptr;
    for (const auto& h : t.requestHeaders) list = curl_slist_append(list, h.c_str());
    if (t.method == "POST") list = curl_slist_append(list, "Expect:");  // no 100-continue round trip
    t.headerList = list;
    if (list) curl_easy_setopt(easy, CURLOPT_HTTPHEADER, list);
}

// "3 s", "0.25 s"
std::string StallText(std::chrono::milliseconds limit) {
    char text[32];
    std::snprintf(text, sizeof text, "%g s", static_cast<double>(limit.count()) / 1000.0);
    return text;
}

// The easy handle leaves the multi handle before it is cleaned up, and the header list is freed
// only once no handle refers to it. Nulling the fields makes a second call do nothing, as when a
// Remove arrives after the transfer has finished.
void Release(HttpTransfer& t, CURLM* multi) {
    if (!t.easy) return;
    curl_multi_remove_handle(multi, static_cast<CURL*>(t.easy));
    curl_easy_cleanup(static_cast<CURL*>(t.easy));
    curl_slist_free_all(static_cast<curl_slist*>(t.headerList));
    t.easy = nullptr;
    t.headerList = nullptr;
}

}  // namespace

HttpClient::HttpClient(World& world) : world_(world) {
    GlobalInit();
    multi_ = curl_multi_init();
    if (!multi_) throw std::runtime_error("curl_multi_init failed");
    hook_ = world_.AddFrameHook(FramePhase::BeginFrame, [this] { Poll(); });
    // Started last, since Run uses the multi handle at once.
    io_ = std::thread([this] { Run(); });
}

HttpClient::~HttpClient() {
    // The hook goes first so that no Poll runs after the shutdown begins. The join must precede
    // the clean-up, because the thread uses the multi handle until it ends.
    world_.RemoveFrameHook(hook_);
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    curl_multi_wakeup(static_cast<CURLM*>(multi_));
    io_.join();
    curl_multi_cleanup(static_cast<CURLM*>(multi_));
}

void HttpClient::Push(Command command) {
    {
        std::lock_guard lock(mutex_);
        commands_.push_back(std::move(command));
    }
    // A wake-up sent while the thread is not polling makes its next poll return at once, so the
    // command does not wait for the time-out.
    curl_multi_wakeup(static_cast<CURLM*>(multi_));
}

void HttpClient::Start(std::shared_ptr<HttpRequest> request) {
    // Copied before the request is moved away below.
    auto transfer = request->transfer_;
    active_.push_back(std::move(request));
    Push({Command::Add, std::move(transfer)});
}

void HttpClient::Cancel(const std::shared_ptr<HttpTransfer>& transfer) { Push({Command::Remove, transfer}); }

void HttpClient::Resume(const std::shared_ptr<HttpTransfer>& transfer) { Push({Command::Resume, transfer}); }

void HttpClient::Poll() {
    // Pump may finish a request, whose owner may then drop it: keep it alive here.
    auto running = active_;
    // Finished requests are noted here and erased after the loop. Iterating the copy stays valid
    // even if active_ grows meanwhile through Start.
    std::vector<HttpRequest*> finished;
    for (auto& request : running)
        if (!request->Pump(*this)) finished.push_back(request.get());
    std::erase_if(active_, [&](const std::shared_ptr<HttpRequest>& r) {
        return std::find(finished.begin(), finished.end(), r.get()) != finished.end() || r->IsDone();
    });
}

void HttpClient::Run() {
    auto* multi = static_cast<CURLM*>(multi_);
    std::map<HttpTransfer*, std::shared_ptr<HttpTransfer>> live;
    for (;;) {
        std::vector<Command> commands;
        bool stop = false;
        {
            std::lock_guard lock(mutex_);
            commands.swap(commands_);
            stop = stop_;
        }
        for (auto& c : commands) {
            HttpTransfer& t = *c.transfer;
            switch (c.kind) {
                case Command::Add:
                    try {
                        Configure(t);
                        t.lastHeard = std::chrono::steady_clock::now();
                        curl_multi_add_handle(multi, static_cast<CURL*>(t.easy));
                        live[&t] = c.transfer;
                    } catch (const std::exception& e) {
                        Release(t, multi);
                        t.Post(HttpDoneEvent{false, e.what()});
                    }
                    break;
                case Command::Remove:
                    // A cancelled transfer gets no done event from here. The command's own
                    // reference keeps t alive past the erase.
                    Release(t, multi);
                    live.erase(&t);
                    break;
                case Command::Resume:
                    if (t.easy && t.paused.exchange(false)) {
                        // The pause was ours: silence is counted afresh from here.
                        t.lastHeard = std::chrono::steady_clock::now();
                        curl_easy_pause(static_cast<CURL*>(t.easy), CURLPAUSE_CONT);
                    }
                    break;
            }
        }
        // Tested after the batch, so a transfer added in it is already in live and gets released
        // below the loop.
        if (stop) break;

        int running = 0;
        curl_multi_perform(multi, &running);
        // Queues the remaining bytes, then the headers if no body has caused them yet, then the
        // result. PostHeaders queries the easy handle and so must precede Release; the erase comes
        // last because it may destroy t.
        auto finish = [&](HttpTransfer& t, HttpDoneEvent done) {
            FlushBuffer(t);
            PostHeaders(t);
            t.Post(std::move(done));
            Release(t, multi);
            live.erase(&t);
        };
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
            if (msg->msg != CURLMSG_DONE) continue;
            HttpTransfer* t = nullptr;
            curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&t));
            // Copied now, because removing the handle in finish invalidates msg.
            const CURLcode code = msg->data.result;
            HttpDoneEvent done;
            done.ok = code == CURLE_OK;
            if (!done.ok) done.error = t->errorBuffer[0] ? std::string(t->errorBuffer.data()) : curl_easy_strerror(code);
            finish(*t, std::move(done));
        }
        // A stall is silence, not a low rate (curl's low-speed limit fails a
        // body that trickles in slower than its byte rate, however steadily).
        const auto now = std::chrono::steady_clock::now();
        // Collected first, since finish erases from live and would break a loop over it. Paused
        // transfers are exempt: their silence is self-imposed.
        std::vector<HttpTransfer*> stalled;
        for (auto& [t, keep] : live) {
            if (t->stallLimit.count() > 0 && !t->paused && now - t->lastHeard >= t->stallLimit) stalled.push_back(t);
        }
        for (HttpTransfer* t : stalled) finish(*t, {false, "nothing received for " + StallText(t->stallLimit)});
        // Hand over what arrived even when a receive buffer is not full yet.
        for (auto& [t, keep] : live) FlushBuffer(*t);
        // Sleeps until there is socket activity, a wake-up, or 100 ms have passed, which also
        // bounds how late a stall is noticed.
        curl_multi_poll(multi, nullptr, 0, 100, nullptr);
    }
    for (auto& [t, keep] : live) Release(*t, multi);
}

}  // namespace engine
