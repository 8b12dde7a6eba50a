-- The demo game's project script: runs once at start-up, after the system
-- script. The boot script runs later in a fresh state and does not see this.
DemoProjectLoaded = true
print("demo: project script")
