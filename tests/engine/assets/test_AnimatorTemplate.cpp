// Animators described in object templates: layers, states and the state
// behaviours made by kind name.
#include <gtest/gtest.h>

#include <string>

#include "engine/assets/ObjectTemplate.h"
#include "engine/assets/SceneObjectBuilder.h"
#include "engine/core/Animator.h"
#include "engine/core/CoreComponents.h"
#include "testkit/EngineFixture.h"

namespace {

using engine::Animator;
using nlohmann::json;

// A behaviour kind with one field, counting the entries it hears.
class Counter : public engine::StateMachineBehaviour {
public:
    std::string tag;
    int entered = 0;
    void OnStateEnter(Animator&, const engine::AnimatorStateInfo&, int) override { ++entered; }
};

// Wraps the layers in an object whose only component is the Animator, so a fault in them is
// reported under "$.components[0]: Animator.layers: ", the prefix the fault test looks for. The
// speed of 2 also enters the timing check of the first test.
json Hero(const json& layers) {
    return {{"name", "Hero"},
            {"components", json::array({{{"type", "Animator"}, {"fields", {{"speed", 2}, {"layers", layers}}}}})}};
}

// Idle is listed second but named as the default, so starting in it shows that defaultState was
// read and not just the first state taken. Face names no default and gives Blink no length or
// loop, which leaves all three to the builder's fallbacks.
const json kLayers = json::parse(R"([
  {"name": "Base", "defaultState": "Idle", "states": [
    {"name": "Run", "length": 0.5, "behaviours": [{"type": "Counter", "fields": {"tag": "run"}}]},
    {"name": "Idle", "length": 2, "loop": true, "behaviours": [{"type": "Counter", "fields": {"tag": "idle"}}]}
  ]},
  {"name": "Face", "states": [{"name": "Blink"}]}
])");

class AnimatorTemplate : public testkit::EngineFixture {
protected:
    // Kinds are registered in this fixture's own world, and must be there before a template is
    // validated or instantiated, since behaviours are looked up by the "Counter" text in the JSON.
    AnimatorTemplate() {
        engine::CoreComponents::Register(world.Components());
        auto& kind = world.Components().StateBehaviours().Register<Counter>("Counter");
        // The setter reports a bad value by throwing; its message comes back in the fault after
        // the kind and field, as "Counter.tag: expected a string". The cast below relies on this
        // setter being stored with the kind that makes Counter objects.
        kind.fields["tag"] = [](engine::StateMachineBehaviour& b, const json& v) {
            if (!v.is_string()) throw std::invalid_argument("expected a string");
            static_cast<Counter&>(b).tag = v.get<std::string>();
        };
    }
};

TEST_F(AnimatorTemplate, BuildsLayersStatesAndBehavioursThatRun) {
    engine::ObjectTemplate original("hero.prefab", Hero(kLayers));
    auto* made = engine::Instantiate(original, world);
    ASSERT_NE(made, nullptr);
    auto* a = made->GetComponent<Animator>();
    ASSERT_NE(a, nullptr);
    EXPECT_FLOAT_EQ(a->speed, 2);
    ASSERT_EQ(a->LayerCount(), 2);
    EXPECT_EQ(a->GetLayerIndex("Face"), 1);
    const engine::AnimatorState* blink = a->FindState(1, "Blink");
    ASSERT_NE(blink, nullptr);
    EXPECT_FLOAT_EQ(blink->Length(), 1);  // the defaults
    EXPECT_FALSE(blink->Loop());

    // Behaviours come in the order their states are listed, not the order of entry: Run's is index
    // 0 and Idle's index 1, although Idle is the state that starts.
    auto counters = a->GetBehaviours<Counter>();
    ASSERT_EQ(counters.size(), 2u);
    EXPECT_EQ(counters[0]->tag, "run");
    EXPECT_EQ(counters[1]->tag, "idle");

    // Only one of these two frames moves the state's time on: speed 2 times kStep, divided by the
    // length of 2 s, gives a normalizedTime of exactly kStep.
    RunFrames(2);
    EXPECT_EQ(a->GetCurrentAnimatorStateInfo(0).name, "Idle");
    EXPECT_EQ(a->GetCurrentAnimatorStateInfo(1).name, "Blink");
    // One step at speed 2 through a 2 s looping state.
    EXPECT_NEAR(a->GetCurrentAnimatorStateInfo(0).normalizedTime, kStep, 1e-6);
    EXPECT_EQ(counters[1]->entered, 1);
    EXPECT_EQ(counters[0]->entered, 0);
}

TEST_F(AnimatorTemplate, FaultsNameThePathAndTheReason) {
    struct Case {
        const char* layers;
        const char* fault;
    };
    // Each input holds a single mistake, because the loop requires exactly one fault for it. Add a
    // new case with everything else valid, or the count fails before the text is compared.
    const Case cases[] = {
        {R"([{"name": "Base", "states": [{"name": "Idle", "behaviours": [{"type": "Wave"}]}]}])",
         "layers[0].states[0].behaviours[0]: unknown state behaviour \"Wave\""},
        {R"([{"name": "Base", "states": [{"name": "Idle", "behaviours": [{"type": "Counter", "fields": {"tag": 3}}]}]}])",
         "Counter.tag: expected a string"},
        {R"([{"name": "Base", "states": [{"name": "Idle", "length": 0}]}])",
         "layers[0].states[0].length: expected a positive number of seconds"},
        {R"([{"name": "Base", "states": [{"name": "Idle"}, {"name": "Idle"}]}])", "already has a state \"Idle\""},
        {R"([{"name": "Base", "defaultState": "Jump", "states": [{"name": "Idle"}]}])",
         "layers[0].defaultState: no state \"Jump\""},
        {R"([{"name": "Base", "states": []}])", "layers[0].states: expected a non-empty array"},
        {R"([{"name": "Base", "states": [{"name": "Idle", "speed": 2}]}])", "layers[0].states[0].speed: unknown key"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layers);
        auto faults = engine::SceneObjectBuilder::Validate(Hero(json::parse(c.layers)), world.Components());
        ASSERT_EQ(faults.size(), 1u);
        // The two searches split the message: this one checks the path to the component, the next
        // the part that differs by case.
        EXPECT_NE(faults[0].find("$.components[0]: Animator.layers: "), std::string::npos) << faults[0];
        EXPECT_NE(faults[0].find(c.fault), std::string::npos) << faults[0];
    }
    // A faulty template builds nothing.
    engine::ObjectTemplate bad("bad.prefab", Hero(json::parse(cases[0].layers)));
    EXPECT_EQ(engine::Instantiate(bad, world), nullptr);
    // The unknown behaviour sits deep inside the Animator, yet the object around it must not stay
    // behind in the world either.
    EXPECT_EQ(world.Find("Hero"), nullptr);
}

}  // namespace
