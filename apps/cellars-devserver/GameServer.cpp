/*
 * Serves the framed game protocol on a loopback port, with an io_context run by a thread that
 * Start creates. Accept wraps each new socket in a Session, stores it in a shared set and calls
 * Begin, which queues the pushes and starts the read loop. That loop goes from ReadLength to
 * ReadBody to OnFrame and back, while every outgoing byte passes through one queue per session.
 * All failures and closes end in Session::End, which takes the session out of the set. Session
 * state is touched only on the server thread, so it has no lock; the counters are atomic for
 * readers elsewhere.
 */
#include "GameServer.h"

#include "ServerCommand.h"

#include <signal.h>

#include <algorithm>
#include <asio.hpp>
#include <cctype>
#include <charconv>
#include <chrono>
#include <deque>
#include <iostream>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

namespace {

// Counts the bytes between the length field and the session id. A length field below this cannot
// hold a whole header.
constexpr std::size_t kHeader = 34;

// Writes big-endian, so 102 becomes 00 00 00 66. The shifts work on the unsigned copy, which keeps
// negative ids well defined.
void PutInt32(std::uint8_t* at, std::int32_t value) {
    const auto v = static_cast<std::uint32_t>(value);
    at[0] = static_cast<std::uint8_t>(v >> 24);
    at[1] = static_cast<std::uint8_t>(v >> 16);
    at[2] = static_cast<std::uint8_t>(v >> 8);
    at[3] = static_cast<std::uint8_t>(v);
}

// Each byte is widened before its shift, because a byte of 128 or more shifted by 24 would not fit
// a signed int.
std::uint32_t GetUint32(const std::uint8_t* at) {
    return (std::uint32_t{at[0]} << 24) | (std::uint32_t{at[1]} << 16) | (std::uint32_t{at[2]} << 8) | at[3];
}

// Succeeds only when the whole text is one number that fits T. For a 16-bit port, "80x" fails the
// end check, "70000" is out of range and "-1" is rejected because T is unsigned.
template <class T>
bool ParseNumber(std::string_view text, T& out) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size() && !text.empty();
}

}  // namespace

// The length field counts everything after itself: a 4-character session and 64 content bytes give
// 4 + 34 + 4 + 64 = 106 bytes and a length of 102. Header bytes that are not set here stay zero.
std::vector<std::uint8_t> GameServer::MakeFrame(std::int32_t userId, std::int32_t msgId, std::string_view session,
                                                const std::vector<std::uint8_t>& content) {
    // The session length travels in a single byte, so a longer id is cut to 255 characters.
    const std::size_t n = std::min<std::size_t>(session.size(), 255);
    std::vector<std::uint8_t> frame(4 + kHeader + n + content.size(), 0);
    PutInt32(frame.data(), static_cast<std::int32_t>(frame.size() - 4));
    PutInt32(frame.data() + 4, userId);
    PutInt32(frame.data() + 8, msgId);
    // Offset 37 is the last header byte, which OnFrame reads as body[33] once the 4 length bytes
    // are taken off.
    frame[37] = static_cast<std::uint8_t>(n);
    std::copy_n(session.begin(), n, frame.begin() + 38);
    std::copy(content.begin(), content.end(), frame.begin() + 38 + static_cast<std::ptrdiff_t>(n));
    return frame;
}

struct GameServer::Impl {
    struct Session;

    explicit Impl(GameServerOptions o) : options(std::move(o)), acceptor(io), holder(io), acceptTimer(io) {}

    void Log(const std::string& line) {
        if (options.log) options.log(line);
        else std::cout << line << std::endl;
    }

    void Accept();

    GameServerOptions options;
    // Declared ahead of the acceptor, sockets and timers, since they are constructed from it and
    // have to be destroyed before it.
    asio::io_context io;
    asio::ip::tcp::acceptor acceptor;
    asio::ip::tcp::socket holder;  // refuse mode: bound, never listening
    asio::steady_timer acceptTimer;
    std::thread thread;
    std::uint16_t port = 0;
    std::mutex sessionsMutex;
    // Owns the live sessions, and every access holds sessionsMutex. A silent session without
    // pushes has no pending operation, so this set is all that keeps it alive.
    std::set<std::shared_ptr<Session>> sessions;
    std::atomic<std::int64_t> accepted{0}, framesReceived{0}, bytesReceived{0}, writesDone{0}, ended{0}, framesPushed{0};
    bool started = false;
};

