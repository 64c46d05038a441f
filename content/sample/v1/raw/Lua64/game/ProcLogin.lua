-- The login procedure: shows the login screen (scene "LoginScreen", loaded
-- by ChangeState), signs in as a guest after a short countdown run by a
-- timer, opens the local high-score table, then moves on to the lobby.
require "game.HighScores"

local ProcLogin = class("ProcLogin")

local COUNTDOWN_TICKS = 3
local TICK_SECONDS = 0.25

function ProcLogin:onBegin(params)
    Log.Step("login", "procedure begins")
    EVTM.Raise("game_state", "login")
    self.ticks = 0
    self.onTick = function() self:Tick() end
    AppFacade.timerManager:SetInterval(self.onTick, TICK_SECONDS, COUNTDOWN_TICKS)
end

function ProcLogin:Tick()
    self.ticks = self.ticks + 1
    EVTM.Raise("login_status", LanModel.Format(100102, COUNTDOWN_TICKS - self.ticks + 1))
    Log.Step("login", "timer tick %d of %d", self.ticks, COUNTDOWN_TICKS)
    if self.ticks == COUNTDOWN_TICKS then self:SignIn() end
end

function ProcLogin:SignIn()
    local account = { name = "guest", id = 7001 }
    Log.Step("login", "signed in as %s (user id %d)", account.name, account.id)
    bind.start(function()
        local ok, err = HighScores.Open()
        if not ok then
            Log.Fail("login", "high-score table cannot be opened: %s", tostring(err))
        end
        AppFacade.gameManager:ChangeState("ProcLobby", LobbyScenes, account.name, account.id)
    end)
end

function ProcLogin:onEnd()
    AppFacade.timerManager:CleanInterval(self.onTick)
    Log.Step("login", "procedure ends")
end
