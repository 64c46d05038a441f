// The built player ends a run that cannot go on by itself, with its own exit
// status and a one-line summary on standard error, instead of waiting for ever
// or exiting 0.
#include <algorithm>
#include <cstdio>
#include <regex>

#include "UpdateChain.h"

using namespace updatechain;

namespace {

std::string LastLine(const std::string& text) {
    std::string t = text;
    while (!t.empty() && t.back() == '\n') t.pop_back();
    const std::size_t nl = t.rfind('\n');
    return nl == std::string::npos ? t : t.substr(nl + 1);
}

// The client is current (version 1 announced), so every run reaches the
// entry script, which each case replaces in the packed package.
TEST(PlayerExit, ScriptFailuresAndStrictEndTheRunWithTheirStatus) {
    Chain chain;
    const fs::path main = chain.PackageDir() / "data/lua64/main.lua";
    ASSERT_TRUE(fs::exists(main));
    testkit::TempDir scratch{"player-exit"};
    struct Case {
        const char* what;
        std::string script;
        std::vector<std::string> flags;
        int status;
        std::string summary;  // in the last line of standard error; empty: nothing there
    };
    const std::vector<Case> cases = {
        {"syntax error", "function Main(\n  x = = 1\nend\n", {}, 3,
         "cellars: the scripts failed to start: Main.lua: "},
        {"Main raises", "function Main()\n  error('no lobby configured')\nend\n", {}, 3,
         "no lobby configured"},
        {"no Main", "print('loaded')\n", {}, 3, "the global \"Main\" does not hold a function after Main.lua"},
        {"kept running", "function Main()\n  error('no lobby configured')\nend\n", {"--keep-running", "--frames", "200"},
         0, ""},
        {"error logged, --strict", "function Main()\n  Util.LogError('score table missing')\n  Application.Quit(0)\nend\n",
         {"--strict"}, 5, " logged (--strict); the first: [error] "},
        {"error logged, not strict",
         "function Main()\n  Util.LogError('score table missing')\n  Application.Quit(0)\nend\n", {}, 0, ""},
    };
    for (const auto& c : cases) {
        std::ofstream(main, std::ios::binary | std::ios::trunc) << c.script;
        std::vector<std::string> args = chain.PlayerArgs(c.flags);
        if (std::find(c.flags.begin(), c.flags.end(), "--frames") == c.flags.end())
            args.insert(args.end(), {"--seconds", "60"});  // a run that waits fails the status check
        const PlayerProcess run = RunPlayerProcess(args, scratch.Path());
        EXPECT_EQ(run.status, c.status) << c.what << "\n" << run.out << run.err;
        if (c.summary.empty())
            EXPECT_EQ(run.err.find("cellars: "), std::string::npos) << c.what << "\n" << run.err;
        else
            EXPECT_NE(LastLine(run.err).find(c.summary), std::string::npos) << c.what << "\n" << run.err;
    }
    // The syntax error's summary says where.
    std::ofstream(main, std::ios::binary | std::ios::trunc) << cases[0].script;
    EXPECT_NE(LastLine(RunPlayerProcess(chain.PlayerArgs(), scratch.Path()).err).find(":2:"), std::string::npos);
}

// A damaged package brings up the "damaged package" dialog: without
// --answer-dialogs nobody is there to press it.
TEST(PlayerExit, ADialogNobodyCanAnswerEndsAHeadlessRun) {
    Chain chain;
    nlohmann::json entry = chain.Publish("1to2.zip", MakeZip({MainScript(2)}));
    entry["md5"] = std::string(32, '0');
    chain.Announce(2, {entry});
    testkit::TempDir scratch{"player-exit"};

    // Real time rather than fixed steps: the digest runs on a worker, and a
    // busy machine must not let the frames run out before it is done.
    std::vector<std::string> args = chain.PlayerArgs({"--seconds", "60"});
    const auto fixed = std::find(args.begin(), args.end(), "--fixed-dt");
    ASSERT_NE(fixed, args.end());
    args.erase(fixed, fixed + 2);
    const PlayerProcess alone = RunPlayerProcess(args, scratch.Path());
    EXPECT_EQ(alone.status, 4) << alone.out << alone.err;
    EXPECT_NE(LastLine(alone.err).find("cellars: a dialog came up that nobody can answer in a headless run (\"" +
                                       chain.T(760000) + ": "),
              std::string::npos)
        << alone.err;
}

// No network: not even the version check is sent; its failure dialog is the
// one nobody can answer.
TEST(PlayerExit, NoNetworkTransfersNothing) {
    Chain chain;
    chain.Announce(2, {chain.Publish("1to2.zip", MakeZip({MainScript(2)}))});
    testkit::TempDir scratch{"player-exit"};
    const PlayerProcess run = RunPlayerProcess(chain.PlayerArgs({"--net", "none", "--seconds", "60"}), scratch.Path());
    EXPECT_EQ(run.status, 4) << run.out << run.err;
    EXPECT_NE(run.err.find("[error] Get info failed, server url:"), std::string::npos) << run.err;
    // The dialog's body runs over two lines; the summary stays on one.
    EXPECT_TRUE(LastLine(run.err).starts_with("cellars: a dialog came up that nobody can answer")) << run.err;
    EXPECT_NE(LastLine(run.err).find("no network connection"), std::string::npos) << run.err;
    EXPECT_TRUE(chain.ServerLog().empty()) << chain.ServerLog().front();
    EXPECT_FALSE(chain.HasDownloaded("lua64/main.lua"));
}

TEST(PlayerExit, APackageFolderWithoutContentIsAStartUpError) {
    testkit::TempDir package{"player-exit-package"}, data{"player-exit-data"}, scratch{"player-exit"};
    fs::create_directories(package.Path() / "data");
    const PlayerProcess run =
        RunPlayerProcess({"--package", package.Path().string(), "--data", data.Path().string(), "--seconds", "60"},
                 scratch.Path());
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("[error] cannot start: the package folder"), std::string::npos) << run.out << run.err;
}

}  // namespace

