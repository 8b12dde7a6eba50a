-- Runs the case rows of one table inside the engine, once the demo scene is
-- open. Each row: call = a Lua expression (or statements with "do = true"),
-- want = its results as text, log = the console lines it must write, near =
-- numbers the results must come to within 1e-4 (relative), yields = the row
-- waits for frames (it runs unprotected). The runner reads
-- the printed lines back and checks the logs; results are checked here.

local function fmtnum(n)
    if n ~= n then return "nan" end
    if n == math.huge then return "inf" end
    if n == -math.huge then return "-inf" end
    local s = string.format("%.4f", n)
    s = s:gsub("0+$", ""):gsub("%.$", "")
    if s == "-0" then s = "0" end
    return s
end

local function fmt(v)
    local t = type(v)
    if t == "nil" then return "nil" end
    if t == "boolean" or t == "string" then return t == "string" and ("'" .. v .. "'") or tostring(v) end
    if t == "number" then return fmtnum(v) end
    if t ~= "table" then return t end
    if rawget(v, "__ScriptObject") ~= nil then return "object" end
    if v.x ~= nil and v.y ~= nil and v.w ~= nil then
        return "(" .. fmtnum(v.x) .. ", " .. fmtnum(v.y) .. ", " .. fmtnum(v.z) .. ", " .. fmtnum(v.w) .. ")"
    end
    if v.x ~= nil and v.y ~= nil and v.z ~= nil then
        return "(" .. fmtnum(v.x) .. ", " .. fmtnum(v.y) .. ", " .. fmtnum(v.z) .. ")"
    end
    local parts = {}
    for i = 1, #v do parts[#parts + 1] = fmt(v[i]) end
    local keys = {}
    for k in pairs(v) do
        if type(k) ~= "number" or k < 1 or k > #v or k % 1 ~= 0 then keys[#keys + 1] = tostring(k) end
    end
    table.sort(keys)
    for _, k in ipairs(keys) do parts[#parts + 1] = k .. "=" .. fmt(v[k]) end
    return "[" .. table.concat(parts, ", ") .. "]"
end

local function flatten(out, v)
    if type(v) == "table" then
        if v.x ~= nil then
            out[#out + 1] = v.x; out[#out + 1] = v.y; out[#out + 1] = v.z
            if v.w ~= nil then out[#out + 1] = v.w end
        else
            for i = 1, #v do flatten(out, v[i]) end
        end
    elseif type(v) == "boolean" then
        out[#out + 1] = v and 1 or 0
    else
        out[#out + 1] = v
    end
end

local function near(got, want)
    if #got ~= #want then return false end
    for i = 1, #want do
        local a, b = got[i], want[i]
        if type(a) ~= "number" then return false end
        if b ~= b then
            if a == a then return false end
        elseif math.abs(a - b) > 1e-4 * math.max(1, math.abs(b)) then
            return false
        end
    end
    return true
end

-- The results with their count: trailing nils count too.
function pack(...) return {n = select("#", ...), ...} end

-- Helpers the case tables share.
-- The console line an agent writes when its scene sets it up.
function SetupLine(name) return '[Scene] SetupAgent: Setting up "' .. name .. '"' end

function Results(...) return select("#", ...) end
-- The number of results of each function called with the same arguments.
function ResultCounts(names, ...)
    local counts = {}
    for _, name in ipairs(names) do counts[#counts + 1] = Results(_G[name](...)) end
    return table.concat(counts, " ")
end

-- Bad input: each function of a list runs with every set of arguments below
-- without a script error (what it logs is not compared).
local argumentSets = {{}, {nil, nil, nil}, {{}, {}, {}}, {1e30, -1e30, 0 / 0}, {'x', 'y', 'z', 'w'},
    {true, false, true}, {'Hero', {x = 1}, 'Hero', 2}}
function ErrorsWithAnyArguments(names)
    local bad = {}
    for _, name in ipairs(names) do
        for _, args in ipairs(argumentSets) do
            local ok, err = pcall(_G[name], unpack(args, 1, 4))
            if not ok then bad[#bad + 1] = name .. ": " .. tostring(err) break end
        end
    end
    return table.concat(bad, "; ")
end

function RunCases(name, rows)
    local failed = 0
    for i, row in ipairs(rows) do
        print("case " .. name .. " " .. i .. ": " .. row.call)
        for _, line in ipairs(row.log or {}) do print("want-log: " .. line) end
        local chunk, err = loadstring(row["do"] and row.call or ("return " .. row.call), "=case")
        local results
        if chunk and row.yields then
            -- A row that waits for frames cannot run under pcall (no yield across it).
            results = pack(true, chunk())
        elseif chunk then
            results = pack(pcall(chunk))
        else
            results = pack(false, err)
        end
        local ok = results[1]
        table.remove(results, 1)
        local n = results.n - 1
        local shown = {}
        for k = 1, n do shown[k] = fmt(results[k]) end
        local got = ok and table.concat(shown, ", ") or ("error: " .. tostring(results[1]))
        print("-> " .. got)
        local pass
        if row.near then
            local flat = {}
            for k = 1, n do flatten(flat, results[k]) end
            pass = ok and near(flat, row.near)
        else
            pass = got == (row.want or "")
        end
        if not pass then
            failed = failed + 1
            print("FAIL " .. name .. " " .. i .. ": " .. row.call .. " gave " .. got .. ", want " ..
                  (row.want or table.concat(row.near or {}, ", ")))
        end
    end
    print("cases " .. name .. ": " .. #rows .. " rows, " .. failed .. " failed")
end

-- Waiting functions: WaitFrames(name, f) runs f, which starts a controller
-- named name and waits for it, in the calling thread, while a second thread
-- notes the frame whose script step first sees that controller at its end.
-- It returns the frames from that one to the wake (0: the wake comes in that
-- frame, when the end callbacks fire). Frames count script steps, so the
-- real clock's frame times do not matter.
local frames = 0
local function Counter() while true do frames = frames + 1 Yield() end end
function WaitFrames(name, f)
    -- Start at a frame's script step, wherever the row before resumed.
    Yield()
    Yield()
    local counter = ThreadStart(Counter)
    local ended
    local watcher = ThreadStart(function()
        Yield()
        local c = ControllerFind(name)
        while ControllerGetTime(c) < ControllerGetLength(c) do Yield() end
        ended = frames
    end)
    f()
    local woke = frames
    ThreadKill(counter)
    ThreadKill(watcher)
    return woke - ended
end

-- The frames that pass while f runs in the calling thread (0: f did not wait).
function CountFrames(f)
    local n = 0
    local counter = ThreadStart(function() while true do n = n + 1 Yield() end end)
    f()
    ThreadKill(counter)
    return n - 1
end
