-- What a screen shows: each text line goes to the named child's text
-- component and, since the player runs headless, to the log as
-- "[screen] <Screen>/<child>: <text>".
View = class("View")

function View:ctor(screenName, obj)
    self.screenName = screenName
    self.obj = obj
end

-- logLine, when given, is what the log shows instead of the whole text.
function View:SetText(childPath, text, logLine)
    local child = self.obj and Util.Child(self.obj, childPath)
    if child == nil then
        Log.Fail("screen", "%s has no child %s", self.screenName, childPath)
    elseif Text ~= nil and Text.Get ~= nil then
        local label = Text.Get(child)
        if label ~= nil then label.text = text end
    end
    print(string.format("[screen] %s/%s: %s", self.screenName, childPath, logLine or text))
end