namespace {

bool HasLineStarting(const std::string& text, const std::string& start) {
    return text.starts_with(start) || text.find("\n" + start) != std::string::npos;
}

}  // namespace

TEST(PlayerLog, WarningsAndWorseGoToStandardErrorFilteredByLevelAndAllToTheLogFile) {
    Chain chain;
    std::ofstream(chain.PackageDir() / "data/lua64/main.lua", std::ios::binary | std::ios::trunc)
        << "function Main()\n  print('lobby opened')\n  Util.LogWarning('low fuel')\n"
           "  Util.LogError('score table missing')\n  Application.Quit(0)\nend\n";
    testkit::TempDir scratch{"player-log"};
    const fs::path logFile = scratch.Path() / "run.log";
    struct Case {
        std::vector<std::string> flags;
        std::vector<std::string> out;     // lines standard output starts
        std::vector<std::string> err;     // lines standard error starts
        std::vector<std::string> absent;  // line starts in neither
    };
    const std::vector<Case> cases = {
        {{}, {"[info] lobby opened"}, {"[warning] low fuel", "[error] score table missing"}, {}},
        {{"--log-level", "warning"}, {}, {"[warning] low fuel", "[error] score table missing"}, {"[info] "}},
        {{"--quiet"}, {}, {"[error] score table missing"}, {"[info] ", "[warning] "}},
        {{"--log-level", "exception"}, {}, {}, {"[info] ", "[warning] ", "[error] "}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> flags = c.flags;
        flags.insert(flags.end(), {"--log-file", logFile.string()});
        const PlayerProcess run = RunPlayerProcess(chain.PlayerArgs(flags), scratch.Path());
        const std::string what = c.flags.empty() ? "default" : c.flags.front();
        EXPECT_EQ(run.status, 0) << what << "\n" << run.out << run.err;
        for (const auto& line : c.out) EXPECT_TRUE(HasLineStarting(run.out, line)) << what << ": " << line << "\n" << run.out;
        for (const auto& line : c.err) EXPECT_TRUE(HasLineStarting(run.err, line)) << what << ": " << line << "\n" << run.err;
        for (const auto& line : c.absent)
            EXPECT_FALSE(HasLineStarting(run.out, line) || HasLineStarting(run.err, line)) << what << ": " << line;
        EXPECT_FALSE(HasLineStarting(run.out, "[warning] ") || HasLineStarting(run.out, "[error] ")) << run.out;
        EXPECT_FALSE(HasLineStarting(run.err, "[info] ")) << run.err;

        // The file has every entry, whatever the console showed, each with its time.
        std::ifstream in(logFile);
        const std::regex stamped(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} \[(info|warning|error)\] .*)");
        int lines = 0;
        bool info = false, warning = false, error = false;
        for (std::string line; std::getline(in, line);) {
            if (!std::regex_match(line, stamped)) continue;  // traceback lines follow their entry
            ++lines;
            info = info || line.ends_with("[info] lobby opened");
            warning = warning || line.ends_with("[warning] low fuel");
            error = error || line.ends_with("[error] score table missing");
        }
        EXPECT_TRUE(info && warning && error) << what;
        EXPECT_GT(lines, 10) << what;
        fs::remove(logFile);
    }
}
