-- A tiny class helper: class("Name") makes the global table Name whose
-- Name.new(...) returns an instance with __cname set, which is what the shell
-- looks for when it asks the scripts for a procedure or a screen table.
function class(name)
    local cls = {}
    cls.__cname = name
    cls.__index = cls
    function cls.new(...)
        local obj = setmetatable({}, cls)
        obj.__cname = name
        if obj.ctor then obj:ctor(...) end
        return obj
    end
    _G[name] = cls
    return cls
end
