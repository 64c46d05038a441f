// Input state per frame and replay files.
#include <gtest/gtest.h>

#include "engine/input/Input.h"
#include "engine/input/InputReplay.h"
#include "testkit/EngineFixture.h"

namespace {

using engine::InputEvent;
using engine::TouchPhase;
using Kind = InputEvent::Kind;

// Events are queued first and show up in the input state when a frame runs, so tests queue, call
// RunFrames and then read.
class InputTest : public testkit::EngineFixture {
protected:
    // Initialised after the base class, so the fixture's world already exists here.
    engine::Input& input = engine::Input::Of(world);
    void Touch(Kind kind, int finger, float x, float y) { input.Queue(InputEvent::Touch(kind, finger, {x, y})); }
};

TEST_F(InputTest, TouchesGoThroughTheirPhasesFrameByFrame) {
    Touch(Kind::TouchDown, 3, 10, 10);
    Touch(Kind::TouchMove, 9, 0, 0);  // never went down: ignored
    RunFrames(1);
    ASSERT_EQ(input.Touches().size(), 1u);
    EXPECT_EQ(input.Touches()[0].fingerId, 3);
    EXPECT_EQ(input.Touches()[0].phase, TouchPhase::Began);

    Touch(Kind::TouchDown, 4, 50, 50);  // a second finger
    RunFrames(1);
    ASSERT_EQ(input.Touches().size(), 2u);
    // Finger 3 sent nothing this frame. A touch that is held without moving stays listed and turns
    // stationary.
    EXPECT_EQ(input.FindTouch(3)->phase, TouchPhase::Stationary);
    EXPECT_EQ(input.FindTouch(4)->phase, TouchPhase::Began);

    Touch(Kind::TouchMove, 3, 15, 12);
    Touch(Kind::TouchMove, 3, 20, 14);
    RunFrames(1);
    EXPECT_EQ(input.FindTouch(3)->phase, TouchPhase::Moved);
    // The two moves add up: (10,10) to (15,12) to (20,14) gives (10,4), not just the last step of
    // (5,2).
    EXPECT_EQ(input.FindTouch(3)->deltaPosition, (engine::Vector2{10, 4})) << "both moves of the frame";
    EXPECT_EQ(input.FindTouch(3)->position, (engine::Vector2{20, 14}));

    Touch(Kind::TouchUp, 3, 20, 14);
    Touch(Kind::TouchCancel, 4, 50, 50);
    RunFrames(1);
    // A lifted or cancelled finger stays readable for this one frame, so game code can react to
    // it, and is gone in the next.
    EXPECT_EQ(input.FindTouch(3)->phase, TouchPhase::Ended);
    EXPECT_EQ(input.FindTouch(4)->phase, TouchPhase::Canceled);
    RunFrames(1);
    EXPECT_TRUE(input.Touches().empty());
}

// Separates two kinds of state. Held buttons and keys last until their up event, while the down
// and up edges, the wheel and the typed text are valid for a single frame.
TEST_F(InputTest, ButtonsKeysWheelAndTextHoldOrLastOneFrame) {
    input.Queue(InputEvent::Mouse(Kind::MouseDown, {30, 40}, 1));
    input.Queue(InputEvent::Key(Kind::KeyDown, "return"));
    input.Queue(InputEvent::Scroll({0, -2}));
    input.Queue(InputEvent::Typed("hé"));
    RunFrames(1);
    EXPECT_EQ(input.MousePosition(), (engine::Vector2{30, 40}));
    EXPECT_TRUE(input.GetMouseButtonDown(1));
    EXPECT_TRUE(input.GetMouseButton(1));
    EXPECT_FALSE(input.GetMouseButton(0));
    EXPECT_TRUE(input.GetKeyDown("return"));
    EXPECT_EQ(input.MouseScrollDelta(), (engine::Vector2{0, -2}));
    EXPECT_EQ(input.InputString(), "hé");

    RunFrames(1);
    // No new event was queued, so the down edge is gone while the held state remains.
    EXPECT_FALSE(input.GetMouseButtonDown(1));
    EXPECT_TRUE(input.GetMouseButton(1));
    EXPECT_TRUE(input.GetKey("return"));
    EXPECT_FALSE(input.GetKeyDown("return"));
    EXPECT_EQ(input.MouseScrollDelta(), (engine::Vector2{0, 0}));
    EXPECT_EQ(input.InputString(), "");

    input.Queue(InputEvent::Mouse(Kind::MouseUp, {31, 41}, 1));
    input.Queue(InputEvent::Key(Kind::KeyUp, "return"));
    RunFrames(1);
    EXPECT_TRUE(input.GetMouseButtonUp(1));
    EXPECT_FALSE(input.GetMouseButton(1));
    EXPECT_TRUE(input.GetKeyUp("return"));
    EXPECT_FALSE(input.GetKey("return"));
}

TEST_F(InputTest, ReplayFeedsEachLineAtItsFrameOrTime) {
    auto replay = std::make_shared<engine::InputReplay>(engine::InputReplay::Parse(
        "# a tap, then typing\n"
        "{\"frame\": 2, \"kind\": \"touch\", \"phase\": \"down\", \"x\": 100, \"y\": 200}\n"
        "\n"
        "{\"frame\": 3, \"kind\": \"touch\", \"phase\": \"up\", \"x\": 100, \"y\": 200}\n"
        "{\"time\": 0.05, \"kind\": \"text\", \"text\": \"ok\"}\n"
        "{\"frame\": 5, \"kind\": \"tilt\", \"x\": 0, \"y\": -1, \"z\": 0}\n",
        "tap.jsonl"));
    // Six lines give four events: the line starting with # and the blank one are skipped.
    ASSERT_EQ(replay->Events().size(), 4u);
    // The test keeps its own share of the replay so it can still ask whether it has finished.
    input.AddSource(replay);
    RunFrames(1);
    EXPECT_TRUE(input.Touches().empty());
    RunFrames(1);
    ASSERT_EQ(input.Touches().size(), 1u);
    EXPECT_EQ(input.Touches()[0].phase, TouchPhase::Began);
    RunFrames(1);  // frame 3: the finger lifts; 0.05 s have passed at 1/60 s a frame
    EXPECT_EQ(input.Touches()[0].phase, TouchPhase::Ended);
    EXPECT_EQ(input.InputString(), "ok");
    // The tilt line for frame 5 is still to come. The two frames below reach it.
    EXPECT_FALSE(replay->Finished());
    RunFrames(2);
    EXPECT_EQ(input.Acceleration(), (engine::Vector3{0, -1, 0}));
    EXPECT_TRUE(replay->Finished());
}

TEST(InputReplay, BadLinesNameFileLineAndReason) {
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"{\"frame\": 1, \"kind\": \"laser\"}", "r.jsonl:1: kind: expected one of touch, mouse, wheel, key, text, tilt, got \"laser\""},
        {"\n{\"frame\": 1, \"time\": 2, \"kind\": \"text\", \"text\": \"x\"}", "r.jsonl:2: expected exactly one of \"frame\" and \"time\""},
        {"{\"frame\": 0, \"kind\": \"text\", \"text\": \"x\"}", "r.jsonl:1: frame: expected a frame number from 1"},
        {"{\"frame\": 1, \"kind\": \"touch\", \"phase\": \"down\", \"x\": 1}", "r.jsonl:1: y: missing (a number)"},
        {"{\"frame\": 1, \"kind\": \"mouse\", \"phase\": \"press\", \"x\": 1, \"y\": 1}", "r.jsonl:1: phase: expected one of move, down, up, got \"press\""},
        {"{frame: 1}", "r.jsonl:1: not JSON"},
    };
    for (const auto& c : cases) {
        try {
            engine::InputReplay::Parse(c.text, "r.jsonl");
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const std::invalid_argument& e) {
            // rfind with position 0 matches only at the start, so this is a prefix check. Messages
            // may go on after the listed part, for instance with details from the JSON parser.
            EXPECT_EQ(std::string(e.what()).rfind(c.error, 0), 0u) << e.what();
        }
    }
    // A file that cannot be read gives the same exception type as a bad line, so callers need a
    // single handler.
    EXPECT_THROW(engine::InputReplay::Load("/nonexistent/input.jsonl"), std::invalid_argument);
}

}  // namespace
