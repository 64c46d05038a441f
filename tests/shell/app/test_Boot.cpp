/*
 * Boots the application by adding Main to the scene object and counts frames until the managers
 * exist. The outcome and length of the dependency check come from settings, and files placed in
 * the data folder beforehand select the special paths: the log viewer, the clearing of damaged
 * data and an interrupted patch. Settings and files therefore have to be in place before Start
 * adds the component. Tests that boot twice first replace the scene object and let a frame pass.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "AppFixture.h"
#include "engine/io/Environment.h"
#include "shell/app/AppFacade.h"
#include "shell/app/GameManager.h"
#include "shell/app/Main.h"

namespace {

class Boot : public AppFixture {
protected:
    // The settings are written before Main is added, so they are in place whenever it reads them.
    void Start(const std::string& dependencies, int checkFrames = 1) {
        env->GetSettings().Set("messagingDependencies", dependencies.c_str());
        env->GetSettings().Set("messagingDependencyFrames", engine::Settings::Value(std::int64_t{checkFrames}));
        gameObject->AddComponent<Main>();
    }
    // The frame (counted from the scene start, 0) in which StartUp ran.
    int FrameOfStartUp(int limit = 20) {
        // Relies on there being no game manager at the call: one left from an earlier boot would
        // make it return 0. It gives -1 if none appears within the limit.
        for (int frame = 0; frame < limit; ++frame) {
            RunFrames(1);
            if (AppFacade::gameManager()) return frame;
        }
        return -1;
    }
};

TEST_F(Boot, ThrowingDependencyCheckReachesStartUpWithoutWaiting) {
    Start("throw");
    EXPECT_EQ(FrameOfStartUp(), 1);
    EXPECT_EQ(log.Count(engine::LogType::Error, "Firebase Error "), 1);
    RunFrames(1);
    EXPECT_EQ(AppFacade::gameManager()->CurrentStateName(), "ProcUpdateClient");
    EXPECT_FALSE(AppFacade::isShuttingDown);
}

TEST_F(Boot, DependencyCheckIsAwaitedFrameByFrame) {
    struct Case {
        std::string outcome;
        int frames;
        int startUpFrame;
        int unresolvedErrors;
    };
    // Frame 1 starts the check; a check of n frames completes n frames later.
    const Case cases[] = {{"available", 3, 4, 0}, {"unavailable", 1, 2, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.outcome);
        // Returns to the state before a boot, so that FrameOfStartUp does not find the previous
        // game manager. The log is cleared too, or errors from one case would count in the next.
        Facade::SetWorld(&world);
        world.Destroy(gameObject);
        RunFrames(1);
        gameObject = world.CreateSceneObject("GameManager");
        log.Clear();
        Start(c.outcome, c.frames);
        EXPECT_EQ(FrameOfStartUp(), c.startUpFrame);
        EXPECT_EQ(log.Count(engine::LogType::Error, "Could not resolve all Firebase dependencies: "),
                  c.unresolvedErrors);
    }
}

TEST_F(Boot, LogViewerOpensOnlyWithItsMarker) {
    Start("available");
    FrameOfStartUp();
    EXPECT_EQ(world.Find("Reporter"), nullptr);

    Facade::SetWorld(&world);
    world.Destroy(gameObject);
    RunFrames(1);
    gameObject = world.CreateSceneObject("GameManager");
    // The temporary stream closes at the end of the statement, so the marker is on disk before
    // Start.
    std::ofstream(dataDir.Path() / "plumtreegarde").put('x');
    Start("available");
    FrameOfStartUp();
    EXPECT_NE(world.Find("Reporter"), nullptr);
}

}  // namespace

namespace {
TEST_F(Boot, DamagedDataMarkerClearsDownloadsBeforeAnyManagerExists) {
    std::ofstream(dataDir.Path() / "file_missing.txt").put('x');
    std::ofstream(dataDir.Path() / "resource_31.zip") << "partial";
    Start("available");
    // Two frames are frames 0 and 1. With a check of one frame, StartUp would run in frame 2, so
    // the files must be gone before the managers exist.
    RunFrames(2);  // frame 1 runs the check
    EXPECT_FALSE(std::filesystem::exists(dataDir.Path() / "file_missing.txt"));
    EXPECT_FALSE(std::filesystem::exists(dataDir.Path() / "resource_31.zip"));
}
}  // namespace

namespace {
// A commit a kill cut short that cannot be finished would leave a mixed tree:
// the downloaded data goes instead, back to the packaged content.
TEST_F(Boot, UnfinishableInterruptedPatchClearsDownloadsBeforeAnyManagerExists) {
    namespace fs = std::filesystem;
    fs::create_directories(dataDir.Path() / "patch-apply/staged/res");
    // A file cannot be moved onto a folder, so the commit cannot complete. With a.txt already
    // moved and b.txt still staged, the tree is half old and half new.
    fs::create_directories(dataDir.Path() / "data/res/b.txt");  // a folder where a staged file goes
    std::ofstream(dataDir.Path() / "data/res/a.txt") << "moved before the kill";
    std::ofstream(dataDir.Path() / "patch-apply/staged/res/b.txt") << "b";
    std::ofstream(dataDir.Path() / "patch-apply/journal.json")
        << R"({"package": "1to2.zip2", "version": 2, "state": "committing"})";
    Start("available");
    RunFrames(2);
    EXPECT_EQ(log.Count(engine::LogType::Error, "cannot finish applying 1to2.zip2"), 1);
    // The whole data folder goes, including a.txt, which had been moved successfully. The journal
    // goes with patch-apply, so a later boot has no commit to resume.
    EXPECT_FALSE(fs::exists(dataDir.Path() / "data"));
    EXPECT_FALSE(fs::exists(dataDir.Path() / "patch-apply"));
}
}  // namespace
