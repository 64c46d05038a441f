#pragma once
// A loopback HTTP server standing in for the crash-report endpoint: it keeps
// every POST (content type and body), answers with a chosen status, and can
// hold its answers back until released, so a post stays in flight.
#pragma GCC system_header
#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class ReportReceiver {
public:
    struct Post {
        std::string contentType;
        std::string body;
    };

    ReportReceiver() {
        server_.Post(".*", [this](const httplib::Request& req, httplib::Response& res) {
            std::unique_lock lock(mutex_);
            posts_.push_back({req.get_header_value("Content-Type"), req.body});
            changed_.wait(lock, [this] { return !holding_ || stopping_; });
            res.status = status_;
            res.set_content(status_ == 200 ? "saved" : "broken", "text/plain");
        });
        server_.set_keep_alive_max_count(1);  // stopping does not wait for idle clients
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~ReportReceiver() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        server_.stop();
        thread_.join();
    }

    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/updatyen/zs/saverror2.php"; }
    void Hold() {
        std::lock_guard lock(mutex_);
        holding_ = true;
    }
    void Release() {
        {
            std::lock_guard lock(mutex_);
            holding_ = false;
        }
        changed_.notify_all();
    }
    void AnswerStatus(int status) {
        std::lock_guard lock(mutex_);
        status_ = status;
    }
    std::vector<Post> Posts() const {
        std::lock_guard lock(mutex_);
        return posts_;
    }

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Post> posts_;
    bool holding_ = false;
    bool stopping_ = false;
    int status_ = 200;
};
