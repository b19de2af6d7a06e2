// The prelude: Lua run once per start in the state's own globals, before
// any environment is built, so that every mod's copies of math, string and
// table hold its additions; and the globals inspect and class. It keeps the
// standard functions it uses in locals, so a mod that replaces one in its
// copies changes nothing here.
#include "Port/Scripts/Runtime/Runtime.h"

namespace Scripts {

// A Lua chunk that adds vector, angle, string and table helpers, a value printer and a small class
// maker. RunPrelude loads it as text after OpenRuntime, so the setmetatable, find and match caught
// in its locals are the ones installed there; run earlier, deepcopy and class would bypass the
// guarded setmetatable. The copying and counting helpers walk with next, ignoring __pairs, while
// map and filter stop at the first nil. deepcopy remembers finished tables, so cycles and shared
// tables survive; show unmarks a table on leaving it, so just a table inside itself prints as a
// cycle. Angles wrap: angleDiff(350, 10) gives -340 % 360 = 20.
const char* const kPrelude = R"lua(
local floor, sqrt, atan, deg, rad, sin, cos = math.floor, math.sqrt, math.atan, math.deg, math.rad, math.sin, math.cos
local random, mathType = math.random, math.type
local type, next, ipairs, tostring, rawget = type, next, ipairs, tostring, rawget
local setmetatable, getmetatable = setmetatable, getmetatable
local find, sub, format, match = string.find, string.sub, string.format, string.match
local sort, concat = table.sort, table.concat

function math.clamp(v, lo, hi)
  if v < lo then return lo elseif v > hi then return hi end
  return v
end
function math.lerp(a, b, t) return a + (b - a) * t end
function math.round(v, step)
  step = step or 1
  return floor(v / step + 0.5) * step
end
function math.sign(v)
  if v > 0 then return 1 elseif v < 0 then return -1 end
  return 0
end
function math.dist(x1, z1, x2, z2)
  local dx, dz = x2 - x1, z2 - z1
  return sqrt(dx * dx + dz * dz)
end
function math.dist3(x1, y1, z1, x2, y2, z2)
  local dx, dy, dz = x2 - x1, y2 - y1, z2 - z1
  return sqrt(dx * dx + dy * dy + dz * dz)
end
-- 0 looks along -z, 90 along +x; from 0 up to but not including 360.
function math.yaw(x1, z1, x2, z2)
  local yaw = deg(atan(x2 - x1, z1 - z2)) % 360 + 0.0
  if yaw >= 360 then yaw = 0.0 end
  return yaw
end
function math.forward(yaw)
  local r = rad(yaw)
  return sin(r), -cos(r)
end
function math.angleDiff(a, b)
  local d = (b - a) % 360
  if d > 180 then d = d - 360 end
  return d
end

function string.split(s, sep, plain)
  sep = sep or ","
  local out, n = {}, 0
  if sep == "" then
    for i = 1, #s do out[i] = sub(s, i, i) end
    return out
  end
  local asText = plain ~= false
  local at = 1
  while true do
    local a, b = find(s, sep, at, asText)
    if not a then break end
    n = n + 1
    if b < a then
      -- A pattern that matches nothing: one byte a piece.
      if a > #s then n = n - 1 break end
      out[n] = sub(s, a, a)
      at = a + 1
    else
      out[n] = sub(s, at, a - 1)
      at = b + 1
    end
  end
  out[n + 1] = sub(s, at)
  return out
end
function string.trim(s)
  local first = find(s, "%S")
  if not first then return "" end
  local last = #match(s, "^.*%S")
  return (sub(s, first, last))
end
function string.startsWith(s, prefix) return sub(s, 1, #prefix) == prefix end
function string.endsWith(s, suffix) return suffix == "" or sub(s, -#suffix) == suffix end

function table.copy(t)
  local c = {}
  for k, v in next, t do c[k] = v end
  return c
end
local function deepcopy(v, seen)
  if type(v) ~= "table" then return v end
  local done = seen[v]
  if done then return done end
  local c = {}
  seen[v] = c
  for k, x in next, v do c[deepcopy(k, seen)] = deepcopy(x, seen) end
  local mt = getmetatable(v)
  if type(mt) == "table" then setmetatable(c, mt) end
  return c
end
function table.deepcopy(t) return deepcopy(t, {}) end
function table.keys(t)
  local out, n = {}, 0
  for k in next, t do n = n + 1 out[n] = k end
  return out
end
function table.values(t)
  local out, n = {}, 0
  for _, v in next, t do n = n + 1 out[n] = v end
  return out
end
function table.count(t)
  local n = 0
  for _ in next, t do n = n + 1 end
  return n
end
function table.find(t, value)
  for k, v in next, t do
    if v == value then return k end
  end
  return nil
end
function table.contains(t, value) return table.find(t, value) ~= nil end
function table.map(t, fn)
  local out = {}
  for i, v in ipairs(t) do out[i] = fn(v, i) end
  return out
end
function table.filter(t, fn)
  local out, n = {}, 0
  for i, v in ipairs(t) do
    if fn(v, i) then n = n + 1 out[n] = v end
  end
  return out
end
function table.shuffle(t)
  for i = #t, 2, -1 do
    local j = random(i)
    t[i], t[j] = t[j], t[i]
  end
  return t
end

local function isName(k) return type(k) == "string" and match(k, "^[%a_][%w_]*$") ~= nil end
local function show(v, depth, indent, marks)
  local kind = type(v)
  if kind == "string" then return format("%q", v) end
  if kind ~= "table" then return tostring(v) end
  if marks[v] then return "<cycle>" end
  local mt = getmetatable(v)
  if type(mt) == "table" and rawget(mt, "__tostring") ~= nil then return tostring(v) end
  if depth <= 0 then return "{...}" end
  marks[v] = true
  local inner = indent .. "  "
  local parts, count = {}, 0
  local n = #v
  for i = 1, n do
    count = count + 1
    parts[count] = show(v[i], depth - 1, inner, marks)
  end
  local keys, texts = {}, {}
  for k in next, v do
    if not (mathType(k) == "integer" and k >= 1 and k <= n) then
      keys[#keys + 1] = k
      texts[k] = tostring(k)
    end
  end
  sort(keys, function(a, b) return texts[a] < texts[b] end)
  for _, k in ipairs(keys) do
    local key = isName(k) and k or ("[" .. show(k, 1, inner, marks) .. "]")
    count = count + 1
    parts[count] = key .. " = " .. show(rawget(v, k), depth - 1, inner, marks)
  end
  marks[v] = nil
  if count == 0 then return "{}" end
  local line = "{ " .. concat(parts, ", ") .. " }"
  if #line <= 100 then return line end
  return "{\n" .. inner .. concat(parts, ",\n" .. inner) .. "\n" .. indent .. "}"
end
function inspect(v, depth) return show(v, depth or 3, "", {}) end

function class(parent)
  local c = {}
  c.__index = c
  c.super = parent
  function c.new(...)
    local o = setmetatable({}, c)
    local init = o.init
    if init then init(o, ...) end
    return o
  end
  return setmetatable(c, { __index = parent, __call = function(_, ...) return c.new(...) end })
end
)lua";

}  // namespace Scripts
