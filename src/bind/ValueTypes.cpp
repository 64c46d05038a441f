/*
 * Runs one embedded Lua chunk that defines the vector, quaternion, colour and matrix types, then
 * files each type's table in the registry so that host code can give the same behaviour to tables
 * it builds. Each type is a single table that serves as metatable, as its own __index and as the
 * global that scripts call, so a method a script adds to Vector3 also appears on values tagged by
 * the host. OpenValueTypes has to run once on a state first; PushValueMetatable and
 * SetValueMetatable then find the tables by ValueKind. The three share nothing but the registry
 * entries keyed by the addresses in kMetatableKeys.
 */
#include "bind/ValueTypes.h"

#include <stdexcept>
#include <string>


namespace bindings {

namespace {

// Their addresses are the registry keys of the types' metatables.
constexpr char kMetatableKeys[static_cast<int>(ValueKind::Count)] = {};

// Written in Lua so that script arithmetic stays in compiled traces instead
// of crossing into the host for every operation.
constexpr const char* kValueTypes = R"LUA(
local sqrt, abs, sin, cos, asin, atan2, min, max = math.sqrt, math.abs, math.sin, math.cos, math.asin, math.atan2, math.min, math.max
local rad, deg = math.pi / 180, 180 / math.pi
local setmetatable, type, tostring, format = setmetatable, type, tostring, string.format

local function clamp01(t) return t < 0 and 0 or (t > 1 and 1 or t) end

local function class(name)
  local T = {}
  T.__index = T
  T.__name = name
  return T
end

---------------------------------------------------------------- Vector2
local V2 = class("Vector2")
function V2.New(x, y) return setmetatable({ x = x or 0, y = y or 0 }, V2) end
local new2 = V2.New
V2.__add = function(a, b) return new2(a.x + b.x, a.y + b.y) end
V2.__sub = function(a, b) return new2(a.x - b.x, a.y - b.y) end
V2.__mul = function(a, b)
  if type(a) == "number" then return new2(a * b.x, a * b.y) end
  if type(b) == "number" then return new2(a.x * b, a.y * b) end
  return new2(a.x * b.x, a.y * b.y)
end
V2.__div = function(a, s) return new2(a.x / s, a.y / s) end
V2.__unm = function(a) return new2(-a.x, -a.y) end
V2.__eq = function(a, b) return a.x == b.x and a.y == b.y end
V2.__tostring = function(a) return format("(%.2f, %.2f)", a.x, a.y) end
function V2:Magnitude() return sqrt(self.x * self.x + self.y * self.y) end
function V2:Normalized() local m = V2.Magnitude(self); return m > 1e-5 and new2(self.x / m, self.y / m) or new2(0, 0) end
function V2:Clone() return new2(self.x, self.y) end
function V2:Set(x, y) self.x, self.y = x, y; return self end
function V2.Dot(a, b) return a.x * b.x + a.y * b.y end
function V2.Distance(a, b) local dx, dy = a.x - b.x, a.y - b.y; return sqrt(dx * dx + dy * dy) end
function V2.LerpUnclamped(a, b, t) return new2(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t) end
function V2.Lerp(a, b, t) return V2.LerpUnclamped(a, b, clamp01(t)) end
function V2.Scale(a, b) return new2(a.x * b.x, a.y * b.y) end
V2.zero = function() return new2(0, 0) end
V2.one = function() return new2(1, 1) end

---------------------------------------------------------------- Vector3
local V3 = class("Vector3")
function V3.New(x, y, z) return setmetatable({ x = x or 0, y = y or 0, z = z or 0 }, V3) end
local new3 = V3.New
V3.__add = function(a, b) return new3(a.x + b.x, a.y + b.y, a.z + b.z) end
V3.__sub = function(a, b) return new3(a.x - b.x, a.y - b.y, a.z - b.z) end
V3.__mul = function(a, b)
  if type(a) == "number" then return new3(a * b.x, a * b.y, a * b.z) end
  if type(b) == "number" then return new3(a.x * b, a.y * b, a.z * b) end
  return new3(a.x * b.x, a.y * b.y, a.z * b.z)
end
V3.__div = function(a, s) return new3(a.x / s, a.y / s, a.z / s) end
V3.__unm = function(a) return new3(-a.x, -a.y, -a.z) end
V3.__eq = function(a, b) return a.x == b.x and a.y == b.y and a.z == b.z end
V3.__tostring = function(a) return format("(%.2f, %.2f, %.2f)", a.x, a.y, a.z) end
function V3:Magnitude() return sqrt(self.x * self.x + self.y * self.y + self.z * self.z) end
function V3:SqrMagnitude() return self.x * self.x + self.y * self.y + self.z * self.z end
function V3:Normalized()
  local m = V3.Magnitude(self)
  return m > 1e-5 and new3(self.x / m, self.y / m, self.z / m) or new3(0, 0, 0)
end
function V3:Clone() return new3(self.x, self.y, self.z) end
function V3:Set(x, y, z) self.x, self.y, self.z = x, y, z; return self end
function V3.Dot(a, b) return a.x * b.x + a.y * b.y + a.z * b.z end
function V3.Cross(a, b) return new3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x) end
function V3.Distance(a, b) local dx, dy, dz = a.x - b.x, a.y - b.y, a.z - b.z; return sqrt(dx * dx + dy * dy + dz * dz) end
function V3.LerpUnclamped(a, b, t) return new3(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t) end
function V3.Lerp(a, b, t) return V3.LerpUnclamped(a, b, clamp01(t)) end
function V3.Scale(a, b) return new3(a.x * b.x, a.y * b.y, a.z * b.z) end
function V3.MoveTowards(a, b, step)
  local d = b - a
  local m = V3.Magnitude(d)
  if m <= step or m < 1e-9 then return new3(b.x, b.y, b.z) end
  return a + d * (step / m)
end
V3.zero = function() return new3(0, 0, 0) end
V3.one = function() return new3(1, 1, 1) end
V3.up = function() return new3(0, 1, 0) end
V3.right = function() return new3(1, 0, 0) end
V3.forward = function() return new3(0, 0, 1) end

---------------------------------------------------------------- Vector4
local V4 = class("Vector4")
function V4.New(x, y, z, w) return setmetatable({ x = x or 0, y = y or 0, z = z or 0, w = w or 0 }, V4) end
local new4 = V4.New
V4.__add = function(a, b) return new4(a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w) end
V4.__sub = function(a, b) return new4(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w) end
V4.__mul = function(a, b)
  if type(a) == "number" then a, b = b, a end
  return new4(a.x * b, a.y * b, a.z * b, a.w * b)
end
V4.__div = function(a, s) return new4(a.x / s, a.y / s, a.z / s, a.w / s) end
V4.__unm = function(a) return new4(-a.x, -a.y, -a.z, -a.w) end
V4.__eq = function(a, b) return a.x == b.x and a.y == b.y and a.z == b.z and a.w == b.w end
V4.__tostring = function(a) return format("(%.2f, %.2f, %.2f, %.2f)", a.x, a.y, a.z, a.w) end
function V4.Dot(a, b) return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w end
function V4:Magnitude() return sqrt(V4.Dot(self, self)) end
function V4.Distance(a, b) return V4.Magnitude(a - b) end
function V4.Lerp(a, b, t) t = clamp01(t); return a + (b - a) * t end

---------------------------------------------------------------- Quaternion
-- Euler angles in degrees, applied Z, then X, then Y (as the engine does).
local Q = class("Quaternion")
function Q.New(x, y, z, w) return setmetatable({ x = x or 0, y = y or 0, z = z or 0, w = w or 1 }, Q) end
local newq = Q.New
Q.identity = function() return newq(0, 0, 0, 1) end
function Q.Euler(x, y, z)
  if type(x) == "table" then x, y, z = x.x, x.y, x.z end
  local k = rad / 2
  local cx, sx, cy, sy, cz, sz = cos(x * k), sin(x * k), cos(y * k), sin(y * k), cos(z * k), sin(z * k)
  return newq(cy * sx * cz + sy * cx * sz, sy * cx * cz - cy * sx * sz, cy * cx * sz - sy * sx * cz,
              cy * cx * cz + sy * sx * sz)
end
function Q.AngleAxis(angle, axis)
  local n = V3.Normalized(axis)
  local s = sin(angle * rad / 2)
  return newq(n.x * s, n.y * s, n.z * s, cos(angle * rad / 2))
end
function Q:EulerAngles()
  local x, y, z, w = self.x, self.y, self.z, self.w
  local m12 = 2 * (y * z - w * x)
  local ex, ey, ez
  if abs(m12) < 0.99999 then
    ex = asin(-m12)
    ey = atan2(2 * (x * z + w * y), 1 - 2 * (x * x + y * y))
    ez = atan2(2 * (x * y + w * z), 1 - 2 * (x * x + z * z))
  else  -- looking straight up or down: the Z turn is folded into Y
    ex = m12 < 0 and math.pi / 2 or -math.pi / 2
    ey = atan2(-2 * (x * z - w * y), 1 - 2 * (y * y + z * z))
    ez = 0
  end
  local function wrap(a) a = a * deg % 360; return a end
  return new3(wrap(ex), wrap(ey), wrap(ez))
end
Q.__mul = function(a, b)
  if getmetatable(b) == Q or b.w ~= nil then
    return newq(a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
                a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z)
  end
  -- q * v rotates the vector: v + 2w(q x v) + 2 q x (q x v)
  local qx, qy, qz, qw = a.x, a.y, a.z, a.w
  local tx, ty, tz = 2 * (qy * b.z - qz * b.y), 2 * (qz * b.x - qx * b.z), 2 * (qx * b.y - qy * b.x)
  return new3(b.x + qw * tx + (qy * tz - qz * ty), b.y + qw * ty + (qz * tx - qx * tz), b.z + qw * tz + (qx * ty - qy * tx))
end
Q.__eq = function(a, b) return a.x == b.x and a.y == b.y and a.z == b.z and a.w == b.w end
Q.__tostring = function(a) return format("(%.3f, %.3f, %.3f, %.3f)", a.x, a.y, a.z, a.w) end
function Q.Dot(a, b) return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w end
function Q.Inverse(q)
  local n = Q.Dot(q, q)
  if n < 1e-12 then return newq(0, 0, 0, 1) end
  return newq(-q.x / n, -q.y / n, -q.z / n, q.w / n)
end
function Q.Angle(a, b) local d = min(abs(Q.Dot(a, b)), 1); return 2 * math.acos(d) * deg end
function Q.Slerp(a, b, t)
  t = clamp01(t)
  local d = Q.Dot(a, b)
  local bx, by, bz, bw = b.x, b.y, b.z, b.w
  if d < 0 then d, bx, by, bz, bw = -d, -bx, -by, -bz, -bw end
  local k0, k1
  if d > 0.9995 then k0, k1 = 1 - t, t
  else
    local th = math.acos(d)
    local s = sin(th)
    k0, k1 = sin((1 - t) * th) / s, sin(t * th) / s
  end
  local r = newq(a.x * k0 + bx * k1, a.y * k0 + by * k1, a.z * k0 + bz * k1, a.w * k0 + bw * k1)
  local m = sqrt(Q.Dot(r, r))
  return newq(r.x / m, r.y / m, r.z / m, r.w / m)
end

---------------------------------------------------------------- Color
local C = class("Color")
function C.New(r, g, b, a) return setmetatable({ r = r or 0, g = g or 0, b = b or 0, a = a or 1 }, C) end
local newc = C.New
C.__add = function(p, q) return newc(p.r + q.r, p.g + q.g, p.b + q.b, p.a + q.a) end
C.__sub = function(p, q) return newc(p.r - q.r, p.g - q.g, p.b - q.b, p.a - q.a) end
C.__mul = function(p, q)
  if type(p) == "number" then p, q = q, p end
  if type(q) == "number" then return newc(p.r * q, p.g * q, p.b * q, p.a * q) end
  return newc(p.r * q.r, p.g * q.g, p.b * q.b, p.a * q.a)
end
C.__eq = function(p, q) return p.r == q.r and p.g == q.g and p.b == q.b and p.a == q.a end
C.__tostring = function(p) return format("RGBA(%.3f, %.3f, %.3f, %.3f)", p.r, p.g, p.b, p.a) end
function C.Lerp(p, q, t) t = clamp01(t); return newc(p.r + (q.r - p.r) * t, p.g + (q.g - p.g) * t, p.b + (q.b - p.b) * t, p.a + (q.a - p.a) * t) end
C.white = function() return newc(1, 1, 1, 1) end
C.black = function() return newc(0, 0, 0, 1) end
C.clear = function() return newc(0, 0, 0, 0) end

---------------------------------------------------------------- Matrix4x4
-- Row-major m[r*4 + c + 1]; points are columns (M * p).
local M = class("Matrix4x4")
function M.New(t)
  local m = {}
  for i = 1, 16 do m[i] = t and t[i] or ((i == 1 or i == 6 or i == 11 or i == 16) and 1 or 0) end
  return setmetatable(m, M)
end
M.identity = function() return M.New() end
function M.TRS(p, q, s)
  local x, y, z, w = q.x, q.y, q.z, q.w
  local r = { 1 - 2 * (y * y + z * z), 2 * (x * y - w * z), 2 * (x * z + w * y),
              2 * (x * y + w * z), 1 - 2 * (x * x + z * z), 2 * (y * z - w * x),
              2 * (x * z - w * y), 2 * (y * z + w * x), 1 - 2 * (x * x + y * y) }
  return M.New({ r[1] * s.x, r[2] * s.y, r[3] * s.z, p.x,
                 r[4] * s.x, r[5] * s.y, r[6] * s.z, p.y,
                 r[7] * s.x, r[8] * s.y, r[9] * s.z, p.z,
                 0, 0, 0, 1 })
end
M.__mul = function(a, b)
  local m = {}
  for r = 0, 3 do
    for c = 0, 3 do
      local s = 0
      for k = 0, 3 do s = s + a[r * 4 + k + 1] * b[k * 4 + c + 1] end
      m[r * 4 + c + 1] = s
    end
  end
  return setmetatable(m, M)
end
function M:Get(r, c) return self[r * 4 + c + 1] end
function M:MultiplyPoint(p)
  local m = self
  local x = m[1] * p.x + m[2] * p.y + m[3] * p.z + m[4]
  local y = m[5] * p.x + m[6] * p.y + m[7] * p.z + m[8]
  local z = m[9] * p.x + m[10] * p.y + m[11] * p.z + m[12]
  local w = m[13] * p.x + m[14] * p.y + m[15] * p.z + m[16]
  if w ~= 1 and w ~= 0 then x, y, z = x / w, y / w, z / w end
  return new3(x, y, z)
end
function M:MultiplyVector(v)
  local m = self
  return new3(m[1] * v.x + m[2] * v.y + m[3] * v.z, m[5] * v.x + m[6] * v.y + m[7] * v.z, m[9] * v.x + m[10] * v.y + m[11] * v.z)
end
-- The general inverse by cofactors; nil for a singular matrix.
function M:Inverse()
  local a = self
  local inv = {}
  inv[1] = a[6]*a[11]*a[16] - a[6]*a[12]*a[15] - a[10]*a[7]*a[16] + a[10]*a[8]*a[15] + a[14]*a[7]*a[12] - a[14]*a[8]*a[11]
  inv[5] = -a[5]*a[11]*a[16] + a[5]*a[12]*a[15] + a[9]*a[7]*a[16] - a[9]*a[8]*a[15] - a[13]*a[7]*a[12] + a[13]*a[8]*a[11]
  inv[9] = a[5]*a[10]*a[16] - a[5]*a[12]*a[14] - a[9]*a[6]*a[16] + a[9]*a[8]*a[14] + a[13]*a[6]*a[12] - a[13]*a[8]*a[10]
  inv[13] = -a[5]*a[10]*a[15] + a[5]*a[11]*a[14] + a[9]*a[6]*a[15] - a[9]*a[7]*a[14] - a[13]*a[6]*a[11] + a[13]*a[7]*a[10]
  inv[2] = -a[2]*a[11]*a[16] + a[2]*a[12]*a[15] + a[10]*a[3]*a[16] - a[10]*a[4]*a[15] - a[14]*a[3]*a[12] + a[14]*a[4]*a[11]
  inv[6] = a[1]*a[11]*a[16] - a[1]*a[12]*a[15] - a[9]*a[3]*a[16] + a[9]*a[4]*a[15] + a[13]*a[3]*a[12] - a[13]*a[4]*a[11]
  inv[10] = -a[1]*a[10]*a[16] + a[1]*a[12]*a[14] + a[9]*a[2]*a[16] - a[9]*a[4]*a[14] - a[13]*a[2]*a[12] + a[13]*a[4]*a[10]
  inv[14] = a[1]*a[10]*a[15] - a[1]*a[11]*a[14] - a[9]*a[2]*a[15] + a[9]*a[3]*a[14] + a[13]*a[2]*a[11] - a[13]*a[3]*a[10]
  inv[3] = a[2]*a[7]*a[16] - a[2]*a[8]*a[15] - a[6]*a[3]*a[16] + a[6]*a[4]*a[15] + a[14]*a[3]*a[8] - a[14]*a[4]*a[7]
  inv[7] = -a[1]*a[7]*a[16] + a[1]*a[8]*a[15] + a[5]*a[3]*a[16] - a[5]*a[4]*a[15] - a[13]*a[3]*a[8] + a[13]*a[4]*a[7]
  inv[11] = a[1]*a[6]*a[16] - a[1]*a[8]*a[14] - a[5]*a[2]*a[16] + a[5]*a[4]*a[14] + a[13]*a[2]*a[8] - a[13]*a[4]*a[6]
  inv[15] = -a[1]*a[6]*a[15] + a[1]*a[7]*a[14] + a[5]*a[2]*a[15] - a[5]*a[3]*a[14] - a[13]*a[2]*a[7] + a[13]*a[3]*a[6]
  inv[4] = -a[2]*a[7]*a[12] + a[2]*a[8]*a[11] + a[6]*a[3]*a[12] - a[6]*a[4]*a[11] - a[10]*a[3]*a[8] + a[10]*a[4]*a[7]
  inv[8] = a[1]*a[7]*a[12] - a[1]*a[8]*a[11] - a[5]*a[3]*a[12] + a[5]*a[4]*a[11] + a[9]*a[3]*a[8] - a[9]*a[4]*a[7]
  inv[12] = -a[1]*a[6]*a[12] + a[1]*a[8]*a[10] + a[5]*a[2]*a[12] - a[5]*a[4]*a[10] - a[9]*a[2]*a[8] + a[9]*a[4]*a[6]
  inv[16] = a[1]*a[6]*a[11] - a[1]*a[7]*a[10] - a[5]*a[2]*a[11] + a[5]*a[3]*a[10] + a[9]*a[2]*a[7] - a[9]*a[3]*a[6]
  local det = a[1] * inv[1] + a[2] * inv[5] + a[3] * inv[9] + a[4] * inv[13]
  if abs(det) < 1e-12 then return nil end
  for i = 1, 16 do inv[i] = inv[i] / det end
  return setmetatable(inv, M)
end

Vector2, Vector3, Vector4, Quaternion, Color, Matrix4x4 = V2, V3, V4, Q, C, M
return V2, V3, V4, Q, C, M
)LUA";

}  // namespace