struct GameServer::Impl::Session : std::enable_shared_from_this<Session> {
    Session(Impl& s, asio::ip::tcp::socket sock, std::int32_t n)
        : server(s), socket(std::move(sock)), timer(server.io), id(n) {}

    // Queues the burst first, then the flood, so the burst leaves ahead of it. Silent mode returns
    // only after the pushes are set up: it turns off reading, not pushing. Needs a session already
    // owned by a shared_ptr, because the handlers call shared_from_this.
    void Begin() {
        const GameServerOptions& o = server.options;
        if (o.burstBytes > 0) {
            // One write for the whole burst, so small bursts arrive in one block.
            std::vector<std::uint8_t> burst;
            int frames = 0;
            // Whole frames are added until the target is reached, so the burst may run over. With
            // 106-byte frames and a target of 1000, nine frames give 954 and a tenth makes it
            // 1060.
            while (burst.size() < o.burstBytes) {
                const std::vector<std::uint8_t> frame = NextPush();
                burst.insert(burst.end(), frame.begin(), frame.end());
                ++frames;
            }
            Write(std::move(burst), false, frames);
        }
        if (o.flood) Flood();
        if (o.pushIntervalMs > 0) SchedulePush();
        if (o.silent) return;
        if (o.readDelayMs > 0) {
            timer.expires_after(std::chrono::milliseconds(o.readDelayMs));
            timer.async_wait([self = shared_from_this()](const std::error_code& ec) {
                if (!ec) self->ReadLength();
            });
            return;
        }
        ReadLength();
    }

    // One counter serves burst, flood and timed pushes, so message ids run 1, 2, 3 within a
    // connection. The content starts one byte value higher in each frame and wraps after 255: the
    // first frame begins 0, 1, 2 and the second 1, 2, 3.
    std::vector<std::uint8_t> NextPush() {
        std::vector<std::uint8_t> content(server.options.pushSize);
        for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<std::uint8_t>(i + pushed);
        ++pushed;
        return MakeFrame(id, pushed, "push", content);
    }
    void Push() { Write(NextPush(), false, 1); }

    // Frames in writes of at least 64 KiB, the next one queued as soon as
    // one is out, so the client's reading is the only brake.
    void Flood() {
        std::vector<std::uint8_t> batch;
        int frames = 0;
        // The do loop puts at least one frame in the batch, and the last one may carry it past 64
        // KiB.
        do {
            const std::vector<std::uint8_t> frame = NextPush();
            batch.insert(batch.end(), frame.begin(), frame.end());
            ++frames;
        } while (batch.size() < (64u << 10));
        Write(std::move(batch), false, frames);
    }

    // Arms one push at a time, so the next interval starts only after the previous push was
    // queued. Only these timed pushes count towards pushCount; burst and flood frames do not.
    void SchedulePush() {
        const GameServerOptions& o = server.options;
        if (o.pushCount > 0 && pushTimed >= o.pushCount) return;
        pushTimer = std::make_unique<asio::steady_timer>(server.io, std::chrono::milliseconds(o.pushIntervalMs));
        pushTimer->async_wait([self = shared_from_this()](const std::error_code& ec) {
            // Cancelling a timer does not recall a handler that is already due, so the socket is
            // checked as well.
            if (ec || !self->socket.is_open()) return;
            ++self->pushTimed;
            self->Push();
            self->SchedulePush();
        });
    }

    // The handler's copy of the shared pointer keeps the session and its buffers alive until the
    // read completes. The same pattern protects the other asynchronous calls here.
    void ReadLength() {
        asio::async_read(socket, asio::buffer(lengthBytes), [self = shared_from_this()](const std::error_code& ec, std::size_t) {
            if (ec) return self->End(ec == asio::error::eof ? "client closed" : ec.message());
            const std::uint32_t length = GetUint32(self->lengthBytes.data());
            // Checked before the resize, so that a peer cannot make the server allocate more than
            // maxFrame. The lower bound also guarantees that body[33] exists in OnFrame. The value
            // is unsigned, so a length of -1 reads as 4294967295 and fails the default limit.
            if (length < kHeader || length > self->server.options.maxFrame) {
                return self->End("malformed length " + std::to_string(length));
            }
            self->body.resize(length);
            self->ReadBody();
        });
    }

    void ReadBody() {
        asio::async_read(socket, asio::buffer(body), [self = shared_from_this()](const std::error_code& ec, std::size_t n) {
            if (ec) return self->End(ec.message());
            self->server.framesReceived.fetch_add(1);
            // The 4 length bytes are added so that the total matches what the client sent for the
            // frame.
            self->server.bytesReceived.fetch_add(static_cast<std::int64_t>(n + 4));
            self->OnFrame();
        });
    }

