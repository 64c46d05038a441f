/*
 * Keeps a list of shared timers and fires those that are due once per RunTimers call. SetInterval
 * wraps a script or host function in a TimerInfo and appends it; the other calls only find an
 * entry and flip its flags. Since entries are erased only at the start of RunTimers, a function
 * may remove its own timer or others while the firing loop is walking the list.
 */
#include "shell/script/TimerManager.h"

#include <algorithm>
#include <exception>
#include <string>

#include "bind/LuaException.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace {

// Where the timer's function was written ("Lobby.lua:12"), for its error line.
std::string FunctionPlace(const TimerInfo& t) {
    // A host timer has no script function, so State() yields null and there is no source place to
    // give.
    lua_State* L = t.TimerUpdate.State();
    if (!L) return "host callback";
    t.TimerUpdate.Push(L);
    lua_Debug ar{};
    std::string place = "function";
    // The ">" makes lua_getinfo take the function from the top of the stack and pop it, which
    // balances the Push above.
    if (lua_getinfo(L, ">S", &ar)) place = std::string(ar.short_src) + ":" + std::to_string(ar.linedefined);
    return place;
}

std::string FirstLine(std::string_view text) { return std::string(text.substr(0, text.find('\n'))); }

}  // namespace

double TimerManager::Now() const { return GetWorld().Time().time; }

// Compares pointers, not contents, so two timers with equal settings stay distinct.
std::vector<TimerManager::TimerPtr>::const_iterator TimerManager::FindTimer(const TimerPtr& info) const {
    return std::find(objects_.begin(), objects_.end(), info);
}

TimerManager::TimerPtr TimerManager::NewTimer(float interval, std::int32_t repeat) const {
    auto info = std::make_shared<TimerInfo>();
    info->interval = interval;
    info->repeat = repeat;
    // The first firing is counted from creation, one full interval later, not from the next frame.
    info->lastTime = Now();
    return info;
}

void TimerManager::SetInterval(bindings::LuaFunction func, float interval, std::int32_t repeat) {
    TimerPtr info = NewTimer(interval, repeat);
    info->TimerUpdate = std::move(func);
    AddTimerEvent(info);
}

void TimerManager::SetInterval(TimerCallback func, float interval, std::int32_t repeat) {
    TimerPtr info = NewTimer(interval, repeat);
    info->TimerUpdateCS = std::move(func);
    AddTimerEvent(info);
}

void TimerManager::CleanInterval(const bindings::LuaFunction& func) {
    if (func == nullptr) return;  // would otherwise match every host timer
    for (auto& t : objects_)
        if (t->TimerUpdate == func) t->delete_ = true;
}

void TimerManager::CleanInterval(const TimerCallback& func) {
    if (!func) return;
    for (auto& t : objects_)
        if (t->TimerUpdateCS == func) t->delete_ = true;
}

void TimerManager::AddTimerEvent(const TimerPtr& info) {
    if (info && FindTimer(info) == objects_.end()) objects_.push_back(info);
}

void TimerManager::RemoveTimerEvent(const TimerPtr& info) {
    if (auto it = FindTimer(info); it != objects_.end()) (*it)->delete_ = true;
}

void TimerManager::StopTimerEvent(const TimerPtr& info) {
    if (auto it = FindTimer(info); it != objects_.end()) (*it)->stop = true;
}

void TimerManager::ResumeTimerEvent(const TimerPtr& info) {
    if (auto it = FindTimer(info); it != objects_.end()) (*it)->delete_ = false;
}

void TimerManager::RunTimers() {
    if (objects_.empty()) return;
    // Walks backwards so that erasing entry i shifts only entries already checked.
    for (std::size_t i = objects_.size(); i-- > 0;) {
        TimerInfo& t = *objects_[i];
        if (!t.delete_) continue;
        t.TimerUpdate.Dispose();
        t.TimerUpdateCS.Reset();
        objects_.erase(objects_.begin() + static_cast<std::ptrdiff_t>(i));
    }
    // Index loop, count re-read each time: timers added by a firing function
    // are visited in this same pass.
    for (std::size_t i = 0; i < objects_.size(); ++i) {
        TimerPtr info = objects_[i];  // kept alive while its function runs
        if (info->delete_ || info->stop) continue;
        double now = Now();
        // The strict test holds back a timer of interval 0 added during this pass until Now() has
        // moved beyond its lastTime.
        if (now > info->lastTime && now - info->lastTime >= info->interval) {
            try {
                if (info->TimerUpdate != nullptr) info->TimerUpdate.Call();
                if (info->TimerUpdateCS) info->TimerUpdateCS();
            } catch (const std::exception& e) {
                // It would fail the same way on every frame: report it once,
                // stop it for good, and let the other timers run.
                const auto* script = dynamic_cast<const bindings::LuaException*>(&e);
                engine::Log::Exception("timer " + FunctionPlace(*info) + " failed and was stopped: " +
                                           FirstLine(script ? script->Message() : e.what()),
                                       script ? script->Traceback() : std::string());
                info->stop = true;
                RemoveTimerEvent(info);
                continue;
            }
            // Counts the next interval from this firing, not from when it was due: with interval
            // 1.0, a firing at 1.03 puts the next at 2.03 or later, and missed intervals are not
            // made up.
            info->lastTime = now;
            ++info->tick;
        }
        // A repeat of 0 runs without limit. A repeat of 3 marks the timer when tick reaches 3, and
        // the next pass erases it.
        if (info->repeat != 0 && info->tick == info->repeat) RemoveTimerEvent(info);
    }
}
