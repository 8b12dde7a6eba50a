-- Scenes: queries of the open demo scene, its agents' entries, new scene
-- files (kept inside the game's folders), and the deferred add and remove.
function Names(t)
    local n = {}
    for i, a in ipairs(t) do n[i] = AgentGetName(a) end
    table.sort(n)
    return table.concat(n, " ")
end
local NoTable = "[ScriptError] case:1: Parameter at index 1 is not a valid Q5 object! (no table)"
function Cases()
    RunCases("LuaScene", {
        {call = "SceneIsActive('demo'), SceneIsActive('Nowhere'), SceneIsActive()", want = "true, false, false",
         log = {'[ObjectModel] MetaStream::Open: Could not open "Nowhere.scene"', '[Cache] Load: Unable to load "Nowhere.scene"', NoTable}},
        {call = "SceneFind('demo') ~= nil, SceneFind('demo') == SceneFind('demo.scene')", want = "true, true"},
        {call = "SceneFind(nil)", want = "nil"},
        {call = "SceneFind('Crate') == nil, SceneFind(AgentFind('Crate')) == SceneFind('demo')", want = "true, true",
         log = {'[ObjectModel] MetaStream::Open: Could not open "Crate.scene"', '[Cache] Load: Unable to load "Crate.scene"'}},
        {call = "SceneIsHidden('demo'), SceneIsHidden(nil)", want = "false, nil"},
        {call = "SceneGetBottomScene() == SceneFind('demo')", want = "true"},
        {call = "SceneGetActiveSceneNames(true)", want = "['Demo']"},
        {call = "SceneGetActiveSceneNames()", want = "['Demo']"},
        {call = "SceneHide('demo', true) or SceneIsHidden('demo'), SceneGetActiveSceneNames(), SceneGetBottomScene()", want = "true, [''], nil"},
        {call = "SceneHide('demo', false) or SceneIsHidden('demo')", want = "false"},
        {call = "AgentGetName(SceneGetCamera('demo')), SceneGetCamera(nil)", want = "'Camera', nil"},
        {call = "AgentGetName(SceneGetSceneAgent('demo'))", want = "'Demo'"},
        {call = "Names(SceneGetAgents('demo'))", want = "'Camera Caption Crate Demo Elder Guide Hero Lamp Title'"},
        {call = "#SceneGetAgents('Nowhere'), #SceneGetAgents()", want = "0, 0",
         log = {NoTable}},
        {call = "table.concat(SceneGetAgentNames('demo'), ' ')", want = "'Camera Caption Crate Demo Elder Guide Hero Lamp Title'"},
        {call = "select('#', SceneGetAgentNames('Nowhere'))", want = "0"},
        {call = "#SceneGetSelectableAgents('demo'), #SceneGetSelectableAgentsInCamera('demo', 'Camera'), #SceneGetSelectableAgentsInCamera('demo', 'Crate')",
         want = "3, 1, 0"},
        {call = "SceneGetAgentSceneProps('demo', 'Crate') ~= nil, SceneGetAgentSceneProps('demo', 'Nobody')", want = "true, nil"},
        {call = "SceneGetAgentSceneProps('demo', AgentFind('Crate')) == SceneGetAgentSceneProps('demo', 'Crate')", want = "true"},
        {call = "SceneGetAgentScenePropNames('demo', 'Crate')", want = "'demo_crate_class.prop'"},
        {call = "SceneGetAgentScenePropNames('demo', 'Nobody')", want = "nil"},
        {call = "SceneGetReferencedScene('demo'), SceneGetReferencedScene('demo', 0), SceneGetReferencedScene(nil)", want = "nil, nil, nil"},
        -- Entries: start values, capture and restore.
        {call = "SceneAddAgent('demo', 'Extra', 'demo_prop_class') or table.concat(SceneGetAgentNames('demo'), ' ')",
         want = "'Camera Caption Crate Demo Elder Extra Guide Hero Lamp Title'"},
        {call = "AgentExists('Extra')", want = "false"},
        {call = "SceneSetAgentStartPosition('demo', 'Crate', 1, 2, 3) or AgentRestore('Crate', 1) or AgentGetPos('Crate')", want = "(1, 2, 3)"},
        {call = "SceneSetAgentStartQuaternion('demo', 'Crate', 0, 0.70710678, 0, 0.70710678) or AgentRestore('Crate', 1) or AgentGetRot('Crate')",
         near = {0, 90, 0}},
        {call = "SceneSetAgentStartPosition('demo', 'Nobody', 1, 2, 3)", want = ""},
        {call = "AgentSetPos('Crate', {x=5}) or SceneCaptureAgentInfo('demo', 'Crate', 3) or AgentSetPos('Crate', {}) or AgentRestore('Crate') or AgentGetPos('Crate')",
         want = "(5, 0, 0)"},
        {call = "AgentHide('Crate', true) or SceneCaptureAgentInfo('demo', 'Crate', 1) or SceneRestoreAllAgents('demo') or AgentIsHidden('Crate')", want = "false"},
        {call = "AgentHide('Crate', true) or SceneCaptureAgentInfo('demo', 'Crate', 2) or AgentHide('Crate', false) or SceneRestoreAllAgents('demo') or AgentIsHidden('Crate')",
         want = "true"},
        {call = "AgentHide('Crate', false) or SceneCaptureAgentInfo('demo', 'Crate') or SceneSetRenderPriority('demo', 7.9)", want = "nil"},
        {call = "(function() local p = AgentGetName(SceneGetSceneAgent('demo')) return p end)()", want = "'Demo'"},
        {call = "SceneAddOnCameraChangeCallback('demo', 'OnCam')", want = ""},
        -- Walk boxes that do not load leave the scene's key alone (its class's walk boxes);
        -- ones that load are set on the scene agent itself.
        {call = "SceneSetWalkBoxes('demo', 'none') or PropertyIsLocal(AgentGetProperties('Demo'), 'Walk Boxes')", want = "false"},
        {call = "SceneSetWalkBoxes('demo', 'demo') or PropertyIsLocal(AgentGetProperties('Demo'), 'Walk Boxes')", want = "true"},
        -- New scene files: written, loadable, and never outside the game's folders.
        {call = "SceneCreate('made.scene')", want = "true", log = {'[FileSystem] Created "made.scene".'}},
        {call = "table.concat(SceneGetAgentNames('made'), ' ')", want = "'made.scene'"},
        {call = "SceneCreate('hidden.scene', 'demo_scene_class', true)", want = "true", log = {'[FileSystem] Created "hidden.scene".'}},
        {call = "SceneCreate('bad.scene', 'no_such_set')", want = "false",
         log = {"[ScriptError] Unable to find scene agent properties; failed to create bad.scene."}},
        {call = "SceneCreate('/tmp/evil.scene')", want = "false",
         log = {'[ScriptError] SceneCreate: resource name "/tmp/evil.scene" is outside the game\'s folders'}},
        {call = "SceneCreate('../evil.scene')", want = "false",
         log = {'[ScriptError] SceneCreate: resource name "../evil.scene" is outside the game\'s folders'}},
        {call = "SceneCreate()", want = "false"},
        -- Add and remove take effect at the next scene update.
        {call = "SceneAdd('made') or SceneIsActive('made')", want = "false"},
        {["do"] = true, yields = true, call = "Yield() Yield() Yield()", log = {"*"}},
        {call = "SceneIsActive('made'), #SceneGetActiveSceneNames(true)", want = "true, 2"},
        {call = "SceneRemove('made') or SceneIsActive('made')", want = "true"},
        {["do"] = true, yields = true, call = "Yield() Yield() Yield()", log = {"*"}},
        {call = "SceneIsActive('made')", want = "false"},
        {call = "ScenePrepareToRender('demo')", want = ""},
    })
end
