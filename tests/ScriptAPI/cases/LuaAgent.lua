-- Agents: lookup and naming, creation with 2 to 8 arguments, duplication,
-- destruction (at the next scene update), restoring, hiding, and the
-- attachment hierarchy.
function Cases()
    RunCases("LuaAgent", {
        {call = "AgentGetName(AgentFind('Crate'))", want = "'Crate'"},
        {call = "AgentFind('Nobody')", want = "nil", log = {'[ScriptError] Unable to find an agent named "Nobody"'}},
        {call = "AgentFind(AgentFind('Crate'))", want = "nil", log = {"[ScriptAPI] Warning, AgentFind called with a null agent name"}},
        {call = "AgentFind()", want = "nil", log = {"[ScriptAPI] Warning, AgentFind called with a null agent name"}},
        {call = "AgentExists('Crate')", want = "true"},
        {call = "AgentExists('Nobody')", want = "false"},
        {call = "AgentExists(AgentFind('Crate'))", want = "false", log = {"[ScriptError] AgentExists: No agent name specified!"}},
        {call = "AgentIsValid('Crate')", want = "true"},
        {call = "AgentIsValid('Nobody')", want = "nil"},
        {call = "AgentGetName(AgentFind('Lamp'))", want = "'Lamp'"},
        {call = "AgentIsReferenced('Crate')", want = "false"},
        {call = "AgentIsReferenced('Nobody')", want = "nil"},
        {call = "SceneFind('demo') == AgentGetScene('Crate')", want = "true"},
        {call = "AgentGetScene('Nobody')", want = "nil"},
        -- Creation: two arguments put the agent at the origin of the bottom scene.
        {call = "AgentGetName(AgentCreate('A2', 'demo_prop_class'))", want = "'A2'", log = {SetupLine("A2")}},
        {call = "AgentGetWorldPos('A2'), AgentGetRot('A2'), AgentIsHidden('A2')", want = "(0, 0, 0), (0, 0, 0), false"},
        {call = "AgentCreate('A3', 'demo_prop_class', {x=1, y=2, z=3}) and AgentGetPos('A3')", want = "(1, 2, 3)", log = {SetupLine("A3")}},
        -- A position in text form is not read: only tables are.
        {call = "AgentCreate('A3t', 'demo_prop_class', '1 2 3') and AgentGetPos('A3t')", want = "(0, 0, 0)", log = {SetupLine("A3t")}},
        {call = "AgentCreate('A4', 'demo_prop_class', {x=1}, {x=0, y=90, z=0}) and AgentGetRot('A4')", near = {0, 90, 0}, log = {SetupLine("A4")}},
        {call = "AgentCreate('A5', 'demo_prop_class', {x=1}, {}, 'demo') and AgentGetScene('A5') == SceneFind('demo')", want = "true", log = {SetupLine("A5")}},
        {call = "AgentCreate('A6', 'demo_prop_class', {x=1}, {}, 'demo', true) and AgentIsHidden('A6')", want = "true", log = {SetupLine("A6")}},
        -- Hidden is recorded as the start visibility: restoring visibility keeps it hidden.
        {call = "AgentHide('A6', false) or AgentRestore('A6', 2) or AgentIsHidden('A6')", want = "true"},
        {call = "AgentCreate('A7', 'demo_prop_class', {x=1}, {}, 'demo', false, false) and AgentIsHidden('A7')", want = "false", log = {SetupLine("A7")}},
        -- With eight arguments none of the optional ones is read.
        {call = "AgentCreate('A8', 'demo_prop_class', {x=1}, {y=90}, 'demo', true, false, 1) and AgentGetPos('A8'), AgentIsHidden('A8')",
         want = "(0, 0, 0), false", log = {SetupLine("A8")}},
        {call = "AgentCreate('A9', 'no_such_class')", want = "nil", log = {'[ScriptError] Unable to create agent "A9"'}},
        {call = "AgentCreate('A9', nil)", want = "nil", log = {'[ScriptError] Unable to create agent "A9"'}},
        -- Resource names stay inside the game's folders.
        {call = "AgentCreate('A9', '/etc/passwd')", want = "nil",
         log = {'[ScriptError] AgentCreate: resource name "/etc/passwd" is outside the game\'s folders',
                '[ScriptError] Unable to create agent "A9"'}},
        {call = "AgentCreate('A9', '../demo_prop_class')", want = "nil",
         log = {'[ScriptError] AgentCreate: resource name "../demo_prop_class" is outside the game\'s folders',
                '[ScriptError] Unable to create agent "A9"'}},
        {call = "AgentCreate('A9', 'a\\\\..\\\\demo_prop_class')", want = "nil",
         log = {'[ScriptError] AgentCreate: resource name "a\\..\\demo_prop_class" is outside the game\'s folders',
                '[ScriptError] Unable to create agent "A9"'}},
        -- A name in use is refused by the scene.
        {call = "AgentCreate('A2', 'demo_prop_class', {x=7}) or AgentGetPos('A2')", want = "(0, 0, 0)",
         log = {'[ScriptAPI] An agent named "A2" already exists!', '[ScriptError] Unable to create agent "A2"'}},
        {call = "AgentDuplicate('A2', 'A3')", want = "nil",
         log = {'[ScriptAPI] An agent named "A2" already exists!', '[ScriptError] Unable to create agent "A2"'}},
        -- Duplicates stand where the source stands, with its class properties only.
        {call = "AgentSetPos('A3', {x=4, y=5, z=6}) or AgentDuplicate('D3', 'A3') and AgentGetWorldPos('D3')", want = "(4, 5, 6)", log = {SetupLine("D3")}},
        {call = "AgentDuplicate('D4', 'Nobody')", want = "nil", log = {'[ScriptError] Unable to create agent "D4"'}},
        -- Renaming.
        {call = "AgentSetName('D3', 'D3b') or AgentExists('D3'), AgentExists('D3b')", want = "false, true"},
        {call = "AgentSetName('Nobody', 'x')", want = "", log = {"*"}},
        -- Destruction happens at the next scene update.
        {call = "AgentDestroy('A8') or AgentExists('A8')", want = "true"},
        {["do"] = true, yields = true, call = "Yield() Yield()", log = {"*"}},
        {call = "AgentExists('A8')", want = "false"},
        -- Destroy callbacks hear of the agent when it is freed.
        {call = "(function() gone = nil AgentAddOnDestroyCallback('A7', function(a) gone = 'heard' end) AgentDestroy('A7') end)()", want = ""},
        {["do"] = true, yields = true, call = "Yield() Yield()", log = {"*"}},
        {call = "gone", want = "'heard'"},
        {call = "AgentAddOnDestroyCallback('A3', 5)", want = "", log = {"[ScriptError] Invalid Function"}},
        -- Restoring: 0 is clamped to 1 (position and so on), 3 to 2 (visibility).
        {call = "AgentSetPos('A3', {x=9}) or AgentHide('A3', true) or AgentRestore('A3', 0) or AgentGetPos('A3'), AgentIsHidden('A3')",
         want = "(1, 2, 3), true"},
        {call = "AgentSetPos('A3', {x=9}) or AgentRestore('A3', 3) or AgentGetPos('A3'), AgentIsHidden('A3')", want = "(9, 0, 0), false"},
        {call = "AgentRestore('A3') or AgentGetPos('A3')", want = "(1, 2, 3)"},
        -- Hiding with and without the attached agents.
        {call = "AgentAttach('A4', 'A3') or AgentHide('A3', true) or AgentIsHidden('A4')", want = "false"},
        {call = "AgentHide('A3', true, true) or AgentIsHidden('A4')", want = "true"},
        {call = "AgentHide('A3', false, true) or AgentIsHidden('A4')", want = "false"},
        {call = "AgentIsHidden('Nobody')", want = "nil"},
        -- Selectability is a key of the runtime properties.
        {call = "AgentSetSelectable('A3', false)", want = "", log = {"*"}},
        -- Hierarchy: attaching keeps the world position unless asked not to.
        {call = "AgentGetWorldPos('A4')", want = "(1, 0, 0)"},
        {call = "AgentGetPos('A4')", want = "(0, -2, -3)"},
        {call = "AgentGetName(AgentGetParent('A4')), AgentGetParent('A3')", want = "'A3', nil"},
        {call = "AgentHasChild('A3'), AgentHasChild('A4'), AgentHasChild('Nobody')", want = "true, false, nil"},
        {call = "AgentGetName(AgentGetChild('A3')), AgentGetChild('A4')", want = "'A4', nil"},
        {call = "AgentAttach('A2', 'A4', false) or AgentGetWorldPos('A2')", want = "(1, 0, 0)"},
        {call = "AgentIsAncestor('A2', 'A3'), AgentIsAncestor('A3', 'A2'), AgentIsAncestor('A2', 'Nobody')", want = "true, false, nil"},
        -- Attachments: agents attached directly, not those attached to them.
        {call = "(function() local t = AgentGetAttachments('A3') return #t, AgentGetName(t[1]) end)()", want = "1, 'A4'"},
        {call = "AgentGetAttachments('Nobody')", want = "nil"},
        {call = "(function() AgentAttach('A5', 'A3') local t = AgentGetChildren('A3') local n = {} for i, a in ipairs(t) do n[i] = AgentGetName(a) end table.sort(n) return table.concat(n, ' ') end)()",
         want = "'A4 A5'"},
        {call = "AgentGetChildren('A2')", want = "nil"},
        {call = "AgentGetParentNode('A4') ~= nil", want = "true"},
        {call = "AgentGetParentNode('A3')", want = "nil"},
        {call = "AgentDetach('A4') or AgentGetParent('A4'), AgentGetWorldPos('A4')", want = "nil, (1, 0, 0)"},
        {call = "AgentDetach('A2', false) or AgentGetWorldPos('A2')", want = "(0, 0, 0)"},
        {call = "AgentAttachToNode('A4', 'A3', '') or AgentGetName(AgentGetParent('A4'))", want = "'A3'"},
        -- No skeletons in the demo: no joints to find.
        {call = "AgentHasNode('A3', 'hand'), AgentHasNode('A3', ''), AgentHasNode('Nobody', 'hand')", want = "false, false, false"},
        {call = "AgentInsert('A2', 'Crate')", want = ""},
        {call = "AgentPreLoad('Crate') or AgentPreLoad('Lamp') or AgentPreLoad('Nobody')", want = "nil"},
    })
end
