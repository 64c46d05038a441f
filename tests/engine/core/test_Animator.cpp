// Animator state machines: entering, stepping and leaving states, and the
// behaviours attached to them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Animator.h"
#include "engine/core/Log.h"
#include "testkit/EngineFixture.h"

namespace {

using engine::Animator;
using engine::AnimatorStateInfo;

// Writes every notice into a shared journal: "enter Idle 0.00 L0".
class Recorder : public engine::StateMachineBehaviour {
public:
    // Keeps a reference, so the journal must outlive the behaviour. Several recorders write to one
    // journal, which puts their notices in one order.
    explicit Recorder(std::vector<std::string>& journal) : journal_(journal) {}
    std::function<void(Animator&, const AnimatorStateInfo&)> onUpdate;

    void OnStateEnter(Animator&, const AnimatorStateInfo& s, int layer) override { Note("enter", s, layer); }
    void OnStateUpdate(Animator& a, const AnimatorStateInfo& s, int layer) override {
        Note("update", s, layer);
        // Runs after the line is written, so whatever a test does here, such as Play or Destroy,
        // comes after the update that led to it.
        if (onUpdate) onUpdate(a, s);
    }
    void OnStateExit(Animator&, const AnimatorStateInfo& s, int layer) override { Note("exit", s, layer); }

private:
    void Note(const char* what, const AnimatorStateInfo& s, int layer) {
        char t[32];
        // Two decimals hide rounding in the step: 1/60 is written as 0.02 and 2/60 as 0.03.
        std::snprintf(t, sizeof t, "%.2f", s.normalizedTime);
        journal_.push_back(std::string(what) + " " + s.name + " " + t + " L" + std::to_string(layer));
    }
    std::vector<std::string>& journal_;
};

class Other : public engine::StateMachineBehaviour {};

// Throws on update but not on entry, so the first step of a state passes without an exception.
class Thrower : public engine::StateMachineBehaviour {
public:
    void OnStateUpdate(Animator&, const AnimatorStateInfo&, int) override { throw std::runtime_error("boom"); }
};

class AnimatorTest : public testkit::EngineFixture {
protected:
    // "Hero" with one layer: Idle (1 s, looping, the default) and Run (0.5 s, once).
    Animator& Hero() {
        auto* a = world.CreateSceneObject("Hero")->AddComponent<Animator>();
        // States are added by layer index, so the layer has to exist first. Idle becomes the
        // default by being the first state added.
        a->AddLayer("Base");
        idle = &a->AddState(0, "Idle", 1, true).AddBehaviour<Recorder>(journal);
        run = &a->AddState(0, "Run", 0.5f, false).AddBehaviour<Recorder>(journal);
        return *a;
    }
    // Hands over the lines and leaves the journal empty, so each expectation covers just the steps
    // since the last call.
    std::vector<std::string> Take() { return std::exchange(journal, {}); }