// Leaves the stack as it found it, both on success and when it throws. The math and string
// libraries must already be open, because the chunk reads math.sqrt and string.format in its first
// statements and would fail there. A second call on the same state builds new tables and replaces
// both the globals and the registry entries, while values made earlier keep the old tables as
// their metatables.
void OpenValueTypes(lua_State* L) {
    // The || runs the chunk only if it compiled, and either failure leaves exactly one error value
    // on the stack, so one branch can handle both. The length leaves out the terminating zero, and
    // the "=" makes Lua show the chunk name as plain "valuetypes" in messages. Asking for Count
    // results fixes the stack height whatever the chunk returns: missing results would come back
    // as nil and surplus ones would be dropped. The chunk's return order must therefore follow the
    // order of ValueKind, since position alone links a table to its kind.
    if (luaL_loadbuffer(L, kValueTypes, std::char_traits<char>::length(kValueTypes), "=valuetypes") != 0 ||
        lua_pcall(L, 0, static_cast<int>(ValueKind::Count), 0) != 0) {
        // lua_tostring gives null for an error value that is neither a string nor a number, and a
        // std::string must not be built from null, hence the "?". The text is copied here because
        // Lua may free its own string once the value is popped.
        std::string message = lua_tostring(L, -1) ? lua_tostring(L, -1) : "?";
        // Popped before the throw, so a caller that catches the exception finds its stack at the
        // old height.
        lua_pop(L, 1);
        // The chunk assigns its globals in its last step before returning, and the registry is
        // filled further down, so after this exception neither has been changed by the failed
        // call.
        throw std::runtime_error("value types: " + message);
    }
    // Counts down because the last result is on top of the stack. With six kinds the first pass
    // has i = 5 and stores the sixth returned table, Matrix4x4; the next has i = 4 and stores
    // Color; the pass with i = 0 stores Vector2 and leaves the stack empty of results. Counting up
    // would file the tables under the wrong kinds without raising an error.
    for (int i = static_cast<int>(ValueKind::Count) - 1; i >= 0; --i) {
        // Only the address of the byte matters, never its content; the cast is needed because Lua
        // takes a non-const pointer. Each array element has its own address, so the kinds cannot
        // collide with each other or with other static objects used as keys. The same addresses
        // serve every Lua state, since each state has its own registry.
        lua_pushlightuserdata(L, const_cast<char*>(&kMetatableKeys[i]));
        // lua_rawset expects the key below the value, but the table was on the stack before the
        // key was pushed. This turns "table, key" into "key, table".
        lua_insert(L, -2);
        // Pops the key and the table, which brings the next lower result to the top for the next
        // pass. The registry reference also keeps the table alive if a script overwrites the
        // global of that type.
        lua_rawset(L, LUA_REGISTRYINDEX);
    }
}

