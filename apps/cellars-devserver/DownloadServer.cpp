/*
 * Serves version data and patch files from a folder over a small HTTP/1.x server, and can spoil
 * the file answers on request to exercise a client's error handling. Start() checks the options,
 * binds a loopback port and runs an asio io_context on one thread. There Accept() spawns a
 * Session() coroutine per connection, which reads a head, lets ParseHead() split it and passes it
 * to Respond(); that picks RespondVersions() or RespondFile(). The connection list belongs to that
 * thread, so Stop() posts its clean-up there before joining. Port and request count are atomics,
 * and a mutex guards the log.
 */
#include "DownloadServer.h"

#include "ServerCommand.h"

#include <asio.hpp>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
#include <csignal>
#include <fstream>
#include <iostream>
#include <list>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <nlohmann/json.hpp>

#include "DevServer.h"

namespace fs = std::filesystem;
using asio::ip::tcp;

namespace {

constexpr std::size_t kMaxHead = 16 * 1024;     // request line plus headers
constexpr std::size_t kSendChunk = 64 * 1024;
constexpr std::uint64_t kWrongLengthExtra = 1024;
constexpr std::string_view kVersionScript = "resource2.php";

std::string Lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

template <class T>
std::optional<T> ParseNumber(std::string_view text) {
    // from_chars stops at the first character that doesn't fit, so the end check is what refuses
    // 12x. An overflowing value comes back as an error, and for unsigned types a leading minus
    // does too.
    T value{};
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Percent-decoding; `plusIsSpace` for query strings. Nothing on a bad escape.
std::optional<std::string> Decode(std::string_view text, bool plusIsSpace) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '%') {
            // Both digits must lie inside the text: in a%4 the escape starts at index 1 and 1 + 2
            // reaches the size 3, so it is refused.
            if (i + 2 >= text.size()) return std::nullopt;
            const int hi = HexDigit(text[i + 1]), lo = HexDigit(text[i + 2]);
            if (hi < 0 || lo < 0) return std::nullopt;
            // %2F gives 2 * 16 + 15 = 47, a slash. Decoded slashes and dots thus reach Resolve()
            // as plain characters and meet its checks.
            out += static_cast<char>(hi * 16 + lo);
            i += 2;
        } else if (c == '+' && plusIsSpace) {
            out += ' ';
        } else {
            out += c;
        }
    }
    return out;
}

struct Request {
    std::string method;
    std::string target;  // as sent
    std::string path;    // decoded, without the query
    std::string query;
    std::string version;
    std::vector<std::pair<std::string, std::string>> headers;  // names lower-cased

    const std::string* Header(std::string_view name) const {
        // Names were lower-cased by ParseHead(), so the caller has to pass lower case. The first
        // of several equal headers wins, and the pointer is valid as long as the request.
        for (const auto& [k, v] : headers)
            if (k == name) return &v;
        return nullptr;
    }
    bool KeepAlive() const {
        const std::string* connection = Header("connection");
        const std::string value = connection ? Lower(*connection) : "";
        // HTTP/1.0 closes unless asked to stay open, HTTP/1.1 stays open unless asked to close. A
        // missing header compares as an empty string and so takes the version's default.
        if (version == "HTTP/1.0") return value == "keep-alive";
        return value != "close";
    }
};

std::optional<Request> ParseHead(std::string_view head) {
    Request req;
    std::size_t lineEnd = head.find("\r\n");
    if (lineEnd == std::string_view::npos) return std::nullopt;
    std::istringstream requestLine{std::string(head.substr(0, lineEnd))};
    if (!(requestLine >> req.method >> req.target >> req.version)) return std::nullopt;
    if (req.version != "HTTP/1.1" && req.version != "HTTP/1.0") return std::nullopt;
    if (req.target.empty() || req.target.front() != '/') return std::nullopt;
    const std::size_t q = req.target.find('?');
    // Without a query q is npos and substr takes the whole target. A plus sign stays a plus here,
    // since it means a space in query strings alone.
    auto path = Decode(std::string_view(req.target).substr(0, q), false);
    if (!path) return std::nullopt;
    req.path = *path;
    if (q != std::string::npos) req.query = req.target.substr(q + 1);

    std::size_t pos = lineEnd + 2;
    while (pos < head.size()) {
        const std::size_t end = head.find("\r\n", pos);
        // The blank line that ends the head is found as end == pos; without this test it would be
        // refused for having no colon.
        if (end == std::string_view::npos || end == pos) break;
        const std::string_view line = head.substr(pos, end - pos);
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) return std::nullopt;
        req.headers.emplace_back(Lower(Trim(line.substr(0, colon))), std::string(Trim(line.substr(colon + 1))));
        pos = end + 2;
    }
    return req;
}

