-- The player's turn, once the opening (demo_perform.lua) is over. A player
-- who used a control during the opening stays to play; without one the game
-- ends after it. The left button (or a touch) walks the hero where it points,
-- over the walk boxes: on the floor to that point, outside it to the nearest
-- point it can reach. The engine draws the cursor, which names what it is
-- over and takes the hotspot look there. The crate, the guide
-- and the hero are hotspots (the hero's name only: a click on it is one on
-- the floor below): the hero walks to the crate, faces it and says a line;
-- walks to the guide and talks with it (the node-based dialog); walks to the
-- elder and talks with it (the classic dialog, see Elder). Offered choices
-- show at the foot of the view, taken by a click on one or by its number
-- key. L switches the language, F5 saves, F9 loads, Escape ends the game.
DemoPlaying = false

local kSave = "demo_player"
local kTitleSeconds = 2

-- The player's presence outlives the opening's own load: it lives in the
-- preferences, which a load keeps, and a fresh start forgets it.
local kPlayerKey = "Demo Player"
if not loaded then
    PropertyCreate(GetPreferences(), kPlayerKey, "bool", false)
    PropertySet(GetPreferences(), kPlayerKey, false)
end

local function PlayerHere() return PropertyGet(GetPreferences(), kPlayerKey) == true end

local function MarkPlayer()
    if not PlayerHere() then PropertySet(GetPreferences(), kPlayerKey, true) end
end

-- Tenths, without a negative zero.
local function tenths(v) return math.floor(v * 10 + 0.5) / 10 + 0 end

local function Where(p)
    if not p then return "(gone)" end
    return string.format("(%.1f, %.1f, %.1f)", tenths(p.x), tenths(p.y), tenths(p.z))
end

-- A title that clears itself after a while unless something else took its place.
local function Title(text)
    AgentSetProperty("Title", "Text String", text)
    print("demo: title \"" .. text .. "\" at frame " .. GetFrameNumber())
    ThreadStart(function()
        Sleep(kTitleSeconds)
        if AgentGetProperty("Title", "Text String") == text then AgentSetProperty("Title", "Text String", "") end
    end)
end

local function Caption(text) AgentSetProperty("Caption", "Text String", text) end

-- The lines' subtitles: a chore of several lines makes all of theirs at its
-- start, so the title shows the live one that is playing (its weight above
-- nothing), and clears once the last is over.
local subtitles = {}
local shownSubtitle = nil