// Adds exactly one value to the stack: the type's table, or nil when OpenValueTypes has not
// completed on this state. Callers have to allow for the nil and pop the value themselves. The
// kind must be a real one, below Count, as it indexes the key array without a check.
void PushValueMetatable(lua_State* L, ValueKind kind) {
    // Must be the same address expression as in OpenValueTypes, or the lookup finds nil.
    lua_pushlightuserdata(L, const_cast<char*>(&kMetatableKeys[static_cast<int>(kind)]));
    // Replaces the key on top with the value found, so the net effect is one push. The raw access
    // runs no metamethods.
    lua_rawget(L, LUA_REGISTRYINDEX);
}

// Expects the new value on top of the stack and leaves it there, at the same height. It must be a
// table: for a number or a string, lua_setmetatable would change the metatable shared by all
// values of that type. Fields are neither filled in nor checked, because defaults such as w = 1
// for a quaternion are applied only by New in the Lua chunk.
void SetValueMetatable(lua_State* L, ValueKind kind) {
    // The value moves down to index -2, with the metatable or nil above it.
    PushValueMetatable(L, kind);
    // lua_setmetatable pops the metatable, and the other branch pops the nil, so both end with the
    // value on top. With three slots in use on entry, the push makes four and either branch
    // returns to three. Without registered types the value simply stays a plain table, with its
    // fields but no operators or methods.
    if (lua_istable(L, -1)) lua_setmetatable(L, -2);
    else lua_pop(L, 1);
}

}  // namespace bindings
