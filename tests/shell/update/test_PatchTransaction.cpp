// Applying a patch as one step: what a start finds after a kill at any
// moment, and targets that cannot take a file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "shell/update/LuaUnzipHelper.h"
#include "shell/update/PatchTransaction.h"
#include "testkit/LogCapture.h"
#include "testkit/TempDir.h"

namespace {

namespace fs = std::filesystem;

// Lays out by hand the folders that a killed process would leave behind. Staged files mirror the
// paths they will have under data, and the journal beside them says how far the patch had come. A
// test then runs PatchTransaction on this state and looks at the content tree, the work folder and
// the package.
class PatchTransactionTest : public ::testing::Test {
protected:
    fs::path Root() const { return dir.Path(); }
    fs::path Content() const { return dir.Path() / "data"; }
    fs::path Staged() const { return dir.Path() / "patch-apply/staged"; }
    fs::path Journal() const { return dir.Path() / "patch-apply/journal.json"; }
    void Stage(const std::string& rel, const std::string& text) const { dir.Write("patch-apply/staged/" + rel, text); }
    // Writes the journal, while the overload without a parameter returns its path. The package is
    // fixed as 1to2.zip2, so that is the file a finished recovery deletes.
    void Journal(const std::string& state) const {
        dir.Write("patch-apply/journal.json",
                  R"({"package": "1to2.zip2", "version": 2, "state": ")" + state + R"("})");
    }
    std::string Read(const std::string& rel) const { return testkit::ReadFile(Content() / rel); }

