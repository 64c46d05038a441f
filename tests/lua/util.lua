-- Util, LuaUtil and BezierUtils as scripts call them.
local T = require("testlib")

for _, c in ipairs({ {2.5, 2}, {3.5, 4}, {-2.5, -2}, {"17", 17}, {true, 1} }) do
  T.eq(Util.Int(c[1]), c[2], "Util.Int(" .. tostring(c[1]) .. ")")
end
T.fails(function() Util.Int("2.5") end, "not an integer", "Util.Int of a decimal string")
T.near(Util.Float(2.675), 2.67, 1e-6, "Util.Float(2.675)")
T.near(Util.Float(0.125), 0.12, 1e-6, "Util.Float(0.125)")
T.eq(Util.Long("123456789012"), 123456789012, "Util.Long")

T.eq(Util.Uid("abc"), "abc", "Uid without _")
T.eq(Util.Uid("1_2_3"), "3", "Uid")
T.eq(Util.CamelToUnderline("userName"), "user_name", "CamelToUnderline")
T.eq(Util.RecoverFromUnderline("user_name", true), "UserName", "RecoverFromUnderline upper")
T.eq(Util.RecoverFromUnderline("a_", false), "a", "RecoverFromUnderline trailing _")
T.eq(Util.md5(""), "d41d8cd98f00b204e9800998ecf8427e", "md5 of nothing")
T.eq(#Util.GenNewGuid(), 36, "GUID length")
assert(Util.GenNewGuid():match("^%x+%-%x+%-%x+%-%x+%-%x+$"), "GUID groups")
assert(Util.GetTime() > 1600000000000, "GetTime in milliseconds")

for _ = 1, 100 do
  local n = Util.Random(1, 4)
  assert(n >= 1 and n < 4 and n == math.floor(n), "integer Random in [1, 4): " .. n)
  local f = Util.Random(0.5, 1.5)
  assert(f >= 0.5 and f <= 1.5, "float Random in [0.5, 1.5]: " .. f)
end
-- Whole bounds past int's range cannot take the integer form.
local beyond = 0
for _ = 1, 20 do
  local n = Util.Random(0, 2^40)
  assert(n >= 0 and n <= 2^40, "Random in [0, 2^40]: " .. n)
  if n > 2^31 then beyond = beyond + 1 end
end
assert(beyond > 0, "Random(0, 2^40) never left int's range")

-- Bytes cross as exact Lua strings.
local bytes = Util.FromBase64("AGJj")  -- "\0bc"
T.eq(Util.GetString(bytes), "\0bc", "FromBase64 then GetString")

-- Scene objects.
local root = SceneObject.New("UtilRoot")
local child = SceneObject.New("Child")
T.eq(Util.Child(root, "Nope"), nil, "Child that does not exist")
T.eq(Util.Peer(root, "Child"), nil, "Peer of a root")
LuaUtil.SetPosition(root, 1, 2, 3)
Util.ClearChild(root)
Object.Destroy(child)

-- Bezier lists of three points: start, middle, end.
local pts = BezierUtils.GetBeizerList(Vector3.New(0, 0, 0), Vector3.New(1, 2, 0), Vector3.New(2, 0, 0), 3)
T.eq(pts.Length or #pts, 3, "three points")

T.eq(Util.CheckEnvironment(), true, "CheckEnvironment")
T.eq(Util.CheckRuntimeFile(), 0, "CheckRuntimeFile")
local levels = Util.GetQualityLevelCount()
Util.SetQualityLevel(levels + 3, true)
T.eq(Util.GetQualityLevel(), levels - 1, "quality level clamped")
Util.ClearMemory()
