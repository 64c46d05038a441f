-- What a screen shows. Each text goes on the child's Text component and, as
-- the player runs headless, to the log as "[screen] <Screen>/<child>: <text>".
View = class("View")

function View:ctor(screenName, obj)
    self.screenName = screenName
    self.obj = obj
end

-- logLine, when given, is what the log shows instead of the whole text.
function View:SetText(childPath, text, logLine)
    local child = self.obj ~= nil and Util.Child(self.obj, childPath) or nil
    if child == nil then
        Log.Fail("screen", "%s has no child %s", self.screenName, childPath)
        return
    end
    local label = child:GetComponent("Text")
    if label == nil then
        Log.Fail("screen", "%s/%s has no Text component", self.screenName, childPath)
        return
    end
    label.text = text
    print(string.format("[screen] %s/%s: %s", self.screenName, childPath, logLine or text))
end
