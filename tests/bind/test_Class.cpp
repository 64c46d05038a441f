// Class registration: constructors, methods and overloads, properties,
// statics, bases, enums, namespaces, out parameters, errors.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "bind/Class.h"
#include "bind/Enum.h"
#include "bind/LuaState.h"

namespace {

// Exercises the binding layer by registering small C++ types with a Lua state and running scripts
// against them. A fixture binds a base class, a derived class and an enum afresh for each of its
// tests; case tables then run script text and compare returned strings or error messages with the
// expected ones. Another test follows one object owned by host and script together. The last test
// uses its own states to register a nested class before and after the class that encloses it.
enum class Source { Auto = 0, Package = 1, Data = 2 };

class Shape {
public:
    virtual ~Shape() = default;
    virtual std::string Kind() const { return "shape"; }
    int id = 7;
};

// The Add overloads differ in argument count or type, so a script call is matched by what it
// passes: one number, one string or two numbers.
class Counter : public Shape {
public:
    explicit Counter(int start = 0) : value(start) {}
    std::string Kind() const override { return "counter"; }
    int Add(int n) { return value += n; }
    std::string Add(const std::string& s) { return label += s; }
    int Add(int a, int b) { return value += a * b; }
    // A script receives two results, the bool first and then the value left in half. Integer
    // division truncates, so 9 gives false and 4.
    bool TryHalf(bindings::Out<int>& half) const {
        half.value = value / 2;
        return value % 2 == 0;
    }
    int Value() const { return value; }
    void SetValue(int v) { value = v; }
    static int Twice(int x) { return 2 * x; }

    int value;
    std::string label;
};

class ClassTest : public ::testing::Test {
protected:
    ClassTest() {
        lua_State* L = state.L();
        bindings::Class<Shape>(L, "Geo.Shape").Method("Kind", &Shape::Kind).Property("id", &Shape::id);
        // &Counter::Add names three functions, so each cast picks one signature; repeating the
        // name "Add" adds an overload instead of replacing the previous one. Reset is a lambda
        // that takes the object as its first parameter.
        bindings::Class<Counter>(L, "Counter")
            .Base<Shape>()
            .Constructor<int>()
            .Method("Add", static_cast<int (Counter::*)(int)>(&Counter::Add))
            .Method("Add", static_cast<std::string (Counter::*)(const std::string&)>(&Counter::Add))
            .Method("Add", static_cast<int (Counter::*)(int, int)>(&Counter::Add))
            .Method("TryHalf", &Counter::TryHalf)
            .Method("Reset", [](Counter& c) { c.value = 0; })
            .Property("Value", &Counter::Value, &Counter::SetValue)
            .Property("label", &Counter::label)
            .Static("Twice", &Counter::Twice)
            .Constant("Limit", 100);
        bindings::Enum<Source>(L, "LoadSource").Value("Auto", Source::Auto).Value("Package", Source::Package).Value("Data", Source::Data);
    }

    template <class T>
    T Eval(const std::string& expr) {
        // The text is assigned to a global and read back from there, so it must be a single Lua
        // expression, and a later call overwrites the result.
        state.DoString("__result = " + expr);
        return state["__result"].As<T>();
    }

