-- Cameras: the view-camera stack, fields of view, screen positions and the
-- navigation keys; the cursor: switch, place, confinement and rays.
local notCamera = '[ScriptError] Agent "Crate" is not a camera.'
function Cases()
    RunCases("LuaCameraCursor", {
        {call = "CameraGetFOV('Camera'), CameraGetFOV('Nobody')", want = "60, 0"},
        {call = "CameraGetFOV('Crate')", want = "0", log = {notCamera}},
        {call = "CameraSetFOV('Camera', 45) or CameraGetFOV('Camera')", want = "45"},
        {call = "CameraSetFOV('Crate', 45)", want = "", log = {notCamera}},
        {call = "CameraGetScreenPosFromWorldPos('Camera', {x=0, y=1.5, z=5})", want = "(0.5, 0.5, 10)"},
        {call = "CameraGetScreenPosFromWorldPos('Crate', {x=0, y=1.5, z=5})", want = "nil", log = {notCamera}},
        {call = "select('#', CameraGetScreenPosFromWorldPos('Nobody', {x=0}))", want = "0"},
        {call = "CameraSetNavHome('Camera', 1, 2, 3) or AgentGetProperty('Camera', 'NavCam - Home Position')", want = "(1, 2, 3)"},
        {call = "CameraSetNavTarget('Camera', 'Crate') or AgentGetProperty('Camera', 'NavCam - Target Agent')", want = "'Crate'"},
        {call = "CameraSetNavTarget('Camera', 'Nobody') or AgentGetProperty('Camera', 'NavCam - Target Agent')", want = "'Crate'"},
        {call = "CameraSetNavTargetOffset('Camera', 0, 1, 0) or AgentGetProperty('Camera', 'NavCam - Target Offset')", want = "(0, 1, 0)"},
        {call = "CameraSetNavResetOnActivate('Camera', 0) or AgentGetProperty('Camera', 'NavCam - Reset on Activate')", want = "true"},
        {call = "CameraSetNavHome('Crate', 1, 2, 3) or AgentGetProperty('Crate', 'NavCam - Home Position')", want = "nil", log = {notCamera}},
        -- Modes by their script names; a name without one sets nothing.
        {call = "CameraSetNavMode('Camera', 'eScenePosition') or AgentGetProperty('Camera', 'NavCam - Mode')", want = "object"},
        {call = "CameraSetNavMode('Camera', 'eOrbit') or AgentGetProperty('Camera', 'NavCam - Mode')", want = "object"},
        -- The demo's camera is a navigation camera: sent to orbit the crate from
        -- a new home, it is still on its way after a settle.
        {call = "CameraSettle('Camera') or CameraSettle('Camera', false) or CameraGetSettled('Camera')", want = "false"},
        {call = "CameraGetSettled('Nobody')", want = "true"},
        {call = "AgentEnableMover('Crate', true)", want = ""},
        {call = "AgentEnableMover('Nobody', true)", want = "", log = {"[ScriptError] Unable to find agent"}},
        -- The stack of view cameras.
        {call = "AgentGetName(AgentCreate('Cam2', 'demo_camera_class', {x=0, y=0, z=-10}))", want = "'Cam2'", log = {SetupLine("Cam2")}},
        {call = "CameraPush('Cam2') or AgentGetName(SceneGetCamera('demo'))", want = "'Cam2'"},
        {call = "CameraPop('Cam2') or AgentGetName(SceneGetCamera('demo'))", want = "'Camera'"},
        {call = "CameraActivate('Cam2') or AgentGetName(SceneGetCamera('demo'))", want = "'Cam2'"},
        {call = "CameraActivate('Camera') or AgentGetName(SceneGetCamera('demo')), AgentGetName(AgentGetCamera('Crate'))", want = "'Camera', 'Camera'"},
        {call = "CameraPush('Crate')", want = "", log = {notCamera}},
        -- The cursor.
        {call = "CursorEnable(false) or CursorIsEnabled()", want = "false"},
        {call = "CursorEnable(1) or CursorIsEnabled()", want = "true"},
        -- The cursor's looks.
        {call = "CursorHide(true) or CursorHidden()", want = "true"},
        {call = "CursorHide(false) or CursorHidden()", want = "false"},
        {call = "CursorHide(0) or CursorHidden()", want = "true"},
        {call = "CursorHide() or CursorHidden()", want = "false"},
        {call = "CursorGetTexture()", want = "nil"},
        {call = "CursorSetTexture('demo_crate') or type(CursorGetTexture())", want = "'table'"},
        {call = "CursorSetTexture('../demo_crate.d3dtx') or type(CursorGetTexture())", want = "'table'",
         log = {'[ScriptError] CursorSetTexture: resource name "../demo_crate.d3dtx" is outside the game\'s folders'}},
        {call = "CursorSet('demo_prop_class') or CursorReset(3)", want = "3"},
        {call = "CursorSet('/etc/passwd')", want = "",
         log = {'[ScriptError] CursorSet: resource name "/etc/passwd" is outside the game\'s folders'}},
        {call = "CursorSetColor(1, 0.5, 0, 1) or CursorSetSize(2) or CursorSetOffset(0.1, -0.1)", want = "nil"},
        {call = "CursorSetColor('red') or CursorSetSize({}) or CursorSetOffset()", want = "nil"},
        {call = "CursorSetPos({x=1.5, y=-0.2}) or CursorGetPos()", want = "(1, 0, 0)"},
        {call = "CursorGetDevicePos()", want = "(1024, 0, 0)"},
        {call = "CursorSetAtScreenCenter() or CursorGetDevicePos()", want = "(512, 384, 0)"},
        {call = "CursorGetPos()", want = "(0.5, 0.5, 0)"},
        {call = "CursorGetAgent()", want = "object"},
        {call = "CursorGetAgent(3)", want = "3, object"},
        {call = "CursorConfine(1, 2, 3)", want = "", log = {"[ScriptAPI] Too many arguments:  3"}},
        {call = "CursorConfine() or CursorConfine(true) or CursorConfine({x=0, y=0}, {x=1, y=1}) or CursorConfine(5)", want = "nil"},
        -- Rays from the view camera through the middle of the screen look straight ahead.
        {call = "CursorGet3DDirection()", near = {0, 0, 1}},
        {call = "CursorGet3DDirection('demo')", near = {0, 0, 1}},
        {call = "CursorGet3DDirection(nil), CursorGet3DOrigin(nil)", want = "nil, nil"},
        {call = "CursorGet3DOrigin()", want = "(0, 1.5, -5)"},
        {call = "ScreenPosToWorldDir({x=0.5, y=0.5})", near = {0, 0, 1}},
        {call = "VectorGetYawDelta({x=0, y=0, z=1}, ScreenPosToWorldDir({x=1, y=0.5})) < 0", want = "true"},
        {call = "ScreenPosToWorldDir({x=0.5, y=0.5}, nil)", want = "(0, 0, 0)", log = {"[ScriptError] Invalid Scene"}},
        {call = "SceneCreate('nocam.scene') and ScreenPosToWorldDir({x=0.5, y=0.5}, 'nocam')", want = "(0, 0, 0)",
         log = {'[FileSystem] Created "nocam.scene".', "[ScriptError] Scene 'nocam.scene' has no view Camera"}},
        {call = "CursorGetPointOnAgent('Crate'), CursorGetPointOnAgent('Nobody')", want = "(0, 1.5, 1.1857), (0, 0, 0)"},
    })
end
