-- The lobby procedure: connects to the game server, sends the lobby's
-- requests (hello, profile, score), shows the answers and the server's
-- pushes, stores the acknowledged score in the local high-score table,
-- packs the session record with a compression job, and quits.
require "game.GameClient"
require "game.HighScores"
require "game.SessionRecord"

local ProcLobby = class("ProcLobby")

local SERVER_LIST = "res/serverlist.json"
local PUSHES_WANTED = 2
local GIVE_UP_SECONDS = 20

MsgID = { Hello = 101, Profile = 102, SubmitScore = 103 }

local function ReadServerAddress()
    local text = LoadManager.LoadText(SERVER_LIST)
    local ok, list = pcall(cjson.decode, text or "")
    if not ok or type(list) ~= "table" or type(list.game) ~= "table" then
        return nil, SERVER_LIST .. " is missing or has no \"game\" entry"
    end
    local host, port = list.game.host, tonumber(list.game.port)
    if type(host) ~= "string" or port == nil then
        return nil, SERVER_LIST .. ": \"game\" needs a host and a port"
    end
    return { host = host, port = port }
end

function ProcLobby:onBegin(params)
    self.account = { name = params[0] or "guest", id = params[1] or 0 }
    self.pushes = 0
    self.record = SessionRecord.new(self.account)
    self.score = math.random(100, 999)
    Log.Step("lobby", "procedure begins for %s", self.account.name)
    EVTM.Raise("game_state", "lobby")
    EVTM.Raise("lobby_line", LanModel.Format(100201, self.account.name))

    local address, err = ReadServerAddress()
    if address == nil then
        self:Finish(1, err)
        return
    end
    self.giveUp = function() self:Finish(1, "no complete exchange within " .. GIVE_UP_SECONDS .. " s") end
    AppFacade.timerManager:SetInterval(self.giveUp, GIVE_UP_SECONDS, 1)

    self.client = GameClient.new(address, self.account, {
        onAnswer = function(req, content) self:OnAnswer(req, content) end,
        onPush = function(msgID, content) self:OnPush(msgID, content) end,
        onGiveUp = function(why) self:Finish(1, why) end,
    })
    self.client:Request(MsgID.Hello, "hello", "hello from " .. self.account.name)
    self.client:Request(MsgID.Profile, "profile", cjson.encode({ user = self.account.id, want = "profile" }))
    self.client:Request(MsgID.SubmitScore, "score", cjson.encode({ user = self.account.id, score = self.score }))
    self.client:Open()
end

function ProcLobby:OnAnswer(req, content)
    self.record:Add("answer", req.name, content)
    EVTM.Raise("lobby_line", LanModel.Format(100202, req.name, content))
    self:CheckDone()
end

function ProcLobby:OnPush(msgID, content)
    self.pushes = self.pushes + 1
    self.record:Add("push", tostring(msgID), content)
    EVTM.Raise("lobby_line", LanModel.Format(100203, msgID, #content))
    self:CheckDone()
end

function ProcLobby:CheckDone()
    if self.finishing or not self.client:AllAnswered() or self.pushes < PUSHES_WANTED then return end
    self.finishing = true
    self.client:Close()
    bind.start(function() self:WrapUp() end)
end

-- Runs as a coroutine: waits on the database and compression jobs.
function ProcLobby:WrapUp()
    local ok, err = HighScores.Add(self.account.name, self.score)
    self.stored = ok
    if not ok then Log.Fail("lobby", "score not stored: %s", tostring(err)) end
    local best, err2 = HighScores.Top(3)
    if best == nil then
        Log.Fail("lobby", "high scores not read: %s", tostring(err2))
    else
        for rank, row in ipairs(best) do
            EVTM.Raise("lobby_line", LanModel.Format(100204, rank, row.player, row.score))
        end
    end
    self.record:Pack()
    self:Finish(0, nil)
end

function ProcLobby:Finish(code, why)
    if self.done then return end
    self.done = true
    if self.giveUp then AppFacade.timerManager:CleanInterval(self.giveUp) end
    if self.client and not self.client.closed then self.client:Close() end
    if code == 0 then
        Log.Step("lobby", "final state: %d answers, %d pushes, score %d %s; quitting",
                 #self.client.order, self.pushes, self.score, self.stored and "stored" or "NOT stored")
    else
        Log.Fail("lobby", "giving up: %s; quitting with status %d", why, code)
    end
    Application.Quit(code)
end

function ProcLobby:onEnd()
    Log.Step("lobby", "procedure ends")
end
