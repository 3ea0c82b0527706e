-- The interpreter benchmark's Lua twins of the Lingo workloads (bench/fixtures/lingo_workloads.py):
-- the same algorithms, returning the same numbers.
--   lua5.4 workloads.lua WORKLOAD SIZE
-- prints "RESULT CPU_SECONDS", the CPU time of the workload alone (start-up left out).

local function integerLoop(n)
  local total = 0
  for i = 1, n do
    total = total + (i * 3) % 7 - 1
    if total > 100000 then total = total - 100000 end
  end
  return total
end

local function fib(n)
  if n < 2 then return n end
  return fib(n - 1) + fib(n - 2)
end

local function recursiveCalls(n)
  return fib(n)
end

local function listAppendIndex(n)
  local numbers = {}
  for i = 1, n do
    numbers[#numbers + 1] = i % 100
  end
  local total = 0
  for round = 1, 4 do
    for i = 1, n do
      total = total + numbers[i]
    end
  end
  return total
end

-- The index-th comma-separated item of text, found by scanning from its start as a chunk is.
local function item(text, index)
  local start = 1
  for _ = 2, index do
    local comma = string.find(text, ",", start, true)
    if not comma then return "" end
    start = comma + 1
  end
  local comma = string.find(text, ",", start, true)
  return string.sub(text, start, comma and comma - 1 or #text)
end

local function itemChunks(n)
  local total = 0
  for i = 1, n do
    local record = "x," .. (i % 1000) .. ",y"
    total = total + math.tointeger(tonumber(item(record, 2)))
  end
  return total
end

local workloads = {
  integerLoop = integerLoop,
  recursiveCalls = recursiveCalls,
  listAppendIndex = listAppendIndex,
  itemChunks = itemChunks,
}

local run = workloads[arg[1]]
if not run then error("unknown workload " .. tostring(arg[1])) end
local size = math.tointeger(tonumber(arg[2]))
local started = os.clock()
local result = run(size)
local seconds = os.clock() - started
print(string.format("%d %.6f", result, seconds))