    bindings::LuaState state;
};

TEST_F(ClassTest, MembersAreReachedAsScriptsExpect) {
    struct Case {
        const char* code;
        const char* expected;
    };
    // Expected values follow from the C++ bodies: New(1) then Add(2, 3) is 1 + 2 * 3 = 7. The two
    // string calls return the label as it grows, "ab" and then "abc", which join to "ababc".
    const Case cases[] = {
        {"local c = Counter.New(5); return tostring(c:Add(3))", "8"},
        {"local c = Counter.New(1); return c:Add('ab') .. c:Add('c')", "ababc"},
        {"local c = Counter.New(1); return tostring(c:Add(2, 3))", "7"},
        {"local c = Counter.New(9); local even, half = c:TryHalf(); return tostring(even) .. ',' .. half", "false,4"},
        {"local c = Counter.New(3); c.Value = 11; return tostring(c.Value)", "11"},
        {"local c = Counter.New(3); c.label = 'x'; return c.label", "x"},
        {"local c = Counter.New(3); c:Reset(); return tostring(c.Value)", "0"},
        {"return tostring(Counter.Twice(21))", "42"},
        {"return tostring(Counter.Limit)", "100"},
        {"local c = Counter.New(3); return c:Kind() .. tostring(c.id)", "counter7"},  // base members, virtual call
        {"return tostring(LoadSource.Auto) .. tostring(LoadSource.Data)", "02"},
        {"return tostring(Geo.Shape == Shape)", "true"},
    };
    for (const Case& c : cases) {
        // Each snippet becomes the body of a global function that replaces the one from the
        // previous case, so its return value can be fetched as a string.
        state.DoString("function __f() " + std::string(c.code) + " end");
        EXPECT_EQ(state.Invoke<std::string>("__f", false), c.expected) << c.code;
    }
}

TEST_F(ClassTest, WrongArgumentsReadLikeLuaErrors) {
    struct Case {
        const char* code;
        const char* message;
    };
    // Kind(5) is called with a dot, so 5 lands in the place of self. 1e300 and 0/0 are Lua numbers
    // that no int can hold, and a property write reports its value as argument #1.
    const Case cases[] = {
        {"Counter.Twice('x')", "bad argument #1 to 'Twice' (number expected, got string)"},
        {"Counter.Twice()", "bad argument #1 to 'Twice' (number expected, got no value)"},
        {"Counter.New(1):Add(true)", "no overload of 'Add' takes (boolean)"},
        {"Counter.New(1).Kind(5)", "calling 'Kind' on bad self (Shape expected, got number)"},
        {"Counter.New(1).Value = 'x'", "bad argument #1 to 'Value' (number expected, got string)"},
        {"Counter.New(1).nothing = 1", "'Counter' has no settable member 'nothing'"},
        {"Counter.Twice(1e300)", "bad argument #1 to 'Twice' (number has no integer representation)"},
        {"Counter.Twice(0/0)", "bad argument #1 to 'Twice' (number has no integer representation)"},
    };
    for (const Case& c : cases) {
        try {
            state.DoString(c.code, "=test");
            ADD_FAILURE() << "no error for " << c.code;
        } catch (const bindings::LuaException& e) {
            // The text is searched for inside the message, so a position added around it does not
            // matter.
            EXPECT_NE(e.Message().find(c.message), std::string::npos) << c.code << " -> " << e.Message();
        }
    }
}

TEST_F(ClassTest, OneUserdataPerObjectAndHostSeesScriptChanges) {
    auto counter = std::make_shared<Counter>(1);
    // One shared_ptr is stored under two names. rawequal ignores any __eq metamethod, so a true
    // result means both names hold the very same userdata.
    state["shared"] = counter;
    state["again"] = counter;
    EXPECT_TRUE(Eval<bool>("rawequal(shared, again)"));
    state.DoString("shared:Add(41)");
    EXPECT_EQ(counter->value, 42);
    // Held by the script as well: survives the host letting go.
    std::weak_ptr<Counter> weak = counter;
    counter.reset();
    state.Collect();
    EXPECT_FALSE(weak.expired());
    // Either global alone would keep the userdata reachable, so both are cleared before the
    // collection that should release the last owner.
    state["shared"] = nullptr;
    state["again"] = nullptr;
    state.Collect();
    EXPECT_TRUE(weak.expired());
}

}  // namespace

namespace {

struct Outer {
    static int Answer() { return 42; }
};
struct Inner {
    int depth = 3;
};

// "Outer.Inner" may be registered before or after "Outer"; either way the
// class table of Outer holds Inner, and Outer keeps its own members.
TEST(ClassNamespaces, AClassAndItsNestedTypesShareOneTable) {
    // Each order gets a fresh state; otherwise tables left by the first pass could hide a failure
    // in the second.
    for (bool nestedFirst : {true, false}) {
        bindings::LuaState state;
        lua_State* L = state.L();
        auto outer = [&] { bindings::Class<Outer>(L, "Outer").Static("Answer", &Outer::Answer); };
        auto inner = [&] { bindings::Class<Inner>(L, "Outer.Inner").Constructor<>().Property("depth", &Inner::depth); };
        if (nestedFirst) {
            inner();
            outer();
        } else {
            outer();
            inner();
        }
        state.DoString(R"(
            assert(Outer.Inner ~= nil, "Outer.Inner is nil")
            assert(Outer.Inner.New().depth == 3)
            assert(Outer.Answer() == 42)
            assert(Inner == Outer.Inner, "the short name is the same class")
        )");
    }
}

}  // namespace
