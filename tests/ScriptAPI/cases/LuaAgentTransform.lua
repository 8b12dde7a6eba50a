-- Where agents stand and how they turn: local and world values, conversions
-- between spaces, turning, boxes, and the screen through the demo's camera
-- (at (0, 1.5, -5), looking along +z).
local hand = '[ScriptError] Unable to find node named "hand"'
function Cases()
    RunCases("LuaAgentTransform", {
        {call = "AgentGetPos('Crate')", want = "(0, 0, 2)"},
        {call = "AgentGetPos('Crate', 'hand')", want = "nil", log = {hand}},
        {call = "AgentGetPos('Crate', '')", want = "(0, 0, 2)"},
        {call = "AgentGetPos('Nobody')", want = "nil"},
        {call = "AgentGetRot('Crate')", near = {0, 22.918312, 0}},
        {call = "AgentGetRot('Crate', 'hand')", want = "(0, 0, 0)", log = {hand}},
        {call = "AgentGetRot('Nobody')", want = "nil"},
        {["do"] = true, call = "AgentCreate('T', 'demo_prop_class') AgentCreate('P', 'demo_prop_class', {x=10, y=0, z=0}) AgentCreate('C', 'demo_prop_class', {x=0, y=0, z=1})",
         log = {SetupLine("T"), SetupLine("P"), SetupLine("C")}},
        {call = "AgentSetRot('T', {x=0, y=90, z=0}) or AgentGetRot('T')", near = {0, 90, 0}},
        {call = "AgentSetRot('T', {x=0, y=45, z=0}, 'hand') or AgentGetRot('T')", near = {0, 90, 0}, log = {hand}},
        {call = "AgentSetRotFromQuat('T', {x=0, y=-0.70710678, z=0, w=0.70710678}) or AgentGetRot('T')", near = {0, -90, 0}},
        {call = "AgentSetRotFromQuat('T', 5) or AgentGetRot('T')", want = "(0, 0, 0)",
         log = {"[ScriptError] case:1 Quaternion parameter is not a string or lua table!"}},
        {call = "AgentIncYRot('T', 30) or AgentIncYRot('T', 60) or AgentGetRot('T')", near = {0, 90, 0}},
        {call = "AgentGetForwardVec('T')", near = {1, 0, 0}},
        {call = "AgentGetRightVec('T')", near = {0, 0, 1}},
        {call = "AgentIncRot('T', {x=0, y=1, z=0}, -90) or AgentGetRot('T')", near = {0, 0, 0}},
        {call = "AgentIncRot('T', {x=1, y=0, z=0}, 90) or AgentGetForwardVec('T')", near = {0, -1, 0}},
        {call = "AgentSetRot('T', {}) or AgentGetForwardVec('Nobody')", want = "nil"},
        -- A parent turned a quarter about y, the child attached without keeping its world place.
        {call = "AgentSetRot('P', {y=90}) or AgentAttach('C', 'P', false) or AgentGetWorldPos('C')", near = {11, 0, 0}},
        {call = "AgentGetWorldPos('C', 'hand')", want = "nil", log = {hand}},
        {call = "AgentGetWorldRot('C')", near = {0, 90, 0}},
        {call = "AgentGetWorldRotQuat('C')", near = {0, 0.70710678, 0, 0.70710678}},
        -- Exactly two arguments with true select the world orientation.
        {call = "AgentGetForwardVec('C', true)", near = {1, 0, 0}},
        {call = "AgentGetForwardVec('C', true, 5)", near = {0, 0, 1}},
        {call = "AgentSetWorldPos('C', {x=10, y=0, z=5}) or AgentGetPos('C')", near = {-5, 0, 0}},
        {call = "AgentSetWorldRot('C', {y=180}) or AgentGetRot('C')", near = {0, 90, 0}},
        {call = "AgentSetWorldRotFromQuat('C', Quaternion()) or AgentGetRot('C')", near = {0, -90, 0}},
        {call = "AgentLocalToWorld('P', {x=0, y=0, z=1})", near = {11, 0, 0}},
        {call = "AgentWorldToLocal('P', {x=11, y=0, z=0})", near = {0, 0, 1}},
        {call = "AgentRotateToWorld('P', {x=0, y=0, z=1})", near = {1, 0, 0}},
        {call = "AgentRotateToLocal('P', {x=1, y=0, z=0})", near = {0, 0, 1}},
        {call = "AgentLocalToWorld('Nobody', {x=1})", want = "nil"},
        {call = "AgentGetAnglesTo('P', {x=20, y=0, z=0})", near = {0, 0}},
        {call = "AgentGetAnglesTo('P', {x=10, y=0, z=-5})", near = {90, 0}},
        {call = "AgentGetAnglesTo('P', {x=20, y=10, z=0})", near = {0, -45}},
        -- The offset moves the agent's place before the angle is taken.
        {call = "AgentGetAnglesTo('P', {x=20, y=10, z=0}, {x=0, y=10, z=0})", near = {0, 0}},
        {call = "AgentGetAnglesTo('Nobody', {x=1})", want = "0, 0"},
        {call = "AgentSetRot('T', {}) or AgentFacePos('T', {x=0, y=0, z=-5}) or AgentGetForwardVec('T')", near = {0, 0, -1}},
        -- Turning: a speed of 0 never arrives; a fast turn arrives and faces the point.
        {call = "AgentSetRot('T', {}) or AgentTurnTowards('T', 0, {x=0, y=0, z=5})", want = "false"},
        {call = "AgentTurnTowards('T', 1e9, {x=5, y=0, z=0}), AgentGetForwardVec('T')", near = {1, 1, 0, 0}},
        {call = "AgentTurnTowards('Nobody', 10, {x=5})", want = "false"},
        {call = "AgentDistanceToAgent('Crate', 'Lamp')", near = {3.9038405}},
        {call = "AgentDistanceToAgent('Crate', 'Nobody')", want = "0"},
        -- The demo's agents have no selection boxes.
        {call = "AgentCollide('Crate', 'Lamp'), AgentContaining('Crate', 'Lamp')", want = "false, false"},
        {call = "AgentGetCorner('Crate', 3), AgentGetCorner('Nobody', 0)", want = "(-0.75, 0, 0.75), (0, 0, 0)"},
        {call = "AgentGetSelectionCenter('Crate')", want = "(0, 0.75, 0)"},
        {call = "AgentIsOnScreen('Crate'), AgentIsOnScreen('Nobody')", want = "true, false"},
        {call = "AgentAtCursorPos()", want = "nil"},
        {call = "AgentAtCursorPos(5)", want = "5, nil"},
        {call = "AgentAtScreenPos({x=0.5, y=0.5})", want = "object"},
        {call = "AgentIsUnderCursor('Crate'), AgentIsUnderCursor('Nobody')", want = "false, false"},
        -- The screen through the view camera: straight ahead is the middle.
        {call = "AgentSetWorldPos('T', {x=0, y=1.5, z=5}) or AgentGetScreenPos('T')", want = "(0.5, 0.5, 10)"},
        {call = "AgentGetScreenPos('Nobody'), AgentGetSelectionScreenPos('Nobody')", want = "nil, nil"},
        {call = "AgentGetSelectionScreenPos('T') .x == AgentGetScreenPos('T').x", want = "true"},
        {call = "AgentGetPixelScale('Nobody')", want = "1"},
        {call = "AgentGetPixelScale('T') > 0", want = "true"},
        -- The depth is a world z: the camera-space depth of the point (0, 0, depth).
        {call = "AgentGetWorldPosFromScreenPos('T', {x=0.5, y=0.5}, 10)", want = "(0, 1.5, 10)"},
        {call = "AgentSetWorldPosFromScreenPos('T', {x=0.25, y=0.75}, 8) or AgentGetScreenPos('T')", want = "(0.25, 0.75, 13)"},
        {call = "AgentGetWorldPosFromScreenPos('Nobody', {x=0.5, y=0.5}, 10)", want = "nil"},
        {call = "AgentGetWorldPosFromCursorPos('Nobody')", want = "nil"},
        {call = "AgentGetWorldPosFromCursorPos('T').z", want = "8"},
    })
end
