-- The game's own text table (the shell's loading screen has a separate one).
-- "res/lan/gametext.json": {"<id>": {"En": "...", "Zh": "..."}}; a patch
-- may replace it, and the downloaded copy is read first.
LanModel = { texts = {}, lan = "En" }

local TABLE = "res/lan/gametext.json"

function LanModel.Load()
    local text = LoadManager.LoadText(TABLE)
    if text == nil or text == "" then
        Log.Fail("lan", "text table %s is missing", TABLE)
        return
    end
    local ok, parsed = pcall(cjson.decode, text)
    if not ok or type(parsed) ~= "table" then
        Log.Fail("lan", "text table %s is not a JSON object: %s", TABLE, tostring(parsed))
        return
    end
    LanModel.texts = parsed
end

function LanModel.GetTextByID(id)
    local entry = LanModel.texts[tostring(id)]
    if entry == nil then return "" end
    return entry[LanModel.lan] or entry.En or ""
end

-- GetTextByID, then string.format with the arguments.
function LanModel.Format(id, ...)
    return string.format(LanModel.GetTextByID(id), ...)
end
