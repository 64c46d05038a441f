#include "shell/net/TcpChannel.h"

#include <asio/ip/address.hpp>
#include <asio/ip/tcp.hpp>
#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "engine/core/Log.h"
#include "engine/net/Reachability.h"
#include "shell/net/ChannelSocket.h"
#include "shell/net/FrameLayout.h"
#include "shell/net/NetIoThread.h"
#include "shell/net/SocketCommand.h"
#include "shell/net/SocketCommandQueues.h"

using Log = engine::Log;

TcpChannel::TcpChannel(std::string host_, std::int32_t port_, std::string tag_)
    : tag(std::move(tag_)),
      port(port_),
      host(std::move(host_)),
      queues_(std::make_shared<SocketCommandQueues>()),
      _recvMsgContent(1024) {}

TcpChannel::~TcpChannel() {
    Close();
    if (watch_.joinable()) {
        watch_.request_stop();
        watch_.join();
    }
    _attempt.reset();
    _socket.reset();
    io_.reset();  // joins the I/O thread; pending completions are dropped
}

std::optional<asio::ip::address> TcpChannel::GetTrueIp(std::span<const asio::ip::address> entry) {
    std::optional<asio::ip::address> chosen;
    for (const asio::ip::address& a : entry) {
        if (a.is_v6()) chosen = a;
        else if (a.is_v4() && !chosen) chosen = a;
    }
    return chosen;
}

void TcpChannel::Connect(const std::string& host_, std::int32_t port_) {
    if (_state != ConnectionState::STOPPED) return;
    if (port_ < 0 || port_ > 65535) throw std::invalid_argument("Tcp Connect: port " + std::to_string(port_) + " is out of range");
    if (!io_) io_ = std::make_unique<NetIoThread>();

    if (engine::Reachability::Current() == engine::NetworkReachability::NotReachable) {
        // Nothing is resolved or dialled: the attempt fails at its time-out,
        // the way one that gets no answer does.
        Log::Warning("Tcp Connect: the device reports no network; " + host_ + ":" + std::to_string(port_) +
                     " is not dialled");
        auto attempt = std::make_shared<ChannelSocket>(io_->Context(), queues_, nextSerial_++);
        watch_ = std::jthread([attempt](std::stop_token stop) { attempt->WatchConnect(stop); });
        _attempt = std::move(attempt);
        _state = ConnectionState::CONNECTING;
        _sendQueue.emplace();
        return;
    }

    std::error_code ec;
    asio::ip::address address = asio::ip::make_address(host_, ec);
    if (ec) {
        asio::ip::tcp::resolver resolver(io_->Context());
        const auto results = resolver.resolve(host_, "", ec);
        if (ec) throw std::runtime_error("Tcp Connect: cannot resolve '" + host_ + "': " + ec.message());
        std::vector<asio::ip::address> addresses;
        for (const auto& r : results) addresses.push_back(r.endpoint().address());
        const auto picked = GetTrueIp(addresses);
        if (!picked) throw std::runtime_error("Tcp Connect: '" + host_ + "' has no IPv4 or IPv6 address");
        address = *picked;
    }
    const asio::ip::tcp::endpoint endpoint(address, static_cast<unsigned short>(port_));

    auto attempt = std::make_shared<ChannelSocket>(io_->Context(), queues_, nextSerial_++);
    attempt->Open(endpoint);
    Log::Info("socket begin connect");
    attempt->StartConnect(endpoint);
    watch_ = std::jthread([attempt](std::stop_token stop) { attempt->WatchConnect(stop); });
    _attempt = std::move(attempt);
    _state = ConnectionState::CONNECTING;
    _sendQueue.emplace();
}

void TcpChannel::Send(std::int32_t UserID, std::int32_t MsgID, std::int32_t RoomID, std::int32_t RequestID,
                      std::string_view SessionID, std::uint8_t flag, std::int32_t sequence, std::int32_t apkVersion,
                      std::int32_t resVersion, std::int32_t dataVersion, std::span<const std::byte> data) {
    const FrameHeader header{UserID, MsgID, RoomID, RequestID, sequence, flag, apkVersion, resVersion, dataVersion};
    OwnedChunk frame = FrameLayout::Compose(header, SessionID, data);
    if (_sendQueue) _sendQueue->push_back(std::move(frame));
    // else: STOPPED, the frame is dropped and its chunk returns here
}

