-- The demo game's boot script: runs in the fresh state of the first frame
-- (after the system script again), greets through the engine's console, opens
-- the demo's scene, builds on it and lists its agents once it is open, lets
-- the game and its keys run (demo_perform.lua, demo_keys.lua), then asks the
-- engine to quit a few frames after the performance (and a wave the H key
-- started) unless a player used a control during it, in which case the
-- player's turn begins (demo_play.lua), and says so when the game ends. A save names this script: a load starts it again in a fresh
-- state with the global "loaded" true, and the game goes on from the save.
print("demo: booting in a fresh state: ", DemoProjectLoaded == nil)

-- Tenths, without a negative zero.
local function tenths(v) return math.floor(v * 10 + 0.5) / 10 + 0 end

-- The scene's entry function (SceneOpen names it after the scene): it stacks
-- a second crate, hidden to keep the picture as the scene made it, on the
-- first, turns the pair a quarter round to see the stacked one follow, and
-- turns the crate back.
function demo()
    print("demo: entered the scene")
    local crate = AgentFind("Crate")
    local placed = AgentGetRot(crate)
    AgentSetRot(crate, Vector(0, 0, 0))
    local top = AgentCreate("CrateOnTop", "demo_prop_class", Vector(1, 1, 2), Vector(0, 0, 0), "demo", true)
    AgentAttach(top, crate)
    AgentSetRot(crate, Vector(0, 90, 0))
    local p = AgentGetWorldPos(top)
    print(string.format("demo: CrateOnTop at (%.1f, %.1f, %.1f) on %s", tenths(p.x), tenths(p.y), tenths(p.z),
                        AgentGetName(AgentGetParent(top))))
    AgentSetRot(crate, placed)
    CameraActivate("Camera")
end

dofile("demo_perform.lua")
dofile("demo_keys.lua")
dofile("demo_play.lua")

function EngineOnSceneOpenFinished(scene)
    for _, name in ipairs(SceneGetAgentNames(scene)) do
        print("demo: agent " .. name)
    end
    DemoStartKeys()
    if loaded and DemoIsPlayerSave() then
        DemoPlay(true)
    else
        ThreadStart(loaded and DemoResume or DemoPerform)
    end
end

SceneOpen("demo")

-- The engine calls this once as the game ends; threads it wakes on the way out
-- (their waits ended by the stop) end at their next engine call.
function DemoOnShutdown()
    print("demo: the game ends at frame " .. GetFrameNumber() .. ", the performance " .. DemoPerformance)
end
RegisterShutdownCallback("DemoOnShutdown")

ThreadStart(function()
    while not DemoPlaying and (DemoPerformance ~= "over" or DemoKeyWaves > 0) do
        Yield()
    end
    if DemoPlaying then return end
    if DemoPlayerStays() then
        DemoPlay(false)
        return
    end
    for frame = 1, DemoFramesBeforeQuit do
        Yield()
    end
    print("demo: asking to quit")
    EngineQuit()
end)
