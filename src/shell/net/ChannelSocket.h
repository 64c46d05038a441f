#pragma once
// One connection attempt of a channel and, once it is up, the connection:
// the socket, its receive buffer, the connect outcome shared with the
// time-out watch, and the I/O-thread routines that post what happens to the
// channel's command queue. The main thread keeps a shared_ptr and compares
// serials; it never operates on the socket itself after the attempt started.
#include <array>
#include <asio/ip/tcp.hpp>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <span>
#include <stop_token>
#include <vector>

#include "shell/jobs/ByteChunk.h"
#include "shell/net/SocketCommandQueues.h"

// Frames handed to one gathered send. The main thread fills it only while no
// send is outstanding; the I/O thread reads the bytes while one is.
struct SendBatch {
    std::deque<OwnedChunk> frames;
    std::vector<asio::const_buffer> buffers;
};

class ChannelSocket : public std::enable_shared_from_this<ChannelSocket> {
public:
    // Bytes one receive may take. Larger than a typical frame so that a burst
    // or a window of echoes costs few completions.
    static constexpr std::size_t kReceiveBlock = 16384;
    static constexpr int kConnectTimeoutMs = 5000;

    ChannelSocket(asio::io_context& io, std::shared_ptr<SocketCommandQueues> queues, std::uint64_t serial);

    std::uint64_t Serial() const { return serial_; }
    asio::ip::tcp::socket& Socket() { return socket_; }

    // Main thread, before the attempt starts: open in the endpoint's family
    // and switch Nagle off.
    void Open(const asio::ip::tcp::endpoint& endpoint);
    // Main thread: start the connect on the I/O thread.
    void StartConnect(const asio::ip::tcp::endpoint& endpoint);
    // Time-out watch thread body.
    void WatchConnect(std::stop_token stop);
    // Main thread: the attempt is over (Close); a connect completing later is
    // closed at once and the watch ends without reporting.
    void Cancel();

    // Main thread: start the receive chain. Each completion re-arms it while
    // no more than `backlogLimit` received bytes wait for the channel; past
    // that the chain pauses until Drained brings the backlog back under it.
    void StartReceive(std::int64_t backlogLimit);
    // Main thread: the channel has delivered (or buffered as a partial
    // frame) `bytes` of received blocks; resumes a paused chain once the
    // backlog is under the limit again.
    void Drained(std::int64_t bytes);
    // Bytes of received blocks posted and not yet drained. Between two calls
    // of Drained it only grows.
    std::int64_t Backlog() const { return backlog_.load(std::memory_order_relaxed); }
    void SetBacklogLimit(std::int64_t bytes) { backlogLimit_.store(bytes, std::memory_order_relaxed); }
    // Main thread: write the batch's buffers; one SEND_DATA reports the
    // bytes written once they are all out or the kernel took less than it
    // was offered, so the rest continues on a later tick.
    void StartSend(std::shared_ptr<SendBatch> batch);
    // Main thread, while connected and no send is outstanding: writes what
    // the kernel takes now without waiting (the descriptor stays open for as
    // long as the channel holds this connection, since only the channel's
    // Close closes it). Returns the bytes written; a socket error lands in
    // `error`, a full buffer is no error.
    std::int64_t TrySendNow(std::span<const asio::const_buffer> buffers, std::error_code& error);
    // Any thread: shut down and close on the I/O thread, errors ignored.
    void Shutdown();

private:
    enum Outcome : int { kPending, kConnected, kTimedOut, kCancelled };
    bool Settle(Outcome to);  // pending -> to; false when already settled
    void Receive();
    bool BacklogFull();
    void Send(std::shared_ptr<SendBatch> batch, std::size_t next, std::int64_t written);
    void CloseNow();

    asio::ip::tcp::socket socket_;
    std::shared_ptr<SocketCommandQueues> queues_;
    const std::uint64_t serial_;
    int descriptor_ = -1;  // set by Open, read-only afterwards
    std::array<std::byte, kReceiveBlock> recvBuff_{};  // _recvBuffThread

    // Receive back-pressure: the I/O thread adds what it posts, the main
    // thread takes off what it drained. Whichever side clears `paused_`
    // re-arms the chain, so it is re-armed exactly once.
    std::atomic<std::int64_t> backlog_{0};
    std::atomic<std::int64_t> backlogLimit_{0};
    std::atomic<bool> paused_{false};

    std::mutex mutex_;
    std::condition_variable_any settled_;
    std::atomic<int> outcome_{kPending};
};
