-- The demo's short scene, performed through the script functions once the
-- scene is open: music fades in, the title changes, the hero waves (a chore
-- on its skinned figure, waited for), says its line (a voice, waited for)
-- and the music fades out. DemoPerformance is "over" once it has ended.
DemoPerformance = "not yet"

local function Say(text)
    AgentSetProperty("Title", "Text String", text)
    print("demo: title \"" .. text .. "\" at frame " .. GetFrameNumber())
end

function DemoPerform()
    DemoPerformance = "playing"
    local music = AudioPlay("demo_music", 0.5, 1)
    ControllerSetMusic(music, true)
    Say("The hero waves")
    ChorePlayAndWait("demo_wave")
    print("demo: the wave is over")
    Say("Hello there!")
    VoicePlayAndWait("demo_hello", 1, true)
    print("demo: the line is spoken")
    Say("The end")
    ControllerFadeOut(music, 1.5)
    Sleep(1.5)
    print("demo: the music has faded")
    DemoPerformance = "over"
end
