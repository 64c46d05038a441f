-- The lobby's connection to the game server: one channel from the network
-- manager, requests sent with every frame header field filled in, answers
-- matched to their requests by RequestID, pushes (session id "push") counted.
-- A dropped connection is opened again and the unanswered requests re-sent,
-- at most MAX_RECONNECTS times.
GameClient = class("GameClient")

local MAX_RECONNECTS = 5
local RECONNECT_SECONDS = 0.5
local APK_VERSION = 30

-- address: {host=, port=}; account: {name=, id=}; handlers: onAnswer(req, content),
-- onPush(msgID, content), onGiveUp(why)
function GameClient:ctor(address, account, handlers)
    self.address = address
    self.account = account
    self.handlers = handlers
    self.session = "s-" .. account.name
    self.requests = {}      -- by RequestID
    self.order = {}         -- RequestIDs in send order
    self.sequence = 0
    self.reconnects = 0
    self.closed = false
end

function GameClient:Open()
    local net = AppFacade.networkManager
    self.channel = net:CreateChannel(self.address.host, self.address.port, "game")
    self.channel.OnConnectFinish = function(ok) self:OnConnectFinish(ok) end
    self.channel.OnDisconnect = function() self:OnDisconnect() end
    self.channel.OnRevData = function(...) self:OnRevData(...) end
    Log.Step("net", "connecting to %s:%d", self.address.host, self.address.port)
    self.channel:Connect()
end

-- Queues a request; it goes out now when connected, else once connected.
function GameClient:Request(msgID, name, content)
    local id = #self.order + 1
    local req = { id = id, msgID = msgID, name = name, content = content, answered = false }
    self.requests[id] = req
    self.order[#self.order + 1] = id
    if self.channel ~= nil and self.channel.IsConnected then self:Send(req) end
    return req
end

function GameClient:Send(req)
    self.sequence = self.sequence + 1
    local resVersion = tonumber(GameVersion) or 0
    -- userID, msgID, roomID, requestID, sessionID, flag, sequence, apkVersion, resVersion, dataVersion, content
    self.channel:Send(self.account.id, req.msgID, 1, req.id, self.session, 0, self.sequence,
                      APK_VERSION, resVersion, 0, req.content)
    Log.Step("net", "sent %s (MsgID %d, RequestID %d, sequence %d, %d content bytes)",
             req.name, req.msgID, req.id, self.sequence, #req.content)
end

function GameClient:OnConnectFinish(ok)
    if not ok then
        Log.Step("net", "connection to %s:%d failed", self.address.host, self.address.port)
        self:Retry("connect failed")
        return
    end
    Log.Step("net", "connected to %s:%d", self.address.host, self.address.port)
    for _, id in ipairs(self.order) do
        local req = self.requests[id]
        if not req.answered then self:Send(req) end
    end
end

function GameClient:OnRevData(userID, msgID, roomID, requestID, sequence, flag,
                              apkVersion, resVersion, dataVersion, sessionID, content)
    if sessionID == "push" then
        Log.Step("net", "push %d received (UserID %d, %d content bytes)", msgID, userID, #content)
        self.handlers.onPush(msgID, content)
        return
    end
    local req = self.requests[requestID]
    if req == nil or req.answered then
        Log.Step("net", "answer for unknown request %d ignored", requestID)
        return
    end
    req.answered = true
    Log.Step("net", "answer to %s (RequestID %d, UserID %d, sequence %d): %s",
             req.name, requestID, userID, sequence, content)
    self.handlers.onAnswer(req, content)
end

function GameClient:OnDisconnect()
    if self.closed then return end
    Log.Step("net", "connection dropped by the server")
    self:Retry("connection dropped")
end

function GameClient:Retry(why)
    self.channel:Close()
    if self.reconnects >= MAX_RECONNECTS then
        self.handlers.onGiveUp(why .. ", " .. MAX_RECONNECTS .. " reconnects used up")
        return
    end
    self.reconnects = self.reconnects + 1
    Log.Step("net", "reconnecting (%d of %d) in %.1f s", self.reconnects, MAX_RECONNECTS, RECONNECT_SECONDS)
    local again
    again = function()
        AppFacade.timerManager:CleanInterval(again)
        if not self.closed then self:Open() end
    end
    AppFacade.timerManager:SetInterval(again, RECONNECT_SECONDS, 1)
end

function GameClient:AllAnswered()
    for _, id in ipairs(self.order) do
        if not self.requests[id].answered then return false end
    end
    return true
end

function GameClient:Close()
    self.closed = true
    if self.channel ~= nil then
        AppFacade.networkManager:Close("game")
        self.channel = nil
    end
    Log.Step("net", "channel closed")
end
