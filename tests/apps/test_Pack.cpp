/*
 * Builds small content trees in temporary folders, packs them with Packer and reads the output
 * back through the engine's own AssetBundle, so writer and reader are checked against each other.
 * The fixture's constructor writes a tree that packs cleanly; a test then changes a file or two
 * and calls Run, which packs src into out. Sound input is judged by the manifest, dependencies and
 * loaded assets. Bad input is judged by text inside the joined error lines and, in several tests,
 * by out/data not existing. Component types must be registered before the packer runs, since
 * templates and scenes are checked against the registry. The last tests run the command-line
 * program as a process and parse its options.
 */
#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>

#include <cstdlib>

#include "../engine/assets/AssetFixtures.h"
#include "PackComponents.h"
#include "PackOptions.h"
#include "Packer.h"
#include "engine/assets/AssetBundle.h"
#include "engine/assets/AssetBundleManifest.h"
#include "engine/assets/AssetNames.h"
#include "engine/assets/ObjectTemplate.h"
#include "engine/assets/SceneAsset.h"
#include "engine/assets/TextAsset.h"
#include "engine/assets/Texture.h"
#include "engine/core/World.h"
#include "shell/script/LuaTextureProperty.h"
#include "shell/script/ScriptComponents.h"
#include "shell/update/MD5Helper.h"
#include "testkit/LogCapture.h"
#include "testkit/TempDir.h"

namespace {

namespace fs = std::filesystem;
using engine::AssetBundle;

// Googletest builds a new fixture for each test, so edits to src, registrations and output never
// carry over from one test to the next. Within a single test they do: repeated runs share out,
// registry and log.
class Pack : public ::testing::Test {
protected:
    // Members are built before this body runs, so src is ready to write to. Label has to be
    // registered because Loading.prefab uses it; without it the tree would fail as having an
    // unknown component type.
    Pack() {
        assettest::RegisterLabel(registry);
        src.Write("raw/Res/Internal/ConfigURL.txt", R"({"downLoadServerUrl": "http://x/"})");
        src.Write("raw/Lua/Main.lua", "-- main");
        src.Write("settings.json", R"({"packageId": "test"})");
        src.Write("assets/UI/Common/Atlas.txt", "atlas");
        src.Write("assets/UI/Common/Colors.asset", R"({"red": 1})");
        src.Write("assets/Res/Prefab/Login/Loading.prefab",
                  R"({"name": "Loading", "components": [{"type": "Label", "fields": {"text": "wait"}}]})");
        src.Write("scenes/Login.unity", R"({"objects": [{"name": "LoginRoot"}]})");
        // The first entry packs a whole folder into one bundle. The second makes one bundle per
        // file, named after the lower-cased path: Res/Prefab/Login/Loading.prefab becomes
        // res/prefab/login/loading.prefab.unity3d. The dependency is written with the .unity3d
        // suffix, although the bundle's own name is given without it.
        src.Write("pack.json", R"({"bundles": [
            {"name": "ui/common", "folder": "UI/Common"},
            {"eachFile": "Res/Prefab", "dependencies": ["ui/common.unity3d"]}
        ]})");
    }
    // An empty list stands for src alone. The order of trees matters, as a later one overrides an
    // earlier one. Each call makes a new Packer but writes to the same out, so a second call in
    // one test is a rebuild over the first result.
    Packer::Result Run(std::vector<fs::path> trees = {}) {
        if (trees.empty()) trees.push_back(src.Path());
        Packer packer(trees, out.Path(), registry);
        return packer.Build();
    }
    // Joins the errors one per line, so a test can search for a fragment without knowing which
    // entry holds it, and can print them all when an assertion fails.
    std::string Errors(const Packer::Result& r) {
        std::string all;
        for (auto& e : r.errors) all += e + "\n";
        return all;
    }
    engine::ComponentRegistry registry;
    testkit::TempDir src{"pack-src"};
    testkit::TempDir out{"pack-out"};
    testkit::LogCapture log;
};

