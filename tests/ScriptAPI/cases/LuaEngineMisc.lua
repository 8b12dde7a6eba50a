-- Engine, debug and miscellaneous functions: counters and timers, random
-- numbers, the time scale, identity texts, printing on the two channels,
-- script text run and scheduled, text files, script enumerations, type names.
function Twice(x) return x, x * 2 end
function Cases()
    RunCases("LuaEngineMisc", {
        {call = "EngineGetFrameNumber() == GetFrameNumber(), GetFrameNumber() > 0", want = "true, true"},
        {call = "type(GetFrameTime()), GetTotalTime() > 0, type(GetAverageFrameTime())", want = "'number', true, 'number'"},
        {["do"] = true, call = "local a = GetFrameNumber() Yield() Yield() return GetFrameNumber() > a", want = "true", yields = true, log = {"*"}},
        -- Timers: reset returns its arguments; an immediate second read is near zero.
        {call = "PerfReset(1, 'x')", want = "1, 'x'"},
        {call = "PerfElapsed() >= 0, PerfElapsedAndReset() >= 0, PerfElapsedAndReset() < 0.01", want = "true, true, true"},
        -- Random numbers stay in their bounds; equal bounds give the bound.
        {call = "RandomInt(3, 3), RandomInt(-2.9, -2.1)", want = "3, -2"},
        {["do"] = true, call = "for i = 1, 200 do local r = RandomInt(1, 4) if r < 1 or r > 4 or r % 1 ~= 0 then return r end end return 'ok'", want = "'ok'"},
        {["do"] = true, call = "for i = 1, 200 do local r = RandomFloat(2, 3) if r < 2 or r >= 3 then return r end end return 'ok'", want = "'ok'"},
        {call = "RandomFloat(5, 5)", want = "5"},
        -- The time scale is clamped to 0..10 (a frame is 1/60 s).
        {["do"] = true, call = "SetTimeScale(3) Yield() Yield() local a = GetFrameTime() SetTimeScale(0.5) Yield() Yield() local b = GetFrameTime() SetTimeScale(1) Yield() Yield() return a > 2 * b",
         want = "true", yields = true, log = {"*"}},
        {call = "GetHeapSizeMB() >= 0", want = "true"},
        {call = "EngineFlushCache(4), GarbageCollect(5), SetDoPostUpdateScriptCall(false)", want = "4, 5",
         log = {"Forcing full Lua garbage collection..."}},
        {call = "IsRunningFromCommandLine()", want = "false"},
        -- Identity texts: the friendly name falls back to the game name.
        {call = "GameSetName('Demo Game') or GameGetName(), GameGetFriendlyName()", want = "'Demo Game', 'Demo Game'"},
        {call = "GameSetFriendlyName('The Demo') or GameGetFriendlyName(), GameGetName()", want = "'The Demo', 'Demo Game'"},
        {call = "GameSetName(string.rep('n', 2000)) or #GameGetName()", want = "511"},
        {call = "GameSetSaveDataGameName(string.rep('s', 500)), GameSetSaveDataComment(string.rep('c', 500)), GameSetPermitsManualSaves(true)", want = "nil, nil"},
        {call = "GetProjectName()", want = "''"},
        {call = "GetPreferences() == Load('prefs.prop'), PropertyGet(GetPreferences(), 'Volume Music')", want = "true, 0.6"},
        {call = "UpdateUsagePrefs(1) , PropertyGet(GetPreferences(), 'Usage Session Execution Time') > 0", want = "1, true"},
        -- Note categories: a name taken in any case only warns.
        {call = "NoteAddCategory('Bugs', {r = 1, g = 0, b = 0}), NoteAddCategory('BUGS', {r = 0, g = 1, b = 0})", want = "nil",
         log = {'Warning, Note Category with name "BUGS" already exists'}},
        -- Printing: level and channel.
        {call = "Print('plain')", want = "", log = {"[ScriptOutput] plain"}},
        {call = "Print('error text', 2, true)", want = "", log = {"[ScriptError] error text"}},
        {call = "Print(12.5, 2)", want = "", log = {"[ScriptOutput] 12.5"}},
        {call = "Print({}), Print(nil)", want = "nil"},
        {call = "Print('BREAK')", want = "", log = {"[ScriptError] USER BREAK", "[ScriptOutput] BREAK"}},
        -- Script text: results as texts, a failure to compile as "FAILED".
        {call = "DoString('return Twice(21)')", want = "'21', '42'"},
        {call = "DoString('return nil, true')", want = "'nil', 'true'"},
        {call = "DoString('return (')", want = "'FAILED'", log = {'[ScriptOutput] Command "return (" failed to compile.'}},
        {call = "ScriptManagerGetCurrentScriptName(7) ~= nil", want = "true"},
        {["do"] = true, call = "ScriptManagerSetCurrentScriptName('saved.lua') return ScriptManagerGetCurrentScriptName(1, 2)", want = "1, 2, 'saved.lua'"},
        {call = "LoadScript('/etc/passwd'), LoadScript('../outside.lua')", want = "nil",
         log = {'[ScriptError] LoadScript: resource name "/etc/passwd" is outside the game\'s folders',
                '[ScriptError] LoadScript: resource name "../outside.lua" is outside the game\'s folders'}},
        -- Text files: trailing line ends go, missing and empty files give "".
        {call = "GetTextFileContents('notes.txt'), GetTextFileContents('empty.txt'), GetTextFileContents('nowhere.txt')", want = "'first\nsecond', '', ''"},
        {call = "GetTextFileContents('zero.txt')", want = "'before'"},
        {call = "GetTextFileContents('../notes.txt')", want = "''",
         log = {'[ScriptError] GetTextFileContents: resource name "../notes.txt" is outside the game\'s folders'}},
        -- Script enumerations: the first list of a name stays.
        {call = "ScriptEnumSetValues('Mood', 'happy', 'sad') or ScriptEnumSetValues('Mood', 'other')", want = "nil"},
        {call = "PropertyCreate('prefs', 'Mood Key', 'ScriptEnum:Mood', 'sad') or PropertyGet('prefs', 'Mood Key')", want = "'sad'"},
        -- Objects and type names.
        {call = "IsScriptObject(AgentFind('Crate')), IsScriptObject({}), IsScriptObject(5)", want = "true, false, false"},
        {call = "ValidateQ5Object(AgentFind('Crate')), ValidateQ5Object({})", want = "true, false",
         log = {"[ScriptError] case:1: Parameter at index 1 is not a valid Q5 object! (no script object)"}},
        {call = "SymbolToString(PropertyGetKeyType('prefs', 'Volume Music')), Execute('a', 'b')", want = "'', -1"},
        {call = "TypeName(nil), TypeName(true), TypeName(1), TypeName('s'), TypeName({}), TypeName(print), TypeName(coroutine.create(function() end))",
         want = "'nil', 'boolean', 'number', 'string', 'table', 'function', 'thread'"},
        {call = "TypeName(AgentFind('Crate')), TypeName(Load('demo_crate.d3dmesh')), TypeName(GetCurrentThread())",
         want = "'Agent', 'Handle<D3DMesh>', 'ExecutingThread'"},
        {call = "TypeName(PropertyGetKeyType('prefs', 'Volume Music')), TypeName(GetPreferences())", want = "'Symbol', 'Handle<PropertySet>'"},
        -- Debug hooks do nothing; two hand their arguments back.
        {["do"] = true, call = "Trace('x', true) DisableStats(true) ConsoleSetVerbosity(2) return BreakIntoDebugger(1, 2)", want = "1, 2"},
        {call = "ValidateMemory(3, 4)", want = "3, 4"},
        {call = "TrackQ5Object({})", want = "", log = {"[ScriptError] case:1: Parameter at index 1 is not a valid Q5 object! (no script object)"}},
        {call = "EngineAddOnAgentSetupCallback(function(a) Print('set up ' .. AgentGetName(a)) end) or AgentGetName(AgentCreate('Late', 'demo_prop_class'))",
         want = "'Late'", log = {'SetupAgent: Setting up "Late"', "[ScriptOutput] set up Late"}},
    })
end
