#include <gtest/gtest.h>

#include "BundleFixture.h"
#include "engine/assets/DataAsset.h"
#include "engine/assets/TextAsset.h"
#include "shell/resources/AssetManager.h"
#include "shell/resources/BundleManager.h"
#include "shell/resources/ResourceManager.h"

namespace {

using engine::AssetType;

class AssetManagerTest : public restest::BundleFixture {
protected:
    AssetManagerTest() {
        Bundle("shared/base.unity3d", {{"base.txt", AssetType::Text, "base"}});
        Bundle("ui/panel.unity3d",
               {{"panel.txt", AssetType::Text, "first"}, {"colors.json", AssetType::Data, R"({"red":1})"}},
               {"shared/base.unity3d"});
        WriteManifestAndInit();
        manager = world.CreateSceneObject("GameManager")->AddComponent<ResourceManager>();
    }
    static int Refs(const std::string& path) {
        auto task = BundleManager::FindCache(path, LoadSource::Auto);
        return task ? task->referenceCount : 0;
    }
    static std::string TextOf(const LoadTask::Resource& r) {
        auto text = std::dynamic_pointer_cast<engine::TextAsset>(r);
        return text ? text->Text() : "<none>";
    }
    ResourceManager* manager = nullptr;
};

TEST_F(AssetManagerTest, SynchronousLoadsByNameOrFirstAssetAndTakeAReferenceEach) {
    EXPECT_EQ(TextOf(AssetManager::Load("ui/panel", "")), "first");
    auto data = AssetManager::Load<engine::DataAsset>("ui/panel.unity3d", "Colors.JSON");
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->Value()["red"], 1);
    EXPECT_EQ(Refs("ui/panel.unity3d"), 2);
    // Wrong kind: nothing (the bundle layer filters by kind).
    EXPECT_EQ(AssetManager::Load("ui/panel", "colors.json", AssetType::Text), nullptr);
    EXPECT_EQ(AssetManager::taskCount(), 0);  // synchronous tasks are never listed

    struct Case {
        const char* in;
        const char* out;
    } cases[] = {{"data", "data"}, {"a/b.unity3d", "a/b.unity3d"}, {"a/b", "a/b.unity3d"}, {"Data", "Data.unity3d"}};
    for (auto& c : cases) EXPECT_EQ(AssetManager::CheckPathExtension(c.in), c.out);
}

TEST_F(AssetManagerTest, AsynchronousRequestsForOneAssetShareOneTask) {
    auto named = AssetManager::LoadAsync("ui/panel", "panel.txt");
    auto unnamed = AssetManager::LoadAsync("ui/panel.unity3d", "");
    auto other = AssetManager::LoadAsync("ui/panel", "colors.json");
    EXPECT_EQ(named->task, unnamed->task);
    EXPECT_NE(named->task, other->task);
    EXPECT_EQ(AssetManager::taskCount(), 2);
    ASSERT_TRUE(RunUntil([&] { return named->isDone() && other->isDone(); }));
    EXPECT_EQ(TextOf(unnamed->resource()), "first");
    EXPECT_EQ(named->error(), "");
    // One reference from the shared task, one from the other asset's task.
    EXPECT_EQ(Refs("ui/panel.unity3d"), 2);
    EXPECT_EQ(AssetManager::taskCount(), 0);
}

TEST_F(AssetManagerTest, SynchronousLoadFinishesARunningAsynchronousOne) {
    auto async = AssetManager::LoadAsync("ui/panel", "panel.txt");
    auto sync = AssetManager::LoadTask("ui/panel", "panel.txt");
    ASSERT_NE(sync, nullptr);
    EXPECT_EQ(sync->task, async->task);
    EXPECT_TRUE(async->isDone());
    EXPECT_EQ(TextOf(sync->resource()), "first");
    EXPECT_EQ(async->resource(), sync->resource());
    EXPECT_EQ(AssetManager::taskCount(), 1);  // removed by the next step
    manager->Update();
    EXPECT_EQ(AssetManager::taskCount(), 0);
}

