-- One readable line per step of the game flow: "[game] <area>: <what>".
Log = {}

function Log.Step(area, fmt, ...)
    print(string.format("[game] %s: " .. fmt, area, ...))
end

function Log.Fail(area, fmt, ...)
    Util.LogError(string.format("[game] %s: " .. fmt, area, ...))
end
