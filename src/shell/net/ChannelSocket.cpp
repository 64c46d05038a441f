/*
 * Runs a TCP connection from connect to close and reports its events as records in the command
 * queue. Public calls post their socket work to the executor, and the lambdas hold a shared_ptr so
 * the object outlives pending operations; TrySendNow instead writes straight to the descriptor.
 * The connect completion, the time-out watch and Cancel compete through Settle, where the first
 * one decides the outcome. Receiving re-arms itself until the backlog passes its limit, and
 * Drained starts it again.
 */
#include "shell/net/ChannelSocket.h"

#include <sys/socket.h>
#include <sys/uio.h>

#include <algorithm>
#include <asio/error.hpp>
#include <asio/post.hpp>
#include <bit>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <exception>
#include <span>

#include "shell/jobs/BytesAllocator.h"

namespace {

// A failure that only means the socket was closed under the operation; the
// channel has moved on and nothing is reported.
bool ClosedUnderUs(const std::error_code& ec) {
    return ec == asio::error::operation_aborted || ec == asio::error::bad_descriptor;
}

constexpr std::size_t kMaxGather = 64;  // buffers per write call
constexpr std::size_t kSmallestBlockChunk = 256;
constexpr std::size_t kMaxDirectGather = 256;  // iovecs per direct write

}  // namespace

ChannelSocket::ChannelSocket(asio::io_context& io, std::shared_ptr<SocketCommandQueues> queues, std::uint64_t serial)
    : socket_(io), queues_(std::move(queues)), serial_(serial) {}

void ChannelSocket::Open(const asio::ip::tcp::endpoint& endpoint) {
    socket_.open(endpoint.protocol());
    socket_.set_option(asio::ip::tcp::no_delay(true));
    // Kept for TrySendNow, which calls sendmsg on it without going through asio.
    descriptor_ = socket_.native_handle();
}

// Loops over gathered writes of up to kMaxDirectGather buffers. On an error the count still covers
// what earlier rounds wrote.
std::int64_t ChannelSocket::TrySendNow(std::span<const asio::const_buffer> buffers, std::error_code& error) {
    std::int64_t written = 0;
    std::array<iovec, kMaxDirectGather> iov{};
    std::size_t next = 0;
    std::size_t skip = 0;  // bytes of buffers[next] already written
    while (next < buffers.size()) {
        std::size_t count = 0;
        std::size_t offered = 0;
        for (std::size_t i = next; i < buffers.size() && count < iov.size(); ++i, ++count) {
            // Just the first entry can be partly written; the ones after it start at their
            // beginning.
            const std::size_t from = i == next ? skip : 0;
            iov[count].iov_base = const_cast<void*>(static_cast<const void*>(static_cast<const char*>(buffers[i].data()) + from));
            iov[count].iov_len = buffers[i].size() - from;
            offered += iov[count].iov_len;
        }
        msghdr message{};
        message.msg_iov = iov.data();
        message.msg_iovlen = count;
        // MSG_DONTWAIT turns a full buffer into EAGAIN instead of blocking; MSG_NOSIGNAL turns a
        // broken connection into an error code instead of SIGPIPE.
        const ssize_t n = ::sendmsg(descriptor_, &message, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK) error = std::error_code(errno, std::system_category());
            return written;
        }
        written += n;
        std::size_t left = static_cast<std::size_t>(n);
        // Steps over finished buffers: with sizes 100 and 50 and n = 120, next moves to the second
        // and skip becomes 20.
        while (next < buffers.size() && left >= buffers[next].size() - skip) {
            left -= buffers[next].size() - skip;
            skip = 0;
            ++next;
        }
        skip += left;
        if (static_cast<std::size_t>(n) < offered) return written;  // the kernel is full
    }
    return written;
}

bool ChannelSocket::Settle(Outcome to) {
    int expected = kPending;
    bool changed;
    {
        // The outcome changes under the mutex so that the watch cannot test it, miss the
        // notification and then sleep on.
        std::lock_guard lock(mutex_);
        changed = outcome_.compare_exchange_strong(expected, to);
    }
    if (changed) settled_.notify_all();
    return changed;
}

