// The loading screen as packed from content/base: the player instantiates the
// template, every reference of LoadingUI and ConfirmBox is wired, and the
// status line and dialogs show the language table's texts.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <sys/wait.h>

#include "DownloadServer.h"
#include "PackComponents.h"
#include "Packer.h"
#include "Player.h"
#include "PlayerOptions.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/ui/RectTransform.h"
#include "shell/app/AppFacade.h"
#include "shell/app/GameManager.h"
#include "shell/update/ConfirmBox.h"
#include "shell/update/LoadingUI.h"
#include "testkit/LogCapture.h"
#include "testkit/TempDir.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const fs::path kBase = fs::path(CELLARS_SOURCE_DIR) / "content/base";

// Reads the source table that is also packed, so the expected texts follow an edit of the wording
// by themselves.
json Table() { return json::parse(testkit::ReadFile(kBase / "raw/res/internal/language/language.txt")); }

// The table's keys are decimal strings, so 720047 is looked up as "720047". A missing id or
// language yields a null value, on which get<std::string>() throws and fails the test.
std::string Text(int id, const char* lan) { return Table()[std::to_string(id)][lan].get<std::string>(); }

// A version server announcing application build `apk` and no patch, and a
// package of content/base whose URL configuration points at it.
class Screen {
public:
    // The order matters: the server must be running before its address can go into configurl.txt,
    // and that file must exist before the packer runs. In the tests below, apk "30" leads on to
    // the status line, while "31" brings up the store dialog.
    explicit Screen(const std::string& apk) {
        work.Write("versions.json", R"({"apk_version": ")" + apk +
                                        R"(", "updateurl": "https://store.example.invalid/cellars", "host": "x",
                                         "current": {"resversion": 1}, "resources": []})");
        DownloadServerOptions o;
        o.root = work.Path();
        o.versionsFile = work / "versions.json";
        o.log = [](std::string_view) {};
        server = std::make_unique<DownloadServer>(o);
        server->Start();
        work.Write("local/raw/res/internal/configurl.txt",
                   R"({"downLoadServerUrl": "http://)" + server->Address() + R"(/updatyen/zs/"})");
        // The scene the patch step opens; the game's own content brings the real one.
        work.Write("local/scenes/login.unity", R"({"objects": [{"name": "LoginRoot"}]})");
        engine::ComponentRegistry registry;
        PackComponents::Register(registry);
        // The local tree comes after kBase, so the files written above are layered over the base
        // content.
        Packer packer({kBase, work / "local"}, work / "package", registry);
        const Packer::Result r = packer.Build();
        // EXPECT rather than ASSERT, because gtest's ASSERT macros return from the function, which
        // a constructor does not allow. After a failed build the object is still made, and the
        // test goes on with the failure recorded.
        EXPECT_TRUE(r.ok) << (r.errors.empty() ? "" : r.errors.front());
    }
    std::vector<std::string> Args() const {
        return {"--package", (work / "package").string(), "--data", (work / "data").string()};
    }
    // Declared before the server, so it is destroyed after it: the folder the server uses as its
    // root outlives the server.
    testkit::TempDir work{"loading-screen"};
    std::unique_ptr<DownloadServer> server;
};

// False has two meanings here: the path does not exist, or the object or one of its ancestors is
// inactive. A test that expects false should check separately that the path exists.
bool Shown(const engine::Transform* root, const char* path) {
    const engine::Transform* t = root->Find(path);
    return t && t->GetSceneObject()->ActiveInHierarchy();
}

// Boots the player up to the patch step's first status line (the client is
// current) and returns the screen, or null.
LoadingUI* BootToStatus(Player& player) {
    // Null means that the player did not start, or that it stopped stepping before a status text
    // appeared. A returned pointer belongs to the player's world, so use it before Quit().
    if (!player.Start()) return nullptr;
    while (player.Step()) {
        engine::SceneObject* bg = player.World().Find("init/ScreenCanvas2D/Loading/LoadingBg");
        // The screen does not have to exist in the first frames, so both lookups may come back
        // null and the loop simply steps on.
        LoadingUI* ui = bg ? bg->GetComponent<LoadingUI>() : nullptr;
        if (ui && ui->progressText && !ui->progressText->GetText().empty()) return ui;
    }
    return nullptr;
}

