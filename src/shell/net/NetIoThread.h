#pragma once
// An asio I/O context with the one thread that runs its completions. Every
// operation on a channel's sockets runs on this thread, so a socket is never
// touched by two threads at once.
#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <thread>

class NetIoThread {
public:
    NetIoThread();
    // Stops the context and joins the thread; completions not yet run are
    // dropped with their handlers.
    ~NetIoThread();
    NetIoThread(const NetIoThread&) = delete;
    NetIoThread& operator=(const NetIoThread&) = delete;

    asio::io_context& Context() { return context_; }

private:
    asio::io_context context_;
    asio::executor_work_guard<asio::io_context::executor_type> work_;
    std::thread thread_;
};