void ChannelSocket::StartConnect(const asio::ip::tcp::endpoint& endpoint) {
    asio::post(socket_.get_executor(), [self = shared_from_this(), endpoint] {
        self->socket_.async_connect(endpoint, [self](const std::error_code& ec) {
            // The outcome stays pending here, so the failure is posted when the watch's wait runs
            // out.
            if (ec) return;  // refused or unreachable: the watch reports it
            if (self->Settle(kConnected)) {
                self->queues_->Post(SocketCommand::Type::ON_CONNECT_FINISH, self->serial_);
            } else {
                self->CloseNow();  // too late: timed out or closed meanwhile
            }
        });
    });
}

void ChannelSocket::WatchConnect(std::stop_token stop) {
    {
        std::unique_lock lock(mutex_);
        // Ends at the first of three events: the outcome is settled, a stop is requested, or the
        // time-out passes.
        settled_.wait_for(lock, stop, std::chrono::milliseconds(kConnectTimeoutMs),
                          [this] { return outcome_.load() != kPending; });
    }
    if (stop.stop_requested()) {
        Settle(kCancelled);
        return;
    }
    // Succeeds only while still pending, so a connect or Cancel that came first suppresses the
    // failure report.
    if (Settle(kTimedOut)) {
        queues_->Post(SocketCommand::Type::ON_CONNECT_FAILED, serial_);
        Shutdown();
    }
}

void ChannelSocket::Cancel() {
    // Settling comes before the close, so a connect completing in between finds the attempt
    // decided. On an established connection this changes nothing and Shutdown does the work.
    Settle(kCancelled);
    Shutdown();
}

void ChannelSocket::Shutdown() {
    asio::post(socket_.get_executor(), [self = shared_from_this()] { self->CloseNow(); });
}

void ChannelSocket::CloseNow() {
    std::error_code ignored;
    // The check makes a repeated close harmless. Closing aborts pending operations, whose
    // completions ClosedUnderUs then keeps quiet.
    if (socket_.is_open()) {
        socket_.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
        socket_.close(ignored);
    }
}

void ChannelSocket::StartReceive(std::int64_t backlogLimit) {
    backlogLimit_.store(backlogLimit, std::memory_order_relaxed);
    asio::post(socket_.get_executor(), [self = shared_from_this()] { self->Receive(); });
}

// I/O thread, after posting a block: true when the chain must pause. The
// pause is announced before the backlog is looked at again, and Drained
// looks at the pause after lowering the backlog, so one of the two sides
// always sees the other and the chain cannot stall.
bool ChannelSocket::BacklogFull() {
    const std::int64_t limit = backlogLimit_.load(std::memory_order_relaxed);
    if (backlog_.load() <= limit) return false;
    paused_.store(true);
    if (backlog_.load() > limit) return true;
    // exchange returns the old value. True means this side cleared the pause and reads on; false
    // means Drained cleared it and has posted a Receive, so continuing here would start a second
    // chain.
    return !paused_.exchange(false);  // drained meanwhile: go on, unless Drained already re-armed
}

void ChannelSocket::Drained(std::int64_t bytes) {
    if (bytes <= 0) return;
    // fetch_sub returns the value before the subtraction. With a limit of 100, a backlog of 150
    // and 60 drained, left is 90 and a paused chain resumes.
    const std::int64_t left = backlog_.fetch_sub(bytes) - bytes;
    if (left <= backlogLimit_.load(std::memory_order_relaxed) && paused_.load() && paused_.exchange(false)) {
        asio::post(socket_.get_executor(), [self = shared_from_this()] { self->Receive(); });
    }
}

