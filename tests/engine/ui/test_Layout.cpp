// Rect layout: anchors, offsets and pivots resolved against the parent chain.
#include <gtest/gtest.h>

#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "testkit/EngineFixture.h"

namespace {

using engine::Rect;
using engine::RectTransform;
using engine::Vector2;

// Checks how a RectTransform turns anchors, pivot, position and size into a rectangle in canvas
// coordinates. The fixture makes a 1000 x 500 canvas, and the tests hang children under it and
// compare CanvasRect with figures worked out by hand. The size is the anchors' span of the parent
// plus the size delta; the pivot point sits at the anchor plus the anchored position. Since a
// parent's rectangle feeds its children, a change to the canvas or a panel shows up further down.
class RectLayout : public testkit::EngineFixture {
protected:
    RectLayout() {
        root = world.CreateSceneObject("Canvas");
        root->AddComponent<engine::Canvas>()->SetSize({1000, 500});
        rootRect = root->AddComponent<RectTransform>();
    }
    // The object is parented before it gets its rectangle, so the rectangle has its parent from
    // the start.
    RectTransform* Child(engine::SceneObject* parent, const char* name = "child") {
        return world.CreateSceneObject(name, parent->GetTransform())->AddComponent<RectTransform>();
    }
    engine::SceneObject* root;
    RectTransform* rootRect;
};

// The label is added to a failure message, because one helper serves many cases and the line
// number alone would not tell them apart.
void ExpectRect(const Rect& got, const Rect& want, const char* what) {
    EXPECT_FLOAT_EQ(got.x, want.x) << what;
    EXPECT_FLOAT_EQ(got.y, want.y) << what;
    EXPECT_FLOAT_EQ(got.width, want.width) << what;
    EXPECT_FLOAT_EQ(got.height, want.height) << what;
}

TEST_F(RectLayout, AnchorsOffsetsAndPivotPlaceTheRectangle) {
    // Worked for the top-right case: the anchor is (1000, 500), the position moves the pivot to
    // (995, 495), and a pivot of (1, 1) puts the whole 20 x 10 size below and left of it, giving
    // (975, 485). For the stretched case the width is 1000 - 20 = 980, and half of that left of
    // the centre at 500 starts it at 10.
    struct Case {
        const char* what;
        Vector2 anchorMin, anchorMax, pivot, position, size;
        Rect expected;
    };
    const Case cases[] = {
        {"centred fixed size", {.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {0, 0}, {100, 50}, {450, 225, 100, 50}},
        {"bottom-left corner", {0, 0}, {0, 0}, {0, 0}, {5, 5}, {10, 10}, {5, 5, 10, 10}},
        {"top-right corner, pivot there", {1, 1}, {1, 1}, {1, 1}, {-5, -5}, {20, 10}, {975, 485, 20, 10}},
        {"stretched across, inset 10", {0, .5f}, {1, .5f}, {.5f, .5f}, {0, 0}, {-20, 30}, {10, 235, 980, 30}},
        {"pivot off centre moves the rect, not the anchor", {.5f, .5f}, {.5f, .5f}, {0, 1}, {0, 0}, {100, 50},
         {500, 200, 100, 50}},
    };
    for (const Case& c : cases) {
        // A new child for every case, so no setting carries over from the one before.
        RectTransform* r = Child(root, c.what);
        r->SetAnchors(c.anchorMin, c.anchorMax);
        r->SetPivot(c.pivot);
        r->SetAnchoredPosition(c.position);
        r->SetSizeDelta(c.size);
        ExpectRect(r->CanvasRect(), c.expected, c.what);
    }
}

TEST_F(RectLayout, OffsetsRoundTripAndNestedStretchFollowsTheParent) {
    RectTransform* panel = Child(root, "panel");
    panel->Stretch();
    // Offsets are the distances of the corners from their anchors. The panel runs from (10, 20) to
    // (1000 - 30, 500 - 40) = (970, 460), which is 960 x 440.
    panel->SetOffsets({10, 20}, {-30, -40});
    EXPECT_EQ(panel->OffsetMin(), (Vector2{10, 20}));
    EXPECT_EQ(panel->OffsetMax(), (Vector2{-30, -40}));
    ExpectRect(panel->CanvasRect(), {10, 20, 960, 440}, "panel");

    // Upper-right quarter of the panel.
    RectTransform* quarter = Child(panel->GetSceneObject(), "quarter");
    // Anchors are fractions of the parent's rectangle, not of the canvas: the middle of the panel
    // is (10 + 480, 20 + 220) = (490, 240).
    quarter->SetAnchors({.5f, .5f}, {1, 1});
    quarter->SetOffsets({0, 0}, {0, 0});
    ExpectRect(quarter->CanvasRect(), {490, 240, 480, 220}, "quarter");

    // Moving one corner keeps the other where it was.
    quarter->SetOffsetMin({10, 0});
    // The left edge moves from 490 to 500 while the right one stays at 970, so the width drops
    // from 480 to 470.
    ExpectRect(quarter->CanvasRect(), {500, 240, 470, 220}, "after SetOffsetMin");

    // A fixed width along a stretched axis.
    quarter->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, 100);
    EXPECT_FLOAT_EQ(quarter->Size().x, 100);

    // The canvas size is the screen: resizing it moves everything below.
    root->GetComponent<engine::Canvas>()->SetSize({2000, 500});
    // The margins of 10 and 30 stay fixed and the width takes up the rest: 2000 - 40 = 1960.
    ExpectRect(panel->CanvasRect(), {10, 20, 1960, 440}, "panel after canvas resize");
}

TEST_F(RectLayout, RootWithoutCanvasAndBadCanvasSizes) {
    auto* loose = world.CreateSceneObject("loose")->AddComponent<RectTransform>();
    loose->SetSizeDelta({40, 20});
    ExpectRect(loose->CanvasRect(), {-20, -10, 40, 20}, "no canvas: laid out around the origin");

    auto* canvas = root->GetComponent<engine::Canvas>();
    // A zero, a negative and a NaN side are refused with false, and the size set earlier stays in
    // force.
    for (Vector2 bad : {Vector2{0, 10}, Vector2{10, -1}, Vector2{std::nanf(""), 10}})
        EXPECT_FALSE(canvas->SetSize(bad));
    EXPECT_EQ(canvas->Size(), (Vector2{1000, 500}));
    ExpectRect(rootRect->CanvasRect(), {0, 0, 1000, 500}, "the canvas itself");
}

}  // namespace