TEST_F(Pack, BuildsRawFilesBundlesScenesAndTheManifest) {
    auto r = Run();
    ASSERT_TRUE(r.ok) << Errors(r);
    // The two are ConfigURL.txt and Main.lua; settings.json is copied to the top of the output and
    // is not counted. Raw paths lose their raw/ prefix and are lower-cased, so
    // raw/Res/Internal/ConfigURL.txt lands in data/res/internal/configurl.txt.
    EXPECT_EQ(r.rawFiles, 2u);
    EXPECT_EQ(testkit::ReadFile(out / "data/res/internal/configurl.txt"), R"({"downLoadServerUrl": "http://x/"})");
    EXPECT_TRUE(fs::exists(out / "data/lua/main.lua"));
    EXPECT_EQ(testkit::ReadFile(out / "settings.json"), R"({"packageId": "test"})");

    // The manifest is an asset inside a bundle of its own, data/data, which does not appear in the
    // manifest's list of bundles.
    auto data = AssetBundle::LoadFromFile((out / "data/data").string());
    ASSERT_NE(data, nullptr);
    auto manifest = data->LoadAsset<engine::AssetBundleManifest>("AssetBundleManifest");
    ASSERT_NE(manifest, nullptr);
    const std::string prefab = "res/prefab/login/loading.prefab.unity3d";
    const std::string scene = "scenes/assetbundle/login.unity.unity3d";
    // The comparison includes order: res, scenes, ui is alphabetical, although pack.json names
    // ui/common first.
    EXPECT_EQ(manifest->GetAllAssetBundles(), (std::vector<std::string>{prefab, scene, "ui/common.unity3d"}));
    EXPECT_EQ(manifest->GetDirectDependencies(prefab), std::vector<std::string>{"ui/common.unity3d"});
    // The hash has to match the MD5 of the bundle file as it lies on disk, in lower case, so it
    // must be taken from the final bytes. Any change to the file after hashing would break this.
    EXPECT_EQ(manifest->GetAssetBundleHash(prefab),
              engine::AssetNames::ToLower(MD5Helper::ComputeFileMD5(out / "data" / prefab)));

    auto common = AssetBundle::LoadFromFile((out / "data/ui/common.unity3d").string());
    ASSERT_NE(common, nullptr);
    EXPECT_EQ(common->GetAllAssetNames(), (std::vector<std::string>{"ui/common/atlas.txt", "ui/common/colors.asset"}));
    // The bare name "colors" finds ui/common/colors.asset, so a lookup needs neither folder nor
    // extension.
    EXPECT_EQ(common->GetAssetType("colors"), engine::AssetType::Data);

    auto loading = AssetBundle::LoadFromFile((out / "data" / prefab).string());
    ASSERT_NE(loading, nullptr);
    EXPECT_EQ(loading->GetDependencies(), std::vector<std::string>{"ui/common.unity3d"});
    auto first = loading->GetAllAssetNames().at(0);
    EXPECT_EQ(first, "res/prefab/login/loading.prefab");
    EXPECT_NE(loading->LoadAsset<engine::ObjectTemplate>(first), nullptr);

    auto login = AssetBundle::LoadFromFile((out / "data" / scene).string());
    ASSERT_NE(login, nullptr);
    EXPECT_NE(login->LoadAsset<engine::SceneAsset>("scenes/login.unity"), nullptr);
    for (auto& b : {data, common, loading, login}) b->Unload(true);
    // Checked last, so that errors logged while loading the bundles count as well as those from
    // packing.
    EXPECT_EQ(log.Count(engine::LogType::Error), 0);
}

TEST_F(Pack, FaultsNameFilePathAndReasonAndWriteNothing) {
    // Each case replaces one file of the sound tree. The contents are a std::string because the
    // deeply nested inputs are built at run time.
    struct Case {
        const char* what;
        const char* file;
        std::string contents;
        std::string expected;  // part of one error line
    };
    // Positions are line and column, both from 1. In the broken scene the bare x is the 14th
    // character of the third line, hence 3:14; a lone "{" fails at 1:2, just past its end. Two
    // depth limits are told apart: 20,000 levels break the JSON limit of 1024, while 257 nested
    // objects, at two JSON levels each for object and children array, stay near 514 and meet the
    // object limit of 256 instead.
    const std::vector<Case> cases{
        {"unknown component", "assets/Res/Prefab/Login/Loading.prefab",
         R"({"name": "L", "children": [{"name": "C", "components": [{"type": "Ghost"}]}]})",
         "Loading.prefab: $.children[0].components[0]: unknown component type \"Ghost\""},
        {"unknown field", "assets/Res/Prefab/Login/Loading.prefab",
         R"({"name": "L", "components": [{"type": "Label", "fields": {"size": 3}}]})", "Label has no field \"size\""},
        {"scene not JSON", "scenes/Login.unity", "{\n  \"objects\": [\n    {\"name\": x}", "Login.unity:3:14: not valid JSON (syntax error"},
        {"scene shape", "scenes/Login.unity", R"({"objects": [{"nom": "x"}]})", "Login.unity: $.objects[0].name"},
        {"data asset not JSON", "assets/UI/Common/Colors.asset", "{red", "Colors.asset:1:2: not valid JSON (syntax error"},
        {"unknown dependency", "pack.json", R"({"bundles": [{"name": "a", "folder": "UI", "dependencies": ["nope"]}]})",
         "depends on unknown bundle nope.unity3d"},
        {"empty folder", "pack.json", R"({"bundles": [{"name": "a", "folder": "Nothing"}]})", "no files under assets/nothing/"},
        {"pack file not JSON", "pack.json", "{", "pack.json:1:2: not valid JSON (syntax error"},
        {"script syntax error", "raw/Lua/Main.lua", "function Main()\n  x = = 1\nend\n",
         "raw/Lua/Main.lua:2: unexpected symbol near '='"},
        // Checking recurses per level: too deep is a fault, never a crash.
        {"template too deep", "assets/Res/Prefab/Login/Loading.prefab", assettest::NestedNode(20'000),
         "Loading.prefab: JSON nested deeper than 1024 levels"},
        {"template one level too deep", "assets/Res/Prefab/Login/Loading.prefab", assettest::NestedNode(257),
         ".children[0].children: objects nest deeper than 256 levels"},
        {"scene too deep", "scenes/Login.unity", R"({"objects": [)" + assettest::NestedNode(20'000) + "]}",
         "Login.unity: JSON nested deeper than 1024 levels"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new copy per case keeps faults from adding up, since src itself is never damaged. The
        // copy goes in first and the bad file is written over it.
        testkit::TempDir tree{"pack-bad"};
        fs::copy(src.Path(), tree.Path(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        tree.Write(c.file, c.contents);
        auto r = Run({tree.Path()});
        EXPECT_FALSE(r.ok);
        EXPECT_NE(Errors(r).find(c.expected), std::string::npos) << Errors(r);
        // out is shared by all the cases, so output left behind by one of them would also show up
        // in those after it.
        EXPECT_FALSE(fs::exists(out / "data"));
    }
}

// One run lists the faults of every stage: the pack file, the templates and
// scenes, and the scripts; a check also wants the entry script.
TEST_F(Pack, CheckReportsTheFaultsOfEveryStageInOneRun) {
    // The scene below uses LuaBehaviour, which the fixture alone does not register; without this
    // the scene would fail on the type and its script paths would not be the fault found.
    ScriptComponents::Register(registry);
    src.Write("pack.json", R"({"bundles": [{"name": "ui/common", "folder": "UI/Common"},
        {"eachFile": "Res/Prefab", "dependencies": ["ui/common.unity3d"]}, {"name": "broken"}]})");
    src.Write("raw/Lua/Main.lua", "");
    // Leaves no entry script in either raw/Lua or raw/Lua64, which is the fourth fault expected
    // below.
    fs::remove(src.Path() / "raw/Lua/Main.lua");
    src.Write("raw/Lua/UI/Shop.lua", "local Shop = {}\nfunction Shop:Open(\nreturn Shop\n");
    src.Write("raw/Lua64/UI/Lobby.lua", "return {}\n");
    // "UI.Lobby" resolves to raw/Lua64/UI/Lobby.lua, dots standing for folders. "UI/Missing" has
    // no such file, and the error shows the lower-cased path that was looked for.
    src.Write("scenes/Login.unity", R"({"objects": [{"name": "Root", "components": [
        {"type": "LuaBehaviour", "fields": {"LuaFilePath": "UI.Lobby", "LuaClassName": "Lobby"}},
        {"type": "LuaBehaviour", "fields": {"LuaFilePath": "UI/Missing", "LuaClassName": "Gone"}}]}]})");
    Packer packer({src.Path()}, out.Path(), registry);
    // Check mode turns a missing entry script into an error. The ordinary build at the end of this
    // test gives only a warning for the same tree.
    packer.SetCheckOnly(true);
    const auto r = packer.Build();
    EXPECT_FALSE(r.ok);
    const std::string all = Errors(r);
    // One fault from each stage: the pack file, a scene's script reference, a script's syntax and
    // the entry script. The count of four after the loop makes sure that no follow-on fault is
    // added.
    for (const std::string& expected : {
             std::string("pack.json: $.bundles[2]: expected \"folder\", \"assets\" or \"eachFile\""),
             std::string("Login.unity: $.objects[0].components[1].fields.LuaFilePath: no script \"UI/Missing\" "
                         "(raw/Lua64/ui/missing.lua is in no content tree)"),
             std::string("raw/Lua/UI/Shop.lua:3: <name> or '...' expected near 'return'"),
             std::string("no raw/Lua64/Main.lua in any content tree"),
         })
        EXPECT_NE(all.find(expected), std::string::npos) << expected << "\n" << all;
    EXPECT_EQ(r.errors.size(), 4u) << all;  // UI.Lobby is found

    // Building the same tree reports all but the entry script, which only warns.
    src.Write("raw/Lua/UI/Shop.lua", "return {}\n");
    // With the pack file, the shop script and the scene repaired, the missing entry script is all
    // that remains, so the build passes with exactly one warning.
    src.Write("pack.json", R"({"bundles": [{"name": "ui/common", "folder": "UI/Common"},
        {"eachFile": "Res/Prefab", "dependencies": ["ui/common.unity3d"]}]})");
    src.Write("scenes/Login.unity", R"({"objects": [{"name": "Root"}]})");
    const auto built = Run();
    EXPECT_TRUE(built.ok) << Errors(built);
    ASSERT_EQ(built.warnings.size(), 1u);
    EXPECT_NE(built.warnings[0].find("no raw/Lua64/Main.lua"), std::string::npos);
}

