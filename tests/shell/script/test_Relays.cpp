// Relays from engine notifications to scripts, driven the way scripts use them.
#include <gtest/gtest.h>

#include "ScriptFixture.h"
#include "bind/LuaException.h"
#include "engine/core/AnimationEventPlayer.h"
#include "engine/core/Collider.h"
#include "engine/core/Messages.h"
#include "engine/core/Renderer.h"
#include "shell/script/AnimEventCallLua.h"
#include "shell/script/LifecycleListener.h"
#include "shell/script/UIEvent.h"

namespace {

// Relayed notifications end up as strings in the Lua global "events", in the order they arrive,
// and the tests compare the joined list.
class RelayTest : public ScriptFixture {
protected:
    RelayTest() { Run("events = {}; function note(s) events[#events + 1] = s end"); }
    std::string Events() {
        Run("__events = table.concat(events, ',')");
        return Global<std::string>("__events");
    }
    // The object is inactive while components are added, so their fields are set before any of
    // them wakes up. A component without "fields" is given a null JSON value.
    engine::SceneObject* Make(const nlohmann::json& components, const char* name = "o") {
        auto* o = world.CreateSceneObject(name);
        o->SetActive(false);  // fields first, then life
        for (const auto& c : components)
            world.Components().Instantiate(*o, c["type"].get<std::string>(), c.value("fields", nlohmann::json()),
                                           NoObjects{});
        o->SetActive(true);
        return o;
    }
    // The fields used in these tests hold plain values, so a context that resolves no object
    // reference is enough.
    struct NoObjects : engine::FieldContext {
        engine::SceneObject* ResolveObject(std::string_view) const override { return nullptr; }
    };
};

TEST_F(RelayTest, LifecycleCallbackCallsWhatScriptsSet) {
    // The functions are set before the first frame, in time for onStart.
    Run(R"LUA(
      local go = SceneObject.New("cb")
      local cb = LifecycleCallback.Add(go)
      for _, k in ipairs({"onStart", "onUpdate", "onLateUpdate", "onDisable", "onDestroy"}) do
        cb[k] = function() note(k) end
      end
    )LUA");
    auto* cb = world.Find("cb");
    ASSERT_NE(cb, nullptr);
    // The first frame gives onStart, onUpdate and onLateUpdate, the second just the two updates.
    // Deactivating gives onDisable, and destroying the inactive object must not repeat it.
    RunFrames(2);
    cb->SetActive(false);
    engine::Destroy(cb);
    RunFrames(1);
    EXPECT_EQ(Events(), "onStart,onUpdate,onLateUpdate,onUpdate,onLateUpdate,onDisable,onDestroy");
}

TEST_F(RelayTest, ListenerIsOnePerObjectAndRelaysTriggersAndVisibility) {
    auto* zone = world.CreateSceneObject("zone");
    zone->AddComponent<engine::Collider>()->isTrigger = true;
    auto* renderer = zone->AddComponent<engine::Renderer>();
    auto* ball = world.CreateSceneObject("ball");
    // Starts outside the zone, so the later move is what causes the enter event.
    ball->GetTransform()->localPosition = {5, 0, 0};
    ball->AddComponent<engine::Collider>();

    // Get creates the listener on first use and accepts the object or its transform. C++ and Lua
    // share that one instance.
    EXPECT_EQ(LifecycleListener::Get(zone), LifecycleListener::Get(zone->GetTransform()));
    EXPECT_EQ(zone->GetComponents<LifecycleListener>().size(), 1u);
    Run(R"LUA(
      local zone = SceneObject.Find("zone")
      local l = LifecycleListener.Get(zone)
      assert(l == LifecycleListener.Get(zone), "Get must return the same listener")
      l.onTriggerEnter = function(other) note("enter " .. other.sceneObject.name) end
      l.onTriggerExit = function(other) note("exit " .. other.sceneObject.name) end
      l.onBecameVisible = function() note("visible") end
      l.onBecameInvisible = function() note("invisible") end
      l.onDisable = function() note("disable") end
    )LUA");
    // A frame with the ball still outside comes first and must note nothing; each move is then
    // picked up by the single physics step of the next frame.
    RunFrames(1);
    ball->GetTransform()->localPosition = {0.5f, 0, 0};
    RunFrames(1);
    renderer->SetSeenBy("main", true);
    ball->GetTransform()->localPosition = {3, 0, 0};
    RunFrames(1);
    // No frame runs after this, so "invisible" and "disable" can only be in the list if they are
    // relayed at once.
    renderer->SetSeenBy("main", false);
    zone->SetActive(false);
    EXPECT_EQ(Events(), "enter ball,visible,exit ball,invisible,disable");
    EXPECT_EQ(zone->GetComponents<LifecycleListener>().size(), 1u);
}

TEST_F(RelayTest, EnterAndLeaveTriggersLogTheColliderThenCallBack) {
    Make({{{"type", "Collider"}, {"fields", {{"isTrigger", true}}}}}, "zone");
    auto* ball = world.CreateSceneObject("ball");
    ball->GetTransform()->localPosition = {5, 0, 0};
    ball->AddComponent<engine::Collider>();
    // The callbacks print as well as note. Printed text goes to the log as Info, so it can be
    // compared in order with the line the component writes itself.
    Run(R"LUA(
      local zone = SceneObject.Find("zone")
      ColliderEnterTrigger.Add(zone).callback = function() print("enter callback"); note("entered") end
      ColliderLeaveTrigger.Add(zone).callback = function() print("leave callback"); note("left") end
    )LUA");
    RunFrames(1);
    ball->GetTransform()->localPosition = {0, 0, 0};
    RunFrames(1);
    ball->GetTransform()->localPosition = {5, 0, 0};
    RunFrames(1);
    std::vector<std::string> lines;
    for (const auto& e : log.Entries())
        if (e.type == engine::LogType::Info) lines.push_back(e.message);
    // Each component logs the collider's name before it calls the script, and neither reacts to
    // the other's event: one enter and one leave give four lines.
    EXPECT_EQ(lines, (std::vector<std::string>{"OnTriggerEnter: ball", "enter callback", "OnTriggerLeave: ball",
                                                "leave callback"}));
    EXPECT_EQ(Events(), "entered,left");
}

TEST_F(RelayTest, AnimationEventsReachEvtmDispatchOnlyWhileActive) {
    // Stands in for the script's event dispatcher. An object arrives as userdata and is noted by
    // its name, other values through tostring.
    Run("EVTM = { dispatch = function(key, value) note(key .. '=' .. tostring(type(value) == 'userdata' and value.name or value)) end }");
    // The clip plays by itself on start and fires at 0.1 and 0.2, so the first run already sends
    // both events to a relay that is not active yet.
    auto* hero = Make({{{"type", "AnimEventCallLua"}, {"fields", {{"LuaEventKey", "hit"}}}},
                       {{"type", "AnimationEventPlayer"},
                        {"fields",
                         {{"length", 0.5},
                          {"playOnStart", true},
                          {"events",
                           {{{"time", 0.1}, {"functionName", "DispatchInt"}, {"int", 7}},
                            {{"time", 0.2}, {"functionName", "DispatchString"}, {"string", "swing"}}}}}}}},
                      "hero");
    RunFrames(40);
    EXPECT_EQ(Events(), "");  // not active: no script hears it

    auto* relay = hero->GetComponent<AnimEventCallLua>();
    // This is the relay's own switch; the hero object has been active all along. Play then runs
    // the clip again.
    relay->active = true;
    hero->GetComponent<engine::AnimationEventPlayer>()->Play();
    RunFrames(40);
    relay->DispatchFloat(1.5f);
    relay->DispatchObj(hero);
    // The first two entries come from the clip, the last two from the direct calls above.
    EXPECT_EQ(Events(), "hit=7,hit=swing,hit=1.5,hit=hero");

    // The function is looked up at each dispatch, so removing the table later leads to one warning
    // and no exception.
    Run("EVTM = nil");
    relay->DispatchInt(1);
    EXPECT_EQ(log.Count(engine::LogType::Warning, "Lua function EVTM.dispatch not exists"), 1);
}

TEST_F(RelayTest, UiEventCallsTheScriptHandlerWithoutLoggingAMissingOne) {
    auto* button = Make({{{"type", "UIEvent"}, {"fields", {{"eventName", "open_shop"}, {"eventTag", "main"}}}}});
    // The global handler is not defined yet, and an event without a handler must leave no trace in
    // the log.
    button->GetComponent<UIEvent>()->eventHandler();
    EXPECT_TRUE(log.Entries().empty());
    Run("function CSCall_LuaEventHandler(name, tag) note(name .. '/' .. tag) end");
    // Sent by name this time, which reaches the same method; the result 1 means that one receiver
    // took the message.
    EXPECT_EQ(engine::Messages::Send(*button, "eventHandler"), 1);
    EXPECT_EQ(Events(), "open_shop/main");
}

TEST_F(RelayTest, LogViewerLuaLineRunsInTheStateUnderItsChunkName) {
    auto* viewer = Make({{{"type", "ReporterLuaInputMessageReceiver"}}});
    // The text runs in the shared state, so the global it sets can be read back from C++.
    EXPECT_EQ(engine::Messages::Send(*viewer, "OnDoLua", "typed = 6 * 7"), 1);
    EXPECT_EQ(Global<int>("typed"), 42);
    try {
        // The script error passes through Send to the caller. Its text carries the chunk name,
        // which tells the reader that the line was typed in and did not come from a script file.
        engine::Messages::Send(*viewer, "OnDoLua", "error('bad line')");
        ADD_FAILURE() << "no exception";
    } catch (const bindings::LuaException& e) {
        EXPECT_NE(std::string(e.what()).find("ReporterLuaInput"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("bad line"), std::string::npos);
    }
}

}  // namespace
