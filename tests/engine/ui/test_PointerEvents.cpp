// Pointer events as a player meets them: injected input in, handler calls out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/PointerHandlers.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "testkit/EngineFixture.h"

namespace {

using engine::InputEvent;
using engine::PointerEventData;
using Kind = InputEvent::Kind;

// Feeds touches, mouse moves and wheel turns into the input queue, runs frames and checks which
// handlers get called and in what order. Box places images by screen pixels, the event system
// finds the image under the pointer, and the event goes to that object or to the nearest ancestor
// that handles it. Recorder and ClickCatcher append "object.event" lines to this shared list, so a
// test can compare a whole sequence at once. Buttons and sliders write nothing here and are
// checked through their own listeners.
std::vector<std::string> seen;

// Takes every kind of event the tests look at, so an object carrying it shows the full sequence it
// receives and leaves none of those events to its ancestors.
class Recorder : public engine::Behaviour,
                 public engine::PointerEnterHandler,
                 public engine::PointerExitHandler,
                 public engine::PointerDownHandler,
                 public engine::PointerUpHandler,
                 public engine::PointerClickHandler,
                 public engine::BeginDragHandler,
                 public engine::DragHandler,
                 public engine::EndDragHandler,
                 public engine::DropHandler,
                 public engine::ScrollHandler {
public:
    // The object's name goes in front, so events on different objects can be told apart in one
    // list.
    void Log(const char* what) { seen.push_back(GetSceneObject()->Name() + "." + what); }
    void OnPointerEnter(PointerEventData&) override { Log("enter"); }
    void OnPointerExit(PointerEventData&) override { Log("exit"); }
    void OnPointerDown(PointerEventData&) override { Log("down"); }
    void OnPointerUp(PointerEventData&) override { Log("up"); }
    // The click count is part of the entry, so a single click reads "click1". The temporary string
    // behind c_str() lives until Log returns, and Log copies the text.
    void OnPointerClick(PointerEventData& e) override { Log(("click" + std::to_string(e.clickCount)).c_str()); }
    void OnBeginDrag(PointerEventData&) override { Log("begindrag"); }
    void OnDrag(PointerEventData&) override { Log("drag"); }
    void OnEndDrag(PointerEventData&) override { Log("enddrag"); }
    // Logged by the object dropped on, with the dragged one named after the colon:
    // "Slot.drop:Card" shows both ends.
    void OnDrop(PointerEventData& e) override { Log(("drop:" + e.pointerDrag->Name()).c_str()); }
    // The cast drops any fraction, so a scroll of -3 reads "scroll-3".
    void OnScroll(PointerEventData& e) override { Log(("scroll" + std::to_string(static_cast<int>(e.scrollDelta.y))).c_str()); }
};

// Only clicks: a parent that catches what its children do not handle.
class ClickCatcher : public engine::Behaviour, public engine::PointerClickHandler {
public:
    void OnPointerClick(PointerEventData&) override { seen.push_back(GetSceneObject()->Name() + ".caught"); }
};

class PointerEvents : public testkit::EngineFixture {
protected:
    PointerEvents() {
        // The list outlives a single test, so entries from an earlier one have to go before the
        // next starts.
        seen.clear();
        canvas = world.CreateSceneObject("Canvas");
        canvas->AddComponent<engine::Canvas>();  // 1280 x 720, as the screen
        canvas->AddComponent<engine::RectTransform>();
    }
    // An image at (x, y) .. (x + w, y + h) in screen pixels.
    engine::SceneObject* Box(const char* name, engine::SceneObject* parent, float x, float y, float w, float h) {
        engine::SceneObject* o = world.CreateSceneObject(name, parent->GetTransform());
        auto* r = o->AddComponent<engine::RectTransform>();
        r->SetAnchors({0, 0}, {0, 0});
        // With anchors and pivot both at the bottom-left corner, the anchored position is simply
        // the distance between the two lower-left corners.
        r->SetPivot({0, 0});
        // Item at (150, 150) in a panel at (100, 100) gets the anchored position (50, 50).
        engine::Vector2 origin = parent == canvas ? engine::Vector2{0, 0} : parent->GetComponent<engine::RectTransform>()->CanvasRect().Min();
        r->SetAnchoredPosition(engine::Vector2{x, y} - origin);
        r->SetSizeDelta({w, h});
        // The image is what a ray can hit; the bare canvas is not, so a touch beside the boxes
        // lands on nothing.
        o->AddComponent<engine::Image>();
        return o;
    }
    // Runs a frame after each event by default, so a press, a move and a release are handled in
    // separate frames.
    void Touch(Kind kind, float x, float y, int frames = 1) {
        engine::Input::Of(world).Queue(InputEvent::Touch(kind, 0, {x, y}));
        RunFrames(frames);
    }
    engine::SceneObject* canvas;
};

TEST_F(PointerEvents, TapClicksAButtonAndADragOffItDoesNot) {
    auto* button = Box("Ok", canvas, 100, 100, 200, 80)->AddComponent<engine::Button>();
    int clicks = 0;
    button->onClick.AddListener([&] { ++clicks; });
    Touch(Kind::TouchDown, 150, 120);
    Touch(Kind::TouchUp, 150, 120);
    EXPECT_EQ(clicks, 1);
    Touch(Kind::TouchDown, 150, 120);
    // Leaves the button, which covers x 100 to 300 and y 100 to 180. The release then finds
    // something other than what was pressed, and no click follows.
    Touch(Kind::TouchMove, 600, 500);
    Touch(Kind::TouchUp, 600, 500);
    EXPECT_EQ(clicks, 1) << "released elsewhere";
    Touch(Kind::TouchDown, 900, 600);  // on nothing
    Touch(Kind::TouchUp, 900, 600);
    EXPECT_EQ(clicks, 1);
}

TEST_F(PointerEvents, DragStartsPastTheThresholdAndDropsOnTheTargetUnderThePointer) {
    Box("Card", canvas, 100, 100, 100, 100)->AddComponent<Recorder>();
    Box("Slot", canvas, 500, 100, 100, 100)->AddComponent<Recorder>();
    Touch(Kind::TouchDown, 150, 150);
    Touch(Kind::TouchMove, 155, 150);  // 5 px: still a press
    EXPECT_EQ(seen, (std::vector<std::string>{"Card.enter", "Card.down"}));
    // The first move past the threshold gives both "begindrag" and "drag"; the move after it gives
    // "drag" alone.
    Touch(Kind::TouchMove, 180, 150);  // 30 px from the press
    Touch(Kind::TouchMove, 550, 150);
    Touch(Kind::TouchUp, 550, 150);
    // On release the dragged object hears "up" first, then the target hears the drop, then the
    // drag ends. Slot gets no enter while the drag is on, and Card's exit comes last, when the
    // touch is gone.
    EXPECT_EQ(seen, (std::vector<std::string>{"Card.enter", "Card.down", "Card.begindrag", "Card.drag", "Card.drag",
                                              "Card.up", "Slot.drop:Card", "Card.enddrag", "Card.exit"}))
        << "no click after a drag";
    seen.clear();
    Touch(Kind::TouchDown, 150, 150);
    // 8 px from the press is still not a drag, so the release counts as a click.
    Touch(Kind::TouchMove, 158, 150);
    Touch(Kind::TouchUp, 158, 150);
    EXPECT_EQ(seen, (std::vector<std::string>{"Card.enter", "Card.down", "Card.up", "Card.click1", "Card.exit"}))
        << "under the threshold it is a click";
}

// Mouse events need no press: a move alone changes which objects are hovered.
TEST_F(PointerEvents, MouseHoverEntersAndExitsAndTheWheelScrolls) {
    auto* panel = Box("Panel", canvas, 100, 100, 400, 400);
    panel->AddComponent<Recorder>();
    // A child of the panel, so the pointer over it is over both, and both are entered.
    Box("Item", panel, 150, 150, 100, 100)->AddComponent<Recorder>();
    auto& input = engine::Input::Of(world);
    input.Queue(InputEvent::Mouse(Kind::MouseMove, {160, 160}));
    RunFrames(1);
    EXPECT_EQ(seen, (std::vector<std::string>{"Panel.enter", "Item.enter"})) << "outermost first";
    seen.clear();
    input.Queue(InputEvent::Mouse(Kind::MouseMove, {400, 400}));  // still on the panel
    // Queued with the move in the same frame. The scroll goes to Panel, so the new pointer
    // position is already in use when it is delivered.
    input.Queue(InputEvent::Scroll({0, -3}));
    RunFrames(1);
    // Panel was hovered before and still is, so it gets neither an exit nor a second enter.
    EXPECT_EQ(seen, (std::vector<std::string>{"Item.exit", "Panel.scroll-3"}));
    seen.clear();
    input.Queue(InputEvent::Mouse(Kind::MouseMove, {900, 650}));
    RunFrames(1);
    EXPECT_EQ(seen, (std::vector<std::string>{"Panel.exit"}));
}

TEST_F(PointerEvents, TheNearestTargetTakesTheRayAndUnhandledEventsBubbleUp) {
    auto* button = Box("Ok", canvas, 100, 100, 200, 100)->AddComponent<engine::Button>();
    int clicks = 0;
    button->onClick.AddListener([&] { ++clicks; });
    // Has no handler of its own, yet it takes the ray and so keeps the press from the button
    // beneath it.
    auto* cover = Box("Cover", canvas, 0, 0, 400, 400);  // later in the hierarchy: above the button
    Touch(Kind::TouchDown, 150, 150);
    Touch(Kind::TouchUp, 150, 150);
    EXPECT_EQ(clicks, 0) << "covered";
    cover->GetComponent<engine::Image>()->raycastTarget = false;
    Touch(Kind::TouchDown, 150, 150);
    Touch(Kind::TouchUp, 150, 150);
    EXPECT_EQ(clicks, 1) << "a graphic that takes no rays does not cover";

    auto hits = engine::EventSystem::Of(world).RaycastAll({150, 150});
    // The point lies in Cover as well, but with raycastTarget off it is missing from the list.
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0]->GetSceneObject()->Name(), "Ok");

    auto* row = Box("Row", canvas, 600, 100, 300, 100);
    row->AddComponent<ClickCatcher>();
    // Its image takes the ray at (620, 120), and the click then climbs to Row, the nearest
    // ancestor that handles it.
    Box("Label", row, 610, 110, 100, 50);  // no handler of its own
    Touch(Kind::TouchDown, 620, 120);
    Touch(Kind::TouchUp, 620, 120);
    EXPECT_EQ(seen, (std::vector<std::string>{"Row.caught"}));
}

