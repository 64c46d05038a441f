// Cached rectangles: marked dirty by whatever moves them, rebuilt on read and
// by the frame's layout pass, which touches only what is dirty.
#include <gtest/gtest.h>

#include <functional>

#include "engine/ui/Canvas.h"
#include "engine/ui/LayoutPass.h"
#include "engine/ui/RectTransform.h"
#include "testkit/EngineFixture.h"

namespace {

using engine::Rect;
using engine::RectTransform;

// Checks that cached rectangles are never read stale and that the per-frame pass does no needless
// work. A change marks a rectangle and those below it dirty; reading CanvasRect rebuilds it at
// once, and otherwise the pass in the next frame does. The first test reads straight after each
// change, without a frame in between. The second lets frames run and counts the rebuilds with
// RebuiltLastPass, which covers the latest pass only.
class LayoutPass : public testkit::EngineFixture {
protected:
    LayoutPass() {
        canvasObject = world.CreateSceneObject("Canvas");
        canvas = canvasObject->AddComponent<engine::Canvas>();
        canvas->SetSize({1000, 500});
        canvasObject->AddComponent<RectTransform>();
        panel = Child(canvasObject, "Panel");
        panel->SetSizeDelta({400, 200});  // centred: (300, 150)
        leaf = Child(panel->GetSceneObject(), "Leaf");
        leaf->SetAnchors({0, 0}, {1, 1});  // fills the panel, 10 in
        // With anchors on the panel's corners the size is the panel's less 20 each way, 380 x 180,
        // centred at (310, 160).
        leaf->SetSizeDelta({-20, -20});
    }
    RectTransform* Child(engine::SceneObject* parent, const char* name) {
        return world.CreateSceneObject(name, parent->GetTransform())->AddComponent<RectTransform>();
    }
    engine::SceneObject* canvasObject;
    engine::Canvas* canvas;
    RectTransform* panel;
    RectTransform* leaf;
};

void ExpectRect(const Rect& got, const Rect& want) {
    EXPECT_FLOAT_EQ(got.x, want.x);
    EXPECT_FLOAT_EQ(got.y, want.y);
    EXPECT_FLOAT_EQ(got.width, want.width);
    EXPECT_FLOAT_EQ(got.height, want.height);
}

TEST_F(LayoutPass, CachedRectFollowsEveryChangeThatMovesIt) {
    ExpectRect(leaf->CanvasRect(), {310, 160, 380, 180});
    struct Case {
        const char* what;
        std::function<void()> change;
        Rect leaf;
    };
    // The cases build on each other and must run in this order. The anchored position of (5, 0)
    // from the first, for one, shifts every later result 5 to the right.
    const Case cases[] = {
        {"its own field", [&] { leaf->SetAnchoredPosition({5, 0}); }, {315, 160, 380, 180}},
        {"the parent's size", [&] { panel->SetSizeDelta({600, 200}); }, {215, 160, 580, 180}},
        {"the canvas size", [&] { canvas->SetSize({800, 500}); }, {115, 160, 580, 180}},
        {"a new parent", [&] {
             RectTransform* other = Child(canvasObject, "Other");
             other->SetAnchors({0, 0}, {0, 0});
             other->SetSizeDelta({100, 100});  // (-50, -50) .. (50, 50)
             // Other spans (-50, -50) to (50, 50). The leaf's inset of 10 makes it 80 x 80 from
             // (-40, -40), and its own shift of 5 gives x = -35.
             leaf->GetTransform()->SetParent(other->GetTransform());
         }, {-35, -40, 80, 80}},
        {"a rectangle added between", [&] {
             // A plain object at first, so the leaf's chain of rectangles breaks here until the
             // RectTransform is added.
             engine::SceneObject* mid = world.CreateSceneObject("Mid", panel->GetTransform());
             leaf->GetTransform()->SetParent(mid->GetTransform());  // a root of its own now: no area
             RectTransform* r = mid->AddComponent<RectTransform>();
             // Mid now equals the panel, 600 x 200 at (100, 150) on the 800-wide canvas, so the
             // leaf is back at 100 + 10 + 5 = 115.
             r->SetAnchors({0, 0}, {1, 1});  // fills the panel
             r->SetSizeDelta({0, 0});
         }, {115, 160, 580, 180}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        ExpectRect(leaf->CanvasRect(), c.leaf);
    }
    // The parent's rectangle going away makes the leaf a root with no area:
    // its size is its size delta, placed about its anchored position.
    engine::Destroy(leaf->ParentRect());
    RunFrames(1);
    // The centred pivot takes off half of a negative size, which adds 10: (5 + 10, 0 + 10) = (15,
    // 10).
    ExpectRect(leaf->CanvasRect(), {15, 10, -20, -20});
}

TEST_F(LayoutPass, ThePassRebuildsOnlyWhatIsDirtyOncePerFrame) {
    std::vector<RectTransform*> rows;
    for (int i = 0; i < 100; ++i) rows.push_back(Child(canvasObject, "Row"));
    // The first frame clears the dirt left by building the scene, so the counts below show only
    // what the test changes.
    RunFrames(1);
    for (RectTransform* r : rows) EXPECT_FALSE(r->IsDirty());
    EXPECT_FALSE(leaf->IsDirty());

    RunFrames(1);
    EXPECT_EQ(engine::LayoutPass::Of(world).RebuiltLastPass(), 0) << "nothing changed";

    rows[7]->SetAnchoredPosition({0, 30});
    // A second change to the same row before the pass; the row is still rebuilt once.
    rows[7]->SetSizeDelta({50, 50});
    EXPECT_TRUE(rows[7]->IsDirty());
    // A sibling does not depend on the row that moved, so it stays clean.
    EXPECT_FALSE(rows[8]->IsDirty());
    RunFrames(1);
    EXPECT_EQ(engine::LayoutPass::Of(world).RebuiltLastPass(), 1);
    EXPECT_FALSE(rows[7]->IsDirty());
    // Centred on (500, 250 + 30), so the corner is (500 - 25, 280 - 25) = (475, 255).
    ExpectRect(rows[7]->CanvasRect(), {475, 255, 50, 50});

    panel->SetPivot({0, 0});  // the panel and its leaf
    RunFrames(1);
    EXPECT_EQ(engine::LayoutPass::Of(world).RebuiltLastPass(), 2);

    canvas->SetSize({1200, 600});  // everything below the canvas
    RunFrames(1);
    // The canvas's own rectangle, the panel, the leaf and the 100 rows.
    EXPECT_EQ(engine::LayoutPass::Of(world).RebuiltLastPass(), 103);
}

}  // namespace
