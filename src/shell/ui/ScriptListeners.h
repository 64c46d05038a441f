#pragma once
// The script functions one Lua state has added to widget events, remembered
// with the token the event gave each, so that a script can remove a listener
// by the function it added. Entries of destroyed widgets are dropped as new
// ones come in. Lives as long as the state's bindings; main thread only.
#include <memory>
#include <vector>

#include "bind/LuaFunction.h"
#include "engine/core/Object.h"

class ScriptListeners {
public:
    void Add(const engine::Object& owner, int token, bindings::LuaFunction fn);
    // The tokens under which `fn` was added to `owner`'s event; forgotten here.
    std::vector<int> Take(const engine::Object& owner, const bindings::LuaFunction& fn);
    // Forgets every listener of `owner` (its event was cleared).
    void Forget(const engine::Object& owner);
    std::size_t Size() const { return entries_.size(); }

private:
    struct Entry {
        std::weak_ptr<engine::ObjectAnchor> owner;
        int token;
        bindings::LuaFunction fn;
        bool BelongsTo(const engine::Object& o) const;
    };
    std::vector<Entry> entries_;
};
