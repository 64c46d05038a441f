#include <gtest/gtest.h>

#include <asio/ip/tcp.hpp>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "GameServer.h"
#include "shell/jobs/BytesAllocator.h"
#include "shell/net/ChannelSocket.h"
#include "shell/net/TcpChannel.h"
#include "engine/io/Environment.h"
#include "engine/io/Settings.h"
#include "engine/net/Reachability.h"
#include "testkit/LogCapture.h"
#include "testkit/TempDir.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Bytes = std::vector<std::byte>;

struct Received {
    FrameHeader header;
    std::string session;
    Bytes content;
};

bool HasIpv6Loopback() {
    asio::io_context io;
    asio::ip::tcp::acceptor a(io);
    std::error_code ec;
    a.open(asio::ip::tcp::v6(), ec);
    if (!ec) a.bind({asio::ip::make_address("::1"), 0}, ec);
    return !ec;
}

std::string PickedForLocalhost() {
    asio::io_context io;
    asio::ip::tcp::resolver resolver(io);
    std::vector<asio::ip::address> addresses;
    for (const auto& r : resolver.resolve("localhost", "")) addresses.push_back(r.endpoint().address());
    return TcpChannel::GetTrueIp(addresses).value().to_string();
}

Bytes Text(std::string_view s) {
    Bytes b(s.size());
    if (!s.empty()) std::memcpy(b.data(), s.data(), s.size());
    return b;
}

// A channel with its callbacks recorded, and a server to talk to.
class ChannelTest : public ::testing::Test {
protected:
    void StartServer(GameServerOptions options) {
        options.log = [](std::string_view) {};
        server = std::make_unique<GameServer>(std::move(options));
        server->Start();
    }

    void MakeChannel(const std::string& host = "127.0.0.1") {
        channel = std::make_unique<TcpChannel>(host, server->Port(), "game");
        channel->OnConnectFinish = [this](bool ok) { connects.push_back(ok); };
        channel->OnDisconnect = [this] { ++disconnects; };
        channel->OnRevData = [this](const FrameHeader& h, std::string_view s, std::span<const std::byte> d) {
            received.push_back({h, std::string(s), Bytes(d.begin(), d.end())});
            ++deliveriesThisTick;
        };
    }

    // Ticks the channel (about 1 ms apart) until `done` or the time is up.
    bool TickUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 5s) {
        const auto end = Clock::now() + limit;
        while (!done()) {
            if (Clock::now() > end) return false;
            deliveriesThisTick = 0;
            channel->Tick(1.0f / 60);
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }

    void ConnectAndWait() {
        channel->Connect();
        ASSERT_TRUE(TickUntil([&] { return !connects.empty(); }));
        ASSERT_EQ(connects, std::vector<bool>{true});
    }

    void SendText(std::int32_t msgId, std::string_view content) {
        const Bytes data = Text(content);
        channel->Send(1, msgId, 0, 0, "sid", 0, 0, 0, 0, 0, data);
    }

    testkit::LogCapture log;
    std::unique_ptr<GameServer> server;
    std::unique_ptr<TcpChannel> channel;
    std::vector<bool> connects;
    int disconnects = 0;
    int deliveriesThisTick = 0;
    std::vector<Received> received;
};

}  // namespace

