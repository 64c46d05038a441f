// The README's first command, without its set-up step, on this build's
// executables: dev servers, packing, the patch, two player runs.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <sys/wait.h>

#include "testkit/TempDir.h"

namespace {

struct DemoRun {
    int status = -1;
    std::string out;

    // The transcript of player run n (1-based), up to the next run or the end.
    std::string Run(int n) const {
        std::size_t from = 0;
        for (int i = 0; i < n; ++i) {
            from = out.find("\n== running the player", from == 0 ? 0 : from + 1);
            if (from == std::string::npos) return {};
        }
        std::size_t to = out.find("\n== ", from + 1);
        return out.substr(from, to == std::string::npos ? std::string::npos : to - from);
    }
};

DemoRun RunDemo(const std::string& flags, const testkit::TempDir& work) {
    const std::string cmd = std::string(CELLARS_SOURCE_DIR) + "/scripts/demo --no-setup --bin " + CELLARS_BINARY_DIR +
                            " --work " + work.Path().string() + " " + flags + " 2>&1";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(cmd.c_str(), "r"), pclose);
    DemoRun run;
    std::array<char, 4096> buf{};
    while (std::size_t n = std::fread(buf.data(), 1, buf.size(), pipe.get())) run.out.append(buf.data(), n);
    const int raw = pclose(pipe.release());
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return run;
}

// Every line in order; the failure names the first one missing.
void ExpectInOrder(const std::string& text, const std::vector<std::string>& lines) {
    std::size_t at = 0;
    for (const auto& line : lines) {
        std::size_t found = text.find(line, at);
        if (found == std::string::npos) {
            ADD_FAILURE() << "missing, in order: \"" << line << "\"\nin:\n" << text;
            return;
        }
        at = found + line.size();
    }
}

TEST(Demo, FreshDataFolderIsPatchedThenASecondRunFindsTheClientCurrent) {
    testkit::TempDir work{"demo-run"};
    DemoRun demo = RunDemo("", work);
    ASSERT_EQ(demo.status, 0) << demo.out;
    ExpectInOrder(demo.Run(1), {"Get Version Request: http://127.0.0.1:", "resversion=1&",
                                "Download Update Package: http://127.0.0.1:", "loading | Downloading:100.00%",
                                "loading | Download complete", "loading | Unpacking:100.00%",
                                "main: scripts started (content version 2", "game texts, second edition",
                                "Login/Status: Signing in as a guest in 1...", "Lobby/Title: Lobby - Season 2",
                                "News/Headline: Season 2: the deep cellars are open",
                                "sent hello (MsgID 101, RequestID 1", "answer to hello", "push 2 received",
                                "Best #1: guest", "session record packed",
                                "final state: 3 answers, 2 pushes", "data folder: patch version 2",
                                "player exit status: 0"});
    // Logged when the routine resumes after the apply job, which may be the
    // frame the screen shows the last progress or a later one.
    EXPECT_NE(demo.Run(1).find("update_hotfix_download_end"), std::string::npos);
    const std::string second = demo.Run(2);
    ExpectInOrder(second, {"localVerTxt 2", "resversion=2&", "main: scripts started (content version 2",
                           "Best #2: guest", "final state: 3 answers, 2 pushes", "player exit status: 0"});
    EXPECT_EQ(second.find("Download Update Package"), std::string::npos) << second;
    EXPECT_NE(demo.out.find("== demo finished"), std::string::npos);
}

TEST(Demo, VariantsEndInTheGamesFinalState) {
    struct Case {
        std::string flags;
        std::vector<std::string> lines;  // in order, in the one player run
    };
    const std::vector<Case> cases = {
        // A small patch goes over a carrier network without asking.
        {"--mobile --once",
         {"Download Update Package:", "update_hotfix_download_end", "content version 2", "final state"}},
        // Six dropped downloads: each retry resumes where the last one
        // stopped, the fifth retry fails, the dialog's button starts a new
        // pass that completes.
        {"--break drop --once",
         {"loading | Downloading:", "Network Error: transfer closed", "loading | Downloading:",
          "Network Error: transfer closed",
          "dialog  | Notice: The download failed. Please check your network and try again.  [OK]",
          "dialog  | pressed [OK]", "Download complete", "Unpacking:100.00%", "content version 2",
          "final state", "data folder: patch version 2"}},
        // The game server closes each connection after one answer: the game
        // reconnects and re-sends what is still unanswered.
        {"--break game-drop --once",
         {"answer to hello", "connection dropped by the server", "reconnecting (1 of 5)", "answer to profile",
          "answer to score", "final state: 3 answers, 2 pushes"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        testkit::TempDir work{"demo-run"};
        DemoRun demo = RunDemo(c.flags, work);
        EXPECT_EQ(demo.status, 0) << demo.out;
        ExpectInOrder(demo.Run(1), c.lines);
        EXPECT_TRUE(demo.Run(2).empty());
    }
}

TEST(Demo, KeptDataFolderIsAlreadyCurrentOnTheNextDemo) {
    testkit::TempDir work{"demo-run"};
    ASSERT_EQ(RunDemo("--once", work).status, 0);
    DemoRun again = RunDemo("--keep-data --once", work);
    EXPECT_EQ(again.status, 0) << again.out;
    ExpectInOrder(again.Run(1), {"running the player on the kept data folder", "localVerTxt 2",
                                 "content version 2", "Best #2: guest", "final state"});
    EXPECT_EQ(again.Run(1).find("Download Update Package"), std::string::npos) << again.out;
}

TEST(Demo, BadOptionsAreRefusedWithTheirReason) {
    struct Case {
        std::string flags;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"--warp", "demo: unknown option --warp"},
        {"--break gremlins", "--break expects drop, stall, status500, status404, wrong-length or game-drop, got \"gremlins\""},
    };
    testkit::TempDir work{"demo-run"};
    for (const auto& c : cases) {
        DemoRun demo = RunDemo(c.flags, work);
        EXPECT_EQ(demo.status, 2) << c.flags;
        EXPECT_NE(demo.out.find(c.text), std::string::npos) << demo.out;
    }
}

}  // namespace