void ChannelSocket::Receive() {
    // One read at a time may be outstanding, since each one fills the same recvBuff_.
    socket_.async_read_some(asio::buffer(recvBuff_), [self = shared_from_this()](const std::error_code& ec,
                                                                                 std::size_t n) {
        using T = SocketCommand::Type;
        if (!ec && n > 0) {
            SocketCommandQueues::Record r = self->queues_->Take();
            try {
                // Block sizes follow the timing of the stream, not the traffic;
                // a few size classes keep the pool from fragmenting on them.
                const std::size_t size = std::bit_ceil(std::max<std::size_t>(n, kSmallestBlockChunk));
                r->Data = BytesAllocator::Shared().GetOwned(static_cast<std::int64_t>(size));
            } catch (const std::exception&) {
                r->DataType = T::RECEIVE_EXCEPTION;
                r->ConnectSocket = self->serial_;
                r->Exception = std::make_error_code(std::errc::not_enough_memory);
                self->queues_->Post(std::move(r));
                // Returns without re-arming, so the receive chain ends after this report.
                return;
            }
            std::memcpy(r->Data.Data(), self->recvBuff_.data(), n);
            // The block is often larger than the data, so the real length travels separately.
            r->DataLength = static_cast<std::int32_t>(n);
            r->DataType = T::RECEIVE_DATA;
            r->ConnectSocket = self->serial_;
            // Counted before it is posted, so the channel never drains more than was added.
            self->backlog_.fetch_add(static_cast<std::int64_t>(n));
            self->queues_->Post(std::move(r));
            if (self->BacklogFull()) return;  // the frame loop is behind: stop reading until it drains
            self->Receive();  // the buffer is free again
            return;
        }
        // End of stream means the peer closed its side; the chain is not re-armed.
        if (!ec || ec == asio::error::eof) {
            self->queues_->Post(T::ON_SERVER_ACTIVE_CLOSE, self->serial_);
        } else if (!ClosedUnderUs(ec)) {
            SocketCommandQueues::Record r = self->queues_->Take();
            r->DataType = T::RECEIVE_EXCEPTION;
            r->ConnectSocket = self->serial_;
            r->Exception = ec;
            self->queues_->Post(std::move(r));
        }
    });
}

void ChannelSocket::StartSend(std::shared_ptr<SendBatch> batch) {
    asio::post(socket_.get_executor(), [self = shared_from_this(), batch = std::move(batch)]() mutable {
        self->Send(std::move(batch), 0, 0);
    });
}

void ChannelSocket::Send(std::shared_ptr<SendBatch> batch, std::size_t next, std::int64_t written) {
    std::vector<asio::const_buffer>& buffers = batch->buffers;
    // 100 buffers go out as 64 and then 36.
    const std::size_t count = std::min(kMaxGather, buffers.size() - next);
    const std::span<const asio::const_buffer> part(buffers.data() + next, count);
    std::size_t offered = 0;
    for (const auto& b : part) offered += b.size();
    socket_.async_write_some(part, [self = shared_from_this(), batch, next, written,
                                    offered](const std::error_code& ec, std::size_t n) mutable {
        using T = SocketCommand::Type;
        if (ec) {
            if (ClosedUnderUs(ec)) return;
            SocketCommandQueues::Record r = self->queues_->Take();
            r->DataType = T::SEND_EXCEPTION;
            r->ConnectSocket = self->serial_;
            r->Exception = ec;
            self->queues_->Post(std::move(r));
            return;
        }
        written += static_cast<std::int64_t>(n);
        std::vector<asio::const_buffer>& buffers = batch->buffers;
        std::size_t left = n;
        while (next < buffers.size() && left >= buffers[next].size()) left -= buffers[next++].size();
        // Trims the front of a partly written buffer in place, so the batch itself records where
        // to resume and no skip count is needed as in TrySendNow.
        if (left > 0) buffers[next] += left;
        // A full write with buffers left starts the next part; a short one falls through and
        // reports.
        if (next < buffers.size() && n == offered) {
            self->Send(std::move(batch), next, written);  // the kernel keeps up: go on
            return;
        }
        SocketCommandQueues::Record r = self->queues_->Take();
        r->DataType = T::SEND_DATA;
        r->ConnectSocket = self->serial_;
        // The total over all parts of this send, not just the last write.
        r->SendBytesNum = written;
        self->queues_->Post(std::move(r));
    });
}
