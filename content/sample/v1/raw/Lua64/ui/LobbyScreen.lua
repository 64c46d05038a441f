-- Script table of the lobby screen: the title and a log of what the lobby
-- received, newest line last.
require "ui.View"

local LobbyScreen = class("LobbyScreen")

local MAX_LINES = 8

function LobbyScreen:Awake(obj)
    self.view = View.new("Lobby", obj)
    self.lines = {}
    self.onLine = function(text) self:AddLine(text) end
    EVTM.AddListener("lobby_line", self.onLine)
end

function LobbyScreen:OnShow()
    self.view:SetText("Title", LanModel.GetTextByID(100200))
end

function LobbyScreen:AddLine(text)
    self.lines[#self.lines + 1] = text
    if #self.lines > MAX_LINES then table.remove(self.lines, 1) end
    self.view:SetText("Messages", table.concat(self.lines, "\n"), text)
end

function LobbyScreen:OnDestroy()
    EVTM.RemoveListener("lobby_line", self.onLine)
end
