// Team export to CSV and import into team files.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../script/ScriptFixture.h"
#include "engine/io/Environment.h"
#include "engine/platform/SettingsFileDialog.h"
#include "shell/map/LuaSaveFilePanel.h"
#include "testkit/LogCapture.h"
#include "testkit/TempDir.h"

namespace {

namespace fs = std::filesystem;

// Answers like a user who picks `path` (or cancels with "").
class PickedFile : public engine::FileDialog {
public:
    // The same path answers both the save and the open dialog, so one object can serve either
    // direction.
    explicit PickedFile(std::string path) : path_(std::move(path)) {}
    std::string SaveFilePanel(std::string_view title, std::string_view, std::string_view defaultName,
                              std::string_view extension) override {
        asked = std::string(title) + "|" + std::string(defaultName) + "|" + std::string(extension);
        return path_;
    }
    std::vector<std::string> OpenFilePanel(std::string_view title, std::string_view,
                                           std::span<const engine::FileFilter> filters, bool multiselect) override {
        // Reads the first filter and its first extension without a check, so a caller must pass at
        // least one of each.
        asked = std::string(title) + "|" + filters[0].name + "|" + filters[0].extensions[0] + (multiselect ? "|multi" : "");
        // A cancelled open dialog gives an empty list, not a list holding an empty path.
        if (path_.empty()) return {};
        return {path_};
    }
    // What the last dialog was asked for, joined with bars so that one string comparison covers
    // title, name and file type.
    std::string asked;

private:
    std::string path_;
};

const std::string kBom = "\xEF\xBB\xBF";

// `dir` holds the CSV files and `data` the imported team files, so a test can check either side
// alone. The log is captured for the whole test and adds up over several exports unless it is
// cleared.
class TeamFiles : public ::testing::Test {
protected:
    // Each call writes the same out.csv, so the contents returned are those of the latest export.
    std::string Export(LuaSaveFilePanel::Lineups teams) {
        PickedFile dialog((dir / "out.csv").string());
        LuaSaveFilePanel::SaveTeamCfgWithData(std::move(teams), dialog);
        EXPECT_EQ(dialog.asked, "Export|阵容导出列表|csv");
        return testkit::ReadFile(dir / "out.csv");
    }
    // Writes the text to a file first, because the importer gets its input only through the path
    // the dialog answers.
    std::vector<std::string> Import(const std::string& csv) {
        dir.Write("in.csv", csv);
        PickedFile dialog((dir / "in.csv").string());
        auto teams = LuaSaveFilePanel::ImportFromCSV(dialog, data.Path());
        EXPECT_EQ(dialog.asked, "选择导入文件|CSV Files|csv");
        return teams;
    }
    std::vector<std::string> TeamFileNames() const {
        std::vector<std::string> out;
        if (fs::is_directory(data / "BattleEdit"))
            for (auto& e : fs::directory_iterator(data / "BattleEdit")) out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
    testkit::TempDir dir{"teams"};
    testkit::TempDir data{"teams-data"};
    testkit::LogCapture log;
};

TEST_F(TeamFiles, ExportWritesBomHeaderAndColumnsFourToOne) {
    // A position is row * 1000 + column: row 2, column 4 becomes 2004. Column 4 is written before
    // column 1, so hero 12 comes first although it was listed second.
    EXPECT_EQ(Export({{"7", "11,1,1;12,2,4"}}), kBom + "team_id,hero_id,pos\n7,12,2004\n7,11,1001\n");
}

TEST_F(TeamFiles, ExportOrderAndFiltering) {
    struct Case {
        const char* what;
        LuaSaveFilePanel::Lineups teams;
        std::string rows;  // after the header
    };
    // In the first case row 9, column 5 and row 0 are left out, and only 8,8,4 remains as 8004. In
    // the team order case 9 precedes 10 because ids that are numbers compare by value, not as
    // text.
    const Case cases[] = {
        {"outside rows 1-8 or columns 1-4 is left out", {{"1", "5,9,1;6,1,5;7,0,2;8,8,4"}}, "1,8,8004\n"},
        {"a later entry at the same position wins", {{"1", "5,2,2;6,2,2"}}, "1,6,2002\n"},
        {"rows 1 to 8 within a column", {{"1", "3,3,1;1,1,1;2,2,1"}}, "1,1,1001\n1,2,2001\n1,3,3001\n"},
        {"teams in numeric order, then other ids in string order",
         {{"b", "1,1,1"}, {"10", "2,1,1"}, {"9", "3,1,1"}, {"a", "4,1,1"}, {"-1", "5,1,1"}},
         "-1,5,1001\n9,3,1001\n10,2,1001\na,4,1001\nb,1,1001\n"},
        {"malformed entries are skipped, the rest written", {{"1", "x,1,1;2,1;3,1,2;"}}, "1,3,1002\n"},
        {"an id that would break the row is skipped", {{"a,b", "1,1,1"}, {"2", "1,1,1"}}, "2,1,1001\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Export(c.teams), kBom + "team_id,hero_id,pos\n" + c.rows);
    }
    // Counts over all the cases above, since the log is not cleared between them; exactly one
    // message for each bad entry is expected.
    EXPECT_EQ(log.Count(engine::LogType::Error, "entry \"x,1,1\" is not hero,row,column"), 1);
    EXPECT_EQ(log.Count(engine::LogType::Error, "entry \"2,1\" is not hero,row,column"), 1);
    EXPECT_EQ(log.Count(engine::LogType::Error, "team id \"a,b\""), 1);
}

TEST_F(TeamFiles, CancelledDialogsTouchNothing) {
    PickedFile cancel("");
    LuaSaveFilePanel::SaveTeamCfgWithData({{"1", "1,1,1"}}, cancel);
    EXPECT_TRUE(LuaSaveFilePanel::ImportFromCSV(cancel, data.Path()).empty());
    // Cancelling must not even leave an empty team folder behind.
    EXPECT_FALSE(fs::exists(data / "BattleEdit"));
    EXPECT_TRUE(fs::is_empty(dir.Path()));
}

TEST_F(TeamFiles, ImportSplitsRowsIntoTeamFiles) {
    EXPECT_EQ(Import(Export({{"7", "11,1,1;12,2,4"}})), std::vector<std::string>{"7"});
    // The import turns 2004 back into row 2, column 4 and keeps the order of the CSV rows, so the
    // two heroes come out swapped compared with the lineup that was exported.
    EXPECT_EQ(testkit::ReadFile(data / "BattleEdit/7.txt"), "12,2,4;11,1,1");
    EXPECT_EQ(log.Count(engine::LogType::Info, "7 12,2,4;11,1,1"), 1);
}

TEST_F(TeamFiles, ImportCases) {
    struct Case {
        const char* what;
        std::string csv;
        std::vector<std::string> teams;
        std::vector<std::pair<std::string, std::string>> files;  // name, contents
        const char* error;                                       // part of one error line, or ""
    };
    const Case cases[] = {
        {"only the header", "team_id,hero_id,pos\n", {}, {}, ""},
        {"the header is skipped whatever it says", "whatever\n1,5,3002\n", {"1"}, {{"1.txt", "5,3,2"}}, ""},
        {"teams in file order, CRLF lines", "h\r\n2,1,1001\r\n2,4,1002\r\n1,3,2003\r\n", {"2", "1"},
         {{"1.txt", "3,2,3"}, {"2.txt", "1,1,1;4,1,2"}}, ""},
        {"a team in two runs is listed twice and keeps its last run", "h\n1,1,1001\n2,2,1001\n1,3,1001\n", {"1", "2", "1"},
         {{"1.txt", "3,1,1"}, {"2.txt", "2,1,1"}}, ""},
        {"too few fields", "h\n1,1,1001\n1,2\n1,3,1003\n", {"1"}, {{"1.txt", "1,1,1;3,1,3"}}, "line 3 skipped: expected team_id,hero_id,pos"},
        {"a position that is not a number", "h\n1,1,10x1\n1,3,1003\n", {"1"}, {{"1.txt", "3,1,3"}}, "line 2 skipped: pos is not a decimal integer"},
        {"a hero that is not a number", "h\n1,abc,1001\n", {}, {}, "line 2 skipped: hero_id is not a decimal integer"},
        {"parent folder", "h\n../x,1,1001\n2,1,1001\n", {"2"}, {{"2.txt", "1,1,1"}}, "line 2 skipped: team id \"../x\" is not a plain file name"},
        {"absolute path", "h\n/abs,1,1001\n", {}, {}, "team id \"/abs\" is not a plain file name"},
        {"sub folder", "h\na/b,1,1001\n", {}, {}, "team id \"a/b\" is not a plain file name"},
        {"back slash", "h\na\\b,1,1001\n", {}, {}, "team id \"a\\b\" is not a plain file name"},
        {"empty id", "h\n,1,1001\n", {}, {}, "team id \"\" is not a plain file name"},
        {"dot dot", "h\n..,1,1001\n", {}, {}, "team id \"..\" is not a plain file name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder for each case, so files from an earlier case cannot pass for results of
        // this one.
        testkit::TempDir fresh{"teams-data"};
        dir.Write("in.csv", c.csv);
        PickedFile dialog((dir / "in.csv").string());
        log.Clear();
        EXPECT_EQ(LuaSaveFilePanel::ImportFromCSV(dialog, fresh.Path()), c.teams);
        std::vector<std::pair<std::string, std::string>> files;
        // Searches the whole folder, not just BattleEdit. A file written elsewhere gets a relative
        // name starting with .. and so breaks the comparison.
        for (auto& e : fs::recursive_directory_iterator(fresh.Path()))
            if (e.is_regular_file())
                files.emplace_back(e.path().lexically_relative(fresh / "BattleEdit").generic_string(),
                                   testkit::ReadFile(e.path()));
        // Directory iteration has no defined order, while the expected lists are sorted by name.
        std::sort(files.begin(), files.end());
        EXPECT_EQ(files, c.files);  // nothing anywhere but plain files in BattleEdit/
        if (*c.error) {
            EXPECT_EQ(log.Count(engine::LogType::Error, c.error), 1) << c.error;
        } else {
            EXPECT_EQ(log.Count(engine::LogType::Error), 0);
        }
    }
    EXPECT_FALSE(fs::exists(data.Path().parent_path() / "x.txt"));
    // Joining a folder with an absolute path using std::filesystem drops the folder, so an id such
    // as /abs could name a file at the root.
    EXPECT_FALSE(fs::exists("/abs.txt"));
}

TEST(SettingsFileDialog, AnswersFromSettingsAndCancelsWithoutThem) {
    engine::Settings settings;
    engine::SettingsFileDialog dialog(settings);
    // Without a stored path both dialogs act as if the user had cancelled: an empty string for
    // saving, an empty list for opening.
    EXPECT_EQ(dialog.SaveFilePanel("Export", "", "x", "csv"), "");
    EXPECT_TRUE(dialog.OpenFilePanel("Open", "", {}, false).empty());
    settings.Set("saveDialogPath", "/tmp/out.csv");
    settings.Set("openDialogPath", "/tmp/in.csv");
    EXPECT_EQ(dialog.SaveFilePanel("Export", "", "x", "csv"), "/tmp/out.csv");
    EXPECT_EQ(dialog.OpenFilePanel("Open", "", {}, false), std::vector<std::string>{"/tmp/in.csv"});
}

// Scripts reach both operations; a Lua table has no order, so ids are sorted.
class TeamFilesFromScripts : public ScriptFixture {
protected:
    // Members are initialised in the order they are declared, so env has to stay above scope,
    // which is built from *env. They are destroyed in reverse, ending the scope while its
    // environment still exists.
    TeamFilesFromScripts() : env(engine::Environment::ForDesktop(packageDir.Path(), dataDir.Path())), scope(*env) {
        env->GetSettings().Set("saveDialogPath", (dataDir / "export.csv").string());
        // Both dialogs answer with the same file, so the import reads back what the export has
        // just written.
        env->GetSettings().Set("openDialogPath", (dataDir / "export.csv").string());
    }
    std::unique_ptr<engine::Environment> env;
    engine::Environment::Scope scope;
};

TEST_F(TeamFilesFromScripts, ExportThenImportThroughTheSettingsDialog) {
    Run(R"LUA(
        LuaSaveFilePanel.SaveTeamCfgWithData({ [20] = "1,1,1", ["3"] = "2,1,4", boss = "3,2,2" })
        local ids = LuaSaveFilePanel.ImportFromCSV()
        imported = table.concat(ids:ToTable(), " ")
    )LUA");
    // The numeric key 20 and the string key "3" both become text ids. They are ordered by value, 3
    // before 20, and boss follows as it is not a number.
    EXPECT_EQ(testkit::ReadFile(dataDir / "export.csv"), kBom + "team_id,hero_id,pos\n3,2,1004\n20,1,1001\nboss,3,2002\n");
    EXPECT_EQ(Global<std::string>("imported"), "3 20 boss");
    EXPECT_EQ(testkit::ReadFile(dataDir / "BattleEdit/boss.txt"), "3,2,2");
    // A team's lineup must be a string; a table in its place raises a Lua error, which surfaces
    // here as a C++ exception.
    EXPECT_THROW(Run("LuaSaveFilePanel.SaveTeamCfgWithData({ [1] = {} })"), bindings::LuaException);
}

}  // namespace
