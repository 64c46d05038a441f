#pragma once
// One client connection to a game server. Sockets are driven asynchronously
// on the channel's I/O thread; completions only post SocketCommand records.
// The main thread's Tick drains them, updates the channel, starts sends and
// the receive chain, and calls the callbacks, so every callback runs on the
// main thread inside Tick.
//
// Throughput: each receive completion re-arms the next receive itself, and
// Tick hands every queued frame to one gathered send, so neither direction
// is limited to one block or one frame per frame. There is still at most one
// send and one receive outstanding, and frames leave in queue order.
//
// Back-pressure: the receive chain pauses while more than
// ReceiveBacklogBytes() of received blocks wait for a Tick to deliver them,
// and resumes once a Tick has. A server that sends faster than the frame loop
// takes it in fills the kernel's socket buffers and is slowed by TCP, instead
// of filling this process's memory.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "shell/jobs/ByteChunk.h"
#include "shell/net/ConnectionState.h"
#include "shell/net/FrameHeader.h"
#include "shell/net/TcpStreamCoDec.h"

// Kept free of asio headers, so that the channel's users (script bindings,
// the manager) do not compile them.
namespace asio::ip {
class address;
}
class ChannelSocket;
class NetIoThread;
class SocketCommand;
class SocketCommandQueues;
struct SendBatch;

class TcpChannel {
public:
    static constexpr std::int32_t ConnectTimeout = 5;  // seconds
    // Well above what a 60 fps loop needs to take in 10 MiB in half a second
    // (about 350 KiB a frame), so a burst is not slowed by the pause.
    static constexpr std::int64_t kDefaultReceiveBacklogBytes = std::int64_t{4} << 20;

    using OnRevDataDelegate =
        std::function<void(const FrameHeader& header, std::string_view sessionID, std::span<const std::byte> data)>;

    TcpChannel(std::string host, std::int32_t port, std::string tag);
    ~TcpChannel();
    TcpChannel(const TcpChannel&) = delete;
    TcpChannel& operator=(const TcpChannel&) = delete;

    void Connect() { Connect(host, port); }
    // Starts an attempt unless the channel is already connecting or
    // connected. A host that does not resolve, or a port outside 0..65535,
    // throws std::runtime_error / std::invalid_argument; the channel stays
    // STOPPED.
    void Connect(const std::string& host, std::int32_t port);

    // Composes one frame and queues it (sent once connected); while STOPPED
    // the frame is dropped and its chunk goes back to the pool.
    void Send(std::int32_t UserID, std::int32_t MsgID, std::int32_t RoomID, std::int32_t RequestID,
              std::string_view SessionID, std::uint8_t flag, std::int32_t sequence, std::int32_t apkVersion,
              std::int32_t resVersion, std::int32_t dataVersion, std::span<const std::byte> data = {});

    void Tick(float deltaTime);

    // The oldest decoded message: header fields, session id and content size;
    // the content is the first msgContentLen bytes of RecvMsgContent() until
    // the next call. False (outputs cleared) when there is none.
    bool Receive(FrameHeader& header, std::string& sessionID, std::int32_t& msgContentLen);
    std::span<const std::byte> RecvMsgContent() const { return _recvMsgContent; }

    // Shuts the connection down without calling any callback.
    void Close();

    bool IsConnected() const { return _state == ConnectionState::CONNECTED; }
    ConnectionState State() const { return _state; }

    // The address to connect to from a resolution result: the last IPv6
    // address, else the first IPv4 one.
    static std::optional<asio::ip::address> GetTrueIp(std::span<const asio::ip::address> entry);

    // Longest length field accepted from the server; a longer one is a
    // protocol error that closes the channel.
    void SetMaxFrameSize(std::int64_t bytes) { maxFrameSize_ = bytes; }
    std::int64_t MaxFrameSize() const { return maxFrameSize_; }

    // Received bytes allowed to wait undelivered before reading pauses; at
    // most one more read (ChannelSocket::kReceiveBlock) lands on top. Applies
    // at once, also to a connected channel. Throws std::invalid_argument for
    // a negative value.
    void SetReceiveBacklogBytes(std::int64_t bytes);
    std::int64_t ReceiveBacklogBytes() const { return receiveBacklogBytes_; }

    // Inspection for tests and diagnostics.
    std::size_t QueuedFrames() const { return _sendQueue ? _sendQueue->size() : 0; }
    std::size_t FramesInFlight() const;
    // Received bytes waiting for a Tick to deliver them (0 when not connected),
    // and the most there ever were on this channel.
    std::int64_t ReceiveBacklog() const;
    std::int64_t ReceiveBacklogPeak() const { return receiveBacklogPeak_; }

    std::string tag;
    std::int32_t port;
    std::string host;

    std::function<void(bool)> OnConnectFinish;
    std::function<void()> OnDisconnect;
    std::function<void()> OnChannelError;  // settable by scripts; never called
    OnRevDataDelegate OnRevData;

private:
    void Handle(SocketCommand& record);
    void Deliver();
    void FailConnection(const std::string& line);
    void SendDone(std::int64_t bytes);
    void StartSending();
    void GatherBuffers();

    std::unique_ptr<NetIoThread> io_;  // first: outlives every socket
    std::shared_ptr<SocketCommandQueues> queues_;
    std::shared_ptr<ChannelSocket> _attempt;  // the current attempt, connecting or up
    std::shared_ptr<ChannelSocket> _socket;   // set only while connected
    std::optional<std::deque<OwnedChunk>> _sendQueue;
    std::shared_ptr<SendBatch> batch_;  // frames handed to the socket; front is _currentDataPackage
    std::int64_t _currentSendPos = 0;
    bool _sendingOp = false;
    bool _receivingOp = false;
    std::unique_ptr<TcpStreamCoDec> _streamCoDec;
    std::vector<std::byte> _recvMsgContent;
    ConnectionState _state = ConnectionState::STOPPED;
    std::int64_t maxFrameSize_ = TcpStreamCoDec::kDefaultMaxFrameSize;
    std::int64_t receiveBacklogBytes_ = kDefaultReceiveBacklogBytes;
    std::int64_t takenIn_ = 0;  // bytes of blocks decoded since the socket was last told
    std::int64_t receiveBacklogPeak_ = 0;
    std::uint64_t nextSerial_ = 1;
    std::jthread watch_;  // the current attempt's time-out watch
};
