-- Agents' property sets: the three layers, single values, copying and
-- removing groups of keys, and the agent's camera.
local sameSet = "[ScriptError] Source and destination properties are the same!"
local notParent = "[ScriptError] From property set is not a parent of source property set."
function Cases()
    RunCases("LuaAgentProperty", {
        {call = "AgentGetProperties('Crate') ~= nil, AgentGetProperties('Nobody')", want = "true, nil"},
        {call = "AgentGetSceneProperties('Crate') == SceneGetAgentSceneProps('demo', 'Crate')", want = "true"},
        {call = "AgentGetSceneProperties('Nobody')", want = "nil"},
        {call = "select('#', AgentGetClassProperties('Crate')), AgentGetClassProperties('Nobody')", want = "1, nil"},
        {call = "AgentIsParentProperty('Crate', AgentGetClassProperties('Crate'))", want = "true"},
        {call = "AgentGetProperty('Camera', 'Field of View'), AgentGetProperty('Camera', 'Nope'), AgentGetProperty('Nobody', 'x')",
         want = "60, nil, nil"},
        {call = "AgentHasProperty('Camera', 'Field of View'), AgentHasProperty('Camera', 'Nope'), AgentHasProperty('Nobody', 'x')",
         want = "true, false, false"},
        {call = "AgentSetProperty('Camera', 'Field of View', 45) or AgentGetProperty('Camera', 'Field of View')", want = "45"},
        {call = "AgentSetProperty('Camera', 'Field of View', '50') or AgentGetProperty('Camera', 'Field of View')", want = "50"},
        -- A key no set of the chain has is not created; the message names it.
        {call = "AgentSetProperty('Camera', 'Nope', 1) or AgentHasProperty('Camera', 'Nope')", want = "false",
         log = {'[Script] Key "Nope" not found in property set'}},
        -- The runtime value stands in front of the scene value.
        {call = "AgentSetSceneProperty('Camera', 'Field of View', 30) or AgentGetProperty('Camera', 'Field of View')", want = "50"},
        {call = "AgentIsParentProperty('Camera', 'demo_camera_class'), AgentIsParentProperty('Camera', 'module_camera')",
         want = "true, true"},
        {call = "AgentIsParentProperty('Camera', 'demo_light_class'), AgentIsParentProperty('Nobody', 'demo_light_class')",
         want = "false, false"},
        -- Importing copies the keys of the set and its parents.
        {call = "AgentImportPropertyKeyValues('Crate', 'demo_light_class') or AgentGetProperty('Crate', 'Light Intensity')", want = "1"},
        {call = "AgentImportPropertyKeyValues('Crate', AgentGetProperties('Crate'))", want = "", log = {sameSet}},
        -- An unrelated from set is reported, then its keys are used anyway (the source has none of them here).
        {call = "AgentImportPropertyKeyValues('Crate', 'demo_light_class', 'demo_camera_class') or AgentHasProperty('Crate', 'Field of View')",
         want = "false", log = {notParent}},
        {call = "AgentImportPropertyKeyValues('Nobody', 'demo_light_class')", want = ""},
        {call = "AgentRemovePropertyKeyValues('Crate', 'demo_light_class')", want = ""},
        {["do"] = true, yields = true, call = "Yield() Yield()", log = {"*"}},
        {call = "AgentHasProperty('Crate', 'Light Intensity')", want = "false"},
        {call = "AgentRemovePropertyKeyValues('Crate', AgentGetProperties('Crate'))", want = "", log = {sameSet}},
        -- From one agent to another, over the keys of a set.
        {call = "AgentImportAgentPropertyKeyValues('Crate', 'Camera', 'demo_camera_class') or AgentGetProperty('Crate', 'Field of View')",
         want = "50"},
        {call = "AgentImportAgentPropertyKeyValues('Lamp', 'Crate', 'demo_camera_class') or AgentGetProperty('Lamp', 'Field of View')",
         want = "50"},
        {call = "AgentImportAgentPropertyKeyValues('Lamp', 'Nobody') or AgentGetProperty('Lamp', 'Light Intensity')", want = "1"},
        {call = "AgentGetName(AgentGetCamera('Crate')), AgentGetCamera('Nobody')", want = "'Camera', nil"},
        {call = "AgentSetLightingForAllTextures('Crate', 'key') or AgentHasProperty('Crate', 'Render Lighting Groups')", want = "false"},
        -- The demo's crate is opaque, a glass crate is forced into the alpha pass;
        -- skeleton names that do not load change nothing.
        {call = "AgentHasAlphaBlendedTexture('Crate'), AgentHasAlphaBlendedTexture('Nobody')", want = "false, false"},
        {call = "AgentGetName(AgentCreate('Glass', 'glass_prop_class', {x=3}))", want = "'Glass'", log = {'[Scene] SetupAgent: Setting up "Glass"'}},
        {call = "AgentHasAlphaBlendedTexture('Glass')", want = "true"},
        -- The module hears of the changed key when the frame processes property changes.
        {call = "AgentSetProperty('Glass', 'Render Force As Alpha', false)", want = ""},
        {["do"] = true, yields = true, call = "Yield() Yield()", log = {"*"}},
        {call = "AgentHasAlphaBlendedTexture('Glass')", want = "false"},
        {call = "AgentResetSkeletonHomogenousInfo('Crate', 'none') or AgentResetSkeletonHomogenousInfo('Nobody', 'none')", want = "nil",
         log = {"*"}},
    })
end