    // Answers one complete frame, then asks for the next. Reading resumes once the answer is
    // queued, not once it is sent, so echoes can pile up behind a slow reader.
    void OnFrame() {
        const GameServerOptions& o = server.options;
        std::vector<std::uint8_t> frame(lengthBytes.begin(), lengthBytes.end());
        const std::size_t n = body[33];
        // The session length comes from the client and has to fit the body: a body of 40 bytes
        // with a session length of 10 needs 44 and ends the connection. Past this check the
        // content iterator is in range, possibly at the end for empty content.
        if (kHeader + n > body.size()) return End("frame shorter than its session id");
        std::vector<std::uint8_t> echoed(body.begin(), body.end());
        auto content = echoed.begin() + static_cast<std::ptrdiff_t>(kHeader + n);
        // Both transforms keep the size and touch only the content, so the received length field
        // and header can be echoed unchanged.
        if (o.transform == GameServerOptions::Transform::Reverse) std::reverse(content, echoed.end());
        if (o.transform == GameServerOptions::Transform::Upper) {
            std::transform(content, echoed.end(), content, [](std::uint8_t c) {
                return static_cast<std::uint8_t>(std::toupper(c));
            });
        }
        frame.insert(frame.end(), echoed.begin(), echoed.end());

        // Both first-frame faults share the misbehaved flag, so with both options set only this
        // one happens. A 106-byte echo is cut to 53 bytes while its length field still says 102.
        if (o.closeMidFrame && !misbehaved) {
            misbehaved = true;
            frame.resize(frame.size() / 2);
            Write(std::move(frame), true);
            return;
        }
        if (o.malformedLength && !misbehaved) {
            misbehaved = true;
            std::vector<std::uint8_t> bad(14, 0);
            // Sends a length of 10 followed by 10 zero bytes: the count itself is right, but it is
            // too short for a header. The connection stays open and later frames are handled
            // normally.
            PutInt32(bad.data(), 10);
            Write(std::move(bad));
        } else if (o.echo) {
            ++echoCount;
            const bool last = o.closeAfter > 0 && echoCount >= o.closeAfter;
            Write(std::move(frame), last);
            // No further read is started, and the connection closes once this echo has been
            // written.
            if (last) return;
        }
        ReadLength();
    }

    // Must run on the server thread. A write starts only when the queue was empty; otherwise the
    // completion handler in WriteNext picks the entry up. Overlapping async_write calls on one
    // socket could mix their bytes.
    void Write(std::vector<std::uint8_t> bytes, bool closeAfter = false, int pushedFrames = 0) {
        out.push_back({std::move(bytes), closeAfter, pushedFrames});
        if (out.size() == 1) WriteNext();
    }

    void WriteNext() {
        // The buffer points into the front entry, so it stays in the queue until the write
        // completes. Appending to a deque leaves references to its elements valid.
        asio::async_write(socket, asio::buffer(out.front().bytes), [self = shared_from_this()](const std::error_code& ec, std::size_t) {
            if (ec) return self->End(ec.message());
            self->server.writesDone.fetch_add(1);
            const bool close = self->out.front().closeAfter;
            self->server.framesPushed.fetch_add(self->out.front().pushedFrames);
            self->out.pop_front();
            if (close) return self->End("closed by the server");
            if (!self->out.empty()) self->WriteNext();
            else if (self->server.options.flood) self->Flood();
        });
    }

    // Closing makes pending operations complete with an error, and their handlers call End again.
    // The is_open check turns those calls into no-ops, so a connection is counted and logged once.
    // Callers hold their own shared pointer, so erasing the session from the set does not destroy
    // it mid-call.
    void End(const std::string& why) {
        if (!socket.is_open()) return;
        server.ended.fetch_add(1);
        server.Log("game: connection " + std::to_string(id) + " ended: " + why);
        std::error_code ignored;
        socket.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
        socket.close(ignored);
        timer.cancel();
        if (pushTimer) pushTimer->cancel();
        std::lock_guard lock(server.sessionsMutex);
        server.sessions.erase(shared_from_this());
    }

