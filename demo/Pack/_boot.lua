-- The demo game's boot script: runs in the fresh state of the first frame
-- (after the system script again), greets through the engine's console, then
-- asks the engine to quit a few frames later.
print("demo: booting in a fresh state: ", DemoProjectLoaded == nil)
ThreadStart(function()
    for frame = 1, DemoFramesBeforeQuit do
        Yield()
    end
    print("demo: asking to quit")
    EngineQuit()
end)
