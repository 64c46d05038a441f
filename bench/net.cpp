// Networking measured against plain baselines in the same run:
// - codec decode of 100-byte frames against memcpy of the same bytes;
// - a 10 MiB burst pushed by the dev game server, delivered to OnRevData
//   while the channel is ticked at 60 frames per second (target < 0.5 s);
// - 1,000 frames queued in one frame, all on the wire by the end of the next;
// - messages echoed per second through TcpChannel against a plain asio client
//   writing one frame per loop step (target >= 0.7x), ping-pong and with 64
//   messages in flight;
// - round-trip latency median at 60 frames per second and unthrottled.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <asio.hpp>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "GameServer.h"
#include "engine/core/Log.h"
#include "shell/net/FrameLayout.h"
#include "shell/net/TcpChannel.h"
#include "shell/net/TcpStreamCoDec.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
constexpr auto kFrame = std::chrono::nanoseconds(1'000'000'000 / 60);

std::vector<std::byte> FrameStream(std::size_t frameSize, std::size_t totalBytes) {
    std::vector<std::byte> stream;
    const std::vector<std::byte> content(frameSize - FrameLayout::kMinFrameSize, std::byte{0x5A});
    while (stream.size() + frameSize <= totalBytes) {
        OwnedChunk f = FrameLayout::Compose({}, "", content);
        stream.insert(stream.end(), f.Span().begin(), f.Span().end());
    }
    return stream;
}

void BM_CodecDecode100ByteFrames(benchmark::State& state) {
    const auto stream = FrameStream(100, 1 << 16);
    TcpStreamCoDec codec;
    for (auto _ : state) {
        for (std::size_t at = 0; at < stream.size(); at += 1024) {
            codec.Decode(std::span(stream).subspan(at, std::min<std::size_t>(1024, stream.size() - at)));
            while (auto body = codec.GetReceivedObject()) benchmark::DoNotOptimize(body->Data());
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stream.size()));
}
BENCHMARK(BM_CodecDecode100ByteFrames);

void BM_MemcpySameBytes(benchmark::State& state) {
    const auto stream = FrameStream(100, 1 << 16);
    std::vector<std::byte> target(1024);
    for (auto _ : state) {
        for (std::size_t at = 0; at < stream.size(); at += 1024) {
            const std::size_t n = std::min<std::size_t>(1024, stream.size() - at);
            std::memcpy(target.data(), stream.data() + at, n);
            benchmark::ClobberMemory();
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stream.size()));
}
BENCHMARK(BM_MemcpySameBytes);

GameServerOptions Quiet(GameServerOptions o = {}) {
    o.log = [](std::string_view) {};
    return o;
}

// Ticks at 60 frames per second until done() or the limit; returns the frames ticked.
int TickAt60(TcpChannel& channel, const std::function<bool()>& done, std::chrono::seconds limit = 10s) {
    int frames = 0;
    const auto start = Clock::now();
    auto next = start;
    while (!done() && Clock::now() - start < limit) {
        channel.Tick(1.0f / 60);
        ++frames;
        next += kFrame;
        std::this_thread::sleep_until(next);
    }
    return frames;
}

void BM_Burst10MiBAt60Fps(benchmark::State& state) {
    engine::Log::SetConsoleEnabled(false);
    for (auto _ : state) {
        GameServerOptions o;
        o.burstBytes = 10u << 20;
        o.pushSize = 1024;
        o.echo = false;
        GameServer server(Quiet(o));
        server.Start();
        const std::int64_t perFrame = 38 + 4 + 1024;  // pushed frames carry the session id "push"
        const std::int64_t frames = static_cast<std::int64_t>((o.burstBytes + perFrame - 1) / perFrame);
        std::int64_t delivered = 0;
        TcpChannel channel("127.0.0.1", server.Port(), "burst");
        channel.OnRevData = [&](const FrameHeader&, std::string_view, std::span<const std::byte>) { ++delivered; };
        const auto start = Clock::now();
        channel.Connect();
        const int ticks = TickAt60(channel, [&] { return delivered >= frames; });
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);
        state.counters["delivered_frames"] = static_cast<double>(delivered);
        state.counters["ticks"] = ticks;
        state.counters["seconds"] = seconds;
        state.counters["under_0.5s"] = seconds < 0.5 ? 1 : 0;
    }
}
BENCHMARK(BM_Burst10MiBAt60Fps)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_1000FramesQueuedInOneFrame(benchmark::State& state) {
    engine::Log::SetConsoleEnabled(false);
    GameServerOptions o;
    o.echo = false;
    GameServer server(Quiet(o));
    server.Start();
    TcpChannel channel("127.0.0.1", server.Port(), "queue");
    bool up = false;
    channel.OnConnectFinish = [&](bool ok) { up = ok; };
    channel.Connect();
    TickAt60(channel, [&] { return up; });
    const std::vector<std::byte> content(62);  // 100-byte frames
    std::int64_t expected = server.BytesReceived();
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) channel.Send(0, i, 0, 0, "", 0, 0, 0, 0, 0, content);
        expected += 1000 * 100;
        // The next frame: one tick, then the rest of the frame's time.
        const auto frameStart = Clock::now();
        channel.Tick(1.0f / 60);
        while (server.BytesReceived() < expected && Clock::now() - frameStart < kFrame) std::this_thread::yield();
        const auto onWire = Clock::now() - frameStart;
        state.SetIterationTime(std::chrono::duration<double>(onWire).count());
        state.counters["by_end_of_next_frame"] = server.BytesReceived() >= expected ? 1 : 0;
        while (server.BytesReceived() < expected) std::this_thread::sleep_for(1ms);
        channel.Tick(0);  // takes the send completion
    }
}
BENCHMARK(BM_1000FramesQueuedInOneFrame)->UseManualTime()->Iterations(20)->Unit(benchmark::kMicrosecond);

