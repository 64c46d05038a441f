-- Script table of the news board, added to the lobby in content version 2.
-- Its headline is configured on the scene and injected before Awake.
require "ui.View"

local NewsBoard = class("NewsBoard")

function NewsBoard:Awake(obj)
    self.view = View.new("News", obj)
end

function NewsBoard:OnShow()
    self.view:SetText("Caption", LanModel.GetTextByID(100300))
    self.view:SetText("Headline", self.headline or "")
end
