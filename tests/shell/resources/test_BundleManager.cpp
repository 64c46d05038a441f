#include <gtest/gtest.h>

#include "BundleFixture.h"
#include "engine/assets/TextAsset.h"
#include "shell/resources/AssetManager.h"
#include "shell/resources/BundleManager.h"
#include "shell/resources/ResourceManager.h"

namespace {

using restest::AssetSpec;
using engine::AssetType;

struct Seen {
    bool resumed = false;
    bool doneWhenResumed = false;
};

engine::Routine<> AwaitHandle(std::shared_ptr<LoadTaskR> handle, Seen* seen) {
    co_await handle;
    seen->resumed = true;
    seen->doneWhenResumed = handle->isDone();
}

class BundleManagerTest : public restest::BundleFixture {
protected:
    // ui/main depends on shared/atlas and shared/font; shared/atlas depends on shared/font.
    void WriteTree() {
        Bundle("shared/font.unity3d", {{"font.txt", AssetType::Text, "glyphs"}});
        Bundle("shared/atlas.unity3d", {{"atlas.txt", AssetType::Text, "sprites"}}, {"shared/font.unity3d"});
        Bundle("ui/main.unity3d", {{"main.txt", AssetType::Text, "screen"}},
               {"shared/atlas.unity3d", "shared/font.unity3d"});
        WriteManifestAndInit();
    }
    static int Refs(const std::string& path) {
        auto task = BundleManager::FindCache(path, LoadSource::Auto);
        return task ? task->referenceCount : 0;
    }
};

TEST_F(BundleManagerTest, ReferenceCountsAcrossTwoLoadsAndReleases) {
    WriteTree();
    ASSERT_NE(BundleManager::manifest, nullptr);
    auto first = BundleManager::LoadTask("ui/main.unity3d", LoadSource::Auto);
    auto second = BundleManager::LoadTask("UI\\Main.unity3d", LoadSource::Auto);
    EXPECT_EQ(first->task, second->task);
    EXPECT_NE(first->taskID, second->taskID);
    ASSERT_NE(first->resource(), nullptr);
    // main: 2 loads; atlas: one per creation of main; font: main's and atlas's.
    EXPECT_EQ(Refs("ui/main.unity3d"), 2);
    EXPECT_EQ(Refs("shared/atlas.unity3d"), 1);
    EXPECT_EQ(Refs("shared/font.unity3d"), 2);
    EXPECT_EQ(BundleManager::cacheCount(), 4);  // data, font, atlas, main

    auto bundle = std::dynamic_pointer_cast<engine::AssetBundle>(first->resource());
    auto text = bundle->LoadAsset<engine::TextAsset>("main.txt");
    ASSERT_NE(text, nullptr);

    BundleManager::UnloadAssetBundles("ui/main.unity3d", LoadSource::Auto);
    EXPECT_EQ(Refs("ui/main.unity3d"), 1);
    EXPECT_FALSE(text->IsDestroyed());

    BundleManager::UnloadAssetBundles("ui/main.unity3d", LoadSource::Auto);
    EXPECT_EQ(BundleManager::FindCache("ui/main.unity3d", LoadSource::Auto), nullptr);
    EXPECT_TRUE(text->IsDestroyed());
    EXPECT_TRUE(bundle->IsUnloaded());
    // Atlas reached zero and released font once; main released font once more.
    EXPECT_EQ(BundleManager::FindCache("shared/atlas.unity3d", LoadSource::Auto), nullptr);
    EXPECT_EQ(BundleManager::FindCache("shared/font.unity3d", LoadSource::Auto), nullptr);
    EXPECT_EQ(BundleManager::cacheCount(), 1);

    // Releasing what is not cached does nothing; a handle drop releases nothing.
    BundleManager::UnloadAssetBundles("ui/main.unity3d", LoadSource::Auto);
    auto again = BundleManager::LoadTask("shared/font.unity3d", LoadSource::Auto);
    again.reset();
    EXPECT_EQ(Refs("shared/font.unity3d"), 1);
}

TEST_F(BundleManagerTest, SynchronousLoadTakesOverAnAsynchronousOne) {
    WriteTree();
    auto async = BundleManager::LoadAsync("shared/atlas.unity3d", LoadSource::Auto);
    EXPECT_EQ(BundleManager::taskCount(), 2);  // atlas and font
    EXPECT_FALSE(async->isDone());

    auto sync = BundleManager::LoadTask("shared/atlas.unity3d", LoadSource::Auto);
    EXPECT_EQ(sync->task, async->task);
    EXPECT_TRUE(async->isDone());
    EXPECT_NE(async->resource(), nullptr);
    EXPECT_EQ(BundleManager::taskCount(), 0);
    EXPECT_EQ(BundleManager::FindLoadTask("shared/atlas.unity3d", LoadSource::Auto), nullptr);
    EXPECT_EQ(Refs("shared/atlas.unity3d"), 2);
    // The take-over made fresh dependency handles: font got a second reference.
    EXPECT_EQ(Refs("shared/font.unity3d"), 2);
    RunFrames(2);
    EXPECT_EQ(BundleManager::cacheCount(), 3);  // nothing cached twice
}

TEST_F(BundleManagerTest, MissingBundleFinishesNextFrameWithoutBundleAndIsCached) {
    auto handle = BundleManager::LoadAsync("nowhere.unity3d", LoadSource::Auto);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(log.Count(engine::LogType::Error, "nowhere.unity3d not exist!"), 1);
    EXPECT_FALSE(handle->isDone());
    BundleManager::Update();
    EXPECT_TRUE(handle->isDone());
    EXPECT_EQ(handle->resource(), nullptr);
    EXPECT_EQ(handle->error(), "");
    EXPECT_NE(BundleManager::FindCache("nowhere.unity3d", LoadSource::Auto), nullptr);

    BundleManager::LoadAsync("", LoadSource::Auto);
    EXPECT_EQ(log.Count(engine::LogType::Error, "path is empty!"), 1);
}

TEST_F(BundleManagerTest, AsynchronousLoadWaitsForDependenciesAndIsAwaitable) {
    WriteTree();
    world.CreateSceneObject("GameManager")->AddComponent<ResourceManager>();  // advances the loads
    auto handle = BundleManager::LoadAsync("ui/main.unity3d", LoadSource::Auto);
    auto* host = world.CreateSceneObject("host")->AddComponent<engine::Behaviour>();
    Seen seen;
    host->StartRoutine(AwaitHandle(handle, &seen));
    ASSERT_TRUE(RunUntil([&] { return seen.resumed; }));
    EXPECT_TRUE(seen.doneWhenResumed);
    auto task = std::dynamic_pointer_cast<BundleTask>(handle->task);
    ASSERT_EQ(task->dependencies.size(), 2u);
    for (auto& dep : task->dependencies) EXPECT_TRUE(dep->isDone());
    EXPECT_EQ(handle->progress(), 1.0f);
    EXPECT_EQ(BundleManager::taskCount(), 0);
    EXPECT_EQ(BundleManager::cacheCount(), 4);
}

struct FixedTask : LoadTask {
    float value = 0;
    bool done = false;
    float progress() const override { return value; }
    std::string error() const override { return {}; }
    bool isDone() const override { return done; }
};

TEST_F(BundleManagerTest, ProgressIsTheMeanOfRequestAndDependencies) {
    auto a = std::make_shared<FixedTask>();
    a->value = 0.5f;
    auto b = std::make_shared<FixedTask>();
    b->value = 1.0f;
    b->done = true;
    // A request nobody runs stays at 0 and not done.
    BundleTask task(std::make_shared<engine::AssetBundleCreateRequest>("x", "x", nullptr));
    task.SetDependencies({std::make_shared<LoadTaskR>(a), std::make_shared<LoadTaskR>(b)});
    EXPECT_FLOAT_EQ(task.progress(), (0.0f + 0.5f + 1.0f) / 3.0f);
    EXPECT_FALSE(task.CheckIsDone());
    EXPECT_FLOAT_EQ(BundleTask().progress(), 0.0f);
    BundleTask done;
    done.SetDone(nullptr);
    EXPECT_FLOAT_EQ(done.progress(), 1.0f);
}

TEST_F(BundleManagerTest, WithoutManifestBundlesLoadWithoutDependencies) {
    Bundle("shared/font.unity3d", {{"font.txt", AssetType::Text, "glyphs"}});
    Bundle("ui/main.unity3d", {{"main.txt", AssetType::Text, "x"}}, {"shared/font.unity3d"});
    auto handle = BundleManager::LoadTask("ui/main.unity3d", LoadSource::Auto);
    EXPECT_NE(handle->resource(), nullptr);
    EXPECT_TRUE(std::dynamic_pointer_cast<BundleTask>(handle->task)->dependencies.empty());
    EXPECT_EQ(BundleManager::cacheCount(), 1);
}

TEST_F(BundleManagerTest, UnloadAllKeepsOrDestroysTakenObjects) {
    WriteTree();
    for (bool unloadAsset : {false, true}) {
        SCOPED_TRACE(unloadAsset);
        auto asset = AssetManager::Load("ui/main.unity3d", "main.txt");
        ASSERT_NE(asset, nullptr);
        auto inFlight = BundleManager::LoadAsync("shared/other.unity3d", LoadSource::Auto);
        BundleManager::UnloadAllAssetBundles(unloadAsset);
        EXPECT_EQ(BundleManager::cacheCount(), 0);
        EXPECT_EQ(BundleManager::taskCount(), 0);
        EXPECT_EQ(asset->IsDestroyed(), unloadAsset);
        if (!unloadAsset) {
            EXPECT_EQ(std::dynamic_pointer_cast<engine::TextAsset>(asset)->Text(), "screen");
        }
        WriteManifestAndInit();
    }
}

TEST_F(BundleManagerTest, AMissingDependencyDoesNotStopItsDependent) {
    Bundle("ui/main.unity3d", {{"main.txt", AssetType::Text, "x"}}, {"gone/missing.unity3d"});
    WriteManifestAndInit();
    auto async = BundleManager::LoadAsync("ui/main.unity3d", LoadSource::Auto);
    EXPECT_EQ(log.Count(engine::LogType::Error, "gone/missing.unity3d not exist!"), 1);
    ASSERT_TRUE(RunUntil([&] {
        BundleManager::Update();
        return async->isDone();
    }));
    EXPECT_NE(async->resource(), nullptr);
    auto deps = std::dynamic_pointer_cast<BundleTask>(async->task)->dependencies;
    ASSERT_EQ(deps.size(), 1u);
    EXPECT_TRUE(deps[0]->isDone());
    EXPECT_EQ(deps[0]->resource(), nullptr);
}

TEST_F(BundleManagerTest, DamagedBundlesAndCyclicManifestsDoNotCrash) {
    packageDir.Write("data/broken.unity3d", "not a bundle at all");
    Bundle("cycle/a.unity3d", {{"a.txt", AssetType::Text, "a"}}, {"cycle/b.unity3d"});
    Bundle("cycle/b.unity3d", {{"b.txt", AssetType::Text, "b"}}, {"cycle/a.unity3d"});
    WriteManifestAndInit();

    auto broken = BundleManager::LoadTask("broken.unity3d", LoadSource::Auto);
    EXPECT_EQ(broken->resource(), nullptr);
    EXPECT_GE(log.Count(engine::LogType::Error, "broken.unity3d"), 1);
    EXPECT_EQ(AssetManager::Load("broken.unity3d", ""), nullptr);

    auto a = BundleManager::LoadTask("cycle/a.unity3d", LoadSource::Auto);
    EXPECT_NE(a->resource(), nullptr);
    EXPECT_EQ(log.Count(engine::LogType::Error, "depend on itself"), 1);
    auto b = BundleManager::LoadAsync("cycle/b.unity3d", LoadSource::Auto);
    EXPECT_TRUE(b->isDone());  // cached by a's load
    BundleManager::UnloadAssetBundles("cycle/a.unity3d", LoadSource::Auto);
    BundleManager::UnloadAssetBundles("cycle/b.unity3d", LoadSource::Auto);
    // Left: the manifest and the damaged bundle's task (a failed load is cached too).
    EXPECT_EQ(BundleManager::cacheCount(), 2);
    EXPECT_NE(BundleManager::FindCache("broken.unity3d", LoadSource::Auto), nullptr);
}

}  // namespace
