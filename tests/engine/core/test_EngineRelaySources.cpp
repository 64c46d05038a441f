// Trigger overlaps, renderer visibility, animation events and messages by name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/AnimationEventPlayer.h"
#include "engine/core/Collider.h"
#include "engine/core/Messages.h"
#include "engine/core/Renderer.h"
#include "engine/core/TriggerReceiver.h"
#include "engine/core/TriggerSystem.h"
#include "engine/core/VisibilityReceiver.h"
#include "testkit/EngineFixture.h"

namespace {

using engine::Collider;

// Writes what it hears into a shared journal.
class Listener : public engine::Behaviour,
                 public engine::TriggerReceiver,
                 public engine::VisibilityReceiver,
                 public engine::MessageReceiver {
public:
    // The journal is held by reference and must outlive the component.
    explicit Listener(std::vector<std::string>& journal) : journal_(journal) {}
    void OnTriggerEnter(Collider& other) override { journal_.push_back("enter " + other.GetSceneObject()->Name()); }
    void OnTriggerExit(Collider& other) override { journal_.push_back("exit " + other.GetSceneObject()->Name()); }
    void OnBecameVisible() override { journal_.push_back("visible"); }
    void OnBecameInvisible() override { journal_.push_back("invisible"); }
    // Returning false says that this receiver does not have the operation. Messages::Send then
    // leaves it out of the count it returns.
    bool ReceiveMessage(std::string_view name, const engine::MessageArgs& a) override {
        if (name == "Int") journal_.push_back("int " + std::to_string(a.intParameter));
        else if (name == "Text") journal_.push_back("text " + a.stringParameter);
        else if (name == "Obj") journal_.push_back("obj " + (a.objectParameter ? a.objectParameter->Name() : "null"));
        else return false;
        return true;
    }

private:
    std::vector<std::string>& journal_;
};

class RelaySources : public testkit::EngineFixture {
protected:
    // With the fixed step equal to the frame step, each RunFrames(1) brings one overlap check. The
    // tests that change a collider and then run a single frame rely on that.
    RelaySources() { world.SetFixedDeltaTime(kStep); }  // one physics step per frame
    // Makes an object with a collider of the default size at the given place, which is set before
    // the collider is added.
    engine::SceneObject* Box(const char* name, engine::Vector3 at, bool trigger) {
        auto* o = world.CreateSceneObject(name);
        o->GetTransform()->localPosition = at;
        o->AddComponent<Collider>()->isTrigger = trigger;
        return o;
    }
    std::vector<std::string> journal;
};

TEST_F(RelaySources, ColliderEnteringAndLeavingATriggerIsReportedOnceEach) {
    auto* zone = Box("zone", {0, 0, 0}, true);
    zone->AddComponent<Listener>(journal);
    auto* ball = Box("ball", {5, 0, 0}, false);
    Box("far", {50, 0, 0}, false);
    // At x = 5 the ball is far from the zone, so nothing may be reported yet.
    RunFrames(3);
    EXPECT_TRUE(journal.empty());
    // Two boxes of size 1 reach 0.5 each, so they meet up to a distance of 1.0: 0.9 overlaps, 1.0
    // touches and 1.2 is apart. The frames spent inside add no further entries, as only a change
    // is reported.
    ball->GetTransform()->localPosition = {0.9f, 0, 0};  // boxes of size 1 overlap
    RunFrames(3);
    ball->GetTransform()->localPosition = {1.0f, 0, 0};  // touching still counts
    RunFrames(2);
    ball->GetTransform()->localPosition = {1.2f, 0, 0};
    RunFrames(2);
    EXPECT_EQ(journal, (std::vector<std::string>{"enter ball", "exit ball"}));
}

TEST_F(RelaySources, ScaleAndDisablingShapeTheOverlap) {
    auto* zone = Box("zone", {0, 0, 0}, true);
    zone->AddComponent<Listener>(journal);
    // Scaled by 10, the zone reaches from -5 to 5 along x, so a ball at 4 is inside. Unscaled it
    // would end at 0.5.
    zone->GetTransform()->localScale = {10, 1, 1};
    auto* ball = Box("ball", {4, 0, 0}, false);
    RunFrames(1);
    // A disabled collider counts as having left, and enabling it again in the same place counts as
    // a new entry.
    ball->GetComponent<Collider>()->SetEnabled(false);
    RunFrames(1);
    ball->GetComponent<Collider>()->SetEnabled(true);
    RunFrames(1);
    // Destroying the ball reports no exit, unlike disabling it, yet the pair must still be dropped
    // from the trigger system's overlaps.
    engine::Destroy(ball);
    RunFrames(2);
    EXPECT_EQ(journal, (std::vector<std::string>{"enter ball", "exit ball", "enter ball"}));
    EXPECT_EQ(world.Service<engine::TriggerSystem>().OverlapCount(), 0u);
}

TEST_F(RelaySources, RendererVisibilityChangesOnlyBetweenSomeAndNoCamera) {
    auto* o = world.CreateSceneObject("o");
    auto* r = o->AddComponent<engine::Renderer>();
    o->AddComponent<Listener>(journal);
    // The first camera makes the object visible and the second changes nothing. Dropping "main"
    // leaves "ui", so "invisible" comes only when that goes too. Seen again by "ui" it is visible
    // once more, and disabling it ends that.
    r->SetSeenBy("main", true);
    r->SetSeenBy("ui", true);
    r->SetSeenBy("main", false);
    r->SetSeenBy("ui", false);
    r->SetSeenBy("ui", true);
    r->SetEnabled(false);
    r->SetSeenBy("ui", true);  // a disabled renderer is seen by nobody
    EXPECT_EQ(journal, (std::vector<std::string>{"visible", "invisible", "visible", "invisible"}));
}

TEST_F(RelaySources, MessagesReachEveryReceiverThatHasTheOperation) {
    auto* o = world.CreateSceneObject("o");
    o->AddComponent<Listener>(journal);
    o->AddComponent<Listener>(journal);
    // Send returns the number of receivers that took the message, here both listeners.
    EXPECT_EQ(engine::Messages::Send(*o, "Text", "hi"), 2);
    EXPECT_EQ(engine::Messages::Send(*o, "Nobody", "x"), 0);
    EXPECT_EQ(log.Count(engine::LogType::Error), 0);
    // The last argument asks for an error if nobody takes the message. Without it the same call
    // above stayed silent.
    EXPECT_EQ(engine::Messages::Send(*o, "Nobody", "x", true), 0);
    EXPECT_EQ(log.Count(engine::LogType::Error, "SendMessage Nobody has no receiver!"), 1);
    // An inactive object receives nothing, so the journal below holds just the two lines of the
    // first call.
    o->SetActive(false);
    EXPECT_EQ(engine::Messages::Send(*o, "Text", "hidden"), 0);
    EXPECT_EQ(journal, (std::vector<std::string>{"text hi", "text hi"}));
}

TEST_F(RelaySources, AnimationEventsFireAsTheClipPassesThemAndAgainWhenLooping) {
    auto* o = world.CreateSceneObject("o");
    o->AddComponent<Listener>(journal);
    auto* target = world.CreateSceneObject("target");
    auto* player = o->AddComponent<engine::AnimationEventPlayer>();
    // Each event has a time in seconds, the name of the message to send and its parameters. The
    // Listener on the same object takes the message.
    engine::AnimationEvent atStart{0.0f, "Int", {}}, mid{0.5f, "Obj", {}}, text{0.25f, "Text", {}};
    atStart.parameters.intParameter = 7;
    mid.parameters.objectParameter = target;
    text.parameters.stringParameter = "step";
    // Handed over out of time order on purpose: they must fire at 0, 0.25 and 0.5.
    player->SetEvents({mid, atStart, text});
    player->length = 1.0f;
    player->Play();
    // 61 steps of 1/60 s go just past the length of 1 s, so the player has stopped by itself.
    RunFrames(61);  // past one second: the whole clip
    EXPECT_EQ(journal, (std::vector<std::string>{"int 7", "text step", "obj target"}));
    EXPECT_FALSE(player->IsPlaying());

    journal.clear();
    player->loop = true;
    player->Play();
    // 80 steps are 1.33 s. The second cycle gets to 0.33, past the events at 0 and 0.25 but short
    // of the one at 0.5. Wrapping fires the event at 0 again.
    RunFrames(80);  // a cycle and a third
    EXPECT_EQ(journal, (std::vector<std::string>{"int 7", "text step", "obj target", "int 7", "text step"}));
}

}  // namespace