// Echoes through the channel, ticked as fast as the loop goes.
void BM_EchoTcpChannel(benchmark::State& state) {
    engine::Log::SetConsoleEnabled(false);
    const auto window = static_cast<std::int64_t>(state.range(0));
    GameServer server(Quiet());
    server.Start();
    TcpChannel channel("127.0.0.1", server.Port(), "echo");
    std::int64_t received = 0;
    bool up = false;
    channel.OnConnectFinish = [&](bool ok) { up = ok; };
    channel.OnRevData = [&](const FrameHeader&, std::string_view, std::span<const std::byte>) { ++received; };
    channel.Connect();
    while (!up) channel.Tick(0);
    const std::vector<std::byte> content(62);
    std::int64_t sent = 0;
    for (auto _ : state) {
        while (sent - received >= window) channel.Tick(0);
        channel.Send(0, 1, 0, 0, "", 0, 0, 0, 0, 0, content);
        ++sent;
        channel.Tick(0);
    }
    while (received < sent) channel.Tick(0);
    state.SetItemsProcessed(sent);
}
BENCHMARK(BM_EchoTcpChannel)->Arg(1)->Arg(64)->UseRealTime();

// The baseline: a plain asio client, one blocking write per frame per loop
// step, reading echoes as they come.
void BM_EchoPlainAsio(benchmark::State& state) {
    const auto window = static_cast<std::int64_t>(state.range(0));
    GameServer server(Quiet());
    server.Start();
    asio::io_context io;
    asio::ip::tcp::socket socket(io);
    socket.connect({asio::ip::make_address("127.0.0.1"), server.Port()});
    socket.set_option(asio::ip::tcp::no_delay(true));
    const auto frame = GameServer::MakeFrame(0, 1, "", std::vector<std::uint8_t>(62));
    std::vector<std::uint8_t> in(1 << 16);
    std::size_t buffered = 0;
    std::int64_t sent = 0, received = 0;
    auto readSome = [&] {
        buffered += socket.read_some(asio::buffer(in.data() + buffered, in.size() - buffered));
        std::size_t at = 0;
        while (buffered - at >= 4) {
            const std::uint32_t len = (std::uint32_t{in[at]} << 24) | (std::uint32_t{in[at + 1]} << 16) |
                                      (std::uint32_t{in[at + 2]} << 8) | in[at + 3];
            if (buffered - at < len + 4) break;
            at += len + 4;
            ++received;
        }
        std::memmove(in.data(), in.data() + at, buffered - at);
        buffered -= at;
    };
    for (auto _ : state) {
        while (sent - received >= window) readSome();
        asio::write(socket, asio::buffer(frame));
        ++sent;
        if (socket.available() > 0) readSome();
    }
    while (received < sent) readSome();
    state.SetItemsProcessed(sent);
}
BENCHMARK(BM_EchoPlainAsio)->Arg(1)->Arg(64)->UseRealTime();

// Round trip from Send to OnRevData: at 60 frames per second (bounded by the
// frame time) and with the channel ticked without pause.
void BM_RoundTripMedian(benchmark::State& state) {
    engine::Log::SetConsoleEnabled(false);
    const bool paced = state.range(0) == 1;
    GameServer server(Quiet());
    server.Start();
    TcpChannel channel("127.0.0.1", server.Port(), "rtt");
    bool up = false, back = false;
    channel.OnConnectFinish = [&](bool ok) { up = ok; };
    channel.OnRevData = [&](const FrameHeader&, std::string_view, std::span<const std::byte>) { back = true; };
    channel.Connect();
    while (!up) channel.Tick(0);
    std::vector<double> samples;
    for (auto _ : state) {
        back = false;
        const auto start = Clock::now();
        channel.Send(0, 1, 0, 0, "", 0, 0, 0, 0, 0);
        auto next = start;
        while (!back) {
            channel.Tick(1.0f / 60);
            if (paced && !back) {
                next += kFrame;
                std::this_thread::sleep_until(next);
            }
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        samples.push_back(seconds);
        state.SetIterationTime(seconds);
    }
    std::sort(samples.begin(), samples.end());
    state.counters["median_ms"] = samples[samples.size() / 2] * 1000.0;
}
BENCHMARK(BM_RoundTripMedian)->Arg(1)->Iterations(30)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RoundTripMedian)->Arg(0)->Iterations(2000)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
