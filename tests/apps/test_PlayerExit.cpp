// The built player ends a run that cannot go on by itself, with its own exit
// status and a one-line summary on standard error, instead of waiting for ever
// or exiting 0.
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>

#include "UpdateChain.h"

using namespace updatechain;

namespace {

struct ChildRun {
    int status = -1;
    std::string out;  // standard output
    std::string err;  // standard error
};

ChildRun RunChild(const std::vector<std::string>& args, const fs::path& scratch) {
    std::string cmd = std::string(CELLARS_BINARY_DIR) + "/apps/cellars/cellars";
    for (const auto& a : args) cmd += " '" + a + "'";
    const fs::path out = scratch / "stdout.txt", err = scratch / "stderr.txt";
    cmd += " >'" + out.string() + "' 2>'" + err.string() + "'";
    const int raw = std::system(cmd.c_str());
    ChildRun run{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, testkit::ReadFile(out), testkit::ReadFile(err)};
    fs::remove(out);
    fs::remove(err);
    return run;
}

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
        const ChildRun run = RunChild(args, scratch.Path());
        EXPECT_EQ(run.status, c.status) << c.what << "\n" << run.out << run.err;
        if (c.summary.empty())
            EXPECT_EQ(run.err.find("cellars: "), std::string::npos) << c.what << "\n" << run.err;
        else
            EXPECT_NE(LastLine(run.err).find(c.summary), std::string::npos) << c.what << "\n" << run.err;
    }
    // The syntax error's summary says where.
    std::ofstream(main, std::ios::binary | std::ios::trunc) << cases[0].script;
    EXPECT_NE(LastLine(RunChild(chain.PlayerArgs(), scratch.Path()).err).find(":2:"), std::string::npos);
}

// A damaged package brings up the "damaged package" dialog: without
// --answer-dialogs nobody is there to press it.
TEST(PlayerExit, ADialogNobodyCanAnswerEndsAHeadlessRun) {
    Chain chain;
    nlohmann::json entry = chain.Publish("1to2.zip", MakeZip({MainScript(2)}));
    entry["md5"] = std::string(32, '0');
    chain.Announce(2, {entry});
    testkit::TempDir scratch{"player-exit"};

    const ChildRun alone = RunChild(chain.PlayerArgs({"--seconds", "60"}), scratch.Path());
    EXPECT_EQ(alone.status, 4) << alone.out << alone.err;
    EXPECT_NE(LastLine(alone.err).find("cellars: a dialog came up that nobody can answer in a headless run (\"" +
                                       chain.T(760000) + ": "),
              std::string::npos)
        << alone.err;
}

TEST(PlayerExit, APackageFolderWithoutContentIsAStartUpError) {
    testkit::TempDir package{"player-exit-package"}, data{"player-exit-data"}, scratch{"player-exit"};
    fs::create_directories(package.Path() / "data");
    const ChildRun run =
        RunChild({"--package", package.Path().string(), "--data", data.Path().string(), "--seconds", "60"},
                 scratch.Path());
    EXPECT_EQ(run.status, 1);
    EXPECT_NE((run.out + run.err).find("has no content"), std::string::npos) << run.out << run.err;
}

}  // namespace
