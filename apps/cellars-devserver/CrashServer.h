#pragma once
// A local crash-report server: receives the client's reports (HTTP POST of a
// JSON object with "game", "version", "error", "server" and "userid") on the
// report path, prints one line per report and appends each, as one compact
// JSON line, to a JSON-lines file.
//
// Runs on its own thread; Start() returns once it listens, so tests can run
// it in-process on port 0 and read Port().
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

struct CrashServerOptions {
    static constexpr std::string_view ReportPath = "/updatyen/zs/saverror2.php";

    std::string host = "127.0.0.1";                 // loopback only
    std::uint16_t port = 20080;                     // 0 picks a free port
    std::filesystem::path out = "crash-reports.jsonl";
    // One line per report; stdout when empty. Called on the server thread.
    std::function<void(std::string_view line)> log;

    static std::variant<CrashServerOptions, std::string> Parse(const std::vector<std::string>& args);
    static const char* Usage();
};

class CrashServer {
public:
    explicit CrashServer(CrashServerOptions options);
    ~CrashServer();
    CrashServer(const CrashServer&) = delete;
    CrashServer& operator=(const CrashServer&) = delete;

    // Binds and starts serving; throws std::runtime_error naming what is wrong.
    void Start();
    void Stop();

    std::uint16_t Port() const;
    std::string Address() const;
    // Reports kept so far.
    std::uint64_t Reports() const;

    // The one-line summary printed for a report: "crash report: game=... version=...
    // server=... userid=... error=<first line>".
    static std::string Summary(const std::string& game, const std::string& version, const std::string& server,
                               const std::string& userid, const std::string& error);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// `crash`: the crash-report server.
int RunCrashServer(const std::vector<std::string>& args);
