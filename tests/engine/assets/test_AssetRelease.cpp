// Releasing loaded assets that only their bundle still holds.
#include <gtest/gtest.h>

#include "AssetFixtures.h"
#include "engine/assets/AssetBundle.h"
#include "engine/assets/BundleWriter.h"
#include "engine/assets/TextAsset.h"
#include "engine/assets/Texture.h"

namespace {

using engine::AssetBundle;
using engine::AssetType;

std::shared_ptr<AssetBundle> ThreeAssets(const char* label) {
    engine::BundleWriter w;
    w.AddAsset("ui/held.png", AssetType::Texture, assettest::Png(4, 2));
    w.AddAsset("ui/dropped.png", AssetType::Texture, assettest::Png(8, 8));
    w.AddAsset("notes.txt", AssetType::Text, std::string_view("hi"));
    return AssetBundle::LoadFromMemory(w.Serialize(), label);
}

TEST(AssetRelease, AssetsOnlyTheBundleHoldsAreReleasedAndHeldOnesKept) {
    auto bundle = ThreeAssets("release-a");
    auto other = ThreeAssets("release-b");
    ASSERT_TRUE(bundle && other);
    auto held = bundle->LoadAsset<engine::Texture>("ui/held.png");
    engine::Ref<engine::Asset> dropped = bundle->LoadAsset("ui/dropped.png").get();
    other->LoadAsset("notes.txt");
    ASSERT_EQ(bundle->LoadedAssetCount(), 2u);
    ASSERT_NE(dropped, nullptr);

    // Other bundles of this process may give up some too.
    EXPECT_GE(AssetBundle::ReleaseAllUnusedAssets(), 2u);  // dropped.png here, notes.txt in the other
    EXPECT_EQ(bundle->LoadedAssetCount(), 1u);
    EXPECT_EQ(other->LoadedAssetCount(), 0u);
    EXPECT_EQ(dropped, nullptr);
    EXPECT_FALSE(held->IsDestroyed());
    ASSERT_NE(held->Pixels(), nullptr);  // its pixels stay with it
    EXPECT_EQ(held->Pixels()->RawData().size(), 4u * 2u * 4u);
    EXPECT_EQ(bundle->LoadAsset("ui/held.png"), held);  // still the one object

    // A released asset loads again, decoded afresh.
    auto again = bundle->LoadAsset<engine::Texture>("dropped");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->Width(), 8);
    EXPECT_EQ(bundle->ReleaseUnusedAssets(), 0u);  // both now held by this test
}

}  // namespace
