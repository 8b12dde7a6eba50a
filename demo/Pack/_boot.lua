-- The demo game's boot script.
print("demo: booting")
