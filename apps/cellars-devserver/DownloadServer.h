#pragma once
// A local download server for the hot update: answers the version query
// ".../resource2.php" with the JSON of a versions file and serves patch files
// from a folder with byte-range resume. Faults can be injected into the
// patch-file answers so that the client's retry and resume paths can be
// exercised: a delay, a stall or a dropped connection after N body bytes, an
// error status, an ignored Range header, a Content-Length larger than the body,
// a body longer than the file (by N bytes, or endless), a chunked body.
//
// Runs on its own thread; Start() returns once it listens, so tests can run
// it in-process on port 0 and read Port().
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

struct DownloadServerOptions {
    std::filesystem::path root;          // patch files are served from here
    std::filesystem::path versionsFile;  // JSON answered to resource2.php, read per request
    std::string host = "127.0.0.1";      // loopback only
    std::uint16_t port = 0;              // 0 picks a free port

    std::chrono::milliseconds versionDelay{0};  // wait before answering resource2.php

    // Faults on patch-file answers.
    std::chrono::milliseconds delay{0};
    std::optional<std::uint64_t> stallAfter;  // send N body bytes, then keep the connection silent
    std::optional<std::uint64_t> dropAfter;   // send N body bytes, then close the connection
    int status = 0;                           // answer this error code instead of the file
    bool ignoreRange = false;                 // answer 200 with the whole body
    bool wrongLength = false;                 // announce more bytes than sent, then close
    std::optional<std::uint64_t> overlong;    // send N bytes of noise after the file (announced)
    bool endless = false;                     // noise after the file until the client goes (no length)
    bool chunked = false;                     // Transfer-Encoding: chunked instead of Content-Length
    std::optional<std::uint64_t> faultCount;  // fault only the first K patch requests

    // One line per request; stdout when empty. Called on the server thread.
    std::function<void(std::string_view line)> log;

    // Parses the `download` subcommand's arguments; the error text otherwise.
    static std::variant<DownloadServerOptions, std::string> Parse(const std::vector<std::string>& args);
    static const char* Usage();
};

class DownloadServer {
public:
    explicit DownloadServer(DownloadServerOptions options);
    ~DownloadServer();
    DownloadServer(const DownloadServer&) = delete;
    DownloadServer& operator=(const DownloadServer&) = delete;

    // Checks the options and the versions file, binds and starts serving.
    // Throws std::runtime_error naming what is wrong.
    void Start();
    // Closes the listener and every connection (stalled ones included).
    void Stop();

    std::uint16_t Port() const;
    // "127.0.0.1:PORT" (an IPv6 host in brackets).
    std::string Address() const;
    // Patch-file requests received so far.
    std::uint64_t PatchRequests() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