TEST_F(AssetManagerTest, ErrorsNameTheBundleHandleOrTheAsset) {
    auto missingBundle = AssetManager::LoadAsync("ui/nothing", "x");
    auto bundleId = std::dynamic_pointer_cast<AssetTask>(missingBundle->task)->bundleTask->taskID;
    auto missingAsset = AssetManager::LoadAsync("ui/panel", "nope.txt");
    ASSERT_TRUE(RunUntil([&] { return missingBundle->isDone() && missingAsset->isDone(); }));
    EXPECT_EQ(missingBundle->error(), "bundle not exist! " + std::to_string(bundleId));
    EXPECT_EQ(missingBundle->resource(), nullptr);
    EXPECT_EQ(missingAsset->error(), "asset nope.txt not exist!");

    EXPECT_EQ(AssetManager::LoadTask("ui/nothing", "x"), nullptr);
    auto sync = AssetManager::LoadTask("ui/panel", "nope.txt");
    EXPECT_EQ(sync->error(), "asset nope.txt not exist!");
}

TEST_F(AssetManagerTest, ProgressRunsThroughTheBundleStageThenTheAssetStage) {
    auto handle = AssetManager::LoadAsync("ui/panel", "panel.txt");
    auto task = std::dynamic_pointer_cast<AssetTask>(handle->task);
    std::vector<std::pair<bool, float>> seen;  // (asset stage, progress) per frame
    ASSERT_TRUE(RunUntil([&] {
        seen.emplace_back(task->request != nullptr, handle->progress());
        return handle->isDone();
    }));
    float last = 0;
    bool sawAssetStage = false;
    for (auto [assetStage, progress] : seen) {
        EXPECT_GE(progress, last);
        if (assetStage) {
            sawAssetStage = true;
            EXPECT_GE(progress, AssetTask::BUNDLE_PERCENT);
        } else if (progress < 1.0f) {
            EXPECT_LE(progress, AssetTask::BUNDLE_PERCENT);
        }
        last = progress;
    }
    EXPECT_TRUE(sawAssetStage);
    EXPECT_FALSE(seen.front().first);  // starts in the bundle stage
    EXPECT_LE(seen.front().second, AssetTask::BUNDLE_PERCENT);
    EXPECT_FLOAT_EQ(seen.back().second, 1.0f);
}

TEST_F(AssetManagerTest, StageProgressIsScaled) {
    struct Half : LoadTask {
        float progress() const override { return 0.5f; }
        std::string error() const override { return {}; }
        bool isDone() const override { return false; }
    };
    AssetTask bundleStage(AssetType::Any, "a.unity3d", "", LoadSource::Auto,
                          std::make_shared<LoadTaskR>(std::make_shared<Half>()));
    EXPECT_FLOAT_EQ(bundleStage.progress(), 0.4f);
    AssetTask assetStage(AssetType::Any, "a.unity3d", "", LoadSource::Auto, nullptr);
    assetStage.request = std::make_shared<engine::AssetBundleRequest>(nullptr, nullptr, -1, "a", true);
    EXPECT_FLOAT_EQ(assetStage.progress(), 0.8f);
    EXPECT_FLOAT_EQ(AssetTask(AssetType::Any, "a", "", LoadSource::Auto, nullptr).progress(), 0.0f);
}

TEST_F(AssetManagerTest, AWaitingRoutineResumesAfterTheAssetIsDone) {
    struct Seen {
        bool done = false;
        std::string text;
    } seen;
    auto* host = world.CreateSceneObject("host")->AddComponent<engine::Behaviour>();
    struct Run {
        static engine::Routine<> Wait(ResourceManager* m, Seen* s) {
            std::shared_ptr<LoadTaskR> handle = m->LoadAssetAsync("UI/Panel", "panel.txt");
            co_await handle;
            s->done = handle->isDone();
            s->text = TextOf(handle->resource());
        }
    };
    host->StartRoutine(Run::Wait(manager, &seen));
    ASSERT_TRUE(RunUntil([&] { return seen.done; }));
    EXPECT_EQ(seen.text, "first");
}

}  // namespace
