/*
 * Drives ResourceManager as a component on a persistent "GameManager" object, against bundles and
 * loose package files that the tests write themselves. Bundles are added first and
 * WriteManifestAndInit() runs before the manager loads from them. Outcomes are read from the
 * returned assets, the static cache and manifest of BundleManager, the world's scene list and the
 * log. LoadManager::loadFromEditor is static state shared with the code under test; it changes
 * both path mapping and whether Initialize reads a manifest.
 */
#include <gtest/gtest.h>

#include "BundleFixture.h"
#include "engine/assets/DataAsset.h"
#include "engine/assets/SceneLoadOperation.h"
#include "engine/assets/SceneLoader.h"
#include "engine/assets/TextAsset.h"
#include "shell/resources/BundleManager.h"
#include "shell/resources/ResourceManager.h"
#include "shell/resources/ResourceView.h"

namespace {

using engine::AssetType;

class ResourceManagerTest : public restest::BundleFixture {
protected:
    ResourceManagerTest() {
        engine::SceneObject* host = world.CreateSceneObject("GameManager");
        world.MarkPersistent(host);  // survives replacing scene loads, as in the game
        manager = host->AddComponent<ResourceManager>();
    }
    ResourceManager* manager = nullptr;
};

TEST_F(ResourceManagerTest, GetRealPathMapsAssetPathsToBundlePaths) {
    struct Case {
        const char* in;
        bool editor;
        const char* out;
    } cases[] = {
        {"DATA", false, "data"},
        {"Data", true, "data"},
        {"Res/Internal/Prefab/ui/Login/Loading.prefab", false, "res/internal/prefab/ui/login/loading.prefab.unity3d"},
        {"ui/a.unity3d", false, "ui/a.unity3d"},
        {"UI/A.UNITY3D", false, "ui/a.unity3d"},
        {"ui/a.unity3d", true, "ui/a"},
        {"ui/a.prefab", true, "ui/a.prefab"},
    };
    // Letters are lowered in both modes, but the suffix moves in opposite directions: outside the
    // editor "Loading.prefab" gains ".unity3d" and "ui/a.unity3d" keeps its single one, while in
    // the editor "ui/a.unity3d" is cut to "ui/a". The bare name "DATA" gets no suffix.
    for (const Case& c : cases) {
        LoadManager::loadFromEditor = c.editor;
        EXPECT_EQ(ResourceManager::GetRealPath(c.in), c.out) << c.in << (c.editor ? " (editor)" : "");
    }
}

TEST_F(ResourceManagerTest, LoadAssetTakesTheFirstAssetOfTheBundleNamedAfterThePath) {
    Bundle("res/internal/color/colorassets.asset.unity3d",
           {{"res/internal/color/colorassets.asset", AssetType::Data, R"({"white":"#fff"})"},
            {"second.json", AssetType::Data, "2"}});
    WriteManifestAndInit();
    // The call names no asset, so the bundle's first entry is taken and second.json is passed
    // over.
    auto asset = std::dynamic_pointer_cast<engine::DataAsset>(manager->LoadAsset("Res/Internal/Color/ColorAssets.asset"));
    ASSERT_NE(asset, nullptr);
    EXPECT_EQ(asset->Value()["white"], "#fff");

    // FileExists appends the bundle suffix; size and data take the path as given.
    EXPECT_TRUE(manager->FileExists("res/internal/color/colorassets.asset"));
    // This name already ends in the suffix, so appending another one leads to a bundle that does
    // not exist.
    EXPECT_FALSE(manager->FileExists("res/internal/color/colorassets.asset.unity3d"));
    Package("notes.txt", "abc");
    EXPECT_EQ(manager->GetFileSize("notes.txt"), 3);
    EXPECT_EQ(manager->LoadText("Notes.txt"), "abc");
    EXPECT_FALSE(manager->LoadData("notes").has_value());
}

TEST_F(ResourceManagerTest, InitializeDropsBundlesButKeepsObjectsAndClearReleases) {
    Bundle("ui/panel.unity3d", {{"panel.txt", AssetType::Text, "x"}});
    WriteManifestAndInit();
    auto asset = manager->LoadAsset("ui/panel");
    ASSERT_NE(asset, nullptr);
    manager->Initialize("data");
    // A repeated Initialize must be harmless: the manifest is read again and its bundle is still
    // cached just once.
    manager->Initialize("data");
    EXPECT_FALSE(asset->IsDestroyed());
    EXPECT_NE(BundleManager::manifest, nullptr);
    EXPECT_EQ(BundleManager::cacheCount(), 1);  // the manifest bundle only

    auto again = manager->LoadAsset("UI/Panel");
    // Unlike Initialize, this also destroys what was loaded from the bundle. The pointer held here
    // keeps the C++ object, so it can still be asked whether it was destroyed.
    manager->ClearAssetBundles("ui/panel");
    EXPECT_TRUE(again->IsDestroyed());
    // Puts a bundle back beside the manifest's, so the count of 0 shows that Clear drops both.
    manager->LoadAsset("ui/panel");
    manager->Clear();
    EXPECT_EQ(BundleManager::cacheCount(), 0);

    LoadManager::loadFromEditor = true;
    // Reset first, so the check below can tell whether Initialize filled it again.
    BundleManager::manifest = nullptr;
    manager->Initialize("data");
    EXPECT_EQ(BundleManager::manifest, nullptr);  // development mode reads no manifest
}

TEST_F(ResourceManagerTest, ScenesComeFromSceneBundlesOrAreBuiltIn) {
    Bundle("scenes/assetbundle/battle.unity.unity3d",
           {{"scenes/battle.unity", AssetType::Scene, R"({"objects":[{"name":"Arena"}]})"}});
    WriteManifestAndInit();
    manager->LoadScene("Battle", false);
    EXPECT_NE(world.Find("Arena"), nullptr);
    EXPECT_NE(BundleManager::FindCache("scenes/assetbundle/battle.unity.unity3d", LoadSource::Auto), nullptr);

    world.Service<engine::SceneLoader>().AddBuiltInScene("login", [](engine::World& w, engine::Scene&) {
        w.CreateSceneObject("LoginRoot");
    });
    manager->LoadScene("login", true);
    // With no bundle for "login" the manager logs the path it tried and falls back to the scene
    // registered above.
    EXPECT_EQ(log.Count(engine::LogType::Info, "scenes/assetbundle/login.unity not Exists"), 1);
    EXPECT_NE(world.Find("LoginRoot"), nullptr);

    // The coroutine takes its pointers as parameters because those are copied into its frame;
    // captures of a lambda would live in the lambda object instead.
    struct Done {
        static engine::Routine<> Run(ResourceManager* m, bool* flag) {
            co_await m->LoadSceneAsync("Battle", true);
            *flag = true;
        }
    };
    bool done = false;
    manager->StartRoutine(Done::Run(manager, &done));
    ASSERT_TRUE(RunUntil([&] { return done; }));
    EXPECT_EQ(world.Scenes().size(), 3u);  // battle, login and battle again, added

    // Neither a bundle nor a built-in scene has this name, so an error is logged and the scene
    // count stays at 3.
    manager->LoadScene("Nowhere", true);
    EXPECT_GE(log.Count(engine::LogType::Error, "Nowhere"), 1);
    EXPECT_EQ(world.Scenes().size(), 3u);
}

TEST_F(ResourceManagerTest, ResourceViewIsAddedOnceAndToggled) {
    EXPECT_FALSE(manager->IsShowResourceView());
    manager->ShowResourceView(true);
    EXPECT_TRUE(manager->IsShowResourceView());
    // Kept to prove that showing the view again reuses this component.
    auto* view = manager->GetSceneObject()->GetComponent<ResourceView>();
    manager->ShowResourceView(false);
    EXPECT_FALSE(manager->IsShowResourceView());
    manager->ShowResourceView(true);
    EXPECT_EQ(manager->GetSceneObject()->GetComponents<ResourceView>().size(), 1u);
    EXPECT_EQ(manager->GetSceneObject()->GetComponent<ResourceView>(), view);
}

}  // namespace