std::size_t TcpChannel::FramesInFlight() const { return batch_ ? batch_->frames.size() : 0; }

std::int64_t TcpChannel::ReceiveBacklog() const { return _socket ? _socket->Backlog() : 0; }

void TcpChannel::SetReceiveBacklogBytes(std::int64_t bytes) {
    if (bytes < 0) throw std::invalid_argument("ReceiveBacklogBytes: " + std::to_string(bytes) + " is negative");
    receiveBacklogBytes_ = bytes;
    if (_socket) _socket->SetBacklogLimit(bytes);
}

void TcpChannel::Tick(float /*deltaTime*/) {
    // Only the records already posted: a server that keeps sending cannot
    // hold the main thread in here.
    for (std::size_t n = queues_->queue.Count(); n > 0; --n) {
        std::optional<SocketCommandQueues::Record> record = queues_->queue.Dequeue();
        if (!record) break;
        Handle(**record);
        queues_->Recycle(std::move(*record));
    }

    if (_state == ConnectionState::CONNECTED) StartSending();
    if (_state == ConnectionState::CONNECTED) {  // a failed send may have closed it
        if (!_receivingOp) {
            _receivingOp = true;
            _socket->StartReceive(receiveBacklogBytes_);
        }
    }

    Deliver();
    // Only now, with their frames delivered, do the blocks stop counting
    // against the backlog; a callback that closed the channel dropped them.
    if (_socket && takenIn_ > 0) {
        // The backlog only grows between two drains, so this is its high point.
        receiveBacklogPeak_ = std::max(receiveBacklogPeak_, _socket->Backlog());
        _socket->Drained(std::exchange(takenIn_, 0));
    }
}

void TcpChannel::Deliver() {
    FrameHeader header;
    std::string sessionID;
    std::int32_t contentLen = 0;
    while (Receive(header, sessionID, contentLen)) {
        if (OnRevData) {
            const auto callback = OnRevData;  // a callback may replace itself
            callback(header, sessionID, std::span<const std::byte>(_recvMsgContent.data(), static_cast<std::size_t>(contentLen)));
        }
    }
}

void TcpChannel::Handle(SocketCommand& r) {
    using T = SocketCommand::Type;
    const bool current = _socket != nullptr && r.ConnectSocket == _socket->Serial();
    switch (r.DataType) {
        case T::ON_CONNECT_FINISH: {
            const bool ours = _attempt != nullptr && r.ConnectSocket == _attempt->Serial();
            if (!ours || _state != ConnectionState::CONNECTING || !_sendQueue) {
                // Completed after Close or after the time-out: never connected.
                if (ours) _attempt->Shutdown();
                return;
            }
            Log::Info("socket connect finsh");
            _state = ConnectionState::CONNECTED;
            _socket = _attempt;
            _streamCoDec = std::make_unique<TcpStreamCoDec>(maxFrameSize_);
            batch_ = std::make_shared<SendBatch>();
            _currentSendPos = 0;
            _sendingOp = false;
            _receivingOp = false;
            if (OnConnectFinish) {
                const auto callback = OnConnectFinish;
                callback(true);
            }
            return;
        }
        case T::ON_CONNECT_FAILED: {
            const bool ours = _attempt != nullptr && r.ConnectSocket == _attempt->Serial();
            if (!ours || _state != ConnectionState::CONNECTING) return;  // an earlier attempt's
            Log::Info("Tcp Connect Failed ");
            if (OnConnectFinish) {
                const auto callback = OnConnectFinish;
                callback(false);
            }
            return;
        }
        case T::SEND_EXCEPTION:
            if (current) FailConnection("Tcp Send Error: " + SocketCommand::ErrorName(r.Exception));
            return;
        case T::RECEIVE_EXCEPTION:
            if (current) FailConnection("Tcp Receive Error: " + SocketCommand::ErrorName(r.Exception));
            return;
        case T::RECEIVE_DATA: {
            if (!current) return;  // the chunk goes back with the record
            bool ok;
            try {
                ok = _streamCoDec->Decode(std::span<const std::byte>(r.Data.Span().first(static_cast<std::size_t>(r.DataLength))));
            } catch (const std::exception& e) {  // the pool refused a buffer
                FailConnection(std::string("Tcp Protocol Error: ") + e.what());
                return;
            }
            r.Data.Reset();
            takenIn_ += r.DataLength;
            if (!ok) FailConnection("Tcp Protocol Error: " + _streamCoDec->Error());
            return;
        }
        case T::SEND_DATA:
            if (current) SendDone(r.SendBytesNum);
            return;
        case T::ON_SERVER_ACTIVE_CLOSE:
            if (current) FailConnection("Server Active Close Connection");
            return;
        case T::NOP:
            return;
    }
}