TEST(LoadingScreen, PlayerShowsThePackedScreenWiredToItsComponents) {
    testkit::LogCapture log;
    Screen screen("30");
    std::vector<std::string> args = screen.Args();
    // The time limit ends the stepping loop if the status line never comes, so the test fails
    // instead of hanging.
    args.insert(args.end(), {"--seconds", "20"});
    Player player(PlayerOptions::Parse(args));
    LoadingUI* ui = BootToStatus(player);
    const std::string status = ui ? ui->progressText->GetText() : "";
    ASSERT_NE(ui, nullptr) << "no loading screen";
    for (const auto& e : log.Entries()) EXPECT_NE(e.type, engine::LogType::Error) << e.message;
    // No prefs.json was written for this run, so the English text is expected.
    EXPECT_EQ(status, Text(720047, "En"));

    // Stretched over its place, English logo, every reference set.
    auto* rect = ui->GetSceneObject()->GetComponent<engine::RectTransform>();
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->AnchorMin().x, 0.0f);
    EXPECT_EQ(rect->AnchorMax().y, 1.0f);
    const engine::Transform* root = ui->GetSceneObject()->GetTransform();
    // Finding all three logos first gives the two EXPECT_FALSE checks below their meaning, since
    // Shown() is also false for a path that is missing.
    for (const char* logo : {"Background/Logo", "Background/Logo_CHS", "Background/Logo_DCH"})
        EXPECT_NE(root->Find(logo), nullptr) << logo;
    EXPECT_TRUE(Shown(root, "Background/Logo"));
    EXPECT_FALSE(Shown(root, "Background/Logo_CHS"));
    EXPECT_FALSE(Shown(root, "Background/Logo_DCH"));
    ASSERT_TRUE(ui->progress);
    ASSERT_TRUE(ui->confirmBox);
    const ConfirmBox& box = *ui->confirmBox;
    EXPECT_FALSE(box.GetSceneObject()->ActiveInHierarchy());
    // Each reference converts to false when it is unset, so one field left unwired in the template
    // fails the loop.
    for (bool set : {bool(box.TwoButtonsGroup), bool(box.TwoButtonConfirm), bool(box.TwoButtonCancel),
                     bool(box.OneButtonGroup), bool(box.OneButtonConfirm), bool(box.Title), bool(box.Body),
                     bool(box.DoubleText1), bool(box.DoubleText2), bool(box.OneText)})
        EXPECT_TRUE(set);
    // Being set is not enough: two fields wired to the same component would pass the loop above.
    // These comparisons catch such a mix-up between the buttons and between the two labels.
    EXPECT_NE(box.TwoButtonConfirm.get(), box.OneButtonConfirm.get());
    EXPECT_NE(box.DoubleText1.get(), box.DoubleText2.get());
    player.Quit();
}

// The stored language picks the logo when the screen is made.
TEST(LoadingScreen, SimplifiedChineseShowsItsOwnLogo) {
    Screen screen("30");
    // Must be in the data folder before the player starts, because the logo is chosen when the
    // screen is made.
    screen.work.Write("data/prefs.json", R"({"select_lan": 5})");
    std::vector<std::string> args = screen.Args();
    args.insert(args.end(), {"--seconds", "20"});
    Player player(PlayerOptions::Parse(args));
    LoadingUI* ui = BootToStatus(player);
    ASSERT_NE(ui, nullptr) << "no loading screen";
    const engine::Transform* root = ui->GetSceneObject()->GetTransform();
    EXPECT_FALSE(Shown(root, "Background/Logo"));
    EXPECT_TRUE(Shown(root, "Background/Logo_CHS"));
    EXPECT_FALSE(Shown(root, "Background/Logo_DCH"));
    player.Quit();
}

struct RunResult {
    int status;
    std::string output;
};

