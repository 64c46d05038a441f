-- The script side of the event hub. The shell relays every event it
-- delivers to EVTM.dispatch(id, param); scripts listen by id here and raise
-- their own events through the shell so host listeners hear them too.
EVTM = { listeners = {} }

function EVTM.AddListener(id, fn)
    local list = EVTM.listeners[id]
    if not list then
        list = {}
        EVTM.listeners[id] = list
    end
    list[#list + 1] = fn
end

function EVTM.RemoveListener(id, fn)
    local list = EVTM.listeners[id]
    if not list then return end
    for i = #list, 1, -1 do
        if list[i] == fn then
            table.remove(list, i)
            return
        end
    end
end

-- Called by the shell for every delivered event.
function EVTM.dispatch(id, param)
    local list = EVTM.listeners[id]
    if not list then return end
    -- A copy, so a listener may remove itself while the event is delivered.
    local copy = { unpack(list) }
    for _, fn in ipairs(copy) do fn(param) end
end

-- Raises an event through the shell's event manager (delivered at once on
-- the main thread, then relayed back to EVTM.dispatch).
function EVTM.Raise(id, param)
    AppFacade.eventManager:DispatchEvent(id, param)
end