    testkit::TempDir dir{"patch-transaction"};
    testkit::LogCapture log;
};

TEST_F(PatchTransactionTest, CommitMovesEveryStagedFileAndDeletesThePackage) {
    dir.Write("data/res/a.txt", "old");
    dir.Write("1to2.zip2", "package");
    PatchTransaction tx(Root(), Content(), "1to2.zip2");
    // Begin comes before staging: its journal marks the work as incomplete, so a kill while files
    // are being unpacked can be told from one during the commit.
    tx.Begin(2);
    EXPECT_NE(testkit::ReadFile(Journal()).find("\"unpacking\""), std::string::npos);  // before the first entry
    Stage("res/a.txt", "new");
    Stage("res/version.txt", "2");
    // The content tree has no lua64 folder yet, so the commit has to create the parent folders
    // itself.
    Stage("lua64/deep/main.lua", "main");
    tx.Commit();
    EXPECT_EQ(Read("res/a.txt"), "new");
    EXPECT_EQ(Read("res/version.txt"), "2");
    EXPECT_EQ(Read("lua64/deep/main.lua"), "main");
    EXPECT_FALSE(fs::exists(Root() / "patch-apply"));
    EXPECT_FALSE(fs::exists(Root() / "1to2.zip2"));
}

// Until the commit starts, the staged files may be incomplete, so recovery throws them away and
// leaves the content as it was. This counts as success, and the package stays for another attempt.
TEST_F(PatchTransactionTest, InterruptedUnpackIsDroppedAndTheTreeAndPackageKept) {
    for (const char* journal : {"unpacking", ""}) {  // "": killed before the journal was complete
        SCOPED_TRACE(journal);
        dir.Write("data/res/a.txt", "old");
        dir.Write("1to2.zip2", "package");
        if (*journal) Journal(journal);
        Stage("res/a.txt", "new");
        Stage("res/version.txt", "2");
        EXPECT_TRUE(PatchTransaction::Recover(Root(), Content()));
        EXPECT_EQ(Read("res/a.txt"), "old");
        EXPECT_FALSE(fs::exists(Content() / "res/version.txt"));
        EXPECT_FALSE(fs::exists(Root() / "patch-apply"));
        EXPECT_TRUE(fs::exists(Root() / "1to2.zip2"));  // unpacked again from it
    }
}

TEST_F(PatchTransactionTest, InterruptedCommitIsFinishedTheVersionFileLast) {
    // A kill between two renames: res/a.txt is in place, the rest staged.
    dir.Write("data/res/a.txt", "new");
    dir.Write("1to2.zip2", "package");
    // In this state the staged set is known to be complete, so recovery goes forward and moves the
    // rest instead of dropping it.
    Journal("committing");
    Stage("res/version.txt", "2");
    Stage("res/b.txt", "new b");
    Stage("res/c.txt", "new c");
    // b cannot be moved yet: finishing fails, and the version file must still be waiting.
    fs::create_directories(Content() / "res/b.txt/blocker");
    EXPECT_FALSE(PatchTransaction::Recover(Root(), Content()));
    EXPECT_EQ(log.Count(engine::LogType::Error, "cannot finish applying 1to2.zip2"), 1);
    EXPECT_TRUE(log.Contains((Content() / "res/b.txt").string()));
    // The version file marks the content as version 2. If it were moved while b is still waiting,
    // the next start would take a half-applied patch for a finished one.
    EXPECT_FALSE(fs::exists(Content() / "res/version.txt"));
    // The journal has to survive the failure, since the next attempt depends on it to carry on.
    EXPECT_TRUE(fs::exists(Journal()));

    fs::remove_all(Content() / "res/b.txt");
    // The second attempt starts from what is still staged; a.txt, already moved before the kill,
    // is not expected there.
    EXPECT_TRUE(PatchTransaction::Recover(Root(), Content()));
    EXPECT_EQ(Read("res/a.txt"), "new");
    EXPECT_EQ(Read("res/b.txt"), "new b");
    EXPECT_EQ(Read("res/c.txt"), "new c");
    EXPECT_EQ(Read("res/version.txt"), "2");
    EXPECT_FALSE(fs::exists(Root() / "patch-apply"));
    EXPECT_FALSE(fs::exists(Root() / "1to2.zip2"));
    EXPECT_TRUE(PatchTransaction::Recover(Root(), Content()));  // nothing left: a no-op
}

// Begin first completes the earlier commit and then writes its own journal. Clearing the work
// folder straight away would lose staged files whose siblings may already be in the content tree.
TEST_F(PatchTransactionTest, NextApplyFinishesACommitCutShortInsteadOfDroppingIt) {
    Journal("committing");
    Stage("res/version.txt", "2");
    PatchTransaction next(Root(), Content(), "2to3.zip3");
    next.Begin(3);
    EXPECT_EQ(Read("res/version.txt"), "2");
    EXPECT_NE(testkit::ReadFile(Journal()).find("2to3.zip3"), std::string::npos);
}

TEST_F(PatchTransactionTest, TargetThatCannotTakeAFileFailsTheCommitBeforeAnythingMoves) {
    struct Case {
        const char* name;
        const char* blocker;  // made in the content tree
        bool folder;
    };
    const Case cases[] = {{"a folder where the file goes", "res/b.txt", true},
                          {"a file where a folder must be", "res", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case leaves res as a folder, where this one may need a plain file of that
        // name.
        fs::remove_all(Content());
        if (c.folder) {
            fs::create_directories(Content() / c.blocker);
        } else {
            dir.Write(std::string("data/") + c.blocker, "in the way");
        }
        dir.Write("data/a.txt", "old");
        dir.Write("1to2.zip2", "package");
        PatchTransaction tx(Root(), Content(), "1to2.zip2");
        tx.Begin(2);
        Stage("a.txt", "new");
        Stage("res/b.txt", "b");
        Stage("res/version.txt", "2");
        try {
            tx.Commit();
            // Reached when Commit returns without throwing, which would otherwise pass unnoticed.
            ADD_FAILURE() << "the commit went through";
        } catch (const UnzipError& e) {
            EXPECT_NE(std::string(e.what()).find("cannot put res/"), std::string::npos) << e.what();
        }
        EXPECT_EQ(Read("a.txt"), "old");
        // Nothing was moved, so the staged files can be dropped. The interrupted commit above
        // keeps them, because there part of the patch is already in place.
        EXPECT_FALSE(fs::exists(Root() / "patch-apply"));
    }
}

}  // namespace
