/*
 * Checks how the network manager keeps its channels: one per tag, ticked by the world's frames,
 * closed by tag, all together or with the manager itself. The fixture puts the manager on a scene
 * object and starts a local echo server. Tests that need traffic run frames until a callback has
 * fired, since callbacks arrive only while frames run. The last test covers the limits that new
 * channels take from the settings.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "GameServer.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/io/Environment.h"
#include "shell/jobs/BytesAllocator.h"
#include "shell/net/NetworkManager.h"
#include "testkit/EngineFixture.h"
#include "testkit/LogCapture.h"

namespace {

using namespace std::chrono_literals;

class NetworkManagerTest : public testkit::EngineFixture {
protected:
    NetworkManagerTest() {
        GameServerOptions o;
        o.log = [](std::string_view) {};
        server = std::make_unique<GameServer>(o);
        server->Start();
        manager = world.CreateSceneObject("GameManager")->AddComponent<NetworkManager>();
        RunFrames(1);
    }

    // Frames (with a little real time between) until `done`.
    bool RunUntil(const std::function<bool()>& done) {
        // The sleep gives the socket work real time between frames, since frames alone could run
        // through before a reply arrives.
        for (int i = 0; i < 3000 && !done(); ++i) {
            RunFrames(1);
            std::this_thread::sleep_for(1ms);
        }
        // Asks once more, so a condition met in the very last frame still counts.
        return done();
    }

    std::unique_ptr<GameServer> server;
    // Not owned by the fixture; one test destroys it through the engine.
    NetworkManager* manager = nullptr;
};

}  // namespace

TEST_F(NetworkManagerTest, ChannelsAreFoundByTagAndATagIsFreeAfterClose) {
    auto a = manager->CreateChannel("127.0.0.1", 1000, "lobby");
    auto again = manager->CreateChannel("10.9.9.9", 2000, "lobby");
    // The second call's host and port are ignored, as the next two checks show.
    EXPECT_EQ(again, a);
    EXPECT_EQ(a->host, "127.0.0.1");
    EXPECT_EQ(a->port, 1000);
    auto b = manager->CreateChannel("127.0.0.1", 1001, "Lobby");  // tags are case-sensitive
    EXPECT_NE(b, a);

    manager->Connect("127.0.0.1", 1, "missing");  // nothing, no report
    manager->Close("missing");
    EXPECT_EQ(manager->Channels().size(), 2u);

    manager->Close("lobby");
    EXPECT_EQ(manager->GetChannel("lobby"), nullptr);
    auto fresh = manager->CreateChannel("127.0.0.2", 1002, "lobby");
    // `a` still keeps the closed channel alive, so its address cannot be reused and the comparison
    // proves a new object.
    EXPECT_NE(fresh, a);
    EXPECT_EQ(manager->Channels().back(), fresh);
}

TEST_F(NetworkManagerTest, TicksChannelsEveryFrameAndCallbacksMayCloseOrCreateChannels) {
    const auto port = static_cast<std::int32_t>(server->Port());
    auto first = manager->CreateChannel("127.0.0.1", port, "first");
    auto second = manager->CreateChannel("127.0.0.1", port, "second");
    int secondConnects = 0;
    std::shared_ptr<TcpChannel> created;
    // Changes the manager's list from inside its own walk: the current entry is removed and
    // another appended. The list goes from first, second to second, third, and second must still
    // be ticked.
    first->OnConnectFinish = [&](bool ok) {
        ASSERT_TRUE(ok);
        manager->Close("first");  // the channel being ticked leaves the list at once
        created = manager->CreateChannel("127.0.0.1", port, "third");
    };
    second->OnConnectFinish = [&](bool ok) { secondConnects += ok ? 1 : 0; };
    manager->Connect("127.0.0.1", port, "first");
    manager->Connect("127.0.0.1", port, "second");
    ASSERT_TRUE(RunUntil([&] { return created != nullptr && secondConnects == 1; }));
    EXPECT_EQ(first->State(), ConnectionState::STOPPED);
    ASSERT_EQ(manager->Channels().size(), 2u);
    EXPECT_EQ(manager->Channels()[0], second);
    EXPECT_EQ(manager->Channels()[1], created);

    int echoes = 0;
    second->OnRevData = [&](const FrameHeader&, std::string_view, std::span<const std::byte>) {
        ++echoes;
        manager->CloseAll();  // ends the walk; nothing breaks
    };
    // Two messages go out so that another echo may be waiting when the first one's callback closes
    // everything.
    second->Send(0, 1, 0, 0, "", 0, 0, 0, 0, 0);
    second->Send(0, 2, 0, 0, "", 0, 0, 0, 0, 0);
    ASSERT_TRUE(RunUntil([&] { return echoes > 0; }));
    EXPECT_TRUE(manager->Channels().empty());
    EXPECT_EQ(second->State(), ConnectionState::STOPPED);
    EXPECT_EQ(echoes, 1);  // the second echo went with the closed channel
}

TEST_F(NetworkManagerTest, DestroyingTheManagerClosesEveryChannel) {
    auto channel = manager->CreateChannel("127.0.0.1", server->Port(), "game");
    channel->Connect();
    // Waits for a live connection, so that STOPPED at the end can only come from the manager's
    // destruction.
    ASSERT_TRUE(RunUntil([&] { return channel->IsConnected(); }));
    engine::Destroy(manager);
    RunFrames(1);
    // The test's own shared pointer keeps the channel alive, so its state can be read after the
    // manager is gone.
    EXPECT_EQ(channel->State(), ConnectionState::STOPPED);
}

TEST_F(NetworkManagerTest, NewChannelsTakeTheirLimitsFromTheSettings) {
    // Created before the test's settings exist, so it shows the built-in defaults.
    auto plain = manager->CreateChannel("127.0.0.1", 1, "plain");
    EXPECT_EQ(plain->MaxFrameSize(), TcpStreamCoDec::kDefaultMaxFrameSize);
    EXPECT_EQ(plain->ReceiveBacklogBytes(), TcpChannel::kDefaultReceiveBacklogBytes);
    BytesAllocator& pool = BytesAllocator::Shared();
    // The pool is shared by the whole process; without restoring this mark, later tests would run
    // with the 4 MiB set below.
    const std::int64_t highWaterBefore = pool.HighWaterBytes();
    auto env = engine::Environment::ForDesktop(packageDir.Path(), dataDir.Path());
    engine::Environment::Scope scope(*env);
    env->GetSettings().Set(NetworkManager::kMaxFrameSetting, engine::Settings::Value(std::int64_t{4096}));
    env->GetSettings().Set(NetworkManager::kReceiveBacklogSetting, engine::Settings::Value(std::int64_t{65536}));
    env->GetSettings().Set(NetworkManager::kPoolHighWaterSetting, engine::Settings::Value(std::int64_t{1 << 22}));
    auto small = manager->CreateChannel("127.0.0.1", 1, "small");
    EXPECT_EQ(small->MaxFrameSize(), 4096);
    EXPECT_EQ(small->ReceiveBacklogBytes(), 65536);
    // Unlike the two channel limits, this setting reaches the shared pool, and it is in force once
    // a channel has been created.
    EXPECT_EQ(pool.HighWaterBytes(), 1 << 22);
    pool.SetHighWaterBytes(highWaterBefore);

    testkit::LogCapture log;
    // A negative setting is reported and replaced by the default, while the same mistake made
    // directly through the setter throws.
    env->GetSettings().Set(NetworkManager::kReceiveBacklogSetting, engine::Settings::Value(std::int64_t{-1}));
    EXPECT_EQ(manager->CreateChannel("127.0.0.1", 1, "negative")->ReceiveBacklogBytes(),
              TcpChannel::kDefaultReceiveBacklogBytes);
    EXPECT_EQ(log.Count(engine::LogType::Warning, "net_receive_backlog_bytes: -1 is negative"), 1);
    EXPECT_THROW(small->SetReceiveBacklogBytes(-5), std::invalid_argument);
    // Restored a second time because the setting still holds 4 MiB and the channel created above
    // may have applied it again.
    pool.SetHighWaterBytes(highWaterBefore);
}
