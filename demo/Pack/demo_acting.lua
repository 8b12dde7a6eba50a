-- The hero acts while it speaks: its style guide ("demo_hero.style", made by
-- the qvstyle tool) has the class "talking" whose mood plays a gesture from
-- the hero's palette. The style module follows the hero's style keys from its
-- set-up on, so the persistent behaviour is chosen before the scene opens.
StyleIdleUsePersistentBehavior()

-- Starts the gesture (it fades in over the next frames); the returned
-- function reports whether it played and ends it.
function DemoActing()
    AgentSetProperty("Hero", "Style Guide", "demo_hero")
    AgentSetProperty("Hero", "Style Idle", "talking")
    AgentSetProperty("Hero", "Style Idles On", true)
    return function()
        if ControllerFind("demo_wave.anm") then
            print("demo: the hero gestured from its palette while it spoke")
        else
            print("demo: the hero did not gesture")
        end
        AgentSetProperty("Hero", "Style Idles On", false)
    end
end
