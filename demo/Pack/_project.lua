-- The demo game's project script: the game's own globals.
print("demo: project script")
DemoFramesBeforeQuit = 5
