-- Device, system and walk-animator functions: coordinates between the device
-- and the viewport, the reset word and the hardware exits, the platform's
-- key-value store (which keeps nothing here), the network error, the system
-- overlay, walk animators and look-at nodes, and the answers this device gives
-- to the queries of other platforms and tools.
-- All of them but the reset and the exit switches, which would change what the run does next.
deviceFunctions = {
    'VRMSendTracking', 'ToolModeSet', 'ToolModeGet', 'IsToolBuild', 'IsEnginePC', 'IsEngineWii',
    'IsEngineXbox360', 'IsEnginePS3', 'IsEngineMac', 'IsEngineIPhone', 'IsRunningFromMaya',
    'ResetSourceSafe', 'SetSourceSafeNoToAll', 'DeveloperKeyPressed', 'WalkAnimatorUseCurrentPriorities',
    'WalkAnimatorUsePrioritiesVer2', 'GetInstallPath', 'RegistryKeyExists', 'RegistryGetValue',
    'RegistrySetValue', 'GameMode', 'EditorMode', 'FullScreen', 'IsFullScreen', 'GetUserSystemLanguage',
    'ActivateSystemHUD', 'CanActivateSystemHUD', 'SystemHUDSetBGTexture', 'GetResetCode', 'SetResetUserBit',
    'GetResetUserBit', 'SetSubProject', 'NetworkErrorOccurred', 'NetworkGetLastErrorText',
    'NetworkResetErrorStatus', 'ScreenBurnInProtectionEnable', 'SystemInterruptionEnable',
    'SetSystemInterruptionDelayTime', 'SetSystemInterruptionDelayTimeToDefault', 'PointerEnable',
    'GetDateTimeWii', 'OutlinerAddAgentScriptCommand', 'OutlinerAddSceneScriptCommand', 'ProjectSetID',
    'AgentSetWalkAnimatorPrevPos', 'AgentGetWalkAnimatorIdleController', 'IsEditorMode', 'RegionGetGeo',
    'RegionGetLocale', 'AgentGetForwardAnimVelocity', 'SendQueuedTaskNotifications',
    'AgentGetLookAtPosition', 'DeviceToViewport', 'ViewportToDevice', 'GetViewportDimensions',
    'GetDeviceDimensions'
}
function Cases()
    RunCases("LuaDeviceSystem", {
        -- What this device is; each answer drops the arguments.
        {call = "IsEngineIPhone(1), IsFullScreen(1)", want = "true, true"},
        {call = "IsEnginePC(), IsEngineWii(), IsEngineXbox360(), IsEnginePS3(), IsEngineMac(), IsToolBuild(), IsEditorMode(), IsRunningFromMaya(), DeveloperKeyPressed(1)",
         want = "false, false, false, false, false, false, false, false, false"},
        {call = "ToolModeGet(5), GetDateTimeWii(1)", want = "0, ''"},
        {call = "RegionGetLocale(1), RegionGetGeo(), GetUserSystemLanguage(), GetInstallPath()", want = "nil, nil, nil, nil"},
        {call = "ResultCounts({'VRMSendTracking', 'SendQueuedTaskNotifications', 'SetSystemInterruptionDelayTime', 'ScreenBurnInProtectionEnable', 'FullScreen', 'PointerEnable', 'SystemInterruptionEnable'}, true, 2)",
         want = "'0 0 0 0 0 0 0'"},
        {call = "ResultCounts({'OutlinerAddSceneScriptCommand', 'OutlinerAddAgentScriptCommand', 'SetSystemInterruptionDelayTimeToDefault', 'EditorMode', 'GameMode', 'SetSourceSafeNoToAll', 'ResetSourceSafe', 'ToolModeSet', 'WalkAnimatorUseCurrentPriorities', 'WalkAnimatorUsePrioritiesVer2'}, 1, 'a')",
         want = "'2 2 2 2 2 2 2 2 2 2'"},
        {call = "ToolModeSet(3, 'x')", want = "3, 'x'"},
        -- The store holds nothing: every read is the number 0; the key never exists.
        {call = "RegistryGetValue('Game', 'Volume'), RegistryKeyExists('Game')", want = "0, false"},
        {call = "RegistrySetValue('Game', 'Volume', true), RegistryGetValue('Game', 'Volume')", want = "nil, 0"},
        -- Network error and system overlay.
        {call = "NetworkErrorOccurred(), NetworkGetLastErrorText()", want = "false, ''"},
        {call = "NetworkResetErrorStatus(1), NetworkErrorOccurred()", want = "nil, false"},
        {call = "ActivateSystemHUD(), CanActivateSystemHUD(), SystemHUDSetBGTexture('demo_crate')", want = "false, false"},
        -- Reset user bits 0-7; an index is truncated, others are ignored.
        {call = "GetResetCode()", want = "1"},
        {call = "SetResetUserBit(3, true), GetResetUserBit(3), GetResetUserBit(3.9), GetResetUserBit(2)", want = "nil, true, true, false"},
        {call = "SetResetUserBit(8, true), GetResetUserBit(8), SetResetUserBit(-1, true), GetResetUserBit(-1)", want = "nil, false, nil, false"},
        {call = "SetResetUserBit(3, false), GetResetUserBit(3)", want = "nil, false"},
        -- A sub-project is announced on no channel, whether or not it exists.
        {call = "SetSubProject('Chapter2')", want = "", log = {"[ScriptAPI] SubProject is Chapter2"}},
        {call = "ProjectSetID(7.8)", want = ""},
        -- A requested reset waits while the exits are suspended; the reset word says why.
        {["do"] = true, call = "SuspendSystemExits(true) ResetSystemHardware() Yield() Yield() return GetResetCode()", want = "2",
         yields = true, log = {"*"}},
        -- Walk animators: the demo's hero walks with a walk cycle of 2 units a second, without an idle.
        {call = "AgentGetForwardAnimVelocity('Hero'), AgentGetForwardAnimVelocity('Crate'), AgentGetForwardAnimVelocity('Nobody')",
         want = "2, 0, 0"},
        {call = "AgentGetWalkAnimatorIdleController('Hero')", want = "nil"},
        {call = "Results(AgentGetWalkAnimatorIdleController('Nobody'))", want = "0"},
        {call = "AgentSetWalkAnimatorPrevPos('Hero', {x = 1, y = 2, z = 3})", want = ""},
        -- Look-at: only a figure with a skeleton and the key has a look-at node.
        {call = "AgentGetLookAtPosition('Crate'), AgentGetLookAtPosition('Hero'), AgentGetLookAtPosition('Nobody')", want = "nil, nil, nil"},
        -- With the key, the figure's node of that name is made on first use (at the origin, as no one placed it).
        {["do"] = true, call = "for _, a in ipairs({'Hero', 'Crate'}) do PropertyCreate(AgentGetProperties(a), 'Look-at Target Node Name', 'String', 'Eyes') end return AgentGetLookAtPosition('Hero'), AgentGetLookAtPosition('Crate')",
         want = "(0, 0, 0), nil"},
        -- Coordinates over the window's device rectangle and the logical viewport.
        -- The headless window is 1024 x 768 and its viewport the whole of it;
        -- positions are cut to whole pixels (1024 x 0.3 = 307.2, 768 x 0.7 = 537.6).
        {call = "GetViewportDimensions(), GetDeviceDimensions(1)", want = "(1024, 768, 0), (1024, 768, 0)"},
        {call = "DeviceToViewport({x = 0.5, y = 0.25})", want = "(0.5, 0.25, 0)"},
        {call = "DeviceToViewport({x = 0.3, y = 0.7})", near = {307 / 1024, 537 / 768, 0}},
        {call = "ViewportToDevice({x = 0.3, y = 0.7})", near = {307 / 1024, 537 / 768, 0}},
        {call = "ViewportToDevice('0.5 1 0')", want = "(0.5, 1, 0)"},
        {call = "ViewportToDevice({x = 1e30, y = -1e30}) ~= nil", want = "true"},
        {call = "ErrorsWithAnyArguments(deviceFunctions)", want = "''", log = {"*"}},
    })
end