// OUT/data is replaced whole and OUT/settings.json overwritten: never in a
// folder that holds files and is not a package this packer made.
TEST_F(Pack, RefusesToWriteIntoAFolderItDidNotMake) {
    // Either one is enough for a refusal: a file somewhere under data, or a lone settings.json.
    // Both are places the packer would otherwise overwrite.
    for (const char* foreign : {"data/notes/todo.txt", "settings.json"}) {
        SCOPED_TRACE(foreign);
        testkit::TempDir elsewhere{"pack-foreign"};
        elsewhere.Write(foreign, "mine");
        const auto refused = Packer({src.Path()}, elsewhere.Path(), registry).Build();
        EXPECT_FALSE(refused.ok);
        EXPECT_NE(Errors(refused).find(": not empty and not a package folder made by cellars-pack"), std::string::npos)
            << Errors(refused);
        EXPECT_EQ(testkit::ReadFile(elsewhere / foreign), "mine");
    }
    // The same kind of foreign file now goes into out, where only the force option lets the build
    // go ahead.
    out.Write("data/notes/todo.txt", "mine");

    Packer forced({src.Path()}, out.Path(), registry);
    forced.SetForce(true);
    ASSERT_TRUE(forced.Build().ok);
    // Forcing replaces data as a whole instead of merging into it, so the notes folder is gone
    // afterwards.
    EXPECT_FALSE(fs::exists(out.Path() / "data/notes"));
    ASSERT_TRUE(Run().ok);  // a package of ours is rebuilt in place
}

