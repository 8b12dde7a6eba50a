-- The demo's short scene, performed through the script functions once the
-- scene is open: music fades in, the title changes, the hero waves (a chore
-- on its skinned figure, waited for), says its line (a voice, waited for,
-- its lips keyed to the line's syllables) and the music fades out. DemoPerformance is "over" once it has ended.
DemoPerformance = "not yet"
dofile("demo_dlgrun.lua")
dofile("demo_classic.lua")
dofile("demo_acting.lua")

local function Say(text)
    AgentSetProperty("Title", "Text String", text)
    print("demo: title \"" .. text .. "\" at frame " .. GetFrameNumber())
end

-- The line's syllables, "Hel-lo there, I am the he-ro.": the time from one
-- to the next, in seconds.
local kSyllables = {0.2, 0.3, 0.45, 0.25, 0.25, 0.2, 0.2, 0.35}

-- Opens the hero's mouth for each syllable and shuts it between them (the
-- phonemes AA and MM of its lip-sync table).
local function Lips()
    for _, gap in ipairs(kSyllables) do
        AgentSetProperty("Hero", "Phoneme", "AA 0.04 0.04 0.04")
        Sleep(gap / 2)
        AgentSetProperty("Hero", "Phoneme", "MM 0.04 0.04 0.04")
        Sleep(gap / 2)
    end
end

function DemoPerform()
    DemoPerformance = "playing"
    ThreadStart(DemoClassicDialog)
    local music = AudioPlay("demo_music", 0.5, 1)
    ControllerSetMusic(music, true)
    Say("The hero waves")
    ChorePlayAndWait("demo_wave")
    print("demo: the wave is over")
    Say("Hello there!")
    ThreadStart(Lips)
    local endGesture = DemoActing()
    VoicePlayAndWait("demo_hello", 1, true)
    endGesture()
    print("demo: the line is spoken")
    Say("Thank you for watching")
    ControllerFadeOut(music, 1.5)
    Sleep(1.5)
    print("demo: the music has faded")
    DemoDlgRun()
    DemoPerformance = "over"
end
