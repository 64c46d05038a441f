// One frame of 10,000 script-bound objects, each with "OnStart" and a timer
// firing every frame (a script function), against the same frame with
// host behaviours and host timer callbacks: the cost of going through Lua.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bind/FolderScriptLoader.h"
#include "engine/core/World.h"
#include "shell/app/AppFacade.h"
#include "shell/app/ManagerName.h"
#include "shell/script/LuaManager.h"
#include "shell/script/TimerManager.h"

namespace {

constexpr int kObjects = 10'000;

// The host-side twin of the script class below.
class Counter : public engine::Behaviour {
public:
    void OnStart() override { started = true; }
    bool started = false;
    long fired = 0;
};

// A world with the "GameManager" object carrying the two managers.
struct Stage {
    engine::World world;
    TimerManager* timers = nullptr;
    LuaManager* lua = nullptr;

    Stage() {
        Facade::SetWorld(&world);
        world.CreateSceneObject("GameManager");
        AppFacade::Instance().AddManager<TimerManager>(ManagerName::Timer);
        AppFacade::Instance().AddManager<LuaManager>(ManagerName::Lua);
        timers = AppFacade::GetManager<TimerManager>(ManagerName::Timer);
        lua = AppFacade::GetManager<LuaManager>(ManagerName::Lua);
        lua->SetLoader(std::make_shared<bindings::FolderScriptLoader>(std::filesystem::temp_directory_path()));
        lua->InitStart();
    }
    ~Stage() { Facade::SetWorld(nullptr); }
};

void BM_FrameScriptObjects(benchmark::State& state) {
    Stage s;
    s.lua->DoString(R"LUA(
      local timers = AppFacade.timerManager
      items = {}
      local Item = {}
      Item.__index = Item
      function Item:OnStart() self.started = true end
      for i = 1, )LUA" + std::to_string(kObjects) + R"LUA( do
        local go = SceneObject.New("item")
        local t = setmetatable({ fired = 0 }, Item)
        items[#items + 1] = t
        LuaBehaviour.Add(go):Init(t)
        timers:SetInterval(function() t.fired = t.fired + 1 end, 0, 0)
      end
    )LUA");
    s.world.Step();  // OnStart for everyone
    for (auto _ : state) s.world.Step();
    // Shown so a run proves every object started and every timer fired each frame.
    s.lua->DoString("local f, st = 0, 0 for _, t in ipairs(items) do f = f + t.fired; st = st + (t.started and 1 or 0) end "
                    "fired, started = f, st");
    state.counters["started"] = (*s.lua)["started"].As<double>();
    state.counters["firings/frame"] = (*s.lua)["fired"].As<double>() / static_cast<double>(state.iterations() + 1);
}
BENCHMARK(BM_FrameScriptObjects)->Unit(benchmark::kMillisecond);

void BM_FrameHostObjects(benchmark::State& state) {
    Stage s;
    std::vector<Counter*> items;
    for (int i = 0; i < kObjects; ++i) {
        auto* c = s.world.CreateSceneObject("item")->AddComponent<Counter>();
        items.push_back(c);
        s.timers->SetInterval(TimerCallback([c] { ++c->fired; }), 0.0f, 0);
    }
    s.world.Step();
    for (auto _ : state) s.world.Step();
    double fired = 0, started = 0;
    for (auto* c : items) {
        fired += static_cast<double>(c->fired);
        started += c->started ? 1 : 0;
    }
    state.counters["started"] = started;
    state.counters["firings/frame"] = fired / static_cast<double>(state.iterations() + 1);
}
BENCHMARK(BM_FrameHostObjects)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