TEST_F(Pack, LaterTreesLayerOverEarlierOnes) {
    // The paths here are lower case while src has raw/Res/Internal/ConfigURL.txt. Both map to the
    // same output path, so the layers are matched by lower-cased name and the later tree wins.
    testkit::TempDir game{"pack-game"};
    game.Write("raw/res/internal/configurl.txt", "game");
    game.Write("raw/res/extra.txt", "extra");
    auto r = Run({src.Path(), game.Path()});
    ASSERT_TRUE(r.ok) << Errors(r);
    EXPECT_EQ(testkit::ReadFile(out / "data/res/internal/configurl.txt"), "game");
    EXPECT_EQ(testkit::ReadFile(out / "data/res/extra.txt"), "extra");
    // A rebuild drops files that are gone from the sources.
    fs::remove(game / "raw/res/extra.txt");
    // Runs into the same out as before. The packer takes the folder for its own package, so no
    // force is needed.
    ASSERT_TRUE(Run({src.Path(), game.Path()}).ok);
    EXPECT_FALSE(fs::exists(out / "data/res/extra.txt"));
}

TEST_F(Pack, BaseContentHoldsWhatTheShellNeedsAtStart) {
    engine::ComponentRegistry shell;
    PackComponents::Register(shell);
    // Packs the repository's own content/base in place of the fixture's tree, against a registry
    // filled only by PackComponents. A component used there but not registered by it fails this
    // test.
    Packer packer({fs::path(CELLARS_SOURCE_DIR) / "content/base"}, out.Path(), shell);
    auto r = packer.Build();
    ASSERT_TRUE(r.ok) << Errors(r);
    auto config = nlohmann::json::parse(testkit::ReadFile(out / "data/res/internal/configurl.txt"));
    // Only the trailing slash is checked, so the address itself may change. If the key is absent,
    // the conversion of a null value to a string throws and the test fails.
    EXPECT_TRUE(config["downLoadServerUrl"].get<std::string>().ends_with("/"));
    EXPECT_TRUE(fs::exists(out / "data/res/version.txt"));
    EXPECT_TRUE(fs::exists(out / "data/data"));
    EXPECT_TRUE(fs::exists(out / "data/res/internal/prefab/ui/login/loading.prefab.unity3d"));
    EXPECT_TRUE(fs::exists(out / "data/res/internal/language/language.txt"));
}

