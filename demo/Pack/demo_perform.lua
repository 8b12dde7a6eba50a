-- The demo's short scene, performed through the script functions once the
-- scene is open: music fades in, the title changes, the hero waves (a chore
-- on its skinned figure, waited for), says its line (a voice, waited for,
-- its lips keyed to the line's syllables), walks round the crate to a point
-- on the walk boxes, speaks line 1 of the language database in English and
-- again in German (voice, lip sync and subtitle from the line); the music
-- fades out during the walk. DemoPerformance is "over" once it has ended.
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

-- Tenths, without a negative zero.
local function tenths(v) return math.floor(v * 10 + 0.5) / 10 + 0 end

local function Where(agent)
    local p = AgentGetWorldPos(agent)
    return string.format("(%.1f, %.1f, %.1f)", tenths(p.x), tenths(p.y), tenths(p.z))
end

-- The hero walks with its walk cycle along the path its walk boxes give.
local kWalkTarget = Vector(1.8, 0, 0.2)

local function Walk()
    print("demo: the hero walks from " .. Where("Hero") .. " at frame " .. GetFrameNumber())
    PathAgentToAndWait("Hero", kWalkTarget)
    print("demo: the hero arrived at " .. Where("Hero") .. " at frame " .. GetFrameNumber())
end

-- The line's subtitle shows in the title while the line plays.
function DemoOnSubtitle(id)
    print("demo: subtitle \"" .. SubtitleGetText(id) .. "\" by " .. SubtitleGetPrefix(id))
    AgentSetProperty("Title", "Text String", SubtitleGetText(id))
end

function DemoOnSubtitleEnd(id)
    print("demo: subtitle over at frame " .. GetFrameNumber())
end

local function DatabaseLine(language)
    LanguageSetDatabase(language)
    print("demo: line 1 in " .. LanguageGetCurLanguage() .. " at frame " .. GetFrameNumber())
    ChorePlayAndWait("demo_line")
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
    -- The music fades while the hero walks (the walk is the longer).
    ControllerFadeOut(music, 1.5)
    Walk()
    print("demo: the music has faded")
    -- Subtitles are the player's choice; the demo shows them.
    PropertySet(GetPreferences(), "Enable Subtitles", true)
    SubtitleSetCreateCallback("DemoOnSubtitle")
    SubtitleSetDestroyCallback("DemoOnSubtitleEnd")
    DatabaseLine("english")
    DatabaseLine("german")
    DemoDlgRun()
    Say("Thank you for watching")
    Sleep(0.5)
    DemoPerformance = "over"
end
