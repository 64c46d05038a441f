#pragma once
// Interval timers for scripts and host code, run from the per-frame step.
// Removal is lazy: it marks a timer, and the next step sweeps marked timers
// out before running the others. Registered as "TimeManager". Main thread only.
#include <cstdint>
#include <memory>
#include <vector>

#include "bind/LuaFunction.h"
#include "shell/app/Manager.h"
#include "shell/script/TimerCallback.h"
#include "shell/script/TimerInfo.h"

class TimerManager : public Manager {
public:
    std::string_view TypeName() const override { return "TimerManager"; }

    using TimerPtr = std::shared_ptr<TimerInfo>;

    // Readable and writable by scripts as Interval; the manager does not use it.
    float interval = 0;

    float Interval() const { return interval; }
    void SetInterval(float value) { interval = value; }

    // A new timer from now on; scripts keep no handle and remove it with CleanInterval.
    void SetInterval(bindings::LuaFunction func, float interval, std::int32_t repeat);
    void SetInterval(TimerCallback func, float interval, std::int32_t repeat);
    // Marks every timer of that same function (a null function marks nothing).
    void CleanInterval(const bindings::LuaFunction& func);
    void CleanInterval(const TimerCallback& func);

    void AddTimerEvent(const TimerPtr& info);
    void RemoveTimerEvent(const TimerPtr& info);
    void StopTimerEvent(const TimerPtr& info);
    // Cancels a pending removal; a stopped timer stays stopped.
    void ResumeTimerEvent(const TimerPtr& info);

    const std::vector<TimerPtr>& objects() const { return objects_; }

    void OnFrame() override { RunTimers(); }
    // The per-frame step: sweep, then run. A timer whose function fails is
    // logged once (where the function was written, and the error), stopped
    // and removed; the pass goes on with the others.
    void RunTimers();

private:
    std::vector<TimerPtr>::const_iterator FindTimer(const TimerPtr& info) const;
    double Now() const;
    TimerPtr NewTimer(float interval, std::int32_t repeat) const;
    std::vector<TimerPtr> objects_;
};
