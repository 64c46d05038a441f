-- Script-bound components: a table bound by a script, properties, forwarding.
local T = require("testlib")
local log = {}

local Card = {}
Card.__index = Card
function Card.new() return setmetatable({}, Card) end
function Card:Awake(go) log[#log + 1] = "Awake:" .. go.name end
function Card:OnStart() log[#log + 1] = "OnStart" end
function Card:OnHide() log[#log + 1] = "OnHide" end
function Card:OnShow() log[#log + 1] = "OnShow" end
function Card:OnDestroy() log[#log + 1] = "OnDestroy" end
function Card:Ping(x) log[#log + 1] = "Ping:" .. tostring(x) end

local go = SceneObject.New("Card")
local b = LuaBehaviour.Add(go)
T.eq(b.LuaObject, nil, "nothing bound yet")
b:Init(Card.new())
T.eq(table.concat(log, ","), "Awake:Card", "Init runs Awake only")
step(1)
T.eq(table.concat(log, ","), "Awake:Card,OnStart", "OnStart on the first frame")
b:CallLuaFunction("Ping", 5)
b:CallLuaFunction("Missing")
go:SetActive(false)
go:SetActive(true)
T.eq(table.concat(log, ","), "Awake:Card,OnStart,Ping:5,OnHide,OnShow", "forwarding")
assert(getmetatable(b.LuaObject) == Card, "LuaObject is the bound table")

b.LuaClassName = "Card"
T.eq(b.LuaClassName, "Card", "LuaClassName readable")
Object.Destroy(go)
step(1)
T.eq(log[#log], "OnDestroy", "OnDestroy forwarded")
T.fails(function() return b.LuaObject end, "destroyed", "a destroyed component")