    struct Outgoing {
        std::vector<std::uint8_t> bytes;
        bool closeAfter;
        int pushedFrames;
    };
    Impl& server;
    asio::ip::tcp::socket socket;
    asio::steady_timer timer;
    std::unique_ptr<asio::steady_timer> pushTimer;
    std::int32_t id;
    std::array<std::uint8_t, 4> lengthBytes{};
    std::vector<std::uint8_t> body;
    std::deque<Outgoing> out;
    std::int32_t pushed = 0;
    int pushTimed = 0;
    int echoCount = 0;
    bool misbehaved = false;
};

void GameServer::Impl::Accept() {
    acceptor.async_accept([this](const std::error_code& ec, asio::ip::tcp::socket socket) {
        if (ec) return;  // closed by Stop
        // Numbers connections from 1. The number labels log lines and is the user id in pushed
        // frames.
        const auto n = static_cast<std::int32_t>(accepted.fetch_add(1) + 1);
        std::error_code ignored;
        // Turns off Nagle's algorithm, so small frames are not held back waiting for
        // acknowledgements.
        socket.set_option(asio::ip::tcp::no_delay(true), ignored);
        auto session = std::make_shared<Session>(*this, std::move(socket), n);
        {
            std::lock_guard lock(sessionsMutex);
            sessions.insert(session);
        }
        Log("game: connection " + std::to_string(n) + " accepted");
        session->Begin();
        // Each accept handles one connection, so it is asked for again here.
        Accept();
    });
}