TEST_F(Pack, KnowsTheEngineUiComponents) {
    engine::ComponentRegistry known;
    PackComponents::Register(known);
    for (const char* type : {"RectTransform", "Canvas", "Text", "Image", "Button", "Slider"})
        EXPECT_TRUE(known.Contains(type)) << type;
    // Replaces the fixture's template, whose Label type was not added to this registry. The bad
    // field shows that the registration carries the fields of Text and not just its name.
    src.Write("assets/Res/Prefab/Login/Loading.prefab",
              R"({"name": "Loading", "components": [{"type": "Text", "fields": {"nonsense": 1}}]})");
    Packer packer({src.Path()}, out.Path(), known);
    auto r = packer.Build();
    EXPECT_FALSE(r.ok);
    EXPECT_NE(Errors(r).find("Text has no field \"nonsense\""), std::string::npos) << Errors(r);
}

// Templates naming textures: the packer checks them and makes the texture's
// bundle a dependency, so the player has it loaded when the template builds.
// A whole PNG image (the asset fixture's is a header only).
std::vector<std::uint8_t> RealPng(std::uint32_t w, std::uint32_t h) {
    // libpng's simplified API wants the structure zeroed and its version set before use. Eight-bit
    // RGBA takes four bytes a pixel, so an 8x4 image has a buffer of 128 bytes.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = w;
    image.height = h;
    image.format = PNG_FORMAT_RGBA;
    std::vector<png_byte> pixels(PNG_IMAGE_SIZE(image), 0x7f);
    png_alloc_size_t size = 0;
    // With no buffer given, this call only works out the size needed. The second call writes the
    // image and sets size to the bytes used, to which the vector is then trimmed.
    png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr);
    std::vector<std::uint8_t> out(size);
    png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, nullptr);
    out.resize(size);
    return out;
}

