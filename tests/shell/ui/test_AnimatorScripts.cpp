// Scripts reaching an animator's state behaviours and hearing its states
// change through them.
#include <gtest/gtest.h>

#include <string>

#include "../script/ScriptFixture.h"
#include "bind/LuaException.h"
#include "engine/assets/ObjectTemplate.h"
#include "engine/core/Animator.h"
#include "shell/ui/AnimatorStateEvent.h"
#include "shell/ui/WidgetComponents.h"

namespace {

using nlohmann::json;

// "Hero": Base layer with Idle (1 s, looping) and Run (0.5 s), a Face layer
// with Blink; one AnimatorStateEvent on each state.
const json kHero = json::parse(R"({"name": "Hero", "components": [{"type": "Animator", "fields": {"layers": [
  {"name": "Base", "states": [
    {"name": "Idle", "length": 1, "loop": true, "behaviours": [{"type": "AnimatorStateEvent"}]},
    {"name": "Run", "length": 0.5, "behaviours": [{"type": "AnimatorStateEvent"}]}]},
  {"name": "Face", "states": [{"name": "Blink", "behaviours": [{"type": "AnimatorStateEvent"}]}]}
]}}]})");

class AnimatorScripts : public ScriptFixture {
protected:
    AnimatorScripts() {
        // The template names its components as text, so the types are registered before it is
        // instantiated.
        WidgetComponents::Register(world.Components());
        engine::ObjectTemplate hero("hero.prefab", kHero);
        animator = engine::Instantiate(hero, world)->GetComponent<engine::Animator>();
        // The behaviours come in the order of layers and states: 0 is Idle, 1 is Run, 2 is Blink.
        // Note builds a callback that records one line per call. Seen returns the lines joined
        // together and empties the list, so each check covers just the frames since the one
        // before.
        Run(R"(
            animator = SceneObject.Find("Hero"):GetComponent("Animator")
            events = Util.AnimatorGetBehaviours(animator)
            seen = {}
            function Note(kind)
              return function(info, layer)
                seen[#seen + 1] = string.format("%s %s %.2f %s L%d", kind, info.name, info.normalizedTime,
                                                tostring(info.loop), layer)
              end
            end
            function Seen() local s = table.concat(seen, ", "); seen = {}; return s end
        )");
    }
    std::string Seen() { return lua->Invoke<std::string>("Seen", true); }

    engine::Animator* animator = nullptr;
};

TEST_F(AnimatorScripts, CallbacksSetOnTheBehavioursHearEnterUpdateAndExit) {
    Run(R"(
        count = events.Length
        sameOnSecondCall = rawequal(Util.AnimatorGetBehaviours(animator)[0], events[0])
        noneForNil = Util.AnimatorGetBehaviours(nil).Length
        local idle, run, blink = events[0], events[1], events[2]
        idle.onEnter, idle.onUpdate, idle.onExit = Note("enter"), Note("update"), Note("exit")
        run.onEnter = Note("enter")  -- no onUpdate or onExit: skipped
        blink.onUpdate = Note("update")
    )");
    // One behaviour per state across both layers. Asking again returns the same Lua object, which
    // is why callbacks set through one lookup are seen through another, and nil gives an empty
    // array.
    EXPECT_EQ(Global<int>("count"), 3);
    EXPECT_TRUE(Global<bool>("sameOnSecondCall"));
    EXPECT_EQ(Global<int>("noneForNil"), 0);

    RunFrames(2);
    // The first frame enters the states at time 0, and the second advances them by 1/60 s, shown
    // as 0.02 for Idle's length of 1 s. Blink has no onEnter, so its entry leaves no line.
    EXPECT_EQ(Seen(), "enter Idle 0.00 true L0, update Idle 0.02 true L0, update Blink 0.02 false L1");

    Run("played = animator:Play('Run'); refused = animator:Play('Jump') == false");
    EXPECT_TRUE(Global<bool>("played"));
    // Playing a state that does not exist returns false and raises no error.
    EXPECT_TRUE(Global<bool>("refused"));
    RunFrames(2);
    // Idle is left at the time it had reached and Run starts at 0. Run's own update goes unheard
    // because it has no onUpdate, while the Face layer carries on unaffected: 2/60 = 0.03, then
    // 3/60 = 0.05.
    EXPECT_EQ(Seen(),
              "exit Idle 0.02 true L0, enter Run 0.00 false L0, update Blink 0.03 false L1, update Blink 0.05 false L1");

    Run(R"(
        local info = animator:GetCurrentAnimatorStateInfo(0)
        current = info.name .. " " .. tostring(info:IsName("Run")) .. " " .. tostring(info.nameHash == Animator.StringToHash("Run"))
        runTime = info.normalizedTime
        events[0].onUpdate = nil
        clearedIsNil = events[0].onUpdate == nil
    )");
    EXPECT_EQ(Global<std::string>("current"), "Run true true");
    // Run was entered in the first of the two frames and advanced by 1/60 s in the second; divided
    // by its length of 0.5 s that makes 1/30.
    EXPECT_NEAR(Global<double>("runTime"), 1.0 / 30, 1e-5);
    // Assigning nil removes a callback, and reading it back gives nil too.
    EXPECT_TRUE(Global<bool>("clearedIsNil"));
    EXPECT_EQ(log.Count(engine::LogType::Exception), 0);
}

