-- The demo game's boot script: greets through the engine's console, then asks
-- the engine to quit a few frames later.
print("demo: booting")
ThreadStart(function()
    for frame = 1, DemoFramesBeforeQuit or 5 do
        Yield()
    end
    print("demo: asking to quit")
    EngineQuit()
end)
