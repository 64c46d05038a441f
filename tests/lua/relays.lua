-- Relays scripts set callbacks on.
local T = require("testlib")
local seen = {}

local go = SceneObject.New("Relay")
local listener = LifecycleListener.Get(go)
assert(listener == LifecycleListener.Get(go), "one listener per object")
listener.onDisable = function() seen[#seen + 1] = "disable" end
local cb = LifecycleCallback.Add(go)
cb.onUpdate = function() seen[#seen + 1] = "update" end
step(2)
go:SetActive(false)
T.eq(table.concat(seen, ","), "update,update,disable", "callbacks in order")