// The value follows the pointer's place along the rectangle, which runs from x = 100 to 500 and
// stands for 0 to 10.
TEST_F(PointerEvents, ASliderFollowsAPressAndADragAlongItsRectangle) {
    auto* slider = Box("Volume", canvas, 100, 100, 400, 40)->AddComponent<engine::Slider>();
    slider->SetMaxValue(10);
    std::vector<float> heard;
    // Added after the maximum is set, so the list holds only what the touches cause.
    slider->onValueChanged.AddListener([&](float v) { heard.push_back(v); });
    Touch(Kind::TouchDown, 200, 120);  // a quarter along
    EXPECT_FLOAT_EQ(slider->Value(), 2.5f);
    Touch(Kind::TouchMove, 400, 120);  // past the threshold: dragging
    Touch(Kind::TouchMove, 700, 120);  // beyond the end: clamped
    Touch(Kind::TouchUp, 700, 120);
    // (200 - 100) / 400 * 10 = 2.5 and (400 - 100) / 400 * 10 = 7.5, while 700 would give 15 and
    // is held at 10. The release at the same spot adds no entry.
    EXPECT_EQ(heard, (std::vector<float>{2.5f, 7.5f, 10}));
    slider->interactable = false;
    // The very start of the slider, which would set it to 0 if it still answered.
    Touch(Kind::TouchDown, 100, 120);
    Touch(Kind::TouchUp, 100, 120);
    EXPECT_FLOAT_EQ(slider->Value(), 10) << "not while not interactable";
}

}  // namespace

