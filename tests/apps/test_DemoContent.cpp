// The sample game's scripts, run in-process by the real player (its version
// check finding the package current) to the quit they ask for, against an
// in-process game server.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "DownloadServer.h"
#include "GameServer.h"
#include "PackComponents.h"
#include "Packer.h"
#include "Player.h"
#include "PlayerOptions.h"
#include "engine/core/ComponentRegistry.h"
#include "testkit/LogCapture.h"
#include "testkit/TempDir.h"

namespace {

const std::filesystem::path kSample = std::filesystem::path(CELLARS_SOURCE_DIR) / "content";

// Packs base + sample v1 (+ v2 layered over it) with a local layer naming
// the servers' ports.
void PackSample(const testkit::TempDir& work, std::uint16_t downloadPort, std::uint16_t gamePort, bool withV2) {
    work.Write("local/raw/res/internal/configurl.txt",
               R"({"downLoadServerUrl": "http://127.0.0.1:)" + std::to_string(downloadPort) + R"(/updatyen/zs/"})");
    work.Write("local/raw/res/serverlist.json",
               R"({"game": {"host": "127.0.0.1", "port": )" + std::to_string(gamePort) + "}}");
    engine::ComponentRegistry registry;
    PackComponents::Register(registry);
    std::vector<std::filesystem::path> trees{kSample / "base", kSample / "sample/v1"};
    if (withV2) trees.push_back(kSample / "sample/v2");
    trees.push_back(work / "local");
    Packer packer(trees, work / "package", registry);
    Packer::Result r = packer.Build();
    ASSERT_TRUE(r.ok) << (r.errors.empty() ? "" : r.errors.front());
}

struct ScriptRun {
    int status = -1;
    long frames = 0;
};

// Runs the player until the scripts quit (or 30 s). Real time: the scripts'
// timers and the server's pushes run on the same clock.
ScriptRun RunScripts(const testkit::TempDir& work) {
    PlayerOptions options = PlayerOptions::Parse({"--package", (work / "package").string(), "--data",
                                                  (work / "data").string(), "--seconds", "30"});
    Player player(options);
    ScriptRun run;
    if (!player.Start()) return run;
    while (player.Step()) {
    }
    run.frames = player.FramesRun();
    run.status = player.Quit();
    return run;
}

// Lines that must appear, in this order.
void ExpectInOrder(const testkit::LogCapture& log, const std::vector<std::string>& lines) {
    std::size_t next = 0;
    for (const auto& e : log.Entries())
        if (next < lines.size() && e.message.find(lines[next]) != std::string::npos) ++next;
    if (next < lines.size()) {
        std::string all;
        for (const auto& e : log.Entries()) all += e.message + "\n";
        ADD_FAILURE() << "missing, in order: \"" << lines[next] << "\"\nlog:\n" << all;
    }
}

TEST(DemoContent, ScriptsSignInReachTheLobbyTalkToTheServerAndQuit) {
    struct Case {
        std::string name;
        bool withV2;
        int closeAfter;  // the server drops the connection after echoing this many frames
        std::vector<std::string> lines;
        bool brokenScoreTable = false;  // a folder stands where the score database goes
        int gameErrors = 0;
    };
    const std::vector<Case> cases = {
        {"version 1, steady connection", false, 0,
         {"[screen] Login/Title: Cellars", "timer tick 3 of 3", "high-score table open", "[screen] Lobby/Title: Lobby",
          "sent hello (MsgID 101, RequestID 1, sequence 1", "answer to hello (RequestID 1, UserID 7001",
          "Lobby/Messages: Server answered hello: HELLO FROM GUEST", "answer to score (RequestID 3", "push 2 received",
          "of guest stored", "Best #1: guest", "unpacked again identical",
          "final state: 3 answers, 2 pushes"}},
        {"version 2: new texts and the news board", true, 0,
         {"content version 2", "game texts, second edition", "[screen] Lobby/Title: Lobby - Season 2",
          "[screen] News/Caption: News", "[screen] News/Headline: Season 2: the deep cellars are open",
          "Welcome back, guest", "final state: 3 answers, 2 pushes"}},
        {"version 1, server drops after every answer", false, 1,
         {"answer to hello (RequestID 1", "connection dropped by the server", "reconnecting (1 of 5)",
          "sent profile (MsgID 102, RequestID 2, sequence 4", "answer to profile", "answer to score",
          "push 2 received", "final state: 3 answers, 2 pushes"}},
        {"version 1, the score table cannot be opened", false, 0,
         {"high-score table cannot be opened", "answer to score", "score not stored",
          "high scores not read", "NOT stored; quitting"},
         true, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testkit::LogCapture log;
        testkit::TempDir work{"demo-content"};
        GameServerOptions so;
        so.transform = GameServerOptions::Transform::Upper;
        so.pushIntervalMs = 50;
        so.pushCount = 2;
        so.closeAfter = c.closeAfter;
        so.log = [](std::string_view) {};
        GameServer server(so);
        server.Start();
        // The package is current: the update hands over to the scripts at once.
        DownloadServerOptions dso;
        dso.root = work.Path();
        dso.versionsFile = work.Write("versions.json", R"({"apk_version": "30", "current": {"resversion": 1}, "resources": []})");
        dso.log = [](std::string_view) {};
        DownloadServer downloads(dso);
        downloads.Start();
        PackSample(work, downloads.Port(), server.Port(), c.withV2);
        if (c.brokenScoreTable) std::filesystem::create_directories(work / "data/highscores.db");
        ScriptRun run = RunScripts(work);
        EXPECT_EQ(run.status, 0);
        ExpectInOrder(log, c.lines);
        EXPECT_EQ(log.Count(engine::LogType::Error, "[game]"), c.gameErrors);
    }
}

}  // namespace