// The base constructor runs first, so the writes here replace its pack.json and add to its tree;
// Loading.prefab stays as a template that names no texture. Star.png is 8x4, and later tests rely
// on that size.
class PackTextures : public Pack {
protected:
    PackTextures() {
        ScriptComponents::Register(registry);
        auto png = RealPng(8, 4);
        src.Write("assets/Icons/Star.png", std::string(png.begin(), png.end()));
        src.Write("pack.json", R"({"bundles": [
            {"name": "ui/common", "folder": "UI/Common"},
            {"name": "icons", "folder": "Icons"},
            {"eachFile": "Res/Prefab", "dependencies": ["ui/common.unity3d"]}
        ]})");
        src.Write("assets/Res/Prefab/Shop/Item.prefab", Item("Icons/Star.png"));
    }
    // The first literal ends with the opening quote of the value and the last one begins with its
    // closing quote. The path goes in unescaped, so it must hold no quote or backslash.
    static std::string Item(const std::string& texture) {
        return R"({"name": "Item", "components": [{"type": "LuaTextureProperty", "fields":
                   {"Object": {"name": "icon", "value": ")" + texture + R"("}}}]})";
    }
};

TEST_F(PackTextures, TheTexturesBundleBecomesADependencyAndTheTemplateFindsIt) {
    auto r = Run();
    ASSERT_TRUE(r.ok) << Errors(r);
    const std::string item = "res/prefab/shop/item.prefab.unity3d";
    // The declared dependency comes first, then the one found through the texture. Nothing in
    // pack.json mentions icons as a dependency.
    const std::vector<std::string> deps{"ui/common.unity3d", "icons.unity3d"};
    auto data = AssetBundle::LoadFromFile((out / "data/data").string());
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->LoadAsset<engine::AssetBundleManifest>("AssetBundleManifest")->GetDirectDependencies(item), deps);
    // A template without texture references gains nothing.
    EXPECT_EQ(data->LoadAsset<engine::AssetBundleManifest>("AssetBundleManifest")
                  ->GetDirectDependencies("res/prefab/login/loading.prefab.unity3d"),
              std::vector<std::string>{"ui/common.unity3d"});

    // The icons bundle has to be loaded before the template is instantiated, as the texture is
    // looked up among loaded bundles. ui/common is not loaded: this template takes nothing from
    // it.
    auto icons = AssetBundle::LoadFromFile((out / "data/icons.unity3d").string());
    auto bundle = AssetBundle::LoadFromFile((out / "data" / item).string());
    ASSERT_TRUE(icons && bundle);
    EXPECT_EQ(bundle->GetDependencies(), deps);
    engine::World world;
    ScriptComponents::Register(world.Components());
    auto* made = engine::Instantiate(*bundle->LoadAsset<engine::ObjectTemplate>("item"), world);
    ASSERT_NE(made, nullptr) << (log.Entries().empty() ? "" : log.Entries().back().message);
    auto* property = made->GetComponent<LuaTextureProperty>();
    ASSERT_TRUE(property && property->Object && property->Object->value);
    EXPECT_EQ(property->Object->value->Width(), 8);
    // The property holds the very texture that the icons bundle hands out, not a second copy.
    EXPECT_EQ(property->Object->value, icons->LoadAsset("icons/star.png"));
}