TEST_F(AnimatorScripts, AScriptErrorInACallbackIsALuaExceptionAndTheFrameGoesOn) {
    Run(R"(
        events[0].onUpdate = function() error("idle update failed") end
        events[2].onUpdate = Note("update")
    )");
    // Called directly, the error reaches the caller with the script's traceback.
    auto* idle = animator->GetBehaviours<AnimatorStateEvent>().front();
    // Filled in by hand, because no frame has run yet and the animator is bypassed here.
    engine::AnimatorStateInfo info;
    info.name = "Idle";
    try {
        idle->OnStateUpdate(*animator, info, 0);
        ADD_FAILURE() << "no exception";
    } catch (const bindings::LuaException& e) {
        EXPECT_NE(e.Message().find("idle update failed"), std::string::npos) << e.Message();
        EXPECT_NE(e.Traceback().find("stack traceback"), std::string::npos) << e.Traceback();
    }
    // Through the animator it is logged and the other layer is still told.
    RunFrames(3);
    // The first frame just enters the states and the next two update them, so the failing callback
    // is called and logged twice. An error does not remove it, and the direct call above logged
    // nothing.
    EXPECT_EQ(log.Count(engine::LogType::Exception), 2);
    // The message names the method, the state and the object, which is what leads back to the
    // faulty script.
    EXPECT_NE(log.Entries().back().message.find("AnimatorStateEvent.OnStateUpdate in state \"Idle\" of 'Hero'"),
              std::string::npos)
        << log.Entries().back().message;
    // Idle's layer is updated first and fails, yet Blink is told in both of those frames.
    EXPECT_EQ(Seen(), "update Blink 0.02 false L1, update Blink 0.03 false L1");
}

TEST_F(AnimatorScripts, BehavioursOfADestroyedAnimatorAreRefusedToScripts) {
    // The script keeps its reference to Run's behaviour past the destruction, which the following
    // frame completes.
    Run("held = events[1]; Object.Destroy(animator)");
    RunFrames(1);
    try {
        // Even a plain assignment through the stale reference has to raise a Lua error rather than
        // reach the dead object.
        Run("held.onEnter = function() end");
        ADD_FAILURE() << "no error";
    } catch (const bindings::LuaException& e) {
        EXPECT_NE(e.Message().find("attempt to use a destroyed AnimatorStateEvent"), std::string::npos) << e.Message();
    }
    Run("afterwards = Util.AnimatorGetBehaviours(SceneObject.Find('Hero'):GetComponent('Animator')).Length");
    // Hero itself still exists without its animator, so the lookup ends in an empty array, as it
    // does for nil.
    EXPECT_EQ(Global<int>("afterwards"), 0);
}

}  // namespace