void TcpChannel::FailConnection(const std::string& line) {
    const std::shared_ptr<ChannelSocket> failing = _socket;
    Log::Info(line);
    // Messages that were whole before the failure still reach the script.
    Deliver();
    if (_socket != failing) return;  // a callback closed or reconnected meanwhile
    Close();
    if (OnDisconnect) {
        const auto callback = OnDisconnect;
        callback();
    }
}

void TcpChannel::StartSending() {
    if (_sendingOp) return;
    SendBatch& batch = *batch_;
    while (!_sendQueue->empty()) {
        batch.frames.push_back(std::move(_sendQueue->front()));
        _sendQueue->pop_front();
    }
    if (batch.frames.empty()) return;
    GatherBuffers();
    // Written at once from here while the kernel takes it, which saves the
    // hop to the I/O thread; what does not fit goes to an asynchronous send.
    std::error_code error;
    const std::int64_t written = _socket->TrySendNow(batch.buffers, error);
    if (error) {
        FailConnection("Tcp Send Error: " + SocketCommand::ErrorName(error));
        return;
    }
    SendDone(written);
    if (batch.frames.empty()) return;
    GatherBuffers();
    _sendingOp = true;
    _socket->StartSend(batch_);
}

void TcpChannel::GatherBuffers() {
    SendBatch& batch = *batch_;
    batch.buffers.clear();
    for (const OwnedChunk& frame : batch.frames) {
        batch.buffers.emplace_back(frame.Data(), static_cast<std::size_t>(frame.Length()));
    }
    batch.buffers.front() += static_cast<std::size_t>(_currentSendPos);  // the unsent part of the current frame
}

void TcpChannel::SendDone(std::int64_t bytes) {
    _sendingOp = false;
    std::deque<OwnedChunk>& frames = batch_->frames;
    while (bytes > 0 && !frames.empty()) {
        const std::int64_t rest = frames.front().Length() - _currentSendPos;
        if (bytes < rest) {
            _currentSendPos += bytes;
            return;
        }
        bytes -= rest;
        frames.pop_front();  // all of it written: back to the pool
        _currentSendPos = 0;
    }
}

bool TcpChannel::Receive(FrameHeader& header, std::string& sessionID, std::int32_t& msgContentLen) {
    header = {};
    sessionID.clear();
    msgContentLen = 0;
    if (!_streamCoDec) return false;
    std::optional<OwnedChunk> body = _streamCoDec->GetReceivedObject();
    if (!body) return false;
    FrameLayout::Body parsed;
    if (!FrameLayout::Read(body->Span(), parsed)) return false;  // the codec refuses such bodies
    const auto size = parsed.content.size();
    if (size > _recvMsgContent.size()) {
        std::size_t grown = std::max(size, _recvMsgContent.size() * 2);
        grown = (grown + 1023) / 1024 * 1024;
        _recvMsgContent.resize(grown);
    }
    if (size > 0) std::memcpy(_recvMsgContent.data(), parsed.content.data(), size);
    header = parsed.header;
    sessionID.assign(parsed.sessionId);
    msgContentLen = static_cast<std::int32_t>(size);
    return true;
}

void TcpChannel::Close() {
    if (_state == ConnectionState::STOPPED) return;
    _state = ConnectionState::STOPPED;
    _streamCoDec.reset();
    _sendQueue.reset();
    // Frames handed to the socket return to the pool once the I/O thread
    // lets go of them, so no byte is reused while the kernel may still read it.
    batch_.reset();
    _currentSendPos = 0;
    _sendingOp = false;
    _receivingOp = false;
    takenIn_ = 0;
    Log::Info("Socket Shutdown");
    if (_attempt) _attempt->Cancel();
    if (watch_.joinable()) watch_.request_stop();
    _attempt.reset();
    _socket.reset();
}
