-- What a screen shows. The player runs headless and scripts cannot reach
-- text components yet, so each line goes to the log as
-- "[screen] <Screen>/<child>: <text>", checked against the screen's tree.
View = class("View")

function View:ctor(screenName, obj)
    self.screenName = screenName
    self.obj = obj
end

-- logLine, when given, is what the log shows instead of the whole text.
function View:SetText(childPath, text, logLine)
    if self.obj == nil or Util.Child(self.obj, childPath) == nil then
        Log.Fail("screen", "%s has no child %s", self.screenName, childPath)
        return
    end
    print(string.format("[screen] %s/%s: %s", self.screenName, childPath, logLine or text))
end
