/*
 * Checks loading on a loader thread while the test steps the world, and what becomes of bundles
 * and assets once they are unloaded. The fixture writes real bundle files and hands its own loader
 * to the requests. A request can be polled, awaited from a routine, or taken at once with a
 * blocking call, and the tests use all three ways. Its result is taken only while the bundle is
 * still loaded, so unloading before taking gives null.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "AssetFixtures.h"
#include "engine/assets/AssetBundle.h"
#include "engine/assets/AssetBundleCreateRequest.h"
#include "engine/assets/AssetBundleRequest.h"
#include "engine/assets/AssetLoader.h"
#include "engine/assets/TextAsset.h"
#include "engine/core/Routine.h"
#include "testkit/EngineFixture.h"

namespace {

using engine::AssetBundle;
using engine::AssetType;

class AsyncLoading : public testkit::EngineFixture {
protected:
    // A bundle big enough to be read in several pieces.
    std::string WriteBundle(const std::string& name, std::size_t payloadBytes) {
        engine::BundleWriter w;
        // The payload size sets how long the read takes: megabytes keep a request busy for a
        // while, a few bytes make it trivial.
        w.AddAsset("big.bytes", AssetType::Text, std::vector<std::uint8_t>(payloadBytes, 7));
        w.AddAsset("note.txt", AssetType::Text, std::string_view("note"));
        auto path = (dataDir / name).string();
        w.WriteTo(path);
        return path;
    }
    // Being a member of the derived fixture, the loader is destroyed before the base's world and
    // data folder, so it is gone before the things its requests use.
    engine::AssetLoader loader;
};

// Awaits the request the way shell routines do and records what it saw.
class Waiter : public engine::Behaviour {
public:
    // Must be set before the routine starts, since Wait reads it at its first co_await.
    std::shared_ptr<engine::AssetBundleCreateRequest> request;
    // Stays -1 until the routine resumes, so a routine that never came back fails the check for a
    // frame above 0.
    int resumedOnFrame = -1;
    std::shared_ptr<AssetBundle> bundle;
    engine::Routine<> Wait() {
        co_await request;
        resumedOnFrame = GetWorld().Time().frameCount;
        bundle = request->GetAssetBundle();
    }
};

TEST_F(AsyncLoading, RequestReportsProgressAndARoutineResumesAfterIt) {
    auto path = WriteBundle("big.unity3d", 4 * 1024 * 1024);
    auto* waiter = world.CreateSceneObject("W")->AddComponent<Waiter>();
    waiter->request = AssetBundle::LoadFromFileAsync(path, loader);
    waiter->StartRoutine(waiter->Wait());
    float last = 0;
    bool monotonic = true;
    // StepUntil tests the condition before its first step, so progress is also sampled before any
    // frame has run. A single drop, or a value above 1, leaves monotonic false for good.
    bool finished = assettest::StepUntil(world, [&] {
        float p = waiter->request->Progress();
        monotonic = monotonic && p >= last && p <= 1.0f;
        last = p;
        return waiter->bundle != nullptr;
    });
    ASSERT_TRUE(finished);
    ASSERT_NE(waiter->bundle, nullptr);
    // Resumed on a frame after the request finished, never within the frame that started it.
    EXPECT_GT(waiter->resumedOnFrame, 0);
    EXPECT_TRUE(monotonic);
    EXPECT_EQ(waiter->request->Progress(), 1.0f);
    EXPECT_TRUE(waiter->request->Error().empty());
    EXPECT_EQ(waiter->bundle->LoadAsset<engine::TextAsset>("big")->Bytes().size(), 4u * 1024 * 1024);
    EXPECT_EQ(log.Count(engine::LogType::Error), 0);
}

TEST_F(AsyncLoading, BlockingCompletionGivesTheBundleAtOnce) {
    auto first = AssetBundle::LoadFromFileAsync(WriteBundle("a.unity3d", 2 * 1024 * 1024), loader);
    auto second = AssetBundle::LoadFromFileAsync(WriteBundle("b.unity3d", 16), loader);
    // The second may still be queued behind the first: it is read on the spot.
    auto bundle = second->GetAssetBundle();
    ASSERT_NE(bundle, nullptr);
    EXPECT_TRUE(second->IsDone());
    EXPECT_EQ(second->GetAssetBundle(), bundle);  // taken once, then the same
    // Serving the second request out of turn must not lose the first, which still gives its own
    // bundle.
    EXPECT_NE(first->GetAssetBundle(), nullptr);
}

TEST_F(AsyncLoading, FailedRequestLogsOnceWhenTaken) {
    auto path = (dataDir / "missing.unity3d").string();
    auto request = AssetBundle::LoadFromFileAsync(path, loader);
    EXPECT_EQ(request->GetAssetBundle(), nullptr);
    EXPECT_EQ(request->GetAssetBundle(), nullptr);
    // Both calls above return null, but the error is logged by the first alone; counting by path
    // leaves out unrelated errors.
    EXPECT_EQ(log.Count(engine::LogType::Error, path), 1);
    EXPECT_NE(request->Error().find("not found"), std::string::npos);
}

TEST_F(AsyncLoading, AssetRequestsShareTheLoadedObject) {
    auto bundle = AssetBundle::LoadFromFile(WriteBundle("c.unity3d", 64));
    ASSERT_NE(bundle, nullptr);
    auto request = bundle->LoadAssetAsync("note", AssetType::Text, loader);
    auto sync = bundle->LoadAsset("note.txt");
    auto viaRequest = request->GetAsset();
    EXPECT_EQ(viaRequest, sync);
    auto missing = bundle->LoadAssetAsync("nothing", AssetType::Any, loader);
    // A name the bundle lacks leaves nothing to load, so the request is done without a frame or a
    // wait.
    EXPECT_TRUE(missing->IsDone());
    EXPECT_EQ(missing->GetAsset(), nullptr);

    // Uses "big" because "note" is already loaded by now. The unload comes between asking and
    // taking, so the result must be null even if the loader had finished.
    auto pending = bundle->LoadAssetAsync("big", AssetType::Text, loader);
    bundle->Unload(false);
    EXPECT_EQ(pending->GetAsset(), nullptr);  // its bundle went away meanwhile
}

TEST_F(AsyncLoading, UnloadKeepsOrDestroysLoadedObjects) {
    for (bool destroy : {false, true}) {
        SCOPED_TRACE(destroy ? "Unload(true)" : "Unload(false)");
        auto bundle = AssetBundle::LoadFromFile(WriteBundle("u.unity3d", 32));
        ASSERT_NE(bundle, nullptr);
        auto note = bundle->LoadAsset<engine::TextAsset>("note");
        // The shared pointer keeps the C++ object in memory after Unload(true), so it can still be
        // questioned, while the Ref compares equal to null as soon as the asset is destroyed.
        engine::Ref<engine::Asset> ref(note.get());
        auto listed = AssetBundle::GetAllLoadedAssetBundles();
        EXPECT_NE(std::find(listed.begin(), listed.end(), bundle), listed.end());

        bundle->Unload(destroy);
        EXPECT_TRUE(bundle->IsUnloaded());
        EXPECT_EQ(bundle->LoadAsset("note"), nullptr);
        EXPECT_TRUE(bundle->GetAllAssetNames().empty());
        // Asked for again because the earlier list is a copy from before the unload.
        listed = AssetBundle::GetAllLoadedAssetBundles();
        EXPECT_EQ(std::find(listed.begin(), listed.end(), bundle), listed.end());
        EXPECT_EQ(note->IsDestroyed(), destroy);
        EXPECT_EQ(ref == nullptr, destroy);
        EXPECT_EQ(note->Text(), destroy ? "" : "note");
        // After Unload(false) this must not destroy the note: the bundle gave up its assets the
        // first time.
        bundle->Unload(true);  // a second unload changes nothing
        EXPECT_EQ(note->IsDestroyed(), destroy);
    }
}

}  // namespace
