#include "shell/script/LuaBehaviour.h"

#include <gtest/gtest.h>

#include "ScriptFixture.h"
#include "engine/assets/ObjectTemplate.h"
#include "shell/script/LuaNumberProperty.h"

namespace {

// A script class that notes every call it gets in the global "events".
constexpr const char* kPanel = R"LUA(
events = events or {}
local function note(s) events[#events + 1] = s end
note("loaded")
Panel = {}
Panel.__index = Panel
function Panel.new() note("new"); return setmetatable({}, Panel) end
function Panel:Awake(go)
  note("Awake " .. go.name .. " speed=" .. tostring(self.speed) .. " title=" .. tostring(self.title)
       .. " child=" .. (self.child and self.child.name or "nil") .. " none=" .. tostring(self.none))
end
function Panel:OnShow() note("OnShow") end
function Panel:OnStart() note("OnStart") end
function Panel:OnHide() note("OnHide") end
function Panel:OnDestroy() note("OnDestroy") end
)LUA";

class LuaBehaviourTest : public ScriptFixture {
protected:
    LuaBehaviourTest() { Script("ui/Panel.lua", kPanel); }

    engine::SceneObject* Make(const nlohmann::json& node) {
        engine::ObjectTemplate t("template", node);
        return engine::Instantiate(t, world);
    }
    static nlohmann::json Property(const char* type, const char* name, nlohmann::json value) {
        return {{"type", type}, {"fields", {{"Object", {{"name", name}, {"value", value}}}}}};
    }
    static nlohmann::json Behaviour(const char* path, const char* cls) {
        return {{"type", "LuaBehaviour"}, {"fields", {{"LuaFilePath", path}, {"LuaClassName", cls}}}};
    }
    std::string Events() {
        Run("__events = table.concat(events or {}, ',')");
        return Global<std::string>("__events");
    }
};

TEST_F(LuaBehaviourTest, TemplateWithAScriptComesAliveInOrderAndTheLaterPropertyWins) {
    auto* panel = Make({{"name", "Panel"},
                        {"components",
                         {Property("LuaNumberProperty", "speed", 1), Behaviour("ui/Panel", "Panel"),
                          Property("LuaNumberProperty", "speed", 2), Property("LuaStringProperty", "title", "Hi"),
                          Property("LuaStringProperty", "none", nullptr),
                          Property("LuaSceneObjectProperty", "child", "Child")}},
                        {"children", {{{"name", "Child"}}}}});
    ASSERT_NE(panel, nullptr) << (log.Entries().empty() ? "" : log.Entries().back().message);
    EXPECT_EQ(Events(), "loaded,new,Awake Panel speed=2 title=Hi child=Child none=nil,OnShow");
    RunFrames(1);
    EXPECT_EQ(Events(), "loaded,new,Awake Panel speed=2 title=Hi child=Child none=nil,OnShow,OnStart");

    Run("events = {}");
    panel->SetActive(false);
    panel->SetActive(true);
    RunFrames(2);
    EXPECT_EQ(Events(), "OnHide,OnShow");  // OnStart ran once only

    engine::Ref<LuaBehaviour> b = panel->GetComponent<LuaBehaviour>();
    ASSERT_NE(b->LuaObject(), nullptr);
    engine::Destroy(panel);
    RunFrames(1);
    EXPECT_EQ(b, nullptr);
    EXPECT_EQ(Events(), "OnHide,OnShow,OnHide,OnDestroy");
    EXPECT_EQ(log.Count(engine::LogType::Exception), 0);
}

TEST_F(LuaBehaviourTest, ModuleIsLoadedOnceForManyObjects) {
    for (int i = 0; i < 3; ++i) Make({{"name", "P"}, {"components", {Behaviour("ui/Panel", "Panel")}}});
    EXPECT_EQ(Events().find("loaded"), 0u);
    EXPECT_EQ(Events().rfind("loaded"), 0u);
}

TEST_F(LuaBehaviourTest, MissingFunctionsAreSkippedSilentlyAndAMissingClassBindsNothing) {
    Script("Bare.lua", "Bare = {}; function Bare.new() return {} end");
    auto* bare = Make({{"name", "Bare"}, {"components", {Behaviour("Bare", "Bare")}}});
    RunFrames(1);
    bare->SetActive(false);
    engine::Destroy(bare);
    EXPECT_TRUE(log.Entries().empty());

    Script("NoClass.lua", "x = 1");
    auto* none = Make({{"name", "None"}, {"components", {Behaviour("NoClass", "Ghost")}}});
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(log.Count(engine::LogType::Warning, "Lua function Ghost.new not exists"), 1);
    EXPECT_EQ(none->GetComponent<LuaBehaviour>()->LuaObject(), nullptr);

    Script("NotTable.lua", "NotTable = {}; function NotTable.new() return 5 end");
    auto* odd = Make({{"name", "Odd"}, {"components", {Behaviour("NotTable", "NotTable")}}});
    EXPECT_EQ(odd->GetComponent<LuaBehaviour>()->LuaObject(), nullptr);
    EXPECT_EQ(log.Count(engine::LogType::Error, "did not return a table"), 1);
}

TEST_F(LuaBehaviourTest, MissingModuleFailsTheCreationStepAndLeavesTheComponentUnbound) {
    auto* o = Make({{"name", "Broken"}, {"components", {Behaviour("ui/Missing", "Missing")}}});
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(log.Count(engine::LogType::Exception, "ui/Missing"), 1);
    EXPECT_EQ(o->GetComponent<LuaBehaviour>()->LuaObject(), nullptr);
    RunFrames(1);
}

TEST_F(LuaBehaviourTest, ScriptBoundTableGetsPropertiesAndAwakeThenOnStartBeforeTheFirstFrame) {
    auto* o = world.CreateSceneObject("Late");
    o->AddComponent<LuaNumberProperty>()->Object = LuaNumberProperty::Injection{"hp", 30};
    auto* b = o->AddComponent<LuaBehaviour>();
    Run(R"LUA(
      events = {}
      local t = setmetatable({}, Panel or {})
      function t:Awake(go) events[#events + 1] = "Awake " .. go.name .. " hp=" .. self.hp end
      function t:OnStart() events[#events + 1] = "OnStart" end
      LuaBehaviour.Get(SceneObject.Find("Late")):Init(t)
    )LUA");
    EXPECT_EQ(Events(), "Awake Late hp=30");
    RunFrames(1);
    EXPECT_EQ(Events(), "Awake Late hp=30,OnStart");
    b->CallLuaFunction("Awake", o);
    EXPECT_EQ(Events(), "Awake Late hp=30,OnStart,Awake Late hp=30");
}

TEST_F(LuaBehaviourTest, ScriptErrorInALifeCycleFunctionDoesNotStopLaterOnes) {
    Script("Faulty.lua", R"LUA(
      Faulty = {}
      function Faulty.new() return { OnShow = function() error("show failed") end,
                                     OnStart = function() started = true end } end)LUA");
    Make({{"name", "F"}, {"components", {Behaviour("Faulty", "Faulty")}}});
    EXPECT_EQ(log.Count(engine::LogType::Exception, "show failed"), 1);
    RunFrames(1);
    EXPECT_TRUE(Global<bool>("started"));
}

}  // namespace