// "key=value key=value" of a query string, empty pairs skipped.
std::string DescribeQuery(std::string_view query) {
    std::string out;
    std::size_t start = 0;
    // <= admits one last round when the query is empty or ends in &, which yields an empty pair;
    // start then becomes size + 1 and the loop ends. For a=1&&b the result is a=1 b=.
    while (start <= query.size()) {
        std::size_t end = query.find('&', start);
        if (end == std::string_view::npos) end = query.size();
        const std::string_view pair = query.substr(start, end - start);
        if (!pair.empty()) {
            const std::size_t eq = pair.find('=');
            const auto key = Decode(pair.substr(0, eq), true);
            const auto value = eq == std::string_view::npos ? std::optional<std::string>("")
                                                            : Decode(pair.substr(eq + 1), true);
            if (!out.empty()) out += ' ';
            // A part with a bad escape is shown as it was sent, so the log line still has it:
            // x=%zz stays x=%zz.
            out += (key ? *key : std::string(pair.substr(0, eq))) + "=" +
                   (value ? *value : std::string(pair.substr(eq == std::string_view::npos ? pair.size() : eq + 1)));
        }
        start = end + 1;
    }
    return out;
}

struct ByteRange {
    std::uint64_t first = 0;
    std::uint64_t last = 0;  // inclusive
};

enum class RangeKind { None, Satisfiable, Unsatisfiable };

// One "bytes=" range against a file of `size` bytes. Anything else (several
// ranges, other units, bad syntax) is ignored, as HTTP allows.
RangeKind ParseRange(const std::string* header, std::uint64_t size, ByteRange& range) {
    // range is written just before Satisfiable is returned; with the other two results the
    // caller's value is untouched.
    if (!header) return RangeKind::None;
    std::string_view spec = Trim(*header);
    if (!spec.starts_with("bytes=")) return RangeKind::None;
    spec.remove_prefix(6);
    if (spec.find(',') != std::string_view::npos) return RangeKind::None;
    const std::size_t dash = spec.find('-');
    if (dash == std::string_view::npos) return RangeKind::None;
    const std::string_view a = Trim(spec.substr(0, dash)), b = Trim(spec.substr(dash + 1));
    if (a.empty()) {  // the last N bytes
        const auto n = ParseNumber<std::uint64_t>(b);
        if (!n) return RangeKind::None;
        if (*n == 0 || size == 0) return RangeKind::Unsatisfiable;
        // For 1000 bytes, bytes=-300 gives 700 to 999. The min keeps the subtraction from wrapping
        // when more is asked for than the file has, and then the whole file results.
        range = {size - std::min(*n, size), size - 1};
        return RangeKind::Satisfiable;
    }
    const auto first = ParseNumber<std::uint64_t>(a);
    if (!first) return RangeKind::None;
    // An open end such as bytes=500- runs to the last byte. Size 0 is set apart because size - 1
    // would wrap; such a file is then turned down by the first >= size test.
    std::uint64_t last = size == 0 ? 0 : size - 1;
    if (!b.empty()) {
        const auto l = ParseNumber<std::uint64_t>(b);
        if (!l || *l < *first) return RangeKind::None;
        // The end may lie past the file: with 1000 bytes, 900-5000 becomes 900-999.
        last = std::min(*l, last);
    }
    if (*first >= size) return RangeKind::Unsatisfiable;
    range = {*first, last};
    return RangeKind::Satisfiable;
}

