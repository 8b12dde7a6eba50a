-- A save and a load in the demo scene: run it in place of the boot script with
--     qvengine --headless --frames 400 --capture OUT LoadScript demo_saveload.lua
-- It saves the scene as it stands (the crate moved, the lamp hidden), changes
-- both, shows the change for a while, then loads. The restored script (this
-- one, started again with "loaded" true) shows the saved state and quits.
function demo() end

local function wait(frames)
    for _ = 1, frames do Yield() end
end

function EngineOnSceneOpenFinished(scene)
    ThreadStart(function()
        if not loaded then
            AgentSetPos("Crate", Vector(1, 0, 0))
            AgentHide("Lamp", true)
            print("demo save: saved as " .. tostring(SaveGame("demo_saveload")))
            wait(30)
            AgentSetPos("Crate", Vector(-1, 0, 0))
            AgentHide("Lamp", false)
            print("demo save: changed the world")
            wait(30)
            LoadGame("demo_saveload")
        else
            local p = AgentGetPos("Crate")
            print(string.format("demo save: restored, the crate at (%.1f, %.1f, %.1f), the lamp hidden: %s",
                                p.x, p.y, p.z, tostring(AgentIsHidden("Lamp"))))
            wait(30)
            EngineQuit()
        end
    end)
end

SceneOpen("demo")
