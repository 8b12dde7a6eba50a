-- Files, save games, rules and game logic as scripts see them, in the open
-- demo scene: names, lookups confined to the game's folders, saves in the
-- user folder with their incremental names, runtime sets and the game-logic set.
local NoRule = "[ScriptError] case:1: Parameter at index 1 is not a valid Q5 object! (no table)"
function Cases()
    RunCases("LuaSaveLoad", {
        -- Names.
        {call = "FileGetFileName('a/b\\\\c.txt'), FileGetFileName('plain')", want = "'c.txt', 'plain'"},
        {call = "FileSetExtention('dir.v2/name', 'save'), FileSetExtention('a.b.lua', 'lenc')", want = "'dir.v2/name.save', 'a.b.lenc'"},
        {call = "FileStripExtention('a.b.lua'), FileStripExtention('none')", want = "'a.b', 'none'"},
        {call = "FileCompleteName('nothing-here.txt')", want = "'nothing-here.txt'"},
        -- Lookups: the path is ignored; a script counts when only its enciphered form is there.
        {call = "FileExists('demo.scene'), FileExists('any/where/demo.scene'), FileExists('gone.scene')", want = "true, true, false"},
        {["do"] = true, call = "FileCopy('demo.scene', 'ciphered.lenc')"},
        {call = "FileExists('ciphered.lua'), FileExists('ciphered.LUA'), FileExists('ciphered.txt')", want = "true, true, false"},
        {["do"] = true, call = "FileDelete('ciphered.lenc')"},
        {call = "FileExists('ciphered.lua')", want = "false"},
        {call = "FileFindFirst('demo.sc*', '') ~= nil, FileFindFirst('*.nothing', '')", want = "true, nil"},
        {call = "FileFindFirst('../*', '')", want = "nil", log = {'[ScriptError] FileFindFirst: mask "../*" names a folder'}},
        {["do"] = true, call = "FileDelete('../escape.txt')",
         log = {'[ScriptError] FileDelete: resource name "../escape.txt" is outside the game\'s folders'}},
        {["do"] = true, call = "FileCopy('demo.scene', '/tmp/escape.scene')",
         log = {'[ScriptError] FileCopy: resource name "/tmp/escape.scene" is outside the game\'s folders'}},
        {call = "FileGetUserDirectory() ~= '', FileGetHomeDirectory() ~= ''", want = "true, true"},
        {["do"] = true, call = "FileSetCWD('/no/such/folder')", log = {'[ScriptAPI] Unable to set current working directory to /no/such/folder'}},
        {call = "FileSetCWD(FileGetUserDirectory()) or FileGetWorkingDirectory() == FileGetUserDirectory()", want = "true"},
        {call = "FileSetCWD(FileGetHomeDirectory():sub(1, -2)) or FileGetWorkingDirectory() == FileGetHomeDirectory()", want = "true"},
        {call = "FileIsLastErrorCorruptSaveFile(), FileClearLastErrorCorruptSaveFile()", want = "false"},
        {["do"] = true, call = "FileMakeReadOnly('../x')", log = {'[ScriptError] FileMakeReadOnly: resource name "../x" is outside the game\'s folders'}},
        -- Saves: in the user folder, under the file-name part, extension "save".
        {call = "SaveGame('sub/First.txt'), FileExists('First.save')", want = "'First.save', true", log = {"*"}},
        {call = "SaveGame(''), SaveGame()", want = "nil, nil"},
        {call = "SaveGameIncremental('Chapter')", want = "'Chapter - 01.save'", log = {"*"}},
        {call = "SaveGameIncremental('Chapter - 01.save')", want = "'Chapter - 02.save'", log = {"*"}},
        {call = "SaveGameIncremental('Old Chapter')", want = "'Old Chapter - 01.save'", log = {"*"}},
        {call = "SaveGameIncremental('Chapter')", want = "'Chapter - 03.save'", log = {"*"}},
        {call = "SaveGameIncremental('')", want = "''"},
        {call = "SaveLoadHasAvailableSpace(1, 2), SaveLoadCreateBanner(), SaveLoadGetSystemWriteOpUnderwayMessage()", want = "true, false, ''"},
        {call = "SaveLoadSetSaveDisplayName(1, 'two')", want = "1, 'two'"},
        {["do"] = true, call = "SaveLoadPreSave() SaveLoadPostSave()"},
        {call = "GetSaveGameImage('First'), GetSaveGameImage('nothing')", want = "nil, nil"},
        -- Runtime sets.
        {call = "SaveLoadGetRuntimeProperties('mine') ~= nil, SaveLoadGetRuntimeProperties('mine') == SaveLoadGetRuntimeProperties('mine')", want = "true, true"},
        {call = "SaveLoadClearRuntimeProperties() or SaveLoadGetRuntimeProperties('mine') ~= nil", want = "true"},
        {call = "SaveLoadGetRuntimeProperties('')", want = "nil"},
        -- Rules: anything but a rule passes and does nothing; missing rule sets do nothing.
        {call = "RuleTestCondition(nil), RuleTestCondition('text')", want = "true, true", log = {NoRule}},
        {["do"] = true, call = "RuleExecute({}) RulePerformActions(3)", log = {NoRule}},
        {["do"] = true, call = "RulesEdit('x') RulesAddAgentSelectionFilter('a', 'b')"},
        -- The game-logic set.
        {call = "GameLogicGet() ~= nil", want = "true"},
        {call = "GameLogicClear() or GameLogicGet() ~= nil", want = "true"},
        {call = "GameLogicSetAgent('Crate') or GameLogicGet() == AgentGetProperties('Crate')", want = "true"},
        {call = "GameLogicSetAgent('Nobody') or GameLogicGet() == AgentGetProperties('Crate')", want = "true"},
        {call = "GameLogicSetChangedCallback('OnChange')", want = ""},
        -- A load only records the name: it happens at the next frame.
        {["do"] = true, call = "LoadGame('') NewGame('')"},
    })
end