GameServer::GameServer(GameServerOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {}

GameServer::~GameServer() { Stop(); }

void GameServer::Start() {
    Impl& s = *impl_;
    if (s.started) throw std::runtime_error("game server already started");
    std::error_code ec;
    // Takes numeric addresses only; a name such as "localhost" fails here and is reported like a
    // non-loopback address.
    const asio::ip::address address = asio::ip::make_address(s.options.host, ec);
    if (ec || !address.is_loopback()) {
        throw std::runtime_error("game server: '" + s.options.host + "' is not a loopback address");
    }
    const asio::ip::tcp::endpoint endpoint(address, s.options.port);
    if (s.options.refuse) {
        s.holder.open(endpoint.protocol(), ec);
        // Each step runs only if the one before succeeded, so ec still holds the first failure
        // when it is tested.
        if (!ec) s.holder.bind(endpoint, ec);
        if (ec) throw std::runtime_error("game server: cannot bind " + s.options.host + ": " + ec.message());
        // With port 0 the system picks the port at bind, so the real number is read back from the
        // socket.
        s.port = s.holder.local_endpoint().port();
    } else {
        s.acceptor.open(endpoint.protocol(), ec);
        if (!ec) s.acceptor.set_option(asio::socket_base::reuse_address(true), ec);
        if (!ec) s.acceptor.bind(endpoint, ec);
        // A delayed accept keeps the backlog at its smallest, so that later
        // connection attempts wait unanswered until accepting starts.
        const int backlog = s.options.acceptDelayMs > 0 ? 0 : asio::socket_base::max_listen_connections;
        if (!ec) s.acceptor.listen(backlog, ec);
        if (ec) throw std::runtime_error("game server: cannot listen on " + s.options.host + ": " + ec.message());
        s.port = s.acceptor.local_endpoint().port();
        if (s.options.acceptDelayMs > 0) {
            s.acceptTimer.expires_after(std::chrono::milliseconds(s.options.acceptDelayMs));
            s.acceptTimer.async_wait([&s](const std::error_code& e) {
                if (!e) s.Accept();
            });
        } else {
            s.Accept();
        }
    }
    s.started = true;
    // Started last, so the port and the first accept or timer are in place before any handler can
    // run.
    s.thread = std::thread([&s] { s.io.run(); });
}

// Returns at once if the server never started or was already stopped, so the destructor may follow
// an explicit call. The closing work is posted because sessions belong to the server thread.
void GameServer::Stop() {
    Impl& s = *impl_;
    if (!s.started) return;
    s.started = false;
    asio::post(s.io, [&s] {
        std::error_code ignored;
        s.acceptor.close(ignored);
        s.holder.close(ignored);
        s.acceptTimer.cancel();
        std::set<std::shared_ptr<Impl::Session>> open;
        {
            std::lock_guard lock(s.sessionsMutex);
            // End erases from the set and takes the same mutex, so the loop walks a copy with the
            // lock released.
            open = s.sessions;
        }
        for (const auto& session : open) session->End("server stopped");
        s.io.stop();
    });
    // Waits for the server thread, so Stop has to be called from a different one, not from the log
    // callback.
    if (s.thread.joinable()) s.thread.join();
}

std::uint16_t GameServer::Port() const { return impl_->port; }

std::string GameServer::Address() const {
    const std::string& host = impl_->options.host;
    // Only an IPv6 address contains a colon; "::1" on port 9000 becomes "[::1]:9000".
    const bool v6 = host.find(':') != std::string::npos;
    return (v6 ? "[" + host + "]" : host) + ":" + std::to_string(impl_->port);
}

std::int64_t GameServer::Accepted() const { return impl_->accepted.load(); }
std::int64_t GameServer::FramesReceived() const { return impl_->framesReceived.load(); }
std::int64_t GameServer::BytesReceived() const { return impl_->bytesReceived.load(); }
std::int64_t GameServer::WritesDone() const { return impl_->writesDone.load(); }
std::int64_t GameServer::Ended() const { return impl_->ended.load(); }
std::int64_t GameServer::FramesPushed() const { return impl_->framesPushed.load(); }

const char* GameServerOptions::Usage() {
    return "usage: cellars-devserver game [options]\n"
           "  --host ADDR           loopback address to listen on (127.0.0.1 or ::1; default 127.0.0.1)\n"
           "  --port N              port (default 0: a free one, printed at start)\n"
           "  --no-echo             do not echo received frames\n"
           "  --transform MODE      echo the content as is (none), reversed (reverse) or upper-cased (upper)\n"
           "  --close-after N       close the connection after echoing N frames\n"
           "  --push-interval MS    push a frame every MS milliseconds\n"
           "  --push-count N        stop pushing after N frames per connection\n"
           "  --push-size BYTES     content bytes of each pushed frame (default 64)\n"
           "  --burst BYTES         on accept, push frames totalling BYTES at once\n"
           "  --flood               on accept, push frames nonstop until the connection closes\n"
           "  --close-mid-frame     answer the first frame with half an echo, then close\n"
           "  --malformed-length    answer the first frame with a length field of 10\n"
           "  --silent              accept connections, never read or answer\n"
           "  --refuse              hold the port without listening, so connections are refused\n"
           "  --read-delay MS       wait MS milliseconds after accepting before reading\n"
           "  --accept-delay MS     listen with a backlog of one and start accepting after MS milliseconds\n"
           "  --max-frame BYTES     close connections that announce longer frames (default 64 MiB)\n";
}

// Reads the arguments left to right and stops at the first error. A repeated option overwrites the
// earlier value.
std::variant<GameServerOptions, std::string> GameServerOptions::Parse(const std::vector<std::string>& args) {
    GameServerOptions o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Moves i onto the value, so the loop's own increment then lands on the next option.
        // Returns an empty string on success.
        auto value = [&](auto& out) -> std::string {
            if (i + 1 >= args.size()) return a + " needs a value";
            if (!ParseNumber(args[++i], out)) return a + ": '" + args[i] + "' is not a valid number";
            return {};
        };
        std::string error;
        if (a == "--host") {
            if (i + 1 >= args.size()) return a + " needs a value";
            o.host = args[++i];
        } else if (a == "--transform") {
            if (i + 1 >= args.size()) return a + " needs a value";
            const std::string& m = args[++i];
            if (m == "none") o.transform = Transform::None;
            else if (m == "reverse") o.transform = Transform::Reverse;
            else if (m == "upper") o.transform = Transform::Upper;
            else return "--transform: unknown mode '" + m + "' (none, reverse, upper)";
        } else if (a == "--port") error = value(o.port);
        else if (a == "--close-after") error = value(o.closeAfter);
        else if (a == "--push-interval") error = value(o.pushIntervalMs);
        else if (a == "--push-count") error = value(o.pushCount);
        else if (a == "--push-size") error = value(o.pushSize);
        else if (a == "--burst") error = value(o.burstBytes);
        else if (a == "--read-delay") error = value(o.readDelayMs);
        else if (a == "--accept-delay") error = value(o.acceptDelayMs);
        else if (a == "--max-frame") error = value(o.maxFrame);
        else if (a == "--no-echo") o.echo = false;
        else if (a == "--flood") o.flood = true;
        else if (a == "--close-mid-frame") o.closeMidFrame = true;
        else if (a == "--malformed-length") o.malformedLength = true;
        else if (a == "--silent") o.silent = true;
        else if (a == "--refuse") o.refuse = true;
        else return "unknown option '" + a + "'";
        if (!error.empty()) return error;
    }
    return o;
}

int RunGameServer(const std::vector<std::string>& args) {
    return RunServerCommand<GameServer, GameServerOptions>("game", args);
}
