// The scripts' "pb" module against cjson on the same data, in one run: a
// room of eight players with items (about 1 KiB as protobuf), encoded from
// and decoded to Lua tables, 100 messages per iteration.
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>

#include "bind/LuaState.h"
#include "jobs.h"

namespace {

// Compares protobuf and JSON encoding and decoding as Lua code sees them. One Lua state serves all
// four benchmarks; the first to run loads the schema and leaves the test data and four loop
// functions as globals. Each timed call enters Lua once and repeats the operation 100 times there,
// which spreads the cost of the call from C++ over many messages.
constexpr int kPerIteration = 100;

bindings::LuaState& State() {
    static bindings::LuaState state;
    return state;
}

// Run calls this each time, and the library may enter a benchmark several times while it settles
// the iteration count, hence the flag.
void Prepare() {
    static bool done = false;
    if (done) return;
    done = true;
    std::ifstream in(CELLARS_PB_BENCH_SET, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    const std::string set = bytes.str();
    // The length is passed because the binary schema may contain zero bytes, which would cut short
    // a C string.
    lua_pushlstring(State().L(), set.data(), set.size());
    lua_setglobal(State().L(), "SET");
    // Both formats encode the same ROOM table: 8 players with 4 items each. For p = 2 and i = 3
    // the item has id 1023, count 9 and name "item-2-3". The loop functions copy globals into
    // locals first, so global lookups are not part of each repetition.
    State().DoString(R"LUA(
      pb = require "pb"
      assert(pb.load(SET))
      local players = {}
      for p = 1, 8 do
        local items = {}
        for i = 1, 4 do
          items[i] = { id = 1000 + p * 10 + i, count = i * 3, name = "item-" .. p .. "-" .. i, sockets = { 1, 2, i } }
        end
        players[p] = { uid = 1234567890 + p, name = "player number " .. p, level = 30 + p,
                       faction = (p % 2 == 0) and "RED" or "BLUE", x = p * 1.25, y = -p * 0.5,
                       online = p % 3 ~= 0, items = items }
      end
      ROOM = { room_id = 77, title = "evening arena", players = players,
               seats = { 1, 2, 3, 4, 5, 6, 7, 8 }, created = 1700000000123 }
      BYTES = pb.encode("bench.Room", ROOM)
      JSON = cjson.encode(ROOM)
      function pb_encode(n) local e, r = pb.encode, ROOM for _ = 1, n do e("bench.Room", r) end end
      function pb_decode(n) local d, b = pb.decode, BYTES for _ = 1, n do d("bench.Room", b) end end
      function json_encode(n) local e, r = cjson.encode, ROOM for _ = 1, n do e(r) end end
      function json_decode(n) local d, j = cjson.decode, JSON for _ = 1, n do d(j) end end
    )LUA");
}

void Run(benchmark::State& st, const char* function, const char* sizeOf) {
    Prepare();
    // Looked up once, outside the timed loop.
    bindings::LuaFunction fn = State().GetFunction(function);
    for (auto _ : st) fn.Call(kPerIteration);
    st.SetItemsProcessed(st.iterations() * kPerIteration);
    lua_getglobal(State().L(), sizeOf);
    // For a Lua string this is its length in bytes: the output size when encoding, the input size
    // when decoding.
    st.counters["bytes"] = static_cast<double>(lua_objlen(State().L(), -1));
    // Takes the string off again, so repeated runs leave the Lua stack level.
    lua_pop(State().L(), 1);
}

void BM_Encode_Pb(benchmark::State& st) { Run(st, "pb_encode", "BYTES"); }
void BM_Encode_Cjson(benchmark::State& st) { Run(st, "json_encode", "JSON"); }
void BM_Decode_Pb(benchmark::State& st) { Run(st, "pb_decode", "BYTES"); }
void BM_Decode_Cjson(benchmark::State& st) { Run(st, "json_decode", "JSON"); }

BENCHMARK(BM_Encode_Pb)->UseRealTime();
BENCHMARK(BM_Encode_Cjson)->UseRealTime();
BENCHMARK(BM_Decode_Pb)->UseRealTime();
BENCHMARK(BM_Decode_Cjson)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return benchratio::RunWithRatios(argc, argv,
                                     {
                                         {"BM_Encode_Pb/real_time", "BM_Encode_Cjson/real_time"},
                                         {"BM_Decode_Pb/real_time", "BM_Decode_Cjson/real_time"},
                                     });
}