function DemoOnPlaySubtitle(id)
    print("demo: subtitle \"" .. SubtitleGetText(id) .. "\" by " .. SubtitleGetPrefix(id) .. " at frame " .. GetFrameNumber())
    subtitles[#subtitles + 1] = id
end

function DemoOnPlaySubtitleEnd(id)
    for i, live in ipairs(subtitles) do
        if live == id then table.remove(subtitles, i) break end
    end
    print("demo: subtitle over at frame " .. GetFrameNumber())
end

local function ShowSubtitles()
    while true do
        local text = nil
        for _, id in ipairs(subtitles) do
            local c = SubtitleGetController(id)
            if c and ControllerGetContribution(c) > 0 then
                text = SubtitleGetText(id)
                break
            end
        end
        if text and text ~= shownSubtitle then
            AgentSetProperty("Title", "Text String", text)
            print("demo: subtitle \"" .. text .. "\" shown at frame " .. GetFrameNumber())
        elseif not text and shownSubtitle and AgentGetProperty("Title", "Text String") == shownSubtitle then
            AgentSetProperty("Title", "Text String", "")
        end
        shownSubtitle = text
        Yield()
    end
end

-- The offered choices while a dialog waits for one: {text, take} each.
local offered = nil
-- The hero is busy with a hotspot (a walk to it, a line, a dialog).
local busy = false

local function Offer(list)
    local lines = {}
    for i, c in ipairs(list) do lines[#lines + 1] = i .. ". " .. c.text end
    offered = list
    Caption(table.concat(lines, "\n"))
    print("demo: choices shown \"" .. table.concat(lines, " | ") .. "\" at frame " .. GetFrameNumber())
end

local function Take(n)
    local list = offered
    if not list or not list[n] then return end
    offered = nil
    Caption("")
    print("demo: choice " .. n .. " \"" .. list[n].text .. "\" taken at frame " .. GetFrameNumber())
    list[n].take()
end

-- The cursor names the hotspot under it and takes the hotspot look.
local function Hover()
    local shown
    while true do
        if not offered then
            local agent = CursorGetAgent()
            local text = agent and RolloverGetText(agent) or ""
            if text ~= shown then
                Caption(text)
                CursorSet(text ~= "" and "demo_rollover_cursor" or "demo_cursor")
                if text ~= "" then print("demo: rollover \"" .. text .. "\" at frame " .. GetFrameNumber()) end
                shown = text
            end
        else
            shown = nil
        end
        Yield()
    end
end

-- The floor point under the cursor (the walk boxes' own pick), or off the
-- floor the nearest one the hero can reach from where the cursor's ray meets
-- the ground.
local function FloorPoint()
    local hit = WalkBoxesGetClickPos()
    if hit and WalkBoxesValidatePosition("demo.wbox", hit) then return hit end
    local o, d = CursorGet3DOrigin(), CursorGet3DDirection()
    if not o or not d or d.y > -0.001 then return nil end
    local t = -o.y / d.y
    return WalkBoxesPosOnWalkBoxes(Vector(o.x + t * d.x, 0, o.z + t * d.z), 0)
end

-- Each walk has a number: a later click takes over, and only the last arrives.
local walks = 0

-- The footsteps sound while the hero walks (demo_steps.chore, looping).
local function WalkTo(p)
    walks = walks + 1
    local mine = walks
    print("demo: the hero walks to " .. Where(p) .. " at frame " .. GetFrameNumber())
    local steps = ChorePlay("demo_steps")
    if steps then ControllerSetLooping(steps, true) end
    PathAgentToAndWait("Hero", p)
    if steps then ControllerStop(steps) end
    if mine ~= walks then return false end
    print("demo: the hero arrived at " .. Where(AgentGetWorldPos("Hero")) .. " at frame " .. GetFrameNumber())
    return true
end

-- Walks up to a hotspot (the nearest floor point to it) and faces it.
local function Approach(name)
    if not WalkTo(WalkBoxesPosOnWalkBoxes(AgentGetWorldPos(name), 0)) then return false end
    AgentFacePos("Hero", AgentGetWorldPos(name))
    return true
end

local function Crate()
    busy = true
    if Approach("Crate") then
        local endGesture = DemoActing()
        print("demo: the hero speaks about the crate at frame " .. GetFrameNumber())
        ChorePlayAndWait("demo_crate_line")
        endGesture()
    end
    busy = false
end

-- The text an offered node-based choice shows: its first line, in the game's
-- language, or else its display text.
local function ChoiceText(choice)
    local first = choice["First Line"]
    if first and first ~= "" then return first end
    return choice["Choice Display Text"] or ""
end

-- The node-based dialog with the guide: its choices wait for the player.
local function Guide()
    busy = true
    if Approach("Guide") then
        DlgEnable20System()
        local id = DlgRun("demo_dlgrun", "start")
        while DlgIsRunning(id) and #DlgGetChoices(id) == 0 do Yield() end
        local list = {}
        for _, choice in ipairs(DlgGetChoices(id)) do
            local choiceId = choice["Choice ID"]
            list[#list + 1] = {text = ChoiceText(choice), take = function() DlgSelectChoice(id, choiceId) end}
        end
        if #list > 0 then Offer(list) end
        while DlgIsRunning(id) do Yield() end
        offered = nil
        print("demo: the talk with the guide is over at frame " .. GetFrameNumber())
    end
    busy = false
end

-- The classic dialog with the elder ("demo_talk.dlg"). A game runs one dialog
-- system: the classic one until the node-based one is switched on, which is
-- for good (the opening does so). While the classic system runs, the dialog
-- runs: its choices wait for the player, each shown by its first line. Once
-- it has stood down, its dialogs no longer run, but its lines still play
-- through the game language database: the elder's talk is then played from
-- the same chores its exchanges hold, with the same choices.
local classicChoices = nil

function DemoElderChoices(id)
    local list = {}
    for n = 1, DialogGetNumChoices(id) do
        list[#list + 1] = {text = DialogGetChoiceFirstLine(id, n), take = function() DialogSelectChoice(id, n) end}
    end
    classicChoices = list
end

local function ClassicRun()
    print("demo: the classic dialog runs at frame " .. GetFrameNumber())
    classicChoices = nil
    DialogUISetNewChoiceCallback("DemoElderChoices")
    local id = DialogRun("demo_talk", "talk")
    while DialogIsRunning(id) do
        if classicChoices then
            Offer(classicChoices)
            classicChoices = nil
        end
        Yield()
    end
end

-- The classic dialog's lines, by their ids in the game language database.
local function Line(id) return LanguageGetTextFromID(LanguageGetCurLanguage(), id, true) end

local function ClassicLines()
    print("demo: the classic dialog system has stood down: the elder's lines play at frame " .. GetFrameNumber())
    local leave = {text = Line(5), chore = "demo_dlg_leave"}
    -- The branches: the greeting's offers asking and leaving, the answer's leaving.
    local branch = {enter = "demo_talk_greet", choices = {{text = Line(7), chore = "demo_talk_ask", link = "answer"}, leave}}
    local answer = {enter = "demo_talk_answer", choices = {leave}}
    while branch do
        ChorePlayAndWait(branch.enter)
        local picked = nil
        local list = {}
        for i, c in ipairs(branch.choices) do list[i] = {text = c.text, take = function() picked = c end} end
        Offer(list)
        while not picked do Yield() end
        ChorePlayAndWait(picked.chore)
        branch = picked.link and answer or nil
    end
end

local function Elder()
    busy = true
    if Approach("Elder") then
        if DlgIs20SystemEnabled() then ClassicLines() else ClassicRun() end
        offered = nil
        print("demo: the talk with the elder is over at frame " .. GetFrameNumber())
    end
    busy = false
end

-- A click on an offered choice: the lines stand one under the other at the
-- caption, so the line is the one nearest the cursor's height.
local function ChoiceAtCursor()
    local at = AgentGetScreenPos("Caption")
    if not at or not offered then return nil end
    local lineHeight = 0.06
    local top = at.y - lineHeight * (#offered - 1) / 2
    local n = math.floor((CursorGetPos().y - top) / lineHeight + 1.5)
    return math.max(1, math.min(#offered, n))
end

function DemoOnClick(event)
    MarkPlayer()
    if not DemoPlaying then return end
    if offered then
        local n = ChoiceAtCursor()
        if n then Take(n) end
        return
    end
    if busy then return end
    local agent = CursorGetAgent()
    local name = agent and AgentGetName(agent) or ""
    print("demo: click on " .. (name ~= "" and name or "the floor") .. " at frame " .. GetFrameNumber())
    if name == "Crate" then
        ThreadStart(Crate)
    elseif name == "Guide" then
        ThreadStart(Guide)
    elseif name == "Elder" then
        ThreadStart(Elder)
    else
        local p = FloorPoint()
        if p then ThreadStart(function() WalkTo(p) end) end
    end
end

function DemoOnChoiceKey(event)
    MarkPlayer()
    if DemoPlaying then Take(event.code - 48) end
end

function DemoOnLanguageKey(event)
    MarkPlayer()
    if not DemoPlaying then return end
    LanguageSetDatabase(LanguageGetCurLanguage() == "english" and "german" or "english")
    -- The node-based dialogs' own lines (the choices' texts) follow too.
    LangSetCurLanguage(LanguageGetCurLanguage())
    Title("Language: " .. LanguageGetCurLanguage())
end

function DemoOnSaveKey(event)
    MarkPlayer()
    if not DemoPlaying or busy then return end
    PropertyCreate(GameLogicGet(), "Player Save", "bool", true)
    AgentSetProperty("Title", "Text String", "")
    Yield()
    CacheSaveGameImage()
    local saved = SaveGame(kSave)
    print("demo: the player saved as " .. tostring(saved) .. " at frame " .. GetFrameNumber() .. " with the hero at " ..
          Where(AgentGetWorldPos("Hero")))
    Title(saved and "Game saved" or "The game could not be saved")
end

function DemoOnLoadKey(event)
    MarkPlayer()
    if not DemoPlaying or busy then return end
    if not GetSaveGameImage(kSave) then
        Title("No saved game")
        return
    end
    print("demo: the player loads at frame " .. GetFrameNumber())
    LoadGame(kSave)
end

function DemoOnEscape(event)
    print("demo: Escape at frame " .. GetFrameNumber())
    EngineQuit()
end

-- Whether the game goes on after the opening.
function DemoPlayerStays() return PlayerHere() end

-- The player's turn: from the end of the opening, or from the player's save.
function DemoPlay(fromSave)
    DemoPlaying = true
    DemoPerformance = "over"
    AgentHide("Guide", false)
    AgentHide("Elder", false)
    -- The guide and the elder wear the crate's checker: the hero stays the only blue figure.
    ShaderSwapTexture("Guide", "demo_hero", "demo_crate")
    ShaderSwapTexture("Elder", "demo_hero", "demo_crate")
    LangSetCurLanguage(LanguageGetCurLanguage())
    -- The engine draws the cursor from here on (the window's own pointer
    -- stands aside), so the hotspot look shows where the player points.
    CursorSet("demo_cursor")
    CursorHide(false)
    PropertySet(GetPreferences(), "Enable Subtitles", true)
    SubtitleSetCreateCallback("DemoOnPlaySubtitle")
    SubtitleSetDestroyCallback("DemoOnPlaySubtitleEnd")
    ThreadStart(Hover)
    ThreadStart(ShowSubtitles)
    if fromSave then
        print("demo: the player's save is loaded at frame " .. GetFrameNumber() .. " with the hero at " ..
              Where(AgentGetWorldPos("Hero")))
        local picture = GetSaveGameImage(kSave)
        if picture then ShaderSwapTexture("Crate", "demo_crate", picture) end
        Title("Game loaded")
    else
        print("demo: the player's turn at frame " .. GetFrameNumber())
        Title("Your turn: click to walk")
    end
end

-- A save the player made, rather than the opening's own.
function DemoIsPlayerSave() return PropertyGet(GameLogicGet(), "Player Save") == true end
