/*
 * Runs Lua scripts against the network binders, with a real game server on the other end. The
 * fixture starts the server, binds the classes into a fresh Lua state and publishes the port as
 * the global PORT. The first two tests use a channel directly, which receives nothing unless it is
 * ticked; the third reaches channels through a NetworkManager whose world is stepped instead. Most
 * checks are Lua asserts inside the scripts.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "GameServer.h"
#include "bind/BinderRegistry.h"
#include "bind/LuaState.h"
#include "bind/Stack.h"
#include "engine/core/Clock.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "shell/net/NetworkManager.h"
#include "testkit/LogCapture.h"
#include "shell/net/NetBindings.h"

namespace {

using namespace std::chrono_literals;

// Members are destroyed in reverse order: the Lua state goes first, then the server, and the log
// capture last.
class NetBindingsTest : public ::testing::Test {
protected:
    NetBindingsTest() {
        GameServerOptions o;
        o.transform = GameServerOptions::Transform::Reverse;
        o.log = [](std::string_view) {};
        server = std::make_unique<GameServer>(o);
        // Start comes before Port is read, and the binders are in place before any test script
        // runs.
        server->Start();
        bindings::BinderRegistry reg;
        AddNetBinders(reg);
        reg.BindAll(state.L());
        state.DoString("PORT = " + std::to_string(server->Port()));
    }

    // Ticks the script's channel until the global `done` is true.
    bool TickUntilDone() {
        // Relies on the script having set the global `channel`. The rounds sleep 1 ms each, so a
        // missing reply fails after a little over 3 seconds instead of hanging.
        for (int i = 0; i < 3000; ++i) {
            state.DoString("channel:Tick(0)");
            if (state["done"].As<bool>()) return true;
            std::this_thread::sleep_for(1ms);
        }
        return false;
    }

    testkit::LogCapture log;
    std::unique_ptr<GameServer> server;
    bindings::LuaState state;
};

}  // namespace

TEST_F(NetBindingsTest, ScriptsConnectSendAndReceiveExactBytes) {
    // Send and OnRevData order their arguments differently: Send takes session, flag, sequence
    // after requestID, the callback gets sequence, flag and has the session near the end. Hence
    // 200, 11 goes out and 11, 200 is expected back. The message is sent right after Connect,
    // before any tick has reported the connection.
    state.DoString(R"(
        done = false
        events = {}
        channel = TcpChannel.New("127.0.0.1", PORT, "game")
        channel.OnConnectFinish = function(ok) events[#events + 1] = "connect " .. tostring(ok) end
        channel.OnDisconnect = function() events[#events + 1] = "disconnect" end
        channel.OnRevData = function(userID, msgID, roomID, requestID, sequence, flag, apk, res, data, session, content)
            got = { userID, msgID, roomID, requestID, sequence, flag, apk, res, data, session, content }
            done = true
        end
        assert(channel.OnRevData ~= nil)
        channel:Connect()
        channel:Send(7, 8, 9, 10, "sess", 200, 11, 12, 13, 14, "a\0b\255")
    )");
    ASSERT_TRUE(TickUntilDone());
    state.DoString(R"(
        assert(channel.IsConnected)
        assert(table.concat(events, ",") == "connect true", table.concat(events, ","))
        local expect = { 7, 8, 9, 10, 11, 200, 12, 13, 14 }
        for i = 1, 9 do assert(got[i] == expect[i], "field " .. i .. " is " .. tostring(got[i])) end
        assert(got[10] == "sess")
        assert(got[11] == "\255b\0a" and #got[11] == 4, "content reversed, NUL kept")
        assert(channel.tag == "game" and channel.port == PORT and channel.host == "127.0.0.1")
        channel:Close()
        assert(not channel.IsConnected)
    )");
}

TEST_F(NetBindingsTest, ReceiveWithoutMessagesAndHexDumpsFromScripts) {
    // An idle Receive still returns its full row of values, with false and empty defaults, so
    // scripts can unpack it without a check. A zero line width must surface as a Lua error that
    // pcall can catch.
    state.DoString(R"(
        local channel = TcpChannel.New("127.0.0.1", PORT, "idle")
        local ok, userID, msgID, roomID, requestID, sequence, flag, apk, res, data, session, length, content = channel:Receive()
        assert(ok == false and userID == 0 and data == 0 and session == "" and length == 0 and content == "")
        assert(Binutils.HexDump("AB", 16):sub(1, 16) == "00000000   41 42")
        assert(Binutils.HexDump(nil) == "<null>")
        local fine, err = pcall(Binutils.HexDump, "A", 0)
        assert(not fine and tostring(err):find("bytesPerLine"), tostring(err))
        channel:Send(1, 2, 3, 4, "", 0, 5, 6, 7, 8)  -- stopped: dropped without error
    )");
}

TEST_F(NetBindingsTest, ScriptsReachChannelsThroughTheManagerByTag) {
    engine::World world(std::make_unique<engine::FixedStepClock>(1.0f / 60));
    auto* manager = world.CreateSceneObject("GameManager")->AddComponent<NetworkManager>();
    world.Step();
    bindings::Push(state.L(), manager);
    lua_setglobal(state.L(), "net");
    // The second CreateChannel returns the existing channel and ignores its host and port. The
    // comparison also accepts two distinct Lua values that compare equal.
    state.DoString(R"(
        local a = net:CreateChannel("127.0.0.1", PORT, "lobby")
        local b = net:CreateChannel("10.1.1.1", 1, "lobby")
        assert(rawequal(a, b) or a == b, "one channel per tag")
        assert(b.host == "127.0.0.1")
        connected = nil
        a.OnConnectFinish = function(ok) connected = ok end
        net:Connect("127.0.0.1", PORT, "lobby")
    )");
    // No script ticks the channel here; stepping the world must do it through the manager.
    for (int i = 0; i < 3000 && !state["connected"].As<bool>(); ++i) {
        world.Step();
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_TRUE(state["connected"].As<bool>());
    // Closing an unknown tag does nothing, and after a close the same tag yields a new,
    // unconnected channel.
    state.DoString(R"(
        net:Close("lobby")
        net:Close("missing")
        local c = net:CreateChannel("127.0.0.1", PORT, "lobby")
        assert(not c.IsConnected)
        net:CloseAll()
    )");
    EXPECT_TRUE(manager->Channels().empty());
}