const char* Reason(int status) {
    switch (status) {
        case 200: return "OK";
        case 206: return "Partial Content";
        case 400: return "Bad Request";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 405: return "Method Not Allowed";
        case 416: return "Range Not Satisfiable";
        case 431: return "Request Header Fields Too Large";
        case 500: return "Internal Server Error";
        case 503: return "Service Unavailable";
        default: return status < 500 ? "Client Error" : "Server Error";
    }
}

// No length: the body is chunked or ends when the connection closes.
std::string Head(int status, std::optional<std::uint64_t> contentLength, std::string_view contentType, bool keepAlive,
                 const std::vector<std::string>& extra = {}) {
    std::string head = "HTTP/1.1 " + std::to_string(status) + " " + Reason(status) + "\r\n";
    head += "Server: cellars-devserver\r\n";
    // A length of 0 is still written: on a kept-open connection the client needs it to know that
    // no body follows.
    if (contentLength) head += "Content-Length: " + std::to_string(*contentLength) + "\r\n";
    if (!contentType.empty()) head += "Content-Type: " + std::string(contentType) + "\r\n";
    for (const auto& line : extra) head += line + "\r\n";
    head += keepAlive ? "Connection: keep-alive\r\n" : "Connection: close\r\n";
    head += "\r\n";
    return head;
}

std::string ReadWhole(const fs::path& path, bool& ok) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    // Copying an empty file sets the fail bit on text and not on in, so an empty file still counts
    // as read; a file that could not be opened does not.
    ok = static_cast<bool>(in) || in.eof();
    return text.str();
}

}  // namespace

// --- options ------------------------------------------------------------------

const char* DownloadServerOptions::Usage() {
    return "usage: cellars-devserver download --root DIR --versions FILE.json [--port N] [--host ADDR]\n"
           "         [--version-delay MS] [--delay MS] [--stall-after N] [--drop-after N]\n"
           "         [--status CODE] [--ignore-range] [--wrong-length] [--overlong N] [--endless]\n"
           "         [--chunked] [--fault-count K]\n";
}

std::variant<DownloadServerOptions, std::string> DownloadServerOptions::Parse(const std::vector<std::string>& args) {
    DownloadServerOptions o;
    bool haveRoot = false, haveVersions = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& flag = args[i];
        auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= args.size()) return std::nullopt;
            return args[++i];
        };
        auto number = [&](std::uint64_t max) -> std::variant<std::uint64_t, std::string> {
            const auto text = value();
            if (!text) return flag + " expects a value";
            const auto n = ParseNumber<std::uint64_t>(*text);
            if (!n || *n > max) return flag + " expects a number from 0 to " + std::to_string(max) + ", got '" + *text + "'";
            return *n;
        };
        auto take = [&](std::uint64_t max, auto&& store) -> std::optional<std::string> {
            auto n = number(max);
            if (auto* error = std::get_if<std::string>(&n)) return *error;
            store(std::get<std::uint64_t>(n));
            return std::nullopt;
        };
        std::optional<std::string> error;
        if (flag == "--root" || flag == "--versions" || flag == "--host") {
            const auto text = value();
            if (!text) return flag + " expects a value";
            if (flag == "--root") o.root = *text, haveRoot = true;
            else if (flag == "--versions") o.versionsFile = *text, haveVersions = true;
            else o.host = *text;
        } else if (flag == "--port") {
            error = take(65535, [&](std::uint64_t n) { o.port = static_cast<std::uint16_t>(n); });
        } else if (flag == "--version-delay") {
            error = take(3'600'000, [&](std::uint64_t n) { o.versionDelay = std::chrono::milliseconds(n); });
        } else if (flag == "--delay") {
            error = take(3'600'000, [&](std::uint64_t n) { o.delay = std::chrono::milliseconds(n); });
        } else if (flag == "--stall-after") {
            error = take(UINT64_MAX, [&](std::uint64_t n) { o.stallAfter = n; });
        } else if (flag == "--drop-after") {
            error = take(UINT64_MAX, [&](std::uint64_t n) { o.dropAfter = n; });
        } else if (flag == "--fault-count") {
            error = take(UINT64_MAX, [&](std::uint64_t n) { o.faultCount = n; });
        } else if (flag == "--status") {
            error = take(599, [&](std::uint64_t n) { o.status = static_cast<int>(n); });
            // take() bounds the number from above, this test from below: 200 passes the first and
            // is refused here. 0 is refused too, and RespondFile() reads it as no injected status.
            if (!error && o.status < 400) error = "--status expects an error code from 400 to 599";
        } else if (flag == "--ignore-range") {
            o.ignoreRange = true;
        } else if (flag == "--wrong-length") {
            o.wrongLength = true;
        } else if (flag == "--overlong") {
            error = take(UINT64_MAX, [&](std::uint64_t n) { o.overlong = n; });
        } else if (flag == "--endless") {
            o.endless = true;
        } else if (flag == "--chunked") {
            o.chunked = true;
        } else {
            return "unknown option '" + flag + "'";
        }
        if (error) return *error;
    }
    if (!haveRoot) return std::string("--root DIR is required");
    if (!haveVersions) return std::string("--versions FILE.json is required");
    // Checked after the loop, so the order of the options doesn't matter. An explicit 0 counts as
    // given, since these are optionals.
    if (o.stallAfter && o.dropAfter) return std::string("--stall-after and --drop-after exclude each other");
    if (o.overlong && o.endless) return std::string("--overlong and --endless exclude each other");
    return o;
}

