#pragma once
// One host function as scripts call it. Every bound function, method,
// constructor and property accessor is a Callable behind one C closure; the
// closure catches whatever the Callable throws and raises it as a Lua error
// only after the catch block, so no C++ destructor is skipped.
#include <lua.hpp>

#include <memory>
#include <string>
#include <vector>

namespace bindings {

class Callable {
public:
    virtual ~Callable() = default;

    // The arguments are the whole stack; pushes the results and returns their count.
    virtual int Invoke(lua_State* L) = 0;
    // Whether the arguments on the stack fit by Lua type (overload choice).
    virtual bool Accepts(lua_State* L) const = 0;

    std::string name;       // as messages name it ("Send")
    bool isMethod = false;  // argument 1 is self; messages number the rest from #1
    int minArgs = 0;        // Lua arguments, self included
    int maxArgs = 0;
};

// Several Callables under one name: chosen by argument count, then by the
// Lua types of the arguments, first fit in registration order.
class Overloads final : public Callable {
public:
    explicit Overloads(Callable* first);
    void Add(Callable* next);
    int Invoke(lua_State* L) override;
    bool Accepts(lua_State* L) const override;

private:
    std::vector<Callable*> candidates_;
};

// Pushes a closure that calls `c`, which must outlive the state (the state's
// data keeps registered Callables).
void PushCallable(lua_State* L, Callable* c);
// Pushes a closure that owns `c`; __gc releases it.
void PushOwnedCallable(lua_State* L, std::unique_ptr<Callable> c);
// Runs `c` as the closure does: errors become a Lua error (does not return then).
int CallProtected(lua_State* L, Callable& c);

}  // namespace bindings
