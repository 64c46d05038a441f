#pragma once
// One interval timer: a script function or a host callback, how often it may
// fire and how many times before it removes itself.
#include <cstdint>

#include "bind/LuaFunction.h"
#include "shell/script/TimerCallback.h"

class TimerInfo {
public:
    std::int64_t tick = 0;  // times fired
    bool stop = false;      // paused; never fires while set
    bool delete_ = false;   // "delete": swept out by the next per-frame step
    bindings::LuaFunction TimerUpdate;  // null for a host timer
    TimerCallback TimerUpdateCS;    // null for a script timer
    float interval = 0;     // seconds between two firings, at least
    std::int32_t repeat = 0;  // firings before removal; 0: no limit
    // Not set by the manager. Engine times are kept in double precision so a
    // long session does not coarsen the interval test.
    double startTime = 0;
    double lastTime = 0;    // engine time of the last firing; the creation time at first
};
