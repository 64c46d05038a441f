/*
 * Checks the text that ResourceView builds from the bundle and asset caches, then the panel it
 * draws. The line builders are static and are called directly after loads have changed the caches.
 * Drawing needs a ResourceManager to add the view and a world step to produce GUI records; a
 * queued click is likewise handled by the next step.
 */
#include <gtest/gtest.h>

#include "BundleFixture.h"
#include "engine/ui/Gui.h"
#include "shell/resources/AssetManager.h"
#include "shell/resources/BundleManager.h"
#include "shell/resources/ResourceManager.h"
#include "shell/resources/ResourceView.h"

namespace {

using engine::AssetType;
using engine::GuiKind;

class ResourceViewTest : public restest::BundleFixture {};

TEST_F(ResourceViewTest, FrameLineAndIdleCounters) {
    // 1/60 s is 16.67 ms, shown with one decimal as 16.7, and its inverse is shown as a whole 60.
    EXPECT_EQ(ResourceView::FrameLine(1.0f / 60.0f), "16.7 ms (60 fps)");
    EXPECT_EQ(ResourceView::FrameLine(0.1f), "100.0 ms (10 fps)");
    EXPECT_EQ(ResourceView::CounterLines(),
              (std::vector<std::string>{"加载Bundle\t0", "缓存Bundle\t0", "加载Asset\t\t0"}));
    EXPECT_TRUE(ResourceView::DetailLines().empty());
}

TEST_F(ResourceViewTest, DetailListIndentsEachDependencyLevelByOneTab) {
    // ui/panel -> shared/atlas -> shared/font, and ui/panel -> shared/sound beside atlas.
    Bundle("shared/font.unity3d", {{"font", AssetType::Text, "f"}});
    Bundle("shared/atlas.unity3d", {{"atlas", AssetType::Text, "a"}}, {"shared/font.unity3d"});
    Bundle("shared/sound.unity3d", {{"sound", AssetType::Text, "s"}});
    Bundle("ui/panel.unity3d", {{"panel", AssetType::Text, "p"}}, {"shared/atlas.unity3d", "shared/sound.unity3d"});
    WriteManifestAndInit();
    // One request brings in the panel's three dependencies as well, which gives four bundles but
    // one asset in the counters below.
    AssetManager::LoadAsync("ui/panel", "");

    auto lines = ResourceView::DetailLines();
    ASSERT_EQ(lines.size(), 4u);
    // Cuts a line at its first "(", since the details in parentheses are not compared; the loop
    // below just checks that they are closed.
    auto strip = [](const std::string& line) { return line.substr(0, line.find('(')); };
    EXPECT_EQ(strip(lines[0]), "ui/panel.unity3d");
    EXPECT_EQ(strip(lines[1]), "\tshared/atlas.unity3d");
    EXPECT_EQ(strip(lines[2]), "\t\tshared/font.unity3d");
    EXPECT_EQ(strip(lines[3]), "\tshared/sound.unity3d");  // a sibling stays on its level
    for (const auto& line : lines) EXPECT_EQ(line.back(), ')') << line;
    EXPECT_EQ(ResourceView::CounterLines()[0], "加载Bundle\t4");
    EXPECT_EQ(ResourceView::CounterLines()[2], "加载Asset\t\t1");
}

TEST_F(ResourceViewTest, GuiPassDrawsThePanelAndTheDetailToggle) {
    engine::SceneObject* host = world.CreateSceneObject("GameManager");
    auto* manager = host->AddComponent<ResourceManager>();
    manager->ShowResourceView(true);
    Bundle("ui/panel.unity3d", {{"panel", AssetType::Text, "p"}});
    AssetManager::LoadAsync("ui/panel", "");
    world.Step();

    engine::Gui& gui = engine::Gui::Of(world);
    auto labels = gui.Texts(GuiKind::Label);
    // The frame line comes first and the three counter lines follow, so index 3 is the asset
    // counter.
    ASSERT_GE(labels.size(), 4u);
    EXPECT_NE(labels[0].find(" ms ("), std::string::npos);
    // Finding the text at position 0 is a prefix test, which leaves the count itself open.
    EXPECT_EQ(labels[3].rfind("加载Asset\t\t", 0), 0u);
    const engine::GuiRecord* detail = gui.Find(GuiKind::Button, ResourceView::DetailButton);
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->rect.width, 100);
    EXPECT_EQ(detail->rect.height, 50);
    ASSERT_FALSE(gui.Records().empty());
    EXPECT_EQ(gui.Records().front().kind, GuiKind::Box);
    EXPECT_EQ(gui.Records().front().rect.x, 100);
    EXPECT_FLOAT_EQ(gui.Records().front().tint.a, 0.5f);

    // Five units inside the button's corner, so the click hits wherever the panel places it.
    gui.QueueClick({detail->rect.x + 5, detail->rect.y + 5});
    world.Step();
    auto* view = host->GetComponent<ResourceView>();
    EXPECT_TRUE(view->ShowDetail());
    manager->ShowResourceView(false);
    // The records change with the next pass, so the button is gone after this step.
    world.Step();
    EXPECT_EQ(gui.Find(GuiKind::Button, ResourceView::DetailButton), nullptr);
}

}  // namespace
