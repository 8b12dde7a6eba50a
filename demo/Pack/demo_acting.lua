-- The hero acts while it speaks: its style guide ("demo_hero.style", made by
-- the qvstyle tool) has the class "talking" whose mood plays a gesture from
-- the hero's palette. The style module follows the hero's style keys from its
-- set-up on, so the persistent behaviour is chosen before the scene opens.
StyleIdleUsePersistentBehavior()

-- Starts the gesture (it fades in over the next frames); the returned
-- function reports whether it played and ends it. A mood set while the
-- classic dialog plays alone belongs to that dialog and ends with it, so the
-- gesture waits for that dialog to be over.
function DemoActing()
    local ended = false
    ThreadStart(function()
        while DemoClassic == "waiting" and not ended do Yield() end
        if ended then return end
        AgentSetProperty("Hero", "Style Guide", "demo_hero")
        AgentSetProperty("Hero", "Style Idle", "talking")
        AgentSetProperty("Hero", "Style Idles On", true)
    end)
    return function()
        ended = true
        if ControllerFind("demo_wave.anm") then
            print("demo: the hero gestured from its palette while it spoke")
        else
            print("demo: the hero did not gesture")
        end
        AgentSetProperty("Hero", "Style Idles On", false)
    end
end
