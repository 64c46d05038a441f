// The dev game server's command line and its loopback-only rule; its
// behaviour on the wire is exercised by the channel tests.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GameServer.h"

TEST(GameServerOptionsTest, ParsesFlagsAndNamesWhatIsWrong) {
    // Mixes options that take a value with bare switches such as --refuse and --flood, so a parser
    // that consumed one argument too many or too few would misread what follows.
    auto parsed = GameServerOptions::Parse({"--host", "::1", "--port", "9100", "--transform", "upper", "--push-interval",
                                            "5", "--push-size", "10", "--burst", "2048", "--close-after", "3",
                                            "--refuse", "--no-echo", "--read-delay", "7", "--flood"});
    // The result holds either the options or an error text, and the text is printed if parsing
    // failed.
    ASSERT_TRUE(std::holds_alternative<GameServerOptions>(parsed)) << std::get<std::string>(parsed);
    const auto& o = std::get<GameServerOptions>(parsed);
    EXPECT_EQ(o.host, "::1");
    EXPECT_EQ(o.port, 9100);
    EXPECT_EQ(o.transform, GameServerOptions::Transform::Upper);
    EXPECT_EQ(o.pushIntervalMs, 5);
    EXPECT_EQ(o.pushSize, 10u);
    EXPECT_EQ(o.burstBytes, 2048u);
    EXPECT_EQ(o.closeAfter, 3);
    EXPECT_TRUE(o.refuse);
    EXPECT_FALSE(o.echo);
    EXPECT_EQ(o.readDelayMs, 7);
    EXPECT_TRUE(o.flood);

    struct Case {
        std::vector<std::string> args;
        const char* error;
    };
    // 70000 is numeric but above 65535, the highest port, so it is refused as a value; the second
    // case ends right after the option name.
    const std::vector<Case> cases = {
        {{"--port", "70000"}, "--port: '70000' is not a valid number"},
        {{"--port"}, "--port needs a value"},
        {{"--transform", "sideways"}, "unknown mode 'sideways'"},
        {{"--frobnicate"}, "unknown option '--frobnicate'"},
    };
    for (const Case& c : cases) {
        auto bad = GameServerOptions::Parse(c.args);
        ASSERT_TRUE(std::holds_alternative<std::string>(bad)) << c.error;
        // Matches only part of the message, so text around it may change, but the offending option
        // or value must be named.
        EXPECT_NE(std::get<std::string>(bad).find(c.error), std::string::npos) << std::get<std::string>(bad);
    }

    GameServerOptions remote;
    remote.host = "192.0.2.1";
    remote.log = [](std::string_view) {};
    // Building the server with a non-loopback host is allowed; the refusal comes from Start.
    GameServer server(remote);
    EXPECT_THROW(server.Start(), std::runtime_error);  // loopback only
}