// --- server -------------------------------------------------------------------

struct DownloadServer::Impl {
    struct Connection {
        // socket must stay declared before timer, which is built from the executor of the finished
        // member.
        explicit Connection(tcp::socket s) : socket(std::move(s)), timer(socket.get_executor()) {}
        tcp::socket socket;
        asio::steady_timer timer;
    };
    using ConnectionPtr = std::shared_ptr<Connection>;

    explicit Impl(DownloadServerOptions o) : options(std::move(o)) {}

    DownloadServerOptions options;
    fs::path root;  // canonical
    std::string serverUrl;
    std::atomic<std::uint16_t> port{0};
    std::atomic<std::uint64_t> patchRequests{0};
    std::mutex logMutex;
    std::list<ConnectionPtr> connections;  // server thread only
    std::thread thread;
    asio::io_context io;
    tcp::acceptor acceptor{io};  // after io: destroyed before it

    void Log(const std::string& line) {
        std::lock_guard lock(logMutex);
        if (options.log) {
            options.log(line);
        } else {
            std::cout << line << std::endl;
        }
    }

    asio::awaitable<void> Accept() {
        for (;;) {
            std::error_code ec;
            tcp::socket socket = co_await acceptor.async_accept(asio::redirect_error(asio::use_awaitable, ec));
            if (ec) {
                // Stop() closes the acceptor, which aborts the pending accept and lands here.
                // Other errors concern one attempt, so the loop goes on.
                if (ec == asio::error::operation_aborted || !acceptor.is_open()) co_return;
                continue;
            }
            auto connection = std::make_shared<Connection>(std::move(socket));
            // List iterators survive insertions and removals elsewhere, so the one handed to
            // Session() still names its own entry when it erases it. The shared pointer keeps the
            // connection alive for the coroutine.
            connections.push_front(connection);
            asio::co_spawn(io, Session(connection, connections.begin()), asio::detached);
        }
    }

    asio::awaitable<void> Session(ConnectionPtr c, std::list<ConnectionPtr>::iterator self) {
        // Outlives the loop because a read may go past the blank line; those extra bytes are the
        // start of the next request.
        std::string buffer;
        for (;;) {
            std::error_code ec;
            const std::size_t n = co_await asio::async_read_until(
                c->socket, asio::dynamic_buffer(buffer, kMaxHead), "\r\n\r\n",
                asio::redirect_error(asio::use_awaitable, ec));
            if (ec) {
                // not_found means kMaxHead bytes came without a blank line, which still gets an
                // answer. On other errors, such as a closed socket, nothing is sent.
                if (ec == asio::error::not_found)
                    co_await SendEmpty(c, 431, false);
                break;
            }
            const auto request = ParseHead(std::string_view(buffer).substr(0, n));
            buffer.erase(0, n);
            if (!request) {
                co_await SendEmpty(c, 400, false);
                break;
            }
            const bool keep = co_await Respond(c, *request);
            if (!keep || !request->KeepAlive()) break;
        }
        std::error_code ignored;
        c->socket.shutdown(tcp::socket::shutdown_both, ignored);
        c->socket.close(ignored);
        connections.erase(self);
    }

