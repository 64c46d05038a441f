/*
 * Accepts JSON crash reports by HTTP POST on a loopback address, validates them and appends the
 * accepted ones to a file, one line apiece. Start() opens the output file, binds the port and
 * hands the listening loop to a thread; from then on Receive() handles requests on httplib's
 * worker threads, sharing the file, guarded by a mutex, and an atomic counter. Stop() ends the
 * loop and joins the thread, and the destructor calls it, so the state behind impl_ outlives the
 * handlers. Parse() turns the command-line arguments into the options.
 */
#include "CrashServer.h"

#include "ServerCommand.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpedantic"
#include <httplib.h>
#pragma GCC diagnostic pop

#include <atomic>
#include <chrono>
#include <charconv>
#include <fstream>
#include <iostream>
#include <mutex>
#include <stdexcept>
#include <thread>

#include <nlohmann/json.hpp>

namespace {

constexpr std::size_t kMaxReport = 1024 * 1024;
const char* const kMembers[] = {"game", "version", "error", "server", "userid"};

}  // namespace

struct CrashServer::Impl {
    CrashServerOptions options;
    httplib::Server server;
    std::thread thread;
    int port = 0;
    std::mutex fileMutex;
    std::ofstream file;
    std::atomic<std::uint64_t> reports{0};

    void Print(std::string_view line) {
        if (options.log) options.log(line);
        else std::cout << line << std::endl;
    }

    void Receive(const httplib::Request& req, httplib::Response& res) {
        // With exceptions turned off, malformed JSON yields a discarded value, which is not an
        // object, so it ends in the same 400 answer as a wrong type.
        nlohmann::ordered_json report = nlohmann::ordered_json::parse(req.body, nullptr, false);
        std::string problem;
        if (!report.is_object()) problem = "the body is not a JSON object";
        // Once a problem is set the remaining members are skipped: the first one found is
        // reported, and operator[] is not reached on a non-object, where it would throw.
        for (const char* member : kMembers)
            if (problem.empty() && !(report.contains(member) && report[member].is_string()))
                problem = std::string("no string member \"") + member + "\"";
        if (!problem.empty()) {
            Print("crash report refused: " + problem);
            res.status = 400;
            res.set_content(problem + "\n", "text/plain");
            return;
        }
        {
            std::lock_guard lock(fileMutex);
            // dump(-1) writes no line breaks and escapes those inside strings, which keeps one
            // report to one line. The replace handler substitutes invalid UTF-8, where the default
            // would throw.
            file << report.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
            file.flush();
        }
        ++reports;
        // The implicit conversions to std::string would throw on another type; the member check
        // above rules that out.
        Print(Summary(report["game"], report["version"], report["server"], report["userid"], report["error"]));
        res.set_content("ok", "text/plain");
    }
};

CrashServer::CrashServer(CrashServerOptions options) : impl_(std::make_unique<Impl>()) {
    impl_->options = std::move(options);
}

CrashServer::~CrashServer() { Stop(); }

std::string CrashServer::Summary(const std::string& game, const std::string& version, const std::string& server,
                                 const std::string& userid, const std::string& error) {
    const std::string firstLine = error.substr(0, error.find('\n'));
    return "crash report: game=" + game + " version=" + version + " server=" + server + " userid=" + userid +
           " error=" + firstLine;
}

void CrashServer::Start() {
    Impl& i = *impl_;
    if (i.options.host != "127.0.0.1" && i.options.host != "::1" && i.options.host != "localhost")
        throw std::runtime_error("--host must be a loopback address, not '" + i.options.host + "'");
    i.file.open(i.options.out, std::ios::app | std::ios::binary);
    if (!i.file) throw std::runtime_error("cannot open " + i.options.out.string() + " for appending");
    i.server.set_payload_max_length(kMaxReport);
    // One report per connection: a kept-alive client would hold Stop() for the
    // keep-alive time-out.
    i.server.set_keep_alive_max_count(1);
    i.server.Post(std::string(CrashServerOptions::ReportPath),
                  [&i](const httplib::Request& req, httplib::Response& res) { i.Receive(req, res); });
    // Binding here, before the thread starts, lets a failure throw in the caller and makes Port()
    // valid on return. Both ways of binding give -1 on failure.
    i.port = i.options.port == 0 ? i.server.bind_to_any_port(i.options.host)
                                 : (i.server.bind_to_port(i.options.host, i.options.port) ? i.options.port : -1);
    if (i.port <= 0)
        throw std::runtime_error("cannot listen on " + i.options.host + ":" + std::to_string(i.options.port));
    i.thread = std::thread([&i] { i.server.listen_after_bind(); });
    // Stop() before the loop runs would leave listen waiting for ever.
    while (!i.server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void CrashServer::Stop() {
    // Covers a call before Start() and a second call, as from the destructor after an explicit
    // Stop().
    if (!impl_->thread.joinable()) return;
    impl_->server.stop();
    impl_->thread.join();
}

std::uint16_t CrashServer::Port() const { return static_cast<std::uint16_t>(impl_->port); }

std::string CrashServer::Address() const {
    const std::string& host = impl_->options.host;
    // An IPv6 host needs brackets to set it off from the port: ::1 with port 20080 gives
    // [::1]:20080.
    return (host.find(':') != std::string::npos ? "[" + host + "]" : host) + ":" + std::to_string(Port());
}

std::uint64_t CrashServer::Reports() const { return impl_->reports.load(); }

const char* CrashServerOptions::Usage() {
    return "usage: cellars-devserver crash [options]\n"
           "  --host ADDR     loopback address to listen on (127.0.0.1 or ::1; default 127.0.0.1)\n"
           "  --port N        port (default 20080, the client's crash-report port; 0: a free one)\n"
           "  --out FILE      JSON-lines file the reports are appended to (default crash-reports.jsonl)\n";
}

std::variant<CrashServerOptions, std::string> CrashServerOptions::Parse(const std::vector<std::string>& args) {
    CrashServerOptions o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a != "--host" && a != "--port" && a != "--out") return "unknown option '" + a + "'";
        if (i + 1 >= args.size()) return a + " needs a value";
        const std::string& v = args[++i];
        if (a == "--host") {
            o.host = v;
        } else if (a == "--out") {
            o.out = v;
        } else {
            // The 16-bit target makes from_chars reject 65536 and above, and the end check rejects
            // trailing text such as 80x.
            const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), o.port);
            if (ec != std::errc() || end != v.data() + v.size() || v.empty())
                return a + ": '" + v + "' is not a valid port";
        }
    }
    return o;
}

int RunCrashServer(const std::vector<std::string>& args) {
    return RunServerCommand<CrashServer, CrashServerOptions>("crash", args);
}
