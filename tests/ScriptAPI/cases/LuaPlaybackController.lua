-- Playback controllers from the play functions: play state, fades, time,
-- contribution, lookup by name, parents and chores, and waiting for them.
local noTable = "[ScriptError] case:1: Parameter at index 1 is not a valid Q5 object! (no table)"
function Cases()
    -- The scene's first frames pass before the rows (their console lines are not the rows').
    for i = 1, 4 do Yield() end
    c = ChorePlay('demo_wave')
    RunCases("LuaPlaybackController", {
        {call = "ControllerIsPlaying(c), ControllerIsPaused(c)", want = "true, false"},
        {call = "ControllerPause(c) or ControllerIsPaused(c), ControllerIsPlaying(c)", want = "true, true"},
        {call = "ControllerPlay(c) or ControllerIsPaused(c)", want = "false"},
        {call = "ControllerStop(c) or ControllerIsPlaying(c)", want = "false"},
        {call = "ControllerPlay(c) or ControllerIsPlaying(c)", want = "true"},
        {call = "ControllerSetTime(c, 1.5) or ControllerGetTime(c)", want = "1.5"},
        {call = "ControllerSetTimePercent(c, 0.25) or ControllerGetTime(c), ControllerGetLength(c)", want = "0.5, 2"},
        {call = "ControllerSetLength(c, 4) or ControllerSetTimePercent(c, 0.5) or ControllerGetTime(c)", want = "2"},
        {call = "ControllerSetLength(c, 0) or ControllerSetTimePercent(c, 0.5) or ControllerGetTime(c)", want = "0"},
        {call = "ControllerSetLength(c, 2) or ControllerSetVolume(c, 0.5) or ControllerGetContribution(c)", want = "0.5"},
        {call = "ControllerSetContribution(c, 0.25) or ControllerGetContribution(c)", want = "0.25"},
        {call = "ControllerFadeTo(c, 0, 0.75) or ControllerGetContribution(c), ControllerIsPaused(c)", want = "0.75, false"},
        {call = "ControllerFadeTo(c, 0, 0.5, true) or ControllerGetContribution(c), ControllerIsPaused(c)", want = "0.5, true"},
        {call = "ControllerFadeIn(c, 0) or ControllerIsPaused(c), ControllerGetContribution(c)", want = "false, 0.5"},
        {call = "ControllerFadeIn(c, 1) or ControllerGetContribution(c)", want = "0"},
        {call = "ControllerSetTimeScale(c, 2) or ControllerSetPriority(c, 3.7) or ControllerSetScene(c, 'demo') or ControllerSetScene(c, nil)", want = "nil"},
        {call = "ControllerSetLooping(c, true) or ControllerSetTime(c, 3) or ControllerGetTime(c)", want = "1"},
        {call = "ControllerSetLooping(c, 0) or ControllerSetTime(c, 3) or ControllerGetTime(c)", want = "1"},
        {call = "ControllerSetLooping(c) or ControllerSetTime(c, 3) or ControllerGetTime(c)", want = "2"},
        {call = "ControllerSetEndPause(c, true) or ControllerSetVoice(c, true) or ControllerSetLanguage(c, false) or ControllerSetMusic(c) or ControllerSetAmbient(c) or ControllerDisableTimeSync(c) or ControllerDrift(c)", want = "nil"},
        -- A controller started in this frame counts as playing until the frame ends.
        {call = "ControllerKill(c) or ControllerIsPlaying(c)", want = "true"},
        -- Fading out from nothing completes at once.
        {call = "local d = ChorePlay('demo_wave') ControllerSetContribution(d, 0) ControllerFadeOut(d, 1) return ControllerIsPlaying(d)", ["do"] = true, want = "false"},
        -- Names: the newest controller of a name.
        {call = "local a, b = ChorePlay('demo_wave'), ChorePlay('demo_wave') ControllerSetName(a, 'twin') ControllerSetName(b, 'twin') return ControllerFind('twin') == b, ControllerFind('twin') == a", ["do"] = true, want = "true, false"},
        {call = "ControllerFind('nobody'), ControllerFind()", want = "nil, nil"},
        {call = "ControllerGetParent(c) == c, ControllerGetParent(c, true) == c, ControllerGetParent(c, false)", want = "true, true, nil"},
        {call = "ChoreGetLength(ControllerGetChore(c)), ControllerGetChore(PlayAnimation('Hero', 'demo_wave'))", want = "2, nil"},
        -- Without a controller.
        {call = "ControllerGetTime(nil), ControllerGetContribution(nil), ControllerIsPlaying(nil), ControllerIsPaused(nil)", want = "0, 0, false, false"},
        {call = "ControllerGetLength(nil), ControllerGetParent(nil), ControllerGetChore(nil)", want = "nil, nil, nil"},
        {call = "ControllerKill(nil) or ControllerPlay(nil) or ControllerFadeOut(nil, 1)", want = "nil"},
        {call = "ControllerPlay(5)", want = "", log = {noTable}},
        {call = "ControllerIsPlaying('text')", want = "false", log = {noTable}},
        -- Waiting.
        {call = "WaitFrames('demo_wave.chore', function() ControllerWait(ChorePlay('demo_wave')) end)", want = "0", yields = true},
        {call = "WaitFrames('fast', function() local d = ChorePlay('demo_wave') ControllerSetName(d, 'fast') ControllerSetTimeScale(d, 2) ControllerWait(d) end)", want = "0", yields = true},
        -- The killed controller has been collected by now: its table leads nowhere.
        {call = "CountFrames(function() ControllerWait(c) end), CountFrames(function() ControllerWait(nil) end)", want = "0, 0", yields = true,
         log = {"[ScriptError] case:1: Parameter at index 1 is not a valid Q5 object! (no script object)"}},
        -- A controller faded out from nothing completes without ending: its waiter wakes all the same.
        {call = "local d = ChorePlay('demo_wave') woke = false ThreadStart(function() ControllerWait(d) woke = true end) ControllerSetContribution(d, 0) ControllerFadeOut(d, 1) return woke", ["do"] = true, want = "true"},
        {call = "local d = ChorePlay('demo_wave') woke = false ThreadStart(function() ControllerWait(d) woke = true end) ControllerKill(d) return woke", ["do"] = true, want = "true"},
        -- Lua cannot suspend a thread inside pcall: the wait is refused by name and nothing sleeps.
        {call = "local d = ChorePlay('demo_wave') ThreadStart(function() r = {pcall(ControllerWait, d)} r[3] = ThreadIsSleeping(GetCurrentThread()) end) return r[1], r[2], r[3]", ["do"] = true,
         want = "false, 'ControllerWait: a script thread cannot wait inside pcall or a metamethod (Lua cannot suspend it there)', false"},
        -- Killed in the frame it started: still "playing", but over; the wait returns at once.
        {call = "local d = ChorePlay('demo_wave') ControllerKill(d) woke = false ThreadStart(function() ControllerWait(d) woke = true end) return woke, ControllerIsPlaying(d)", ["do"] = true, want = "true, true"},
    })
end