    asio::awaitable<bool> Send(const ConnectionPtr& c, std::string_view bytes) {
        std::error_code ec;
        // The bytes are viewed, not copied; the caller's string must live until this await
        // completes.
        co_await asio::async_write(c->socket, asio::buffer(bytes.data(), bytes.size()),
                                   asio::redirect_error(asio::use_awaitable, ec));
        co_return !ec;
    }

    // One piece of a body, framed as a chunk when the body is chunked.
    asio::awaitable<bool> Piece(const ConnectionPtr& c, std::string_view bytes, bool chunked) {
        if (!chunked) co_return co_await Send(c, bytes);
        std::ostringstream size;
        // Chunk sizes are hexadecimal: a full 65536-byte piece is announced as 10000. An empty
        // piece would read as the end of the body, so callers pass at least one byte.
        size << std::hex << bytes.size() << "\r\n";
        const std::string framed = size.str() + std::string(bytes) + "\r\n";
        co_return co_await Send(c, framed);
    }

    asio::awaitable<bool> SendEmpty(const ConnectionPtr& c, int status, bool keepAlive) {
        const std::string answer = Head(status, 0, "", keepAlive);
        co_return co_await Send(c, answer);
    }

    asio::awaitable<bool> Wait(const ConnectionPtr& c, std::chrono::milliseconds ms) {
        if (ms.count() == 0) co_return true;
        c->timer.expires_after(ms);
        std::error_code ec;
        co_await c->timer.async_wait(asio::redirect_error(asio::use_awaitable, ec));
        // Stop() cancels the timer, which gives an error. If the timer had already fired, the
        // cancel comes too late and the closed socket is what tells.
        co_return !ec && c->socket.is_open();
    }

    // Answers one request; false when the connection must be closed.
    asio::awaitable<bool> Respond(const ConnectionPtr& c, const Request& req) {
        const bool head = req.method == "HEAD";
        const bool keepAlive = req.KeepAlive();
        if (req.method != "GET" && !head) {
            Log(req.method + " " + req.target + " -> 405");
            const std::string answer = Head(405, 0, "", keepAlive, {"Allow: GET, HEAD"});
            co_return co_await Send(c, answer);
        }
        const bool isVersionQuery =
            req.path.ends_with(kVersionScript) &&
            (req.path.size() == kVersionScript.size() || req.path[req.path.size() - kVersionScript.size() - 1] == '/');
        if (isVersionQuery) co_return co_await RespondVersions(c, req, head, keepAlive);
        co_return co_await RespondFile(c, req, head, keepAlive);
    }

    asio::awaitable<bool> RespondVersions(const ConnectionPtr& c, const Request& req, bool head, bool keepAlive) {
        Log(std::string(kVersionScript) + (req.query.empty() ? "" : " ") + DescribeQuery(req.query));
        // This delay ignores --fault-count, and version queries do not raise the patch request
        // counter.
        if (!co_await Wait(c, options.versionDelay)) co_return false;
        bool ok = false;
        // Read anew per query, so an edited file takes effect without a restart; its JSON was
        // checked in Start() and is not parsed again.
        std::string body = ReadWhole(options.versionsFile, ok);
        if (!ok) {
            Log("cannot read the versions file " + options.versionsFile.string());
            co_return co_await SendEmpty(c, 500, keepAlive);
        }
        // 8 is the length of {server}. at moves past the inserted address so it isn't searched
        // again: a match at 10 and a 21-character address continue at 31.
        for (std::size_t at = body.find("{server}"); at != std::string::npos; at = body.find("{server}", at))
            body.replace(at, 8, serverUrl), at += serverUrl.size();
        std::string answer = Head(200, body.size(), "application/json", keepAlive);
        if (!head) answer += body;
        co_return co_await Send(c, answer);
    }

