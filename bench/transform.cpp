// transform.localPosition read and written from a script, against a bound
// getter returning three numbers and a setter taking three (the baseline),
// and against the same property with FFI structs as the vector form, all in
// one run. Each iteration is one get and one set.
#include <benchmark/benchmark.h>

#include "bind/Class.h"
#include "bind/LuaState.h"
#include "bind/engine/EngineBindings.h"
#include "engine/core/World.h"

namespace {

struct Stage {
    engine::World world;
    bindings::LuaState lua;
    engine::SceneObject* object = world.CreateSceneObject("Moved");

    Stage() {
        bindings::BindEngine(lua.L(), world);
        // The baseline: three numbers each way through the same binding layer.
        bindings::Class<engine::Transform>(lua.L(), "Transform")
            .Method("GetLocal3",
                    [](engine::Transform& t, bindings::Out<float>& x, bindings::Out<float>& y, bindings::Out<float>& z) {
                        x.value = t.localPosition.x;
                        y.value = t.localPosition.y;
                        z.value = t.localPosition.z;
                    })
            .Method("SetLocal3", [](engine::Transform& t, float x, float y, float z) { t.localPosition = {x, y, z}; });
        lua["moved"] = object->GetTransform();
    }

    void Run(benchmark::State& state, const char* setup) {
        lua.DoString(setup);
        auto loop = lua["loop"].As<bindings::LuaFunction>();
        constexpr int kBatch = 1000;
        for (auto _ : state) loop.Call(kBatch);
        state.SetItemsProcessed(state.iterations() * kBatch);
        // Shown so a run proves every set arrived.
        state.counters["x"] = object->GetTransform()->localPosition.x / static_cast<double>(state.iterations() * kBatch);
    }
};

void BM_ThreeNumbersBaseline(benchmark::State& state) {
    Stage s;
    s.Run(state, R"(
        local t = moved
        function loop(n)
          for i = 1, n do
            local x, y, z = t:GetLocal3()
            t:SetLocal3(x + 1, y, z)
          end
        end)");
}
BENCHMARK(BM_ThreeNumbersBaseline);

void BM_LocalPositionTable(benchmark::State& state) {
    Stage s;
    s.Run(state, R"(
        local t = moved
        function loop(n)
          for i = 1, n do
            local p = t.localPosition
            p.x = p.x + 1
            t.localPosition = p
          end
        end)");
}
BENCHMARK(BM_LocalPositionTable);

// The alternative measured: vectors as FFI structs with a metatype. The host
// still answers through a bound call, so the property is a Lua wrapper that
// builds the struct from three numbers and takes it apart again.
void BM_LocalPositionFfiStruct(benchmark::State& state) {
    Stage s;
    s.Run(state, R"(
        local ffi = require("ffi")
        ffi.cdef("typedef struct { float x, y, z; } bench_vector3;")
        local V3 = ffi.metatype("bench_vector3", { __add = function(a, b) return ffi.new("bench_vector3", a.x + b.x, a.y + b.y, a.z + b.z) end })
        local t = moved
        local function get(tr) return V3(tr:GetLocal3()) end
        local function set(tr, p) tr:SetLocal3(p.x, p.y, p.z) end
        function loop(n)
          for i = 1, n do
            local p = get(t)
            p.x = p.x + 1
            set(t, p)
          end
        end)");
}
BENCHMARK(BM_LocalPositionFfiStruct);

}  // namespace

BENCHMARK_MAIN();
