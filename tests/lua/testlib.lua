-- Small assertions for the script-side suites; each failure names both values.
local T = {}

function T.eq(got, want, what)
  if got ~= want then
    error(string.format("%s: expected %s, got %s", what or "value", tostring(want), tostring(got)), 2)
  end
end

function T.near(got, want, eps, what)
  if type(got) ~= "number" or math.abs(got - want) > eps then
    error(string.format("%s: expected %s (within %s), got %s", what or "value", tostring(want), tostring(eps), tostring(got)), 2)
  end
end

function T.fails(fn, pattern, what)
  local ok, err = pcall(fn)
  if ok then error((what or "call") .. ": expected an error", 2) end
  if pattern and not tostring(err):find(pattern) then
    error(string.format("%s: error %q does not mention %q", what or "call", tostring(err), pattern), 2)
  end
end

return T
