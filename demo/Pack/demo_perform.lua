-- The demo's short game, performed through the script functions once the
-- scene is open. A new game: music fades in, the title changes, the hero waves
-- (a chore on its skinned figure, waited for), says its line (a voice, waited
-- for, its lips keyed to the line's syllables, a gesture from its palette),
-- walks round the crate to a point on the walk boxes while the music fades
-- out; the rules ("demo.rules") see the walk in the game logic and move the
-- story on; line 1 of the language database plays in English (voice, lip sync
-- and subtitle from the line), the classic dialog has run beside all this, and
-- the node-based dialog offers its choices. Then the game saves (with a
-- picture of the screen), the hero is carried back to its start, and the save
-- is loaded: the restored game (DemoResume) finds the hero where it was saved,
-- the story's chapter and the dialog state as they were, shows the save's
-- picture on the crate, speaks the line in German and runs the dialog from
-- its choices again, which takes the choice not yet played. DemoPerformance is
-- "over" once it has ended.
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

-- A wait may end with the agent gone (the game stopping, a scene change).
local function Where(agent)
    local p = AgentGetWorldPos(agent)
    if not p then return "(gone)" end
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

-- The story's state lives in the game-logic set, which a save keeps.
local function Logic(key) return PropertyGet(GameLogicGet(), key) end

local kSave = "demo_game"

function DemoPerform()
    DemoPerformance = "playing"
    PropertyCreate(GameLogicGet(), "Hero Walked", "bool", false)
    PropertyCreate(GameLogicGet(), "Chapter", "float", 1)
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
    -- The rules move the story on once the hero has walked (once only).
    PropertySet(GameLogicGet(), "Hero Walked", true)
    RulesExecute("demo")
    print("demo: the rules made it chapter " .. tostring(Logic("Chapter")))
    -- Subtitles are the player's choice; the demo shows them.
    PropertySet(GetPreferences(), "Enable Subtitles", true)
    SubtitleSetCreateCallback("DemoOnSubtitle")
    SubtitleSetDestroyCallback("DemoOnSubtitleEnd")
    DatabaseLine("english")
    DemoDlgRun("start")
    Say("Saving the game")
    Yield()
    CacheSaveGameImage()
    print("demo: saved as " .. tostring(SaveGame(kSave)) .. " at frame " .. GetFrameNumber() .. " with the hero at " ..
          Where("Hero"))
    -- The world changes after the save; the load brings the saved one back.
    AgentSetPos("Hero", Vector(-1.8, 0, 2))
    Say("The hero is back at the start")
    Sleep(0.5)
    print("demo: loading the save at frame " .. GetFrameNumber())
    LoadGame(kSave)
end

-- The restored game goes on from the save.
function DemoResume()
    DemoPerformance = "resumed"
    print("demo: the save is loaded at frame " .. GetFrameNumber() .. ": chapter " .. tostring(Logic("Chapter")) ..
          ", the hero at " .. Where("Hero"))
    Say("The game is loaded")
    -- The save's picture goes on the crate.
    local picture = GetSaveGameImage(kSave)
    if picture then
        ShaderSwapTexture("Crate", "demo_crate", picture)
        print("demo: the crate shows the save's picture")
    end
    Sleep(0.5)
    SubtitleSetCreateCallback("DemoOnSubtitle")
    SubtitleSetDestroyCallback("DemoOnSubtitleEnd")
    DatabaseLine("german")
    DemoDlgRun("choices")
    Say("Thank you for watching")
    Sleep(0.5)
    DemoPerformance = "over"
end
