-- Shader functions on the demo's agents: texture overrides (their tables of
-- names), outline colours saved and restored, light groups in the scene
-- properties, light-map series, and the per-vertex alpha.
local red, green = "[a=1, b=0, g=0, r=1]", "[a=1, b=0, g=1, r=0]"
local trace = function(f, pad, what, value) return "[ScriptOutput] light " .. what .. " name in  " .. f .. pad .. "is: " .. value end
function Cases()
    RunCases("LuaShader", {
        {call = "ShaderOverrideAllTextures('Nobody', 'demo_crate'), ShaderOverrideAllTextures('Hero', 'nothing')", want = "[], []"},
        {call = "ShaderOverrideAllTextures('Hero', 'demo_crate')", want = "['demo_hero.d3dtx']"},
        {call = "ShaderSwapTexture('Hero', 'demo_crate', 'demo_hero') or ShaderOverrideTexture('Hero', 'demo_hero', 'demo_hero')", want = "nil"},
        {call = "ShaderSetMoveU('Hero', 'demo_hero', 0.5) or ShaderSetMoveV('Hero', 'demo_hero', 0.5) or ShaderSetScaleU('Hero', 'demo_hero', 2) or ShaderSetScaleV('Hero', 'demo_hero', 2) or ShaderSetRotate('Hero', 'demo_hero', 1)", want = "nil"},
        {call = "ShaderSetRenderScale('Hero', 'demo_hero', {x=1, y=1, z=1}) or ShaderHideTexture('Hero', 'demo_hero', false) or ShaderRestoreAllTexturesFromTable({})", want = "nil"},
        -- Outline colours: the old ones come back as a table that restores them.
        {call = "ShaderOverrideAllToonOutlineColors('Hero', {r=0, g=1, b=0, a=1})", want = "[" .. red .. "]"},
        {call = "ShaderOverrideAllToonOutlineColors('Hero', {r=0, g=1, b=0, a=1})", want = "[" .. green .. "]"},
        {call = "ShaderRestoreAllToonOutlineColorsFromTable('Hero', {{r=1, g=0, b=0, a=1}, {r=0, g=0, b=1, a=1}}) or ShaderOverrideAllToonOutlineColors('Hero', {r=1, g=0, b=0, a=1})", want = "[" .. red .. "]"},
        {call = "ShaderSetToonOutlineColor('Hero', 'demo_hero', {r=0, g=1, b=0, a=1}) or ShaderOverrideAllToonOutlineColors('Hero', {r=1, g=0, b=0, a=1})", want = "[" .. green .. "]"},
        {call = "ShaderRestoreAllToonOutlineColorsFromTable('Hero', 5) or ShaderOverrideAllToonOutlineColors('Nobody', {r=1, g=0, b=0, a=1})", want = "[]"},
        -- Light groups.
        {call = "AgentGetSceneProperties('Hero')['Render Lighting Groups']", want = "nil"},
        {call = "ShaderSetLightGroup('Hero', 'night') or AgentGetSceneProperties('Hero')['Render Lighting Groups']", want = "object"},
        {call = "ShaderSetLightGroup('Crate', 'day', false) or AgentGetProperties('Crate')['Render Lighting Groups'] ~= nil, AgentGetSceneProperties('Crate')['Render Lighting Groups']", want = "true, nil"},
        {call = "ShaderSetLightGroup('Nobody', 'day') or LightAddGroup('Nobody', 'day') or LightRemoveGroup('Nobody', 'day')", want = "nil"},
        {call = "LightAddGroup('Hero', 'night') or AgentGetSceneProperties('Hero')['Light Groups']", want = "object",
         log = {trace("LightAddGroup", "  ", "agent", "Hero"), trace("LightAddGroup", "  ", "group", "night")}},
        {call = "LightRemoveGroup('Hero', 'night') or AgentGetSceneProperties('Hero')['Light Groups']", want = "object",
         log = {trace("LightRemoveGroup", " ", "agent", "Hero"), trace("LightRemoveGroup", " ", "group", "night")}},
        -- Light maps: the demo's meshes have none, so no series starts.
        {call = "ShaderOverrideLightMapTexture('Hero', 'demo_crate', 'demo_hero') or ShaderOverrideLightMapTextures('Hero', 'room', 'night', true) or AgentGetSceneProperties('Hero')['Render LightMap Overrides'] ~= nil", want = "true"},
        {call = "ShaderOverrideLightMapTexturesInScene('demo', 'Nobody', 'room', 'night')", want = ""},
        -- Per-vertex alpha.
        {call = "ShaderGetAverageAlphaBuffer('Nobody'), ShaderGetAverageAlphaBuffer('Lamp')", want = "0.9, 0.9"},
        {call = "ShaderSetAlphaBuffer('Hero', 0.5) or AgentGetProperty('Hero', 'Render Constant Alpha')", want = "0.5"},
        {call = "ShaderSetAlphaBuffer('Lamp', 0.5) or AgentGetProperty('Lamp', 'Render Constant Alpha')", want = "nil"},
        -- The object's own alpha stream, made by the first query, starts opaque.
        {call = "ShaderSetAlphaBuffer('Hero', 1) or ShaderGetAverageAlphaBuffer('Hero')", want = "1"},
        {call = "ShaderAdjustAlphaBuffer('Hero', AgentGetWorldPos('Hero'), 1, 1) or ShaderAdjustAlphaBuffer('Nobody', {x=0}, 1, 1)", want = "nil"},
    })
end