TEST_F(PackTextures, ATextureThatCannotBeHadIsAFaultOfTheTemplate) {
    struct Case {
        const char* what;
        const char* file;
        std::string contents;
        const char* expected;
    };
    const std::vector<Case> cases{
        {"missing", "assets/Res/Prefab/Shop/Item.prefab", Item("Icons/Moon.png"),
         "Item.prefab: $.components[0]: LuaTextureProperty.Object: value: no file assets/Icons/Moon.png"},
        {"not a texture", "assets/Res/Prefab/Shop/Item.prefab", Item("UI/Common/Atlas.txt"),
         "assets/UI/Common/Atlas.txt is a text, not a texture"},
        {"in no bundle", "assets/Res/Prefab/Shop/Item.prefab", Item("Loose/Star.png"),
         "assets/Loose/Star.png is in no bundle of pack.json"},
        {"damaged", "assets/Icons/Star.png", "not an image", "assets/Icons/Star.png: not a PNG file"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        testkit::TempDir tree{"pack-tex"};
        fs::copy(src.Path(), tree.Path(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        // A sound image that no pack.json entry covers is added to every tree, for the third case
        // to name. It is read from src, so the last case, which damages Icons/Star.png, leaves it
        // intact.
        tree.Write("assets/Loose/Star.png", testkit::ReadFile(src / "assets/Icons/Star.png"));
        tree.Write(c.file, c.contents);
        auto r = Run({tree.Path()});
        EXPECT_FALSE(r.ok);
        EXPECT_NE(Errors(r).find(c.expected), std::string::npos) << Errors(r);
        EXPECT_FALSE(fs::exists(out / "data"));
    }
}

TEST_F(PackTextures, AnImageNoTemplateNamesIsDecodedWholeToo) {
    auto png = assettest::Png(64, 64);
    png.resize(png.size() - 20);  // cut inside the image data: the header alone still reads
    src.Write("assets/Icons/Cut.png", std::string(png.begin(), png.end()));
    auto r = Run();
    EXPECT_FALSE(r.ok);
    // Cut.png is packed because it lies in the Icons folder, though no template names it. The
    // error gives the path of the source image, and its sound neighbour Star.png must not be
    // blamed.
    const std::string named = (src / "assets/Icons/Cut.png").string() + ": damaged PNG data";
    EXPECT_NE(Errors(r).find(named), std::string::npos) << Errors(r);
    EXPECT_EQ(Errors(r).find("Star.png"), std::string::npos) << Errors(r);
}

TEST_F(PackTextures, FontsArePackedAsFontsAndADamagedOneIsAnError) {
    src.Write("assets/Icons/Title.ttf", "not a font");
    auto r = Run();
    EXPECT_FALSE(r.ok);
    // The message carries both the source path and the lower-cased asset name, icons/title.ttf.
    const std::string named = (src / "assets/Icons/Title.ttf").string() + ": font icons/title.ttf not loaded";
    EXPECT_NE(Errors(r).find(named), std::string::npos) << Errors(r);
}

TEST_F(PackTextures, SpriteSheetsAreCheckedAgainstTheImageBesideThem) {
    src.Write("assets/Icons/Star.sheet.json",
              R"({"texture": "Star.png", "sprites": [{"name": "tip", "rect": [0, 0, 4, 4]}]})");
    // The sound sheet must pass first: its 4x4 sprite at the origin fits the 8x4 image. This build
    // leaves a package in out, so the failing runs below do not check that data is absent.
    ASSERT_TRUE(Run().ok);
    struct Case {
        const char* what;
        const char* sheet;
        const char* expected;
    };
    // A sprite at x 6 with width 4 ends at 10, past the width of 8. The texture name is relative
    // to the sheet's folder, so Moon.png is looked for in assets/Icons.
    for (auto& c : std::vector<Case>{
             {"sprite past the image", R"({"texture": "Star.png", "sprites": [{"name": "tip", "rect": [6, 0, 4, 4]}]})",
              "Star.sheet.json: $.sprites[0]: [6, 0, 4, 4] reaches past the 8x4 texture"},
             {"no such image", R"({"texture": "Moon.png", "sprites": []})",
              "Star.sheet.json: $.texture: no file assets/Icons/Moon.png"},
         }) {
        SCOPED_TRACE(c.what);
        src.Write("assets/Icons/Star.sheet.json", c.sheet);
        auto r = Run();
        EXPECT_FALSE(r.ok);
        EXPECT_NE(Errors(r).find(c.expected), std::string::npos) << Errors(r);
    }
}

TEST_F(PackTextures, AnImageWhoseBodyIsDamagedIsAFaultEvenWhenNothingNamesIt) {
    auto png = RealPng(8, 4);
    // The signature takes 8 bytes and the header chunk 25 (length 4, type 4, data 13, checksum 4),
    // which makes 33. The width and height stay readable, so only a full decode can find the
    // damage.
    std::string broken(png.begin(), png.begin() + 33);  // signature and header chunk intact
    broken += std::string(64, '\x5a');
    src.Write("assets/Icons/Broken.png", broken);
    auto r = Run();
    EXPECT_FALSE(r.ok);
    EXPECT_NE(Errors(r).find("Icons/Broken.png: "), std::string::npos) << Errors(r);
    EXPECT_EQ(r.errors.size(), 1u) << Errors(r);  // the sound image is no fault
}

// The command as a user runs it: every fault on standard error, status 1.
TEST_F(Pack, CommandReportsEveryFaultOnStandardErrorWithStatusOne) {
    src.Write("pack.json", R"({"bundles": [{"name": "ui/common", "folder": "UI/Common"}, {"name": "x"}]})");
    src.Write("scenes/Login.unity", "{\"objects\": [\n  {\"name\": }\n]}");
    src.Write("raw/Lua64/Main.lua", "function Main(\n");
    // Kept beside the package folder, not inside it, so that the last check can still tell whether
    // the command created that folder.
    const fs::path err = out / "stderr.txt";
    const std::string cmd = std::string(CELLARS_BINARY_DIR) + "/apps/cellars-pack/cellars-pack build '" +
                            src.Path().string() + "' '" + (out / "package").string() + "' --check --quiet 2>'" +
                            err.string() + "'";
    const int raw = std::system(cmd.c_str());
    // std::system returns a wait status, not the exit code, so it has to be decoded. Asking for
    // exactly 1 also rules out a program that did not start, for which the shell gives 127.
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 1) << raw;
    const std::string text = testkit::ReadFile(err);
    for (const char* fault : {"pack.json: $.bundles[1]: expected", "scenes/Login.unity:2:12: not valid JSON",
                              "raw/Lua64/Main.lua:2: <name> or '...' expected near '<eof>'"})
        EXPECT_NE(text.find("error: " + (src / fault).string()), std::string::npos) << fault << "\n" << text;
    EXPECT_FALSE(fs::exists(out / "package"));
}

TEST(PackCommandLine, ParsesBuildAndRefusesBadInput) {
    auto o = PackOptions::Parse({"build", "game", "out", "--base", "base", "--quiet"});
    // The base tree goes in front although it is given last, because later trees override earlier
    // ones and the game must win over the base.
    EXPECT_EQ(o.sources, (std::vector<fs::path>{"base", "game"}));
    EXPECT_EQ(o.output, fs::path("out"));
    EXPECT_TRUE(o.quiet);
    EXPECT_FALSE(o.force);
    EXPECT_TRUE(PackOptions::Parse({"build", "a", "b", "--force"}).force);
    EXPECT_TRUE(PackOptions::Parse({"--help"}).help);
    // In order: no arguments, no output folder, an unknown command, an unknown option, and an
    // option without its value.
    for (auto args : std::vector<std::vector<std::string>>{
             {}, {"build", "only-src"}, {"make", "a", "b"}, {"build", "a", "b", "--frobnicate"}, {"build", "a", "b", "--base"}}) {
        EXPECT_THROW(PackOptions::Parse(args), std::invalid_argument);
    }
}

}  // namespace