    // The file under the root that a request path names, or nothing when it
    // names none or would leave the root.
    std::optional<fs::path> Resolve(const std::string& path) const {
        fs::path relative;
        std::size_t start = 1;
        while (start <= path.size()) {
            std::size_t end = path.find('/', start);
            if (end == std::string::npos) end = path.size();
            const std::string part = path.substr(start, end - start);
            // Refused outright, even where a/../b would stay inside. A backslash separates folders
            // on Windows, and a NUL would cut the name short in system calls.
            if (part == ".." || part.find('\\') != std::string::npos || part.find('\0') != std::string::npos)
                return std::nullopt;
            // Empty parts and dots drop out: //a/./b becomes a/b. A path of nothing else leaves
            // relative empty and names no file.
            if (!part.empty() && part != ".") relative /= part;
            start = end + 1;
        }
        if (relative.empty()) return std::nullopt;
        std::error_code ec;
        const fs::path file = fs::weakly_canonical(root / relative, ec);
        if (ec || !fs::is_regular_file(file, ec)) return std::nullopt;
        // Symbolic links inside the root must not lead out of it either.
        const auto [rootEnd, fileIt] = std::mismatch(root.begin(), root.end(), file.begin(), file.end());
        // The comparison goes by path component, so with root /srv/data a file in /srv/data2
        // doesn't pass, as it would by string prefix. It relies on Start() having made root
        // canonical.
        if (rootEnd != root.end()) return std::nullopt;
        return file;
    }

