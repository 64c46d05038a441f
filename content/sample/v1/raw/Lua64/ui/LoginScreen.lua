-- Script table of the login screen (a LuaBehaviour on the scene's root).
require "ui.View"

local LoginScreen = class("LoginScreen")

function LoginScreen:Awake(obj)
    self.view = View.new("Login", obj)
    self.onStatus = function(text) self.view:SetText("Status", text) end
    EVTM.AddListener("login_status", self.onStatus)
end

function LoginScreen:OnShow()
    self.view:SetText("Title", LanModel.GetTextByID(100101))
end

function LoginScreen:OnStart()
    Log.Step("screen", "login screen started")
end

function LoginScreen:OnDestroy()
    EVTM.RemoveListener("login_status", self.onStatus)
end
