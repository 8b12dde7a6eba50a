-- Chores and animations on the demo's skinned figure "Hero": lengths, agents,
-- playing (once, looping, waited for), edits of the loaded chore, and new
-- animation files. A waiting thread resumes in the frame whose script step
-- first sees its controller at the end: the end callbacks fire in that frame.
local outside = function(name, f) return '[ScriptError] ' .. f .. ': resource name "' .. name .. '" is outside the game\'s folders' end
function Cases()
    -- The scene's first frames pass before the rows (their console lines are not the rows').
    for i = 1, 4 do Yield() end
    RunCases("LuaChore", {
        {call = "ChoreGetLength('demo_wave'), ChoreGetLength('demo_wave.txt'), ChoreGetLength('nothing')", want = "2, 2, 0"},
        {call = "ChoreGetAgents('demo_wave')[0], ChoreGetAgents('demo_wave')[1], ChoreGetAgents('nothing')", want = "'Hero', nil, nil"},
        {call = "ChorePlay('nothing'), ChorePlay()", want = "nil, nil", log = {"[ScriptError] case:1: Parameter at index 1 is not a valid Q5 object! (no table)"}},
        {call = "ControllerGetLength(ChorePlay('demo_wave')), ControllerIsPlaying(ChorePlay('demo_wave', 5.9))", want = "2, true"},
        {call = "ChoreGetLength(ControllerGetChore(ChorePlay('demo_wave', 1, 'Hero', 'Crate', 'Odd')))", want = "2",
         log = {'[Animation] Remapping chore agent "Hero" to world agent "Crate"'}},
        -- A playing chore is in use: a revert would free it under its instance.
        {call = "local c = ChorePlay('demo_wave') return Revert('demo_wave.chore'), ControllerIsPlaying(c), Revert('demo_line.chore')",
         ["do"] = true, want = "false, true, true", log = {'[ScriptAPI] Revert: "demo_wave.chore" is in use; it is not reloaded'}},
        -- A chore's controller stops at its end: the time clamps instead of wrapping.
        {call = "local c = ChorePlay('demo_wave') ControllerSetTime(c, 5) return ControllerGetTime(c)", ["do"] = true, want = "2"},
        {call = "ChoreSetLength('demo_wave', 3), ChoreGetLength('demo_wave')", want = "true, 3"},
        {call = "ChoreSetLength('demo_wave', -1), ChoreGetLength('demo_wave')", want = "true, 2"},
        {call = "ChoreSetLength('nothing', 3), ChoreRemoveAgent('nothing', 'Hero'), ChoreRemoveAgent('demo_wave', 'Nobody')", want = "false, false, false"},
        {call = "ChoreSetAgentRemap('Hero', 'Crate') or ChoreSetAgentRemap('odd')", want = "nil"},
        {call = "ChoreSetAttachmentAgent('nothing', 'Hero', 'Crate', '') or ChoreSetAttachmentRotation('demo_wave', 'Nobody', 0, 90, 0)", want = "nil"},
        {call = "ChoreResourceRemoveAnimatedValue('demo_wave', 7, 'time') or ChoreAgentEnableRandomSFX('demo_wave', 'Nobody')", want = "nil"},
        {call = "ChoreForceLookAtConstraint('Hero', 'demo_wave.chore', 'top', 0) or ChoreForceLookAtConstraint('Nobody', 'x', 'y', 1)", want = "nil"},
        -- Animations.
        {call = "AnimationGetLength('demo_wave'), AnimationGetLength('nothing'), AnimationGetName('nothing')", want = "2, 0, nil"},
        {call = "AnimationGetName('demo_wave') == AnimationGetName('demo_wave.anm'), type(AnimationGetName('demo_wave'))", want = "false, 'table'"},
        {call = "ControllerGetLength(PlayAnimation('Hero', 'demo_wave')), PlayAnimation('Nobody', 'demo_wave'), PlayAnimation('Hero', 'nothing')", want = "2, nil, nil"},
        {call = "local c = PlayAnimationLooping('Hero', 'demo_wave') ControllerSetTime(c, 5) local t = ControllerGetTime(c) ControllerKill(c) return t", ["do"] = true, want = "1"},
        {call = "local c = PlayAnimation('Hero', 'demo_wave', 3, true) ControllerSetTime(c, 5) local t = ControllerGetTime(c) ControllerKill(c) return t", ["do"] = true, want = "1"},
        {call = "local c = PlayAnimation('Hero', 'demo_wave', 3) ControllerSetTime(c, 5) return ControllerGetTime(c)", ["do"] = true, want = "2"},
        {call = "AnimationCreate('walk'), AnimationCreate('walk.txt')", want = "true, false", log = {"*"}},
        {call = "AnimationGetLength('walk'), AnimationClear('walk'), AnimationClear('nothing')", want = "0, true, false"},
        {call = "AnimationCreate('../walk'), AnimationCreate('/tmp/walk'), AnimationCreate()", want = "false, false, false",
         log = {outside("../walk", "AnimationCreate"), outside("/tmp/walk", "AnimationCreate")}},
        -- Waiting: the thread resumes when the chore or animation ends, and at once when nothing started.
        {call = "WaitFrames('demo_wave.chore', function() ChorePlayAndWait('demo_wave') end)", want = "0", yields = true},
        {call = "WaitFrames('demo_wave.chore', function() ChorePlayAndWait('demo_wave', 3, 'Hero', 'Crate') end)", want = "0", yields = true,
         log = {'[Animation] Remapping chore agent "Hero" to world agent "Crate"'}},
        {call = "WaitFrames('demo_wave.anm', function() PlayAnimationAndWait('Hero', 'demo_wave', 7, true) end)", want = "0", yields = true},
        {call = "CountFrames(function() ChorePlayAndWait('nothing') end), select('#', ChorePlayAndWait('nothing'))", want = "0, 0", yields = true},
        {call = "CountFrames(function() PlayAnimationAndWait('Nobody', 'demo_wave') end), PlayAnimationAndWait('Hero', 'nothing')", want = "0, nil", yields = true},
    })
end
