-- The demo game's boot script: runs in the fresh state of the first frame
-- (after the system script again), greets through the engine's console, opens
-- the demo's scene and lists its agents once it is open, then asks the engine
-- to quit a few frames later.
print("demo: booting in a fresh state: ", DemoProjectLoaded == nil)

-- The scene's entry function (SceneOpen names it after the scene).
function demo()
    print("demo: entered the scene")
end

function EngineOnSceneOpenFinished(scene)
    for _, name in ipairs(SceneGetAgentNames(scene)) do
        print("demo: agent " .. name)
    end
end

SceneOpen("demo")

ThreadStart(function()
    for frame = 1, DemoFramesBeforeQuit do
        Yield()
    end
    print("demo: asking to quit")
    EngineQuit()
end)
