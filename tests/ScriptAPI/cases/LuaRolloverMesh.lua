-- Rollover looks of the demo's agents ("Hero" has a rollover mesh and text,
-- "Title" a rollover text colour) and the mesh resources' vertex counts,
-- diffuse textures and alpha modes.
local verts = "MeshGetVertCount(AgentGetProperty('Hero', 'D3D Mesh'))"
function Cases()
    RunCases("LuaRolloverMesh", {
        {call = "RolloverGetText('Hero'), RolloverGetText('Crate'), RolloverGetText('Nobody')", want = "'The hero', 'A wooden crate', nil"},
        {call = verts, want = "30"},
        {call = "RolloverEnableRolloverMesh('Hero', true) or " .. verts, want = "24"},
        {call = "RolloverEnableRolloverMesh('Hero', false) or " .. verts, want = "30"},
        {call = "RolloverEnableRolloverMesh('Crate', true) or MeshGetVertCount(AgentGetProperty('Crate', 'D3D Mesh'))", want = "24"},
        {call = "RolloverEnableTextColor('Title', true) or AgentGetProperty('Title', 'Text Color')", want = "[a=1, b=1, g=1, r=1]"},
        {call = "RolloverEnableTextColor('Title', false) or AgentGetProperty('Title', 'Text Color')", want = "[a=1, b=0.3, g=0.9, r=1]"},
        {call = "RolloverEnableTextBackgroundColor('Title', true) or RolloverEnableTextColor('Nobody', true)", want = "nil"},
        {call = "RolloverSetRolledOnCallback('OnRolledOn') or RolloverSetRolledOffCallback('OnRolledOff') or RolloverResetStatus(4)", want = "nil"},
        -- Meshes.
        {call = "MeshGetVertCount('demo_hero'), MeshGetVertCount('demo_crate.txt'), MeshGetVertCount('nothing')", want = "30, 24, 0"},
        {call = "MeshGetAlphaMode('demo_hero', 0), MeshGetAlphaMode('demo_hero', 0.9), MeshGetAlphaMode('demo_hero', 1), MeshGetAlphaMode('demo_hero', -1), MeshGetAlphaMode('nothing', 0)", want = "0, 0, nil, nil, nil"},
        {call = "MeshSetAlphaMode('demo_hero', 2.5) or MeshGetAlphaMode('demo_hero', 0)", want = "2"},
        {call = "MeshSetAlphaMode('demo_hero') or MeshGetAlphaMode('demo_hero', 0)", want = "0"},
        {call = "MeshSetAlphaMode('demo_hero', 3, 1) or MeshGetAlphaMode('demo_hero', 0)", want = "0"},
        {call = "type(MeshGetDiffuseTexture('demo_hero')), MeshGetDiffuseTexture('nothing')", want = "'table', nil"},
        {call = "MeshSetDiffuseTexture('demo_hero', 'demo_crate') or MeshGetDiffuseTexture('demo_hero') == MeshGetDiffuseTexture('demo_crate')", want = "true"},
        {call = "MeshSetDiffuseTexture('demo_hero', 'nothing') or MeshGetDiffuseTexture('demo_hero') == MeshGetDiffuseTexture('demo_crate')", want = "true"},
        {call = "MeshSetDiffuseTexture('demo_hero', 'demo_hero') or MeshGetDiffuseTexture('demo_hero') == MeshGetDiffuseTexture('demo_crate')", want = "false"},
    })
end