namespace {

// Order between canvases comes before order in the hierarchy: the button's canvas ranks between
// Low at -5 and Top at 5.
TEST_F(PointerEvents, AGraphicMovedUnderAHigherCanvasCoversWhatItDidNot) {
    auto* button = Box("Ok", canvas, 100, 100, 200, 100)->AddComponent<engine::Button>();
    int clicks = 0;
    button->onClick.AddListener([&] { ++clicks; });
    engine::SceneObject* top = world.CreateSceneObject("Top");
    top->AddComponent<engine::Canvas>()->sortingOrder = 5;
    top->AddComponent<engine::RectTransform>();
    engine::SceneObject* low = world.CreateSceneObject("Low");
    low->AddComponent<engine::Canvas>()->sortingOrder = -5;
    // Box reads the corner of the parent's rectangle, so Low needs a RectTransform before Sheet is
    // placed on it.
    low->AddComponent<engine::RectTransform>();
    auto* sheet = Box("Sheet", low, 0, 0, 400, 400);  // under the button's canvas
    Touch(Kind::TouchDown, 150, 150);
    Touch(Kind::TouchUp, 150, 150);
    EXPECT_EQ(clicks, 1);
    // Only the parent changes. Sheet still spans the point (150, 150), so the second tap tells
    // whether its rank follows the new canvas.
    sheet->GetTransform()->SetParent(top->GetTransform());  // now above it
    Touch(Kind::TouchDown, 150, 150);
    Touch(Kind::TouchUp, 150, 150);
    EXPECT_EQ(clicks, 1) << "covered by the higher canvas";
    engine::Destroy(sheet);
    // Lets the destruction take effect before the next press, so that Sheet no longer takes the
    // ray.
    RunFrames(1);
    Touch(Kind::TouchDown, 150, 150);
    Touch(Kind::TouchUp, 150, 150);
    EXPECT_EQ(clicks, 2);
}

}  // namespace
