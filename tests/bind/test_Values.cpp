// Conversions both ways: host value -> Lua -> host value, and Lua literal ->
// host parameter, for every kind the layer converts.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "bind/Class.h"
#include "bind/LuaState.h"

namespace {

// Drives the conversions through Lua globals: a test assigns a host value or runs a chunk, then
// reads a global back as a chosen host type. Functions bound on a Probe table cover parameters and
// return values, where the script is the caller. The fixture owns one state per test, so globals
// left by one test do not reach another. A refused conversion arrives as a LuaException, whether
// the read was made by the host or by a bound function called from a script.
class ValuesTest : public ::testing::Test {
protected:
    // Pushes v into Lua as global "v" and reads it back as T.
    template <class T>
    T RoundTrip(const T& v) {
        state["v"] = v;
        return state["v"].As<T>();
    }
    std::string TypeOf(const char* global) {
        // The argument is pasted into the chunk as source text, and the answer passes through the
        // global __t, which stays set afterwards.
        state.DoString(std::string("__t = type(") + global + ")");
        return state["__t"].As<std::string>();
    }
    bindings::LuaState state;
};

TEST_F(ValuesTest, ScalarsAndStringsRoundTrip) {
    EXPECT_EQ(RoundTrip(true), true);
    EXPECT_EQ(RoundTrip(false), false);
    EXPECT_EQ(RoundTrip(-123456), -123456);
    EXPECT_EQ(RoundTrip<std::int64_t>(1LL << 52), 1LL << 52);
    EXPECT_EQ(RoundTrip<std::uint8_t>(255), 255);
    EXPECT_FLOAT_EQ(RoundTrip(1.25f), 1.25f);
    EXPECT_DOUBLE_EQ(RoundTrip(0.1), 0.1);
    // The explicit length of 5 keeps the zero byte and what follows it; without it the string
    // would end after "h".
    EXPECT_EQ(RoundTrip(std::string("h\0llo", 5)), std::string("h\0llo", 5));
    EXPECT_EQ(RoundTrip(std::string()), "");
    state["v"] = 1.0;
    EXPECT_EQ(TypeOf("v"), "number");
    state["v"] = "text";
    EXPECT_EQ(TypeOf("v"), "string");
}

TEST_F(ValuesTest, ByteBuffersAreLuaStringsOfExactlyTheBytes) {
    const std::string raw("\x00\x01\xff\x80z", 5);
    state["buf"] = bindings::ByteBuffer(raw);
    state.DoString("n = #buf; b3 = string.byte(buf, 3)");
    // Five bytes must count as five although the first is zero. Lua counts from 1, so byte 3 is
    // 0xff, read as 255 and not as a negative char.
    EXPECT_EQ(state["n"].As<int>(), 5);
    EXPECT_EQ(state["b3"].As<int>(), 255);
    EXPECT_EQ(state["buf"].As<bindings::ByteBuffer>().bytes, raw);
}

TEST_F(ValuesTest, HostByteArraysAreArrayObjectsAndParametersTakeEither) {
    lua_State* L = state.L();
    // ValuesTest serves only as the type argument; the script calls just the static functions and
    // needs no instance.
    bindings::Class<ValuesTest>(L, "Probe")
        .Static("Sum", [](const std::vector<std::uint8_t>& bytes) {
            int sum = 0;
            for (auto b : bytes) sum += b;
            return sum;
        })
        .Static("Bytes", [] { return std::vector<std::uint8_t>{1, 2, 250}; })
        .Static("Len", [](const bindings::ByteBuffer& b) { return static_cast<int>(b.Size()); });
    // Array objects count from 0 as in the host, so a[2] is the last of three and a[3] is out of
    // range. The pcall keeps that error as text and lets the chunk finish. All three Sum calls get
    // the same bytes, 1 + 2 + 250 = 253, written in the Lua string with decimal escapes.
    state.DoString(R"(
        local a = Probe.Bytes()
        len, first, last, kind = a.Length, a[0], a[2], type(a)
        fromArray = Probe.Sum(a)
        fromString = Probe.Sum("\1\2\250")
        fromTable = Probe.Sum({1, 2, 250})
        bufFromArray = Probe.Len(a)
        local ok, err = pcall(function() return a[3] end)
        outOfRange = err
    )");
    EXPECT_EQ(state["len"].As<int>(), 3);
    EXPECT_EQ(state["first"].As<int>(), 1);
    EXPECT_EQ(state["last"].As<int>(), 250);
    EXPECT_EQ(state["kind"].As<std::string>(), "userdata");
    for (const char* g : {"fromArray", "fromString", "fromTable"}) EXPECT_EQ(state[g].As<int>(), 253) << g;
    EXPECT_EQ(state["bufFromArray"].As<int>(), 3);
    EXPECT_NE(state["outOfRange"].As<std::string>().find("out of range"), std::string::npos);
}

TEST_F(ValuesTest, ObjectArraysHoldTheObjects) {
    struct Item {
        int n = 0;
    };
    lua_State* L = state.L();
    bindings::Class<Item>(L, "Item").Property("n", &Item::n);
    auto a = std::make_shared<Item>(), b = std::make_shared<Item>();
    a->n = 1;
    b->n = 2;
    state["items"] = std::vector<std::shared_ptr<Item>>{a, b};
    state["a"] = a;
    // rawequal ignores metamethods, so it holds only if the array element and the global a are the
    // very same Lua value, not two wrappers around one object.
    state.DoString("len = items.Length; sum = items[0].n + items[1].n; same = rawequal(items[0], a)");
    EXPECT_EQ(state["len"].As<int>(), 2);
    EXPECT_EQ(state["sum"].As<int>(), 3);
    EXPECT_TRUE(state["same"].As<bool>());
    auto back = state["items"].As<std::vector<std::shared_ptr<Item>>>();
    ASSERT_EQ(back.size(), 2u);
    // Comparing shared pointers compares addresses, so the object that comes back must be the
    // original and not a copy.
    EXPECT_EQ(back[1], b);
}

TEST_F(ValuesTest, HostListsAreSharedBothWays) {
    auto list = std::make_shared<std::vector<std::string>>(std::vector<std::string>{"a"});
    lua_State* L = state.L();
    // Pushing the shared_ptr, not the vector, is what lets the script's edits show up in *list
    // below. The push leaves the value on the stack for lua_setglobal to pop.
    bindings::Convert<std::vector<std::string>>::Push(L, list);
    lua_setglobal(L, "list");
    state.DoString("list:Add('b'); list[0] = 'z'; n = list.Count; t = list:ToTable()");
    EXPECT_EQ(*list, (std::vector<std::string>{"z", "b"}));
    EXPECT_EQ(state["n"].As<int>(), 2);
    // The list counts from 0 but its ToTable copy from 1, so "b", at index 1 in the list, is entry
    // 2 here.
    EXPECT_EQ(state["t"].As<bindings::LuaTable>().Get<std::string>(2), "b");
    EXPECT_THROW(state.DoString("list:Add({})"), bindings::LuaException);
}

TEST_F(ValuesTest, VectorsAreTablesWithFields) {
    EXPECT_EQ(RoundTrip(engine::Vector3{1, -2, 3.5f}), (engine::Vector3{1, -2, 3.5f}));
    EXPECT_EQ(RoundTrip(engine::Vector2{4, 5}), (engine::Vector2{4, 5}));
    state.DoString("v = Vector3.New(1, 2)");
    // The omitted third argument becomes 0, whereas a plain table lacking y is refused below
    // instead of being filled in.
    EXPECT_EQ(state["v"].As<engine::Vector3>(), (engine::Vector3{1, 2, 0}));
    state.DoString("v = {x = 1}");
    EXPECT_THROW(state["v"].As<engine::Vector2>(), bindings::LuaException);
}

TEST_F(ValuesTest, CallbacksOptionalsAndEnumsAsParameters) {
    lua_State* L = state.L();
    enum class Mode { A = 1, B = 2 };
    // Declared after the fixture's state exists and destroyed before it, so the Lua function held
    // inside never outlasts its state here.
    std::function<int(int, int)> kept;
    bindings::Class<ValuesTest>(L, "Probe")
        .Static("Keep", [&kept](std::function<int(int, int)> f) { kept = std::move(f); })
        .Static("Opt", [](std::optional<int> v) { return v.value_or(-1); })
        .Static("Mode", [](Mode m) { return m == Mode::B ? "B" : "A"; })
        .Static("Give", [] { return std::function<int(int)>([](int x) { return x + 1; }); });
    state.DoString("Probe.Keep(function(a, b) return a * b end)");
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept(6, 7), 42);
    // nil becomes an empty std::function, which replaces the stored callback and makes the bool
    // test false.
    state.DoString("Probe.Keep(nil)");
    EXPECT_FALSE(kept);
    // Calling Opt with no argument gives an empty optional, hence -1. Give returns a host callable
    // that the script calls at once: 41 + 1 = 42.
    state.DoString("o1, o2 = Probe.Opt(), Probe.Opt(5); m = Probe.Mode(2); g = Probe.Give()(41)");
    EXPECT_EQ(state["o1"].As<int>(), -1);
    EXPECT_EQ(state["o2"].As<int>(), 5);
    EXPECT_EQ(state["m"].As<std::string>(), "B");
    EXPECT_EQ(state["g"].As<int>(), 42);
}

