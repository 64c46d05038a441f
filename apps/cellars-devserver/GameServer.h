#pragma once
// A local game server speaking the client's frame format (4-byte big-endian
// length, 34-byte header, session id, content). It echoes every frame it
// receives, optionally with the content transformed, can push frames on a
// timer, in one burst or nonstop, and can misbehave on request so that the client's
// error paths can be exercised: close in the middle of a frame, send a
// malformed length, accept and never answer, or refuse connections.
//
// Runs on its own thread; Start() returns once it listens, so tests can run
// it in-process on port 0 and read Port().
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

struct GameServerOptions {
    enum class Transform { None, Reverse, Upper };

    std::string host = "127.0.0.1";  // loopback only: 127.0.0.1 or ::1
    std::uint16_t port = 0;          // 0 picks a free port

    bool echo = true;
    Transform transform = Transform::None;
    int closeAfter = 0;  // close the connection after echoing this many frames (0: never)

    int pushIntervalMs = 0;              // push a frame every N ms (0: off)
    int pushCount = 0;                   // pushes per connection (0: until it closes)
    std::uint32_t pushSize = 64;         // content bytes of each pushed frame
    std::uint64_t burstBytes = 0;        // on accept, push frames of pushSize content totalling this
    bool flood = false;                  // on accept, push frames of pushSize content nonstop until it closes

    bool closeMidFrame = false;    // answer the first frame with half an echo, then close
    bool malformedLength = false;  // answer the first frame with a length field of 10
    bool silent = false;           // accept, then never read or answer
    bool refuse = false;           // hold the port without listening: connections are refused
    int readDelayMs = 0;           // wait this long after accepting before reading
    int acceptDelayMs = 0;         // listen with a backlog of one, accept only after this long

    std::uint32_t maxFrame = 64u << 20;  // longer length fields close the connection

    // One line per connection event; stdout when empty. Called on the server thread.
    std::function<void(std::string_view line)> log;

    static std::variant<GameServerOptions, std::string> Parse(const std::vector<std::string>& args);
    static const char* Usage();
};

class GameServer {
public:
    explicit GameServer(GameServerOptions options);
    ~GameServer();
    GameServer(const GameServer&) = delete;
    GameServer& operator=(const GameServer&) = delete;

    // Binds and starts serving; throws std::runtime_error naming what failed.
    void Start();
    // Closes the listener and every connection.
    void Stop();

    std::uint16_t Port() const;
    std::string Address() const;

    // Counters, readable from any thread.
    std::int64_t Accepted() const;
    std::int64_t FramesReceived() const;
    std::int64_t BytesReceived() const;
    std::int64_t WritesDone() const;
    std::int64_t FramesPushed() const;  // pushed frames wholly handed to the kernel
    std::int64_t Ended() const;  // connections closed, by either side

    // Builds one frame (for tests and tools).
    static std::vector<std::uint8_t> MakeFrame(std::int32_t userId, std::int32_t msgId, std::string_view session,
                                               const std::vector<std::uint8_t>& content);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// `game`: runs the game server until SIGINT or SIGTERM.
int RunGameServer(const std::vector<std::string>& args);