    asio::awaitable<bool> RespondFile(const ConnectionPtr& c, const Request& req, bool head, bool keepAlive) {
        // Counted before the file is looked up, so 404 answers use up --fault-count as well. With
        // a count of 2, indexes 0 and 1 are spoiled and later requests are served normally;
        // without a count, the chosen faults have no such limit.
        const std::uint64_t index = patchRequests++;
        const bool faulted = !options.faultCount || index < *options.faultCount;
        std::string line = req.method + " " + req.target;
        if (const std::string* range = req.Header("range")) line += " range=" + *range;

        const auto file = Resolve(req.path);
        if (!file) {
            Log(line + " -> 404");
            co_return co_await SendEmpty(c, 404, keepAlive);
        }
        if (faulted && !co_await Wait(c, options.delay)) co_return false;
        if (faulted && options.status != 0) {
            const std::string body = "fault injected: status " + std::to_string(options.status) + "\n";
            Log(line + " -> " + std::to_string(options.status) + " (fault: status)");
            std::string answer = Head(options.status, body.size(), "text/plain", keepAlive);
            if (!head) answer += body;
            co_return co_await Send(c, answer);
        }

        std::ifstream in(*file, std::ios::binary);
        std::error_code ec;
        const std::uint64_t size = fs::file_size(*file, ec);
        if (!in || ec) {
            Log(line + " -> 500 (cannot read " + file->string() + ")");
            co_return co_await SendEmpty(c, 500, keepAlive);
        }

        ByteRange range{0, size == 0 ? 0 : size - 1};
        // An ignored range ends as None, which gives status 200 and the full file, as from a
        // server without range support.
        const RangeKind kind = (faulted && options.ignoreRange) ? RangeKind::None
                                                                 : ParseRange(req.Header("range"), size, range);
        if (kind == RangeKind::Unsatisfiable) {
            Log(line + " -> 416");
            const std::string answer = Head(416, 0, "", keepAlive, {"Content-Range: bytes */" + std::to_string(size)});
            co_return co_await Send(c, answer);
        }
        const int status = kind == RangeKind::Satisfiable ? 206 : 200;
        const std::uint64_t offset = kind == RangeKind::Satisfiable ? range.first : 0;
        const std::uint64_t length = kind == RangeKind::Satisfiable ? range.last - range.first + 1 : size;
        std::vector<std::string> extra = {"Accept-Ranges: bytes"};
        if (status == 206)
            extra.push_back("Content-Range: bytes " + std::to_string(range.first) + "-" +
                            std::to_string(range.last) + "/" + std::to_string(size));

        // What the faults make of the answer.
        std::uint64_t announced = length;
        // announced goes into Content-Length, toSend counts the file bytes that follow. Several
        // faults work by pulling the two apart.
        std::uint64_t toSend = length;
        std::uint64_t noise = 0;  // bytes after the file
        bool stall = false, close = false, endless = false, chunked = false;
        std::string fault;
        if (faulted && options.wrongLength) {
            // A 500-byte body is announced as 1524 bytes; closing afterwards shows the client that
            // the rest won't come.
            announced = length + kWrongLengthExtra;
            close = true;
            fault = " (fault: wrong length " + std::to_string(announced) + ")";
        }
        if (faulted && options.overlong) {
            noise = *options.overlong;
            // Unlike the wrong length, the header agrees with what is sent: 500 file bytes and 20
            // of noise are announced as 520. It also overrides the length set above when both are
            // on.
            announced = length + noise;
            fault += " (fault: " + std::to_string(noise) + " bytes too many)";
        }
        if (faulted && options.endless) {
            // No length will be announced, so the body ends with the connection, which happens
            // when a write fails or the server stops.
            endless = close = true;
            fault += " (fault: endless body)";
        }
        if (faulted && options.chunked) {
            chunked = true;
            fault += " (fault: chunked)";
        }
        if (faulted && options.dropAfter) {
            // announced keeps the full length: with a drop at 300, a 500-byte file breaks off 200
            // bytes short. A limit beyond the body sends it whole and then closes.
            toSend = std::min(toSend, *options.dropAfter);
            close = true;
            fault += " (fault: drop after " + std::to_string(*options.dropAfter) + ")";
        }
        if (faulted && options.stallAfter) {
            toSend = std::min(toSend, *options.stallAfter);
            stall = true;
            fault += " (fault: stall after " + std::to_string(*options.stallAfter) + ")";
        }
        if (faulted && options.ignoreRange && req.Header("range")) fault += " (fault: range ignored)";
        Log(line + " -> " + std::to_string(status) + fault);

        if (chunked) extra.push_back("Transfer-Encoding: chunked");
        // HTTP forbids Content-Length beside chunked framing, and an endless body has no length to
        // give.
        const std::optional<std::uint64_t> lengthHeader =
            chunked || endless ? std::nullopt : std::optional<std::uint64_t>(announced);
        const std::string answer =
            Head(status, lengthHeader, "application/octet-stream", keepAlive && !close && !stall, extra);
        if (!co_await Send(c, answer)) co_return false;
        if (head) co_return !close && !stall;

        in.seekg(static_cast<std::streamoff>(offset));
        std::vector<char> chunk(kSendChunk);
        while (toSend > 0) {
            const auto want = static_cast<std::streamsize>(std::min<std::uint64_t>(toSend, chunk.size()));
            in.read(chunk.data(), want);
            // The header is out already, so an error status is no longer possible; closing is what
            // marks the body as incomplete.
            if (in.gcount() != want) co_return false;  // the file shrank under us
            if (!co_await Piece(c, std::string_view(chunk.data(), static_cast<std::size_t>(want)), chunked)) co_return false;
            toSend -= static_cast<std::uint64_t>(want);
        }
        // Noise after the file, until the count is sent or, when endless, the client goes.
        std::fill(chunk.begin(), chunk.end(), '#');
        while (endless || noise > 0) {
            const auto want = endless ? chunk.size() : static_cast<std::size_t>(std::min<std::uint64_t>(noise, chunk.size()));
            if (!co_await Piece(c, std::string_view(chunk.data(), want), chunked)) co_return false;
            if (!endless) noise -= want;
        }
        // The zero chunk completes the body. It is withheld when stall or close is set, as
        // otherwise the client would take a cut-off body for a finished one.
        if (chunked && !stall && !close && !co_await Send(c, "0\r\n\r\n")) co_return false;
        if (stall) {
            // Silent until the client gives up or the server stops.
            std::error_code waitError;
            co_await c->socket.async_wait(tcp::socket::wait_read, asio::redirect_error(asio::use_awaitable, waitError));
            co_return false;
        }
        co_return !close;
    }
};

