-- The demo game's system script: runs first in every fresh script state.
print("demo: system script")