    std::vector<std::string> journal;
    Recorder* idle = nullptr;
    Recorder* run = nullptr;
};

using Lines = std::vector<std::string>;

TEST_F(AnimatorTest, EntersTheDefaultStateThenStepsItAndSwitchesOnPlay) {
    Animator& a = Hero();
    EXPECT_EQ(a.GetCurrentAnimatorStateInfo(0).name, "");  // nothing entered before the first step
    // The first step only enters the state at time 0, so three frames give one entry and two
    // updates.
    RunFrames(3);
    EXPECT_EQ(Take(), (Lines{"enter Idle 0.00 L0", "update Idle 0.02 L0", "update Idle 0.03 L0"}));

    EXPECT_TRUE(a.Play("Run"));
    EXPECT_EQ(a.GetCurrentAnimatorStateInfo(0).name, "Idle");  // the switch waits for the next step
    RunFrames(2);
    // The step that switches does the exit and the entry but no update. Idle leaves at the 0.03 it
    // had reached, and Run, being 0.5 s long, moves on by (1/60) / 0.5 = 0.03 in the second step.
    EXPECT_EQ(Take(), (Lines{"exit Idle 0.03 L0", "enter Run 0.00 L0", "update Run 0.03 L0"}));

    AnimatorStateInfo info = a.GetCurrentAnimatorStateInfo(0);
    EXPECT_TRUE(info.IsName("Run"));
    EXPECT_EQ(info.nameHash, Animator::StringToHash("Run"));
    EXPECT_FLOAT_EQ(info.length, 0.5f);
    EXPECT_FALSE(info.loop);

    // Playing the current state restarts it, from the time asked for.
    a.Play("Run", 0, 0.5f);
    // The start time is a fraction of the state's length. The entry reports exactly 0.50, since
    // the entering step adds no time.
    RunFrames(1);
    EXPECT_EQ(Take(), (Lines{"exit Run 0.03 L0", "enter Run 0.50 L0"}));
}

TEST_F(AnimatorTest, LoopingTimeCountsCyclesWhileAOneShotStateHoldsAtItsEnd) {
    auto* a = world.CreateSceneObject("Two")->AddComponent<Animator>();
    a->AddLayer("Loop");
    a->AddLayer("Once");
    a->AddState(0, "Spin", 0.1f, true).AddBehaviour<Recorder>(journal);
    a->AddState(1, "Wave", 0.1f, false).AddBehaviour<Recorder>(journal);
    RunFrames(10);  // entry plus 9 steps of 1/60 s: 1.5 cycles of 0.1 s
    // 9/60 s is 0.15 s, or 1.5 times the length of 0.1 s. The looping state keeps the whole cycles
    // in its time, while the other stops at 1 and is still updated there.
    EXPECT_NEAR(a->GetCurrentAnimatorStateInfo(0).normalizedTime, 1.5f, 1e-4);
    EXPECT_FLOAT_EQ(a->GetCurrentAnimatorStateInfo(1).normalizedTime, 1.0f);
    // The layer index goes with each notice.
    EXPECT_EQ(journal.front(), "enter Spin 0.00 L0");
    // Layers are stepped in index order, and both enter their default state in the same step.
    EXPECT_EQ(journal[1], "enter Wave 0.00 L1");
    EXPECT_EQ(journal.back(), "update Wave 1.00 L1");

    a->speed = 0;  // held: notices go on, time does not
    RunFrames(2);
    EXPECT_NEAR(a->GetCurrentAnimatorStateInfo(0).normalizedTime, 1.5f, 1e-4);
}

TEST_F(AnimatorTest, PlayFromABehaviourTakesEffectAtTheNextStepAndBadNamesAreRefused) {
    Animator& a = Hero();
    // Asked for before the first step, so Run is entered directly and Idle is never entered as the
    // default.
    a.Play("Run");
    // At its end, Run goes back to Idle by itself.
    run->onUpdate = [](Animator& self, const AnimatorStateInfo& s) {
        // Calling Play inside an update only notes the request. The exit and the entry follow in
        // the next step, which is why the journal shows the update at 1.00 before them.
        if (s.normalizedTime >= 1) self.Play("Idle");
    };
    // Run needs 30 updates to reach its end, plus one step to enter and one to leave. The bound of
    // 40 keeps a fault from looping forever.
    for (int i = 0; i < 40 && std::find(journal.begin(), journal.end(), "exit Run 1.00 L0") == journal.end(); ++i)
        RunFrames(1);
    Lines seen = Take();
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(seen.front(), "enter Run 0.00 L0");
    EXPECT_EQ((Lines(seen.end() - 3, seen.end())), (Lines{"update Run 1.00 L0", "exit Run 1.00 L0", "enter Idle 0.00 L0"}));

    EXPECT_FALSE(a.Play("Jump"));
    EXPECT_FALSE(a.Play("Run", 3));
    EXPECT_EQ(log.Count(engine::LogType::Warning), 2);
    EXPECT_NE(log.Entries()[0].message.find("no state \"Jump\" in layer 0 of 'Hero'"), std::string::npos);
    // The refused calls left Idle running, one step on from its entry.
    RunFrames(1);
    EXPECT_EQ(Take(), (Lines{"update Idle 0.02 L0"}));
}

TEST_F(AnimatorTest, AFailingBehaviourIsLoggedAndTheOthersAreStillTold) {
    auto* a = world.CreateSceneObject("Mob")->AddComponent<Animator>();
    a->AddLayer("Base");
    auto& s = a->AddState(0, "Idle", 1, true);
    s.AddBehaviour<Thrower>();  // before the recorder on the same state
    s.AddBehaviour<Recorder>(journal);
    RunFrames(3);
    // Three frames are one entry and two updates, hence two exceptions. The state's time moves on
    // as usual, and the recorder added after the thrower misses nothing.
    EXPECT_EQ(log.Count(engine::LogType::Exception), 2);
    EXPECT_NE(log.Entries().back().message.find("OnStateUpdate in state \"Idle\" of 'Mob': boom"), std::string::npos)
        << log.Entries().back().message;
    EXPECT_EQ(Take(), (Lines{"enter Idle 0.00 L0", "update Idle 0.02 L0", "update Idle 0.03 L0"}));
}

TEST_F(AnimatorTest, DestroyedFromABehaviourItStopsAndItsBehavioursReadAsGone) {
    Animator& a = Hero();
    // Added after the fixture's own recorder on Idle, so it is told second. That order lets the
    // first one destroy the animator before the second hears of the update.
    auto& second = a.FindState(0, "Idle")->AddBehaviour<Recorder>(journal);
    idle->onUpdate = [](Animator& self, const AnimatorStateInfo&) { engine::Destroy(&self); };
    engine::Ref<engine::StateMachineBehaviour> held(&second);
    RunFrames(2);
    // The second recorder heard the entry but not the update after the destroy.
    EXPECT_EQ(Take(), (Lines{"enter Idle 0.00 L0", "enter Idle 0.00 L0", "update Idle 0.02 L0"}));
    // The reference already reads as null here, before the further frame after which the component
    // is gone from Hero.
    EXPECT_EQ(held, nullptr);
    RunFrames(1);
    EXPECT_EQ(world.Find("Hero")->GetComponent<Animator>(), nullptr);
}

TEST_F(AnimatorTest, GetBehavioursFindsOneClassOverEveryStateAndLayer) {
    Animator& a = Hero();
    a.AddLayer("Face");
    auto& o1 = a.FindState(0, "Run")->AddBehaviour<Other>();
    auto& o2 = a.AddState(1, "Smile", 1, false).AddBehaviour<Other>();
    // Results come in layer order, then in the order the states were added.
    EXPECT_EQ(a.GetBehaviours<Other>(), (std::vector<Other*>{&o1, &o2}));
    EXPECT_EQ(a.GetBehaviours<Recorder>(), (std::vector<Recorder*>{idle, run}));
    // Asking for the base class finds derived behaviours too: two recorders and two of Other.
    EXPECT_EQ(a.GetBehaviours<engine::StateMachineBehaviour>().size(), 4u);
    EXPECT_TRUE(a.GetBehaviours<Thrower>().empty());
}

TEST_F(AnimatorTest, BuildingRefusesDuplicatesBadLengthsAndUnknownStates) {
    Animator& a = Hero();
    EXPECT_THROW(a.AddLayer("Base"), std::invalid_argument);
    EXPECT_THROW(a.AddState(0, "Idle", 1, false), std::invalid_argument);
    EXPECT_THROW(a.AddState(0, "Fall", 0, false), std::invalid_argument);
    // Hero has layer 0 alone. As each attempt to add "Fall" was refused, it is still unknown to
    // SetDefaultState below.
    EXPECT_THROW(a.AddState(2, "Fall", 1, false), std::invalid_argument);
    EXPECT_THROW(a.SetDefaultState(0, "Fall"), std::invalid_argument);
    // Set before the first step, so Run is entered in place of Idle.
    a.SetDefaultState(0, "Run");
    RunFrames(1);
    EXPECT_EQ(Take(), (Lines{"enter Run 0.00 L0"}));
}

}  // namespace
