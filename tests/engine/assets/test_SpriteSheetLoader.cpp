// Sprite sheets from bundles: the sheet and the image beside it.
#include <gtest/gtest.h>

#include "AssetFixtures.h"
#include "engine/assets/AssetBundle.h"
#include "engine/assets/BundleWriter.h"
#include "engine/assets/SpriteSheetLoader.h"
#include "engine/assets/Texture.h"
#include "testkit/LogCapture.h"

namespace {

using engine::AssetType;

TEST(SpriteSheetLoader, FindsTheSheetAndTheImageBesideIt) {
    engine::BundleWriter w;
    w.AddAsset("ui/atlas.png", AssetType::Texture, assettest::Png(16, 8));
    w.AddAsset("ui/atlas.sheet.json", AssetType::Text,
               std::string_view(R"({"texture": "Atlas.png", "sprites": [{"name": "tip", "rect": [0, 0, 4, 2]}]})"));
    w.AddAsset("ui/broken.sheet.json", AssetType::Text,
               std::string_view(R"({"texture": "Missing.png", "sprites": []})"));
    // The label matters: the loader is given the name "sheets", not this pointer, and finds the
    // loaded bundle by it.
    auto bundle = engine::AssetBundle::LoadFromMemory(w.Serialize(), "sheets");
    ASSERT_NE(bundle, nullptr);

    auto sheet = engine::SpriteSheetLoader::Load("sheets", "UI/Atlas.sheet.json");
    ASSERT_TRUE(sheet.has_value());
    auto tip = sheet->Find("tip");
    ASSERT_NE(tip, nullptr);
    // Comparing pointers shows that the sprite shares the pixels of the bundle's texture asset
    // instead of decoding the image again.
    EXPECT_EQ(tip->GetTexture(), bundle->LoadAsset<engine::Texture>("ui/atlas.png")->Pixels());
    // The sheet measures y from the top of the image and the sprite's rect from the bottom, so the
    // height of 8 less 0 and less 2 gives y = 6.
    EXPECT_EQ(tip->GetRect(), (engine::Rect{0, 6, 4, 2}));

    struct Case {
        const char* path;
        const char* reason;
    };
    // The image name is joined to the folder as the caller spelled it, hence "UI/Missing.png" in
    // the reason although the entry was stored under "ui/".
    for (auto c : {Case{"UI/Broken.sheet.json", "no image UI/Missing.png"}, Case{"UI/None.sheet.json", "no such sheet"}}) {
        SCOPED_TRACE(c.path);
        testkit::LogCapture log;
        EXPECT_FALSE(engine::SpriteSheetLoader::Load("sheets", c.path).has_value());
        ASSERT_EQ(log.Count(engine::LogType::Error), 1);
        EXPECT_TRUE(log.Contains(c.path));
        EXPECT_TRUE(log.Contains(c.reason));
    }
}

}  // namespace
