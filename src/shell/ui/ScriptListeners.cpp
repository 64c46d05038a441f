/*
 * Keeps a flat list of owner, token and function records that is scanned from end to end on each
 * change. Take erases the matching records and hands back their tokens, so the caller must remove
 * those from the event itself; nothing here touches an event.
 */
#include "shell/ui/ScriptListeners.h"

#include <algorithm>
#include <utility>

bool ScriptListeners::Entry::BelongsTo(const engine::Object& o) const {
    // Compared only while alive: a live anchor's address cannot be reused.
    auto anchor = owner.lock();
    return anchor && anchor == o.Anchor();
}

void ScriptListeners::Add(const engine::Object& owner, int token, bindings::LuaFunction fn) {
    // A record whose anchor has expired no longer matches BelongsTo, so Take and Forget cannot
    // reach it and only this sweep removes it.
    std::erase_if(entries_, [](const Entry& e) {
        auto anchor = e.owner.lock();
        return !anchor || !anchor->alive() || e.fn == nullptr;
    });
    entries_.push_back({owner.Anchor(), token, std::move(fn)});
}

std::vector<int> ScriptListeners::Take(const engine::Object& owner, const bindings::LuaFunction& fn) {
    std::vector<int> tokens;
    std::erase_if(entries_, [&](const Entry& e) {
        if (!e.BelongsTo(owner) || !(e.fn == fn)) return false;
        tokens.push_back(e.token);
        return true;
    });
    return tokens;
}

void ScriptListeners::Forget(const engine::Object& owner) {
    std::erase_if(entries_, [&](const Entry& e) { return e.BelongsTo(owner); });
}
