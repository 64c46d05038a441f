// The player against a game server that sends faster than a 20 fps frame loop
// takes data in: the backlog limit comes from the product settings, reading
// pauses there, and every frame still reaches the script, in order, intact.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "GameServer.h"
#include "Player.h"
#include "PlayerOptions.h"
#include "shell/app/AppFacade.h"
#include "shell/jobs/BytesAllocator.h"
#include "shell/net/ChannelSocket.h"
#include "shell/net/NetworkManager.h"
#include "testkit/LogCapture.h"
#include "testkit/TempDir.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Pushed content byte i is (i + push number - 1) & 0xFF; the script checks
// the first and last byte of each frame and that push numbers run on by one.
std::string FloodScript(std::uint16_t port, std::uint32_t contentSize) {
    return "function Main()\n"
           "  local ch = AppFacade.networkManager:CreateChannel('127.0.0.1', " + std::to_string(port) + ", 'flood')\n"
           "  ch.MaxFrameSize = 262144\n"
           "  local nextId, damaged = 1, 0\n"
           "  ch.OnRevData = function(userID, msgID, roomID, requestID, sequence, flag, apk, res, data, session, content)\n"
           "    local n = #content\n"
           "    if msgID ~= nextId or n ~= " + std::to_string(contentSize) + " or content:byte(1) ~= (msgID - 1) % 256\n"
           "       or content:byte(n) ~= (n - 1 + msgID - 1) % 256 then damaged = damaged + 1 end\n"
           "    nextId = nextId + 1\n"
           "  end\n"
           "  ch.OnDisconnect = function()\n"
           "    print(string.format('flood over: %d frames, %d damaged', nextId - 1, damaged))\n"
           "  end\n"
           "  ch:Connect()\n"
           "end\n";
}

TEST(PlayerNetFlood, ReadingPausesAtTheSettingAndEveryFrameStillArrivesInOrder) {
    constexpr std::int64_t kBacklog = 1 << 20;
    constexpr std::int64_t kRead = ChannelSocket::kReceiveBlock;
    testkit::LogCapture log;
    GameServerOptions so;
    so.echo = false;
    so.flood = true;
    so.pushSize = 262144 - 34 - 4;  // frames of the largest size the script accepts
    so.log = [](std::string_view) {};
    GameServer server(so);
    server.Start();

    testkit::TempDir package{"flood-package"}, data{"flood-data"};
    package.Write("data/lua64/battleeditormain.lua", FloodScript(server.Port(), so.pushSize));
    struct RestoreMark {  // the settings set the process-wide pool's mark
        std::int64_t was = BytesAllocator::Shared().HighWaterBytes();
        ~RestoreMark() { BytesAllocator::Shared().SetHighWaterBytes(was); }
    } restore;
    Player player(PlayerOptions::Parse({"--package", package.Path().string(), "--data", data.Path().string(),
                                        "--battle-editor", "--fps", "20", "--set",
                                        "net_receive_backlog_bytes=" + std::to_string(kBacklog), "--set",
                                        "byte_pool_high_water_bytes=2097152"}));
    ASSERT_TRUE(player.Start());
    for (const auto until = Clock::now() + 2500ms; Clock::now() < until;) ASSERT_TRUE(player.Step());

    ASSERT_NE(AppFacade::networkManager(), nullptr);
    const std::shared_ptr<TcpChannel> channel = AppFacade::networkManager()->GetChannel("flood");
    ASSERT_NE(channel, nullptr);
    ASSERT_TRUE(channel->IsConnected());
    EXPECT_EQ(channel->ReceiveBacklogBytes(), kBacklog);
    EXPECT_EQ(BytesAllocator::Shared().HighWaterBytes(), 2097152);
    EXPECT_GT(channel->ReceiveBacklogPeak(), kBacklog) << "the server never got ahead of the frame loop";
    EXPECT_LE(channel->ReceiveBacklogPeak(), kBacklog + kRead);

    server.Stop();
    const auto deadline = Clock::now() + 20s;
    while (log.Count(engine::LogType::Info, "flood over") == 0 && Clock::now() < deadline) ASSERT_TRUE(player.Step());
    int frames = -1, damaged = -1;
    for (const auto& e : log.Entries()) std::sscanf(e.message.c_str(), "flood over: %d frames, %d damaged", &frames, &damaged);
    ASSERT_GE(frames, 0) << "the script never saw the connection end";
    EXPECT_EQ(damaged, 0);
    EXPECT_GE(frames, server.FramesPushed()) << "frames the server wrote whole did not reach the script";
    EXPECT_GT(frames, 20);
    EXPECT_EQ(player.Quit(), 0);
}

}  // namespace
