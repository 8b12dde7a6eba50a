-- The demo game's system script: runs first in every fresh script state, so
-- what the other scripts share lives here.
DemoFramesBeforeQuit = 5
print("demo: system script")