// Runs the built player through the shell, with stderr merged into the captured output. Each
// argument is wrapped in single quotes, so none may contain one itself.
RunResult RunPlayer(const std::vector<std::string>& args) {
    std::string cmd = std::string(CELLARS_BINARY_DIR) + "/apps/cellars/cellars";
    for (const auto& a : args) cmd += " '" + a + "'";
    cmd += " 2>&1";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(cmd.c_str(), "r"), pclose);
    std::string out;
    std::array<char, 4096> buf{};
    while (std::size_t n = std::fread(buf.data(), 1, buf.size(), pipe.get())) out.append(buf.data(), n);
    // release() takes the pipe away from the unique_ptr, so it is closed once, here, where the
    // exit status can be read. The deleter serves only if something throws earlier.
    const int raw = pclose(pipe.release());
    // A player ended by a signal has no exit code and is reported as -1.
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, out};
}

// The text table is one per process, so each language runs in a player of its own.
TEST(LoadingScreen, StoredLanguageChoosesTheTextsOfStatusAndDialog) {
    const struct {
        const char* what;
        const char* prefs;  // prefs.json, or none
        const char* apk;
        const char* lan;
        int id;  // status line (720047) or the dialog body
    } cases[] = {
        {"no choice stored: English status line", nullptr, "30", "En", 720047},
        {"simplified Chinese: store dialog", R"({"select_lan": 5})", "31", "Zh", 720061},
        {"English chosen: store dialog", R"({"select_lan": 1})", "31", "En", 720061},
        {"traditional Chinese: status line", R"({"select_lan": 2})", "30", "Zhtw", 720047},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Screen screen(c.apk);
        if (c.prefs) screen.work.Write("data/prefs.json", c.prefs);
        std::vector<std::string> args = screen.Args();
        // The limit ends the run even when a dialog stays open, and --report-screen puts the texts
        // into the output that is searched below.
        args.insert(args.end(), {"--seconds", "3", "--report-screen"});
        const RunResult r = RunPlayer(args);
        // The id selects the form of the line. 720047 gives "[loading] text". 720061 gives
        // "[dialog] title: body  [first] [second]", with two spaces before the first button, all
        // in the language of the case.
        const std::string expected = c.id == 720047 ? "[loading] " + Text(c.id, c.lan)
                                                    : "[dialog] " + Text(760000, c.lan) + ": " + Text(c.id, c.lan) +
                                                          "  [" + Text(500442, c.lan) + "] [" + Text(500443, c.lan) + "]";
        EXPECT_NE(r.output.find(expected), std::string::npos) << "expected: " << expected << "\n" << r.output;
        EXPECT_EQ(r.output.find("[error] the loading screen"), std::string::npos) << r.output;
    }
}

// Every text the screen asks for, in English and simplified Chinese; the
// formats carry their one argument.
TEST(LoadingScreen, LanguageTableCarriesEveryTextOfTheScreen) {
    const json table = Table();
    for (int id : {720047, 720048, 720049, 720051, 720052, 720053, 720054, 720055, 720056, 720061, 720063, 720064,
                   760000, 500442, 500443}) {
        SCOPED_TRACE(id);
        const std::string key = std::to_string(id);
        // Has to be an ASSERT: the table is const, and operator[] on a const json with a missing
        // key is undefined behaviour. The check on the language below guards the inner lookup in
        // the same way.
        ASSERT_TRUE(table.contains(key));
        const bool format = id == 720048 || id == 720063 || id == 720064;
        for (const char* lan : {"En", "Zh"}) {
            ASSERT_TRUE(table[key].contains(lan)) << lan;
            const std::string text = table[key][lan].get<std::string>();
            EXPECT_FALSE(text.empty()) << lan;
            // Compares both ways: the three format texts must contain {0}, or their argument would
            // have no place to go, and the others must not, or the raw placeholder could reach the
            // screen.
            EXPECT_EQ(text.find("{0}") != std::string::npos, format) << lan << ": " << text;
        }
    }
}

}  // namespace