DownloadServer::DownloadServer(DownloadServerOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {}

// The thread works on *impl_ by reference and must be joined before that is destroyed.
DownloadServer::~DownloadServer() { Stop(); }

void DownloadServer::Start() {
    Impl& s = *impl_;
    if (s.thread.joinable()) throw std::runtime_error("the download server is already running");

    std::error_code ec;
    // Resolve() compares canonical paths against this, so links in the root itself have to be
    // resolved too.
    s.root = fs::canonical(s.options.root, ec);
    if (ec || !fs::is_directory(s.root)) throw std::runtime_error("--root " + s.options.root.string() + " is not a folder");
    {
        std::ifstream in(s.options.versionsFile, std::ios::binary);
        if (!in) throw std::runtime_error("cannot read the versions file " + s.options.versionsFile.string());
        try {
            // Placeholders are replaced per answer; they sit inside JSON strings.
            const auto parsed = nlohmann::json::parse(in);
            // Not a json exception, so it passes the catch below and reaches the caller unchanged.
            if (!parsed.is_object()) throw std::runtime_error("the versions file " + s.options.versionsFile.string() + " is not a JSON object");
        } catch (const nlohmann::json::exception& e) {
            throw std::runtime_error("the versions file " + s.options.versionsFile.string() +
                                     " is not valid JSON: " + e.what());
        }
    }

    asio::ip::address address;
    if (s.options.host == "localhost") {
        address = asio::ip::address_v4::loopback();
    } else {
        address = asio::ip::make_address(s.options.host, ec);
        if (ec) throw std::runtime_error("--host '" + s.options.host + "' is not an IP address");
    }
    // Serving a folder to the network is not what a development server is for.
    if (!address.is_loopback()) throw std::runtime_error("--host must be a loopback address, got " + s.options.host);

    const tcp::endpoint endpoint(address, s.options.port);
    s.acceptor.open(endpoint.protocol());
    s.acceptor.set_option(tcp::acceptor::reuse_address(true));
    s.acceptor.bind(endpoint, ec);
    if (ec) {
        // open() throws on an acceptor that is already open, so closing it here lets Start() be
        // tried again after a failed bind.
        s.acceptor.close();
        throw std::runtime_error("cannot listen on " + s.options.host + ":" + std::to_string(s.options.port) +
                                 ": " + ec.message());
    }
    s.acceptor.listen();
    // With port 0 the system picked one, so it is read back. This has to precede Address(), which
    // uses it.
    s.port = s.acceptor.local_endpoint().port();
    s.serverUrl = "http://" + Address();

    // Queued before the thread starts because run() returns as soon as it has no work. root and
    // serverUrl are set by now, so the server thread reads them without a lock.
    asio::co_spawn(s.io, s.Accept(), asio::detached);
    s.thread = std::thread([&s] { s.io.run(); });
}

void DownloadServer::Stop() {
    Impl& s = *impl_;
    if (!s.thread.joinable()) return;
    // Sockets, timers and the list belong to the server thread, so the closing is done there.
    asio::post(s.io, [&s] {
        std::error_code ignored;
        s.acceptor.close(ignored);
        // The aborted operations resume their coroutines later, not inside this loop, so no
        // session erases its entry while the list is walked. Once they have finished, run() is out
        // of work and returns, which lets join() complete. Timers need their own cancel, as
        // closing the socket doesn't touch them.
        for (const auto& c : s.connections) {
            c->timer.cancel();
            c->socket.close(ignored);
        }
    });
    s.thread.join();
}

std::uint16_t DownloadServer::Port() const { return impl_->port; }

std::string DownloadServer::Address() const {
    // Matches the IPv4 loopback that Start() binds for this name, so the address in the version
    // data fits the listener whatever localhost resolves to.
    const std::string host = impl_->options.host == "localhost" ? "127.0.0.1" : impl_->options.host;
    const bool v6 = host.find(':') != std::string::npos;
    return (v6 ? "[" + host + "]" : host) + ":" + std::to_string(Port());
}

std::uint64_t DownloadServer::PatchRequests() const { return impl_->patchRequests; }

// --- the `download` subcommand -------------------------------------------------

int RunDownloadServer(const std::vector<std::string>& args) {
    return RunServerCommand<DownloadServer, DownloadServerOptions>("download", args);
}
