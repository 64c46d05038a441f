/*
 * Exercises the player in two ways: in process, stepped frame by frame so that a test can look at
 * the managers between frames, and as the built program, run through a shell for its exit status
 * and output. The in-process tests build a package and a data folder, turn them into options, then
 * call Start, Step and, in some, Quit. Frame counts are part of what is checked, so an added or
 * removed Step shifts what the later lines see.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <sys/wait.h>

#include "Player.h"
#include "PlayerOptions.h"
#include "engine/input/Input.h"
#include "shell/app/AppFacade.h"
#include "shell/app/GameManager.h"
#include "shell/app/Main.h"
#include "shell/update/VersionManager.h"
#include "testkit/LogCapture.h"
#include "testkit/TempDir.h"

namespace {

// The fixed step makes each frame count as 0.016 seconds whatever the machine's speed, which keeps
// the tests that count frames repeatable.
PlayerOptions Options(const testkit::TempDir& package, const testkit::TempDir& data, bool battleEditor = false) {
    package.Write("data/res/version.txt", "1");  // a package folder with no content is refused
    std::vector<std::string> args{"--package", package.Path().string(), "--data", data.Path().string(),
                                  "--fixed-dt", "0.016"};
    if (battleEditor) args.push_back("--battle-editor");
    return PlayerOptions::Parse(args);
}

struct RunResult {
    int status;
    std::string output;
};

// Runs the built player to its end and returns its exit status with both output streams in one
// text. The shell splits the arguments at spaces, so paths and values must not contain any.
RunResult RunPlayer(const std::string& args) {
    std::string cmd = std::string(CELLARS_BINARY_DIR) + "/apps/cellars/cellars " + args + " 2>&1";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(cmd.c_str(), "r"), pclose);
    std::string out;
    std::array<char, 4096> buf{};
    while (std::size_t n = std::fread(buf.data(), 1, buf.size(), pipe.get())) out.append(buf.data(), n);
    // Releasing first makes this the one pclose; the deleter would discard the status and stays
    // only for an exception while reading.
    int raw = pclose(pipe.release());
    // WEXITSTATUS holds only for a normal exit, so other endings become -1, which no case expects.
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, out};
}

TEST(PlayerBoot, GameEntryRegistersTheManagersThenRequestsTheUpdateProcedure) {
    testkit::LogCapture log;
    testkit::TempDir package{"player-package"}, data{"player-data"};
    Player player(Options(package, data));
    ASSERT_TRUE(player.Start());
    player.Step();  // frame 0: Main waits one frame
    EXPECT_FALSE(Main::Instance == nullptr);
    EXPECT_EQ(AppFacade::gameManager(), nullptr);
    player.Step();  // frame 1: damaged-data check; the messaging dependency check starts
    EXPECT_EQ(AppFacade::gameManager(), nullptr);
    player.Step();  // frame 2: the check is done; sign-in, attribution, notifications, StartUp
    ASSERT_NE(AppFacade::gameManager(), nullptr);
    // Manager names are matched by case: it is registered as Versionmanager, and the usual
    // spelling on the next line finds nothing.
    EXPECT_NE(Facade::GetManager<VersionManager>("Versionmanager"), nullptr);
    EXPECT_EQ(Facade::GetManager<VersionManager>("VersionManager"), nullptr);
    EXPECT_NE(AppFacade::eventManager(), nullptr);
    EXPECT_EQ(AppFacade::gameManager()->CurrentState(), nullptr);  // begins one frame after the request
    EXPECT_FALSE(AppFacade::isShuttingDown);
    // Frame 3: the procedure requested in frame 2 becomes current.
    player.Step();
    EXPECT_EQ(AppFacade::gameManager()->CurrentStateName(), "ProcUpdateClient");
    EXPECT_EQ(player.Quit(), 0);
    EXPECT_TRUE(AppFacade::isShuttingDown);
}

TEST(PlayerBoot, BattleEditorEntryRequestsItsProcedureAndOpensTheLogViewer) {
    testkit::LogCapture log;
    testkit::TempDir package{"player-package"}, data{"player-data"};
    package.Write("data/lua64/battleeditormain.lua",
                  "function Main() print('battle editor scripts started, IsTest=' .. tostring(IsTest)) end\n");
    Player player(Options(package, data, true));
    ASSERT_TRUE(player.Start());
    player.Step();
    // The log viewer is already in the world after one frame; the procedure is looked at after the
    // second.
    EXPECT_NE(player.World().Find("Reporter"), nullptr);
    player.Step();
    EXPECT_EQ(AppFacade::gameManager()->CurrentStateName(), "ProcBattleEditor");
    player.Step();  // its routine waits one frame, then starts the scripts
    player.Step();
    // A count of exactly one shows that Main ran once, and the printed value that IsTest was set
    // before it.
    EXPECT_EQ(log.Count(engine::LogType::Info, "battle editor scripts started, IsTest=true"), 1);
}

TEST(PlayerCommandLine, ExitStatusAndErrorsNameTheProblem) {
    testkit::TempDir package{"player-package"}, data{"player-data"};
    package.Write("data/res/version.txt", "1");
    package.Write("settings.json", R"({"gameMode": "story"})");
    const std::string dirs = "--package " + package.Path().string() + " --data " + data.Path().string();
    struct Case {
        std::string args;
        int status;
        std::string text;
    };
    // Status 0 is a finished run, 1 a player that could not start and 2 a faulty command line. The
    // destruction message serves as proof that an accepted option let the run go through to
    // shutdown.
    const std::vector<Case> cases = {
        {dirs + " --frames 3 --fixed-dt 0.016", 0, "~GameManager was destroyed"},
        {"--package /nonexistent/cellars --data " + data.Path().string() + " --frames 1", 1,
         "[error] cannot start: package folder"},
        {dirs + " --frames lots", 2, "[error] cellars: --frames: not a number: \"lots\""},
        {dirs + " --set novalue", 2, "--set: expected KEY=VALUE"},
        {dirs + " --set downloadhost=http://x --frames 1", 2,
         "[error] cellars: --set: unknown setting \"downloadhost\" (did you mean \"downloadHost\"?); known "
         "settings: appStoreAppId attributionDevKey"},
        {dirs + " --set noSuchKey=1 --frames 1", 2, "--set: unknown setting \"noSuchKey\"; known settings: "},
        {dirs + " --set gameMode=arena --frames 3", 0, "~GameManager was destroyed"},  // named by settings.json
        {dirs + " --set downloadStallTimeout=5 --frames 3", 0, "~GameManager was destroyed"},
        {dirs + " --set saveDialogPath=/tmp/x.csv --frames 3", 0, "~GameManager was destroyed"},
        {dirs + " --set facebook.login=cancel --frames 3", 0, "~GameManager was destroyed"},  // a family
        {dirs + " --set facebook.=x --frames 1", 2, "--set: unknown setting \"facebook.\""},
        {dirs + " --warp", 2, "unknown option \"--warp\""},
        {dirs + " --log-level loud", 2, "--log-level: expected info, warning, error or exception, got \"loud\""},
        {dirs + " --frames 1 --log-file /nonexistent/cellars/run.log", 1,
         "[error] cannot start: cannot open the log file /nonexistent/cellars/run.log: No such file or directory"},
    };
    for (const auto& c : cases) {
        RunResult r = RunPlayer(c.args);
        EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.output;
        EXPECT_NE(r.output.find(c.text), std::string::npos) << c.args << "\n" << r.output;
    }
}

}  // namespace

namespace {

TEST(PlayerInput, ReplayFileDrivesTheWorldsInputAndABadLineStopsTheStart) {
    testkit::LogCapture log;
    testkit::TempDir package{"player-package"}, data{"player-data"}, files{"player-input"};
    files.Write("tap.jsonl", "{\"frame\": 2, \"kind\": \"touch\", \"phase\": \"down\", \"x\": 640, \"y\": 360}\n");
    files.Write("bad.jsonl", "\n{\"frame\": 1, \"kind\": \"touch\", \"phase\": \"press\", \"x\": 1, \"y\": 1}\n");
    {
        // The block ends the first player before the second is built, since AppFacade and Main
        // hold process-wide state.
        PlayerOptions o = Options(package, data);
        o.inputFile = files.Path() / "tap.jsonl";
        Player player(o);
        ASSERT_TRUE(player.Start());
        player.Step();
        // After one step nothing is down; the touch recorded for frame 2 arrives with the second
        // step.
        EXPECT_TRUE(engine::Input::Of(player.World()).Touches().empty());
        player.Step();
        ASSERT_EQ(engine::Input::Of(player.World()).Touches().size(), 1u);
        EXPECT_EQ(engine::Input::Of(player.World()).Touches()[0].position, (engine::Vector2{640, 360}));
        player.Quit();
    }
    PlayerOptions o = Options(package, data);
    o.inputFile = files.Path() / "bad.jsonl";
    Player player(o);
    EXPECT_FALSE(player.Start());
    EXPECT_TRUE(log.Contains("bad.jsonl:2: phase: expected one of down, move, up, cancel, got \"press\""));
}

}  // namespace
