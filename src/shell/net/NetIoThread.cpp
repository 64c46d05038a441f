/*
 * Runs an asio context on a dedicated thread until destruction.
 */
#include "shell/net/NetIoThread.h"

#include <exception>

#include "engine/core/Log.h"

// The work guard keeps run() from returning when idle; after a logged exception the loop enters
// run() again.
NetIoThread::NetIoThread()
    : work_(asio::make_work_guard(context_)), thread_([this] {
          for (;;) {
              try {
                  context_.run();
                  return;
              } catch (const std::exception& e) {
                  // A completion must never take the thread down with it.
                  engine::Log::Error(std::string("net I/O thread: ") + e.what());
              }
          }
      }) {}

NetIoThread::~NetIoThread() {
    work_.reset();
    context_.stop();
    // Joins before the members are destroyed, as the thread uses context_ until run() returns.
    if (thread_.joinable()) thread_.join();
}
