-- Timers registered from scripts.
local T = require("testlib")
local timers = AppFacade.timerManager
assert(timers, "the timer manager is registered")

local fired = 0
local function every() fired = fired + 1 end
timers:SetInterval(every, 1, 3)
local before = timers:Count()
step(200)  -- a little over three seconds at 60 frames per second
T.eq(fired, 3, "interval 1, repeat 3")
T.eq(timers:Count(), before - 1, "the finished timer is swept")

-- Cleaning from inside the firing function.
local selfCleaning = 0
local function once()
  selfCleaning = selfCleaning + 1
  timers:CleanInterval(once)
end
timers:SetInterval(once, 0, 0)
step(5)
T.eq(selfCleaning, 1, "CleanInterval from inside its own call")

-- Two timers of one function go with one CleanInterval.
local shared = 0
local function both() shared = shared + 1 end
timers:SetInterval(both, 0, 0)
timers:SetInterval(both, 0, 0)
step(1)
T.eq(shared, 2, "both timers fire")
timers:CleanInterval(both)
step(3)
T.eq(shared, 2, "both timers removed")

-- A script-made timer stopped and resumed stays stopped.
local info = TimerInfo.New()
info.TimerUpdate = function() error("a stopped timer fired") end
info.interval = 0
timers:AddTimerEvent(info)
timers:StopTimerEvent(info)
timers:ResumeTimerEvent(info)
step(3)
T.eq(info.tick, 0, "stopped timer")
timers:RemoveTimerEvent(info)
T.eq(info.delete, true, "marked for removal")

timers.Interval = 0.5
T.eq(timers.Interval, 0.5, "Interval is kept for scripts")
