-- The demo's keys: the input mapper "demo_keys" (made by the content tool)
-- calls DemoOnKeyH when the H key goes down: the title says so and the hero
-- waves once more. DemoKeyWaves counts the waves the key started that still play.
DemoKeyWaves = 0

function DemoOnKeyH(event)
    print("demo: key H at frame " .. GetFrameNumber())
    AgentSetProperty("Title", "Text String", "You pressed H")
    DemoKeyWaves = DemoKeyWaves + 1
    ThreadStart(function()
        ChorePlayAndWait("demo_wave")
        DemoKeyWaves = DemoKeyWaves - 1
    end)
end

function DemoStartKeys()
    InputMapperActivate("demo_keys")
end