TEST_F(ValuesTest, WrongTypesAreReportedNamingWhatWasExpected) {
    struct Case {
        const char* lua;
        // The read is stored as a callable so that it runs inside the try block, after the case's
        // chunk has set v.
        std::function<void()> read;
        const char* message;
    };
    const Case cases[] = {
        {"v = 'x'", [&] { state["v"].As<int>(); }, "number expected, got string"},
        {"v = {}", [&] { state["v"].As<std::string>(); }, "string expected, got table"},
        {"v = 1", [&] { state["v"].As<bool>(); }, "boolean expected, got number"},
        {"v = 1", [&] { state["v"].As<bindings::LuaFunction>(); }, "function expected, got number"},
        {"v = -1", [&] { state["v"].As<std::uint8_t>(); }, "no integer representation"},
    };
    for (const Case& c : cases) {
        state.DoString(c.lua);
        try {
            c.read();
            ADD_FAILURE() << "no error for " << c.lua;
        } catch (const bindings::LuaException& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

// Lua numbers become host integers only when the integer type can hold
// them: at the edges of each range, and never for NaN or infinities (which
// used to convert to 0 or a wild value without a word). Fractions truncate.
TEST_F(ValuesTest, IntegersTakeOnlyNumbersTheirTypeCanHold) {
    struct Case {
        const char* lua;
        std::function<std::string()> read;  // the value read, as text
    };
    auto u64 = [&] { return std::to_string(state["v"].As<std::uint64_t>()); };
    auto i64 = [&] { return std::to_string(state["v"].As<std::int64_t>()); };
    auto i32 = [&] { return std::to_string(state["v"].As<std::int32_t>()); };
    // to_string promotes the byte to int, giving "255" and not a character. Returning text lets
    // signed, unsigned and narrow reads share one table.
    auto u8 = [&] { return std::to_string(state["v"].As<std::uint8_t>()); };
    const Case held[] = {
        {"v = 2^63", u64},         {"v = 2^64 - 2048", u64}, {"v = -2^63", i64},
        {"v = 2^63 - 1024", i64}, {"v = 2^31 - 1", i32},    {"v = -2^31", i32},
        {"v = 255", u8},          {"v = 2.9", i32},         {"v = -2.9", i32},
    };
    // Matched to held by index, so both lists must change together. Doubles just below 2^64 are
    // 2048 apart, which makes 2^64 - 2048 the largest that fits a uint64; below 2^63 the step is
    // 1024.
    const char* heldAs[] = {"9223372036854775808", "18446744073709549568", "-9223372036854775808",
                            "9223372036854774784", "2147483647",           "-2147483648",
                            "255",                 "2",                    "-2"};
    for (std::size_t i = 0; i < std::size(held); ++i) {
        state.DoString(held[i].lua);
        EXPECT_EQ(held[i].read(), heldAs[i]) << held[i].lua;
    }
    // 2^63 is refused as int64, whose maximum is one less, though uint64 accepts it above. The
    // limits themselves must be compared with care, because neither 64-bit maximum is exactly
    // representable as a double.
    const Case refused[] = {
        {"v = 2^64", u64}, {"v = 1e300", u64}, {"v = 1/0", u64},     {"v = 0/0", u64},  {"v = -1", u64},
        {"v = 2^63", i64}, {"v = -1/0", i64},  {"v = 0/0", i64},     {"v = 2^31", i32}, {"v = -2^31 - 1", i32},
        {"v = 256", u8},   {"v = 0/0", u8},
    };
    for (const Case& c : refused) {
        state.DoString(c.lua);
        try {
            // read() runs while the failure message is still being put together, so the expected
            // exception leaves before any failure is recorded.
            ADD_FAILURE() << c.lua << " read as " << c.read();
        } catch (const bindings::LuaException& e) {
            EXPECT_NE(std::string(e.what()).find("number has no integer representation"), std::string::npos)
                << c.lua << ": " << e.what();
        }
    }
}

}  // namespace
