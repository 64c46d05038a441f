#pragma once
// A loopback HTTP server for the client tests, on a free port:
//   /text          "hello world" with header X-Test: yes
//   /echo          POST: the body back, with the request's X-Echo header
//   /missing       404 with a short body
//   /bytes?n=N     N bytes of a fixed pattern
//   /stall         10 bytes, then silence until the server stops
//   /silent        no answer until the server stops
//   /trickle?n=N&ms=M  N bytes of the pattern, one every M ms (the first after M ms)
#pragma GCC system_header
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

namespace nettest {

inline std::uint8_t PatternByte(std::size_t i) { return static_cast<std::uint8_t>((i * 131 + i / 7) & 0xff); }

class TestHttpServer {
public:
    TestHttpServer() {
        server_.Get("/text", [](const httplib::Request&, httplib::Response& res) {
            res.set_header("X-Test", "yes");
            res.set_content("hello world", "text/plain");
        });
        server_.Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
            res.set_header("X-Echo", req.get_header_value("X-Echo"));
            res.set_content(req.body, "application/octet-stream");
        });
        server_.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("not here", "text/plain");
        });
        server_.Get("/bytes", [](const httplib::Request& req, httplib::Response& res) {
            const std::size_t n = std::stoull(req.get_param_value("n"));
            res.set_content_provider(n, "application/octet-stream",
                                     [](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                         std::string chunk(std::min<std::size_t>(length, 256 * 1024), '\0');
                                         for (std::size_t i = 0; i < chunk.size(); ++i)
                                             chunk[i] = static_cast<char>(PatternByte(offset + i));
                                         return sink.write(chunk.data(), chunk.size());
                                     });
        });
        server_.Get("/stall", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(1000, "application/octet-stream",
                                     [this](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                         if (offset == 0) return sink.write("0123456789", 10);
                                         Hold();
                                         return false;
                                     });
        });
        server_.Get("/trickle", [this](const httplib::Request& req, httplib::Response& res) {
            const std::size_t n = std::stoull(req.get_param_value("n"));
            const auto pause = std::chrono::milliseconds(std::stoll(req.get_param_value("ms")));
            res.set_content_provider(n, "application/octet-stream",
                                     [this, pause](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                         if (!Wait(pause)) return false;
                                         const char byte = static_cast<char>(PatternByte(offset));
                                         return sink.write(&byte, 1);
                                     });
        });
        server_.Get("/silent", [this](const httplib::Request&, httplib::Response& res) {
            Hold();
            res.set_content("late", "text/plain");
        });
        server_.set_keep_alive_max_count(1);  // no idle connection delays stop()
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // stop() does nothing until the server runs: a test that ends at once
        // would otherwise leave listen() waiting for ever.
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~TestHttpServer() {
        stopping_ = true;
        server_.stop();
        thread_.join();
    }
    TestHttpServer(const TestHttpServer&) = delete;
    TestHttpServer& operator=(const TestHttpServer&) = delete;

    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

private:
    void Hold() {
        while (!stopping_) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // False when the server stops meanwhile.
    bool Wait(std::chrono::milliseconds pause) {
        for (auto end = std::chrono::steady_clock::now() + pause; std::chrono::steady_clock::now() < end;) {
            if (stopping_) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }
    httplib::Server server_;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

}  // namespace nettest