TEST(TcpChannelStatic, GetTrueIpPrefersTheLastIpv6ElseTheFirstIpv4) {
    auto a = [](const char* s) { return asio::ip::make_address(s); };
    struct Case {
        std::vector<asio::ip::address> entry;
        std::optional<asio::ip::address> expected;
    };
    const std::vector<Case> cases = {
        {{a("10.0.0.1"), a("10.0.0.2")}, a("10.0.0.1")},
        {{a("10.0.0.1"), a("fe80::1"), a("10.0.0.2"), a("fe80::2")}, a("fe80::2")},
        {{a("fe80::1"), a("10.0.0.2")}, a("fe80::1")},
        {{}, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(TcpChannel::GetTrueIp(c.entry), c.expected);
}

TEST_F(ChannelTest, EchoesEveryFieldOverBothLoopbacksWithFramesSentWhileConnecting) {
    const bool v6 = HasIpv6Loopback();
    for (const char* host : {"127.0.0.1", "::1", "localhost"}) {
        SCOPED_TRACE(host);
        if (std::string(host) == "::1" && !v6) continue;
        received.clear();
        connects.clear();
        log.Clear();
        GameServerOptions o;
        o.host = host;
        if (std::string(host) == "localhost") o.host = PickedForLocalhost();  // where a name leads
        StartServer(o);
        MakeChannel(host);
        channel->Connect();
        channel->Connect();  // ignored: already connecting
        EXPECT_EQ(channel->State(), ConnectionState::CONNECTING);
        // Sent before the connection is up: written first, in order.
        channel->Send(-7, 42, 3, 99, "s\xC3\xA9ssion", 0xFE, 12, 100, 200, 300, Text("first"));
        SendText(43, "");
        ASSERT_TRUE(TickUntil([&] { return received.size() == 2; }));
        EXPECT_TRUE(channel->IsConnected());
        EXPECT_EQ(connects, std::vector<bool>{true});
        const FrameHeader expected{-7, 42, 3, 99, 12, 0xFE, 100, 200, 300};
        EXPECT_EQ(received[0].header, expected);
        EXPECT_EQ(received[0].session, "s\xC3\xA9ssion");
        EXPECT_EQ(received[0].content, Text("first"));
        EXPECT_EQ(received[1].header.MsgID, 43);
        EXPECT_TRUE(received[1].content.empty());
        EXPECT_EQ(log.Count(engine::LogType::Info, "socket begin connect"), 1);
        EXPECT_EQ(log.Count(engine::LogType::Info, "socket connect finsh"), 1);

        channel->Close();
        EXPECT_EQ(channel->State(), ConnectionState::STOPPED);
        EXPECT_EQ(log.Count(engine::LogType::Info, "Socket Shutdown"), 1);
        channel->Close();  // nothing more
        EXPECT_EQ(log.Count(engine::LogType::Info, "Socket Shutdown"), 1);
        EXPECT_EQ(disconnects, 0);
        channel.reset();
        server.reset();
    }
}

TEST_F(ChannelTest, SendWhileStoppedGivesTheChunkBackAndBadPortsAreRefused) {
    StartServer({});
    MakeChannel();
    BytesAllocator& pool = BytesAllocator::Shared();
    SendText(1, "warm");  // make sure an array with room exists
    const auto slices = pool.FreeSlices().size();
    const auto allocated = BytesAllocator::AllocBytesNum();
    SendText(1, "dropped");
    EXPECT_EQ(pool.FreeSlices().size(), slices);
    EXPECT_EQ(BytesAllocator::AllocBytesNum(), allocated);
    EXPECT_EQ(channel->QueuedFrames(), 0u);
    EXPECT_THROW(channel->Connect("127.0.0.1", 70000), std::invalid_argument);
    EXPECT_EQ(channel->State(), ConnectionState::STOPPED);
    EXPECT_EQ(server->Accepted(), 0);
}

TEST_F(ChannelTest, ARefusedConnectionIsReportedAfterTheFiveSecondTimeOut) {
    GameServerOptions o;
    o.refuse = true;
    StartServer(o);
    MakeChannel();
    const auto start = Clock::now();
    channel->Connect();
    ASSERT_TRUE(TickUntil([&] { return !connects.empty(); }, 8s));
    const auto waited = Clock::now() - start;
    EXPECT_GE(waited, 4900ms);
    EXPECT_LE(waited, 6500ms);
    EXPECT_EQ(connects, std::vector<bool>{false});
    EXPECT_EQ(log.Count(engine::LogType::Info, "Tcp Connect Failed "), 1);
    EXPECT_FALSE(channel->IsConnected());
    EXPECT_EQ(channel->State(), ConnectionState::CONNECTING);
    channel->Close();
    EXPECT_EQ(channel->State(), ConnectionState::STOPPED);
}

// No network: the server never hears of the attempt, which fails like one
// that got no answer.
TEST_F(ChannelTest, WithoutANetworkNothingIsDialledAndTheAttemptFailsAtItsTimeOut) {
    testkit::TempDir package{"tcp-package"}, data{"tcp-data"};
    auto env = engine::Environment::ForDesktop(package.Path(), data.Path());
    env->GetSettings().Set(std::string(engine::Reachability::kSettingKey), "none");
    engine::Environment::Scope scope(*env);
    std::vector<std::string> serverLog;
    std::mutex mutex;
    GameServerOptions o;
    o.log = [&](std::string_view line) {
        std::lock_guard lock(mutex);
        serverLog.emplace_back(line);
    };
    server = std::make_unique<GameServer>(std::move(o));
    server->Start();
    MakeChannel();
    const auto start = Clock::now();
    channel->Connect();
    ASSERT_TRUE(TickUntil([&] { return !connects.empty(); }, 8s));
    EXPECT_GE(Clock::now() - start, 4900ms);
    EXPECT_EQ(connects, std::vector<bool>{false});
    EXPECT_EQ(log.Count(engine::LogType::Warning, "Tcp Connect: the device reports no network"), 1);
    channel->Close();
    std::lock_guard lock(mutex);
    for (const auto& line : serverLog) EXPECT_EQ(line.find("accepted"), std::string::npos) << line;
}

TEST_F(ChannelTest, ServerFaultsCloseTheChannelAndCallOnDisconnectOnce) {
    struct Case {
        const char* name;
        void (*configure)(GameServerOptions&);
        const char* line;
        std::size_t delivered;  // messages that were whole before the fault
    };
    const std::vector<Case> cases = {
        {"orderly close after one echo", [](GameServerOptions& o) { o.closeAfter = 1; },
         "Server Active Close Connection", 1},
        {"close in the middle of a frame", [](GameServerOptions& o) { o.closeMidFrame = true; },
         "Server Active Close Connection", 0},
        {"malformed length", [](GameServerOptions& o) { o.malformedLength = true; },
         "Tcp Protocol Error: frame length 10 is below the header size 34", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        received.clear();
        connects.clear();
        disconnects = 0;
        log.Clear();
        GameServerOptions o;
        c.configure(o);
        StartServer(o);
        MakeChannel();
        ConnectAndWait();
        SendText(5, "hello");
        ASSERT_TRUE(TickUntil([&] { return disconnects > 0; }));
        for (int i = 0; i < 20; ++i) channel->Tick(0);  // late records change nothing
        EXPECT_EQ(disconnects, 1);
        EXPECT_EQ(channel->State(), ConnectionState::STOPPED);
        EXPECT_EQ(log.Count(engine::LogType::Info, c.line), 1);
        EXPECT_EQ(received.size(), c.delivered);
        channel.reset();
        server.reset();
    }
    EXPECT_EQ(BytesAllocator::Shared().CheckInvariants(), "");
}

TEST_F(ChannelTest, TwoMessagesInOneBlockArriveInOneTickInOrder) {
    GameServerOptions o;
    o.burstBytes = 2 * (38 + 4 + 16);  // two pushed frames, written at once
    o.pushSize = 16;
    o.echo = false;
    StartServer(o);
    MakeChannel();
    ConnectAndWait();  // the connecting tick also armed the receive
    for (int i = 0; i < 2000 && server->WritesDone() < 1; ++i) std::this_thread::sleep_for(1ms);
    std::this_thread::sleep_for(100ms);  // the I/O thread reads and posts meanwhile
    EXPECT_TRUE(received.empty());
    deliveriesThisTick = 0;
    channel->Tick(0);
    EXPECT_EQ(deliveriesThisTick, 2);
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].header.MsgID, 1);
    EXPECT_EQ(received[1].header.MsgID, 2);

    // Without a receiver the messages are consumed and dropped.
    channel->OnRevData = nullptr;
    SendText(1, "x");
    TickUntil([] { return false; }, 100ms);
    EXPECT_EQ(received.size(), 2u);
}

TEST_F(ChannelTest, APartialSendContinuesAndItsChunkReturnsOnlyWhenAllIsWritten) {
    // More than any socket buffers hold, in frames the channel accepts back.
    std::vector<Bytes> sent;
    for (int f = 0; f < 6; ++f) {
        Bytes big(8 << 20);
        for (std::size_t i = 0; i < big.size(); ++i) big[i] = std::byte((i * 31 + static_cast<std::size_t>(f)) % 253);
        sent.push_back(std::move(big));
    }
    GameServerOptions o;
    o.readDelayMs = 2000;  // the server reads nothing at first, so the kernel takes only part
    StartServer(o);
    MakeChannel();
    ConnectAndWait();
    for (int f = 0; f < 6; ++f) channel->Send(1, f, 0, 0, "", 0, 0, 0, 0, 0, sent[static_cast<std::size_t>(f)]);
    SendText(6, "after");
    TickUntil([] { return false; }, 200ms);
    EXPECT_GE(channel->FramesInFlight(), 1u);  // not all written yet: the chunks are still held
    ASSERT_TRUE(TickUntil([&] { return received.size() == 7; }, 30s));
    EXPECT_EQ(channel->FramesInFlight(), 0u);
    for (int f = 0; f < 6; ++f) {
        EXPECT_EQ(received[static_cast<std::size_t>(f)].header.MsgID, f);
        EXPECT_TRUE(received[static_cast<std::size_t>(f)].content == sent[static_cast<std::size_t>(f)]) << "frame " << f;
    }
    EXPECT_EQ(received[6].content, Text("after"));
    EXPECT_EQ(server->FramesReceived(), 7);
}

TEST_F(ChannelTest, LateCompletionsOfAClosedSocketHaveNoEffect) {
    GameServerOptions o;
    o.pushIntervalMs = 1;
    o.pushSize = 32;
    StartServer(o);
    MakeChannel();
    ConnectAndWait();
    ASSERT_TRUE(TickUntil([&] { return received.size() >= 5; }));
    std::this_thread::sleep_for(50ms);  // data of connection 1 piles up unread
    channel->Close();
    received.clear();
    connects.clear();
    channel->Connect();
    ASSERT_TRUE(TickUntil([&] { return received.size() >= 5; }));
    EXPECT_EQ(connects, std::vector<bool>{true});
    for (const Received& r : received) ASSERT_EQ(r.header.UserID, 2);  // only the new connection's pushes
    EXPECT_EQ(disconnects, 0);
}

TEST_F(ChannelTest, AConnectCompletingAfterCloseNeverConnects) {
    GameServerOptions o;
    o.silent = true;
    StartServer(o);
    MakeChannel();
    channel->Connect();
    channel->Close();  // before the completion is seen
    TickUntil([] { return false; }, 300ms);
    EXPECT_TRUE(connects.empty());
    EXPECT_EQ(channel->State(), ConnectionState::STOPPED);
    SendText(1, "dropped");
    EXPECT_EQ(channel->QueuedFrames(), 0u);
}

TEST_F(ChannelTest, SteadyEchoTrafficAllocatesNothingNew) {
    StartServer({});
    MakeChannel();
    ConnectAndWait();
    const std::size_t sizes[] = {10, 100, 1000, 3000, 40};
    constexpr int kWindow = 16;
    auto echo = [&](int count) {
        received.clear();
        int sent = 0;
        return TickUntil([&] {
            while (sent < count && sent - static_cast<int>(received.size()) < kWindow) {
                channel->Send(0, sent, 0, 0, "steady", 0, 0, 0, 0, 0, Bytes(sizes[sent % 5]));
                ++sent;
            }
            return static_cast<int>(received.size()) == count;
        }, 60s);
    };
    // Warm-up: one message longer than any later block plus a partial
    // frame, so the split buffer has grown as far as it ever will; then the
    // worst case of a main thread that stalls while a whole window of
    // echoes piles up in received blocks.
    received.clear();
    channel->Send(0, -1, 0, 0, "steady", 0, 0, 0, 0, 0, Bytes(40000));
    ASSERT_TRUE(TickUntil([&] { return received.size() == 1; }));
    for (int stall = 0; stall < 3; ++stall) {
        received.clear();
        for (int i = 0; i < kWindow; ++i) channel->Send(0, i, 0, 0, "steady", 0, 0, 0, 0, 0, Bytes(sizes[i % 5]));
        channel->Tick(0);
        std::this_thread::sleep_for(50ms);
        ASSERT_TRUE(TickUntil([&] { return received.size() == kWindow; }));
    }
    ASSERT_TRUE(echo(3000));
    const auto allocated = BytesAllocator::AllocBytesNum();
    ASSERT_TRUE(echo(10000));
    EXPECT_EQ(BytesAllocator::AllocBytesNum(), allocated);
    for (int i = 0; i < 10000; i += 997) EXPECT_EQ(received[static_cast<std::size_t>(i)].content.size(), sizes[i % 5]);
}

TEST_F(ChannelTest, AnAttemptThatTimedOutIsClosedAndNeverConnects) {
    GameServerOptions o;
    o.acceptDelayMs = 5300;  // backlog of one, accepting only after the time-out
    StartServer(o);
    asio::io_context io;
    asio::ip::tcp::socket filler(io);  // takes the only backlog place
    filler.connect({asio::ip::make_address("127.0.0.1"), server->Port()});
    MakeChannel();
    channel->Connect();  // its SYN waits unanswered
    ASSERT_TRUE(TickUntil([&] { return !connects.empty(); }, 8s));
    EXPECT_EQ(connects, std::vector<bool>{false});
    // Once accepting starts, a retried SYN of a socket left open would be
    // taken within a few seconds and connect it; the watch closed it instead.
    TickUntil([] { return false; }, 3500ms);
    EXPECT_EQ(server->Accepted(), 1);
    EXPECT_EQ(connects, std::vector<bool>{false});
    EXPECT_EQ(channel->State(), ConnectionState::CONNECTING);
    EXPECT_EQ(log.Count(engine::LogType::Info, "socket connect finsh"), 0);
}

namespace {

std::int64_t ResidentBytes() {
    std::ifstream statm("/proc/self/statm");
    std::int64_t size = 0, resident = 0;
    statm >> size >> resident;
    return resident * ::sysconf(_SC_PAGESIZE);
}

}  // namespace

// A server that sends frames of the largest size the channel accepts, nonstop,
// while the frame loop runs at 20 fps: reading pauses at the backlog limit,
// memory stays bounded, every frame still arrives in order once the loop
// catches up, and afterwards the pool gives its arrays back.
TEST_F(ChannelTest, AFloodingServerIsHeldAtTheReceiveBacklogLimit) {
    constexpr std::int64_t kFrame = 256 << 10;  // bytes after the length field
    constexpr std::int64_t kBacklog = 1 << 20;
    constexpr std::int64_t kHighWater = 1 << 20;  // below what the flood makes the pool hold
    constexpr std::int64_t kRead = ChannelSocket::kReceiveBlock;
    BytesAllocator& pool = BytesAllocator::Shared();
    struct RestoreMark {
        BytesAllocator& pool;
        std::int64_t was;
        ~RestoreMark() { pool.SetHighWaterBytes(was); }
    } restore{pool, pool.HighWaterBytes()};
    pool.SetHighWaterBytes(kHighWater);
    const std::int64_t heldBefore = pool.HeldBytes();
    const std::int64_t inUseBefore = heldBefore - pool.FreeBytes();
    const std::int64_t releasedBefore = pool.AllocatedBytes() - pool.HeldBytes();

    GameServerOptions o;
    o.echo = false;
    o.flood = true;
    o.pushSize = static_cast<std::uint32_t>(kFrame - 34 - 4);  // session id "push"
    StartServer(o);
    MakeChannel();
    channel->SetMaxFrameSize(kFrame);
    channel->SetReceiveBacklogBytes(kBacklog);
    std::int32_t next = 1;
    bool intact = true;
    channel->OnRevData = [&](const FrameHeader& h, std::string_view, std::span<const std::byte> d) {
        // Pushed content byte i is (i + push number - 1) & 0xFF.
        const auto first = static_cast<std::byte>(h.MsgID - 1);
        const auto last = static_cast<std::byte>(static_cast<std::size_t>(h.MsgID - 1) + d.size() - 1);
        if (h.MsgID != next || d.size() != o.pushSize || d.front() != first || d.back() != last) intact = false;
        ++next;
    };
    const std::int64_t residentBefore = ResidentBytes();
    ConnectAndWait();

    std::int64_t heldPeak = 0, residentPeak = 0;
    // Sixty ticks, and more while the server has not yet got ahead of the loop
    // (a slow sanitizer build on a busy machine can take a while).
    for (int tick = 0; tick < 60 || (channel->ReceiveBacklogPeak() <= kBacklog && tick < 600); ++tick) {
        std::this_thread::sleep_for(50ms);
        heldPeak = std::max(heldPeak, pool.HeldBytes());  // the blocks read meanwhile
        channel->Tick(0.05f);
        heldPeak = std::max(heldPeak, pool.HeldBytes());
        residentPeak = std::max(residentPeak, ResidentBytes());
    }
    ASSERT_TRUE(channel->IsConnected());
    EXPECT_GT(channel->ReceiveBacklogPeak(), kBacklog) << "the server never got ahead of the loop";
    EXPECT_LE(channel->ReceiveBacklogPeak(), kBacklog + kRead);
    // On top of what the pool held before, the channel holds at most: the
    // backlog's blocks in chunks of up to twice their size, the frames cut
    // from them in one tick, the split buffer (up to twice a frame), plus what
    // the pool keeps free.
    const std::int64_t heldBound =
        heldBefore + 2 * (kBacklog + kRead) + (kBacklog + kRead + kFrame) + 3 * kFrame + kHighWater;
    EXPECT_LE(heldPeak, heldBound);
    // Coarse: unchecked, it grew by about 1 GB/s; here the server's own
    // buffers and, in sanitizer builds, the quarantine of freed memory
    // (256 MiB) come on top of what the channel holds.
    EXPECT_LT(residentPeak - residentBefore, std::int64_t{512} << 20);

    server->Stop();
    ASSERT_TRUE(TickUntil([&] { return disconnects == 1; }, 20s));
    EXPECT_TRUE(intact) << "frame " << next << " came out of order or damaged";
    EXPECT_GE(next - 1, server->FramesPushed()) << "frames the server wrote whole were lost";
    EXPECT_GT(server->FramesPushed(), 60) << "hardly any flood";

    EXPECT_EQ(pool.HeldBytes() - pool.FreeBytes(), inUseBefore) << "the channel still holds chunks";
    EXPECT_LE(pool.HeldBytes(), inUseBefore + kHighWater);
    EXPECT_GT(pool.AllocatedBytes() - pool.HeldBytes(), releasedBefore) << "no array went back";
    EXPECT_EQ(pool.CheckInvariants(), "");
    std::printf("flood: %d frames, backlog peak %lld, pool peak %lld (bound %lld), RSS +%lld MiB\n", next - 1,
                static_cast<long long>(channel->ReceiveBacklogPeak()), static_cast<long long>(heldPeak),
                static_cast<long long>(heldBound), static_cast<long long>((residentPeak - residentBefore) >> 20));
}
