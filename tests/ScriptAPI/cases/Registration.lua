-- What every script function shares: the names are globals, agents read the
-- same by name and by table, vectors fill missing fields with 0, booleans
-- follow the language (0 is true), resources take their type's extension, and
-- the readers' messages carry the script position.
local names = {
    -- agents: lookup, lifetime and hierarchy
    "AgentFind", "AgentExists", "AgentIsValid", "AgentGetName", "AgentSetName", "AgentGetScene",
    "AgentIsReferenced", "AgentCreate", "AgentDuplicate", "AgentDestroy", "AgentPreLoad", "AgentRestore", "AgentInsert",
    "AgentAddOnDestroyCallback", "AgentHide", "AgentIsHidden", "AgentSetSelectable", "AgentEnableMover", "AgentAttach",
    "AgentAttachToNode", "AgentDetach", "AgentGetParent", "AgentGetParentNode", "AgentIsAncestor",
    "AgentHasChild", "AgentGetChild", "AgentGetChildren", "AgentGetAttachments", "AgentHasNode",
    -- agents: transforms and the screen
    "AgentGetPos", "AgentSetPos", "AgentGetRot", "AgentSetRot", "AgentSetRotFromQuat", "AgentIncYRot",
    "AgentIncRot", "AgentGetForwardVec", "AgentGetRightVec", "AgentGetWorldPos", "AgentSetWorldPos",
    "AgentGetWorldRot", "AgentGetWorldRotQuat", "AgentSetWorldRot", "AgentSetWorldRotFromQuat",
    "AgentLocalToWorld", "AgentWorldToLocal", "AgentRotateToWorld", "AgentRotateToLocal", "AgentGetAnglesTo",
    "AgentFacePos", "AgentTurnTowards", "AgentDistanceToAgent", "AgentCollide", "AgentContaining",
    "AgentGetCorner", "AgentGetSelectionCenter", "AgentAtCursorPos", "AgentAtScreenPos", "AgentIsUnderCursor",
    "AgentIsOnScreen", "AgentGetScreenPos", "AgentGetSelectionScreenPos", "AgentGetPixelScale",
    "AgentGetWorldPosFromScreenPos", "AgentSetWorldPosFromScreenPos", "AgentGetWorldPosFromCursorPos",
    "AgentSetWorldPosFromCursorPos",
    -- agents: properties, camera and rendering
    "AgentGetProperties", "AgentGetSceneProperties", "AgentGetClassProperties", "AgentGetProperty",
    "AgentHasProperty", "AgentSetProperty", "AgentSetSceneProperty", "AgentIsParentProperty",
    "AgentImportPropertyKeyValues", "AgentRemovePropertyKeyValues", "AgentImportAgentPropertyKeyValues",
    "AgentGetCamera", "AgentHasAlphaBlendedTexture", "AgentSetLightingForAllTextures",
    "AgentResetSkeletonHomogenousInfo",
    -- scenes
    "SceneOpen", "SceneAdd", "SceneRemove", "SceneRemoveAll", "SceneCreate", "ScenePrepareToRender", "SceneFind",
    "SceneIsActive", "SceneIsHidden", "SceneHide", "SceneGetBottomScene", "SceneGetActiveSceneNames",
    "SceneGetReferencedScene", "SceneGetCamera", "SceneGetSceneAgent", "SceneGetAgents", "SceneGetAgentNames",
    "SceneGetSelectableAgents", "SceneGetSelectableAgentsInCamera", "SceneGetAgentSceneProps",
    "SceneGetAgentScenePropNames", "SceneAddAgent", "SceneSetAgentStartPosition", "SceneSetAgentStartQuaternion",
    "SceneCaptureAgentInfo", "SceneRestoreAllAgents", "SceneAddReference", "SceneSetWalkBoxes", "SceneSetRenderPriority",
    "SceneAddOnCameraChangeCallback",
    -- cameras and the cursor
    "CameraActivate", "CameraPush", "CameraPop", "CameraSetFOV", "CameraGetFOV", "CameraGetScreenPosFromWorldPos",
    "CameraSetNavMode", "CameraSetNavHome", "CameraSetNavTarget", "CameraSetNavTargetOffset", "CameraSetNavChore",
    "CameraSetNavResetOnActivate", "CameraSettle", "CameraGetSettled",
    "CursorEnable", "CursorIsEnabled", "CursorHide", "CursorHidden", "CursorSet", "CursorReset", "CursorSetTexture",
    "CursorGetTexture", "CursorSetColor", "CursorSetSize", "CursorSetOffset", "CursorSetPos", "CursorSetAtScreenCenter", "CursorGetPos",
    "CursorGetDevicePos", "CursorGetAgent", "CursorConfine", "CursorGet3DDirection", "CursorGet3DOrigin",
    "ScreenPosToWorldDir", "CursorGetPointOnAgent",
    -- math
    "Vector", "VectorSet", "Quaternion", "VectorLength", "VectorLengthSq", "VectorDistance", "VectorDistanceSq",
    "VectorDot", "VectorCompare", "VectorIsFinite", "VectorAdd", "VectorSubtract", "VectorCross", "VectorScale",
    "VectorNegate", "VectorNormalize", "VectorSetLength", "VectorClamp", "VectorProject", "VectorAddInPlace",
    "VectorSubtractInPlace", "VectorCrossInPlace", "VectorScaleInPlace", "VectorNegateInPlace",
    "VectorNormalizeInPlace", "VectorSetLengthInPlace", "VectorClampInPlace", "VectorGetYawDelta",
    "VectorGetPitchDelta", "VectorGetRollDelta", "QuaternionGetEuler", "QuaternionGetForward", "QuaternionSlerp",
    "QuaternionComposite", "MathGetEulars", "MathRotateAroundAxis", "MathPointLineDistance",
    "MathRayPlaneIntersect", "MathDoRayAndPlaneIntersect", "MathRayAgentIntersect",
    -- paths and physics
    "PathAgentTo", "PathAgentToAndWait", "PathAgentWait", "PathAgentStop", "PathAgentIsPathing",
    "PathAgentIsBlocked", "PathAgentDoesPathReachDestination", "PathAgentGetPathDistanceRemaining",
    "PathAgentSetSpeedScale", "PathAgentGetSpeedScale", "PathAgentSetMaxPathLength", "PathAgentGetWalkBoxes",
    "PathAgentFacePos", "PathAgentFaceAgent", "PathAgentFaceCamera", "PathAgentMatchAgent", "PathAgentGetUsePosition",
    "PhysicsMoveAgentToByTime", "PhysicsMoveAgentToBySpeed", "PhysicsMoveAgentThroughByTime",
    "PhysicsMoveAgentThroughBySpeed", "PhysicsMoveAgent", "PhysicsStopMovingAgent", "PhysicsStopAllMovingAgents",
    "PhysicsGetMovingAgentPos", "PhysicsSetDoneMovingCallback",
    -- audio and sound
    "AudioPlay", "AudioPlayAndWait", "VoicePlay", "VoicePlayAndWait", "GetVoiceLength", "SoundPlay",
    "SoundPlayNoReturn", "SoundPlayAndWait", "SoundSetPitch",
    -- acting and idles
    "AgentToActor", "ActorToAgent", "StyleIdleUsePersistentBehavior", "StyleGuideSetMoodGroupIdle",
    "IdleGetSlotDefaults", "IdleSetSlotDefaultsBasePriority", "IdleSetSlotDefaultsFriendlyName",
    "IdleSetSlotDefaultsTransitionTime", "IdleSetSlotDefaultsTransitionStyle",
    -- render and textures
    "RenderEnable", "RenderIsRendering", "RenderDelay", "Render", "RenderReset", "RenderFullscreenTexture",
    "RenderSetAspectRatio", "RenderGetAspectRatio", "RenderForce_16_by_9_AspectRatio", "RenderGetScreenResolution",
    "RenderGetDisplayResolutions", "TestResolution", "RenderSetQualityLevel", "RenderGetQualityLevel",
    "RenderUseLightsRadiusForDistances", "RenderLightmaps", "RenderGetQualityLevels", "RenderSetCurQualityLevel",
    "RenderGetCurQualityLevel", "RenderSetSelectDimAmountAE", "RenderSetAgentSelectableAE", "RenderSetScreenSize",
    "RenderSetIphoneEmulation", "ResetShaderEmulation", "RenderSetRebootTexture", "ScreenShot", "TextureGetMipMapping",
    "TextureSetMipMapping", "TextureSetFiltering", "Photo_LoadPhotos", "Photo_SavePhotos", "Photo_CapturePhoto",
    "Photo_IsPhotoReady", "Photo_IsSlotUsed", "Photo_GetPhotoTexture",
    -- input mappers
    "InputMapperActivate", "InputMapperDeactivate", "InputMapperDeactivateAll", "InputMapperIsActive",
    "InputMapperGetActiveMapperNames", "InputMapperAddEvent", "InputMapperDeleteEvent", "InputMapperClear",
    "InputMapperSetInput", "InputMapperSetEvent", "InputMapperSetCallback", "InputMapperSetControllerOverride",
    "InputMapperAddHandler", "InputMapperRemoveHandler", "InputMapperQueueEvent", "InputGetInputCodeName",
    "InputPCIsVKeyPressed", "InputSetVibration", "InputEnableNunchuk", "InputPCMouseButtonsAreSwapped", "IsJoystickXbox",
    -- engine, debug and misc
    "EngineGetFrameNumber", "GetFrameNumber", "GetFrameTime", "GetAverageFrameTime", "GetTotalTime", "PerfReset",
    "PerfElapsed", "PerfElapsedAndReset", "RandomInt", "RandomFloat", "SetTimeScale", "GetHeapSizeMB",
    "EngineFlushCache", "EngineQuit", "GarbageCollect", "SetDoPostUpdateScriptCall", "RegisterShutdownCallback",
    "EngineAddOnAgentSetupCallback", "IsRunningFromCommandLine", "GameGetName", "GameSetName", "GameGetFriendlyName",
    "GameSetFriendlyName", "GameSetSaveDataGameName", "GameSetSaveDataComment", "GameSetPermitsManualSaves",
    "GetProjectName", "GetPreferences", "UpdateUsagePrefs", "NoteAddCategory", "Print", "DoString", "LoadScript",
    "ScriptManagerGetCurrentScriptName", "ScriptManagerSetCurrentScriptName", "GetTextFileContents",
    "ScriptEnumSetValues", "IsScriptObject", "ValidateQ5Object", "SymbolToString", "Execute", "ConsoleSetVerbosity",
    "Trace", "BreakIntoDebugger", "ValidateMemory", "TrackQ5Object", "DisableStats",
    -- property sets
    "PropertyGet", "PropertySet", "PropertyCreate", "PropertyRemove", "PropertyExists", "PropertyGetKeyType",
    "PropertyClearKeys", "PropertyNumKeys", "PropertyGetKeys", "PropertyKeys", "PropertyAddGlobal", "PropertyHasGlobal",
    "PropertyGetGlobals", "PropertyRemoveGlobal", "PropertyClearGlobals", "PropertyIsLocal", "PropertyMakeLocal",
    "PropertyGetValuePropertySet", "PropertyGetKeyPropertySet", "PropertyImportKeyValues",
    "PropertyImportLocalKeyValues", "PropertyDontSaveInSaveGames", "PropertySetModified", "PropertyAddKeyCallback",
    "PropertyAddMultiKeyCallback", "PropertyHasKeyCallback", "PropertyRemoveKeyCallback",
    "PropertyRemoveMultiKeyCallback", "PropertyClearKeyCallbacks",
    -- resources and containers
    "Create", "ResourceExists", "Load", "PreLoad", "Unload", "UnloadAll", "ResourceSetNonPurgable", "Revert", "Save",
    "SavePrefs", "ResourceSetLoadingCall", "ResourceDelete", "ResourceGetName", "ResourceSaveManifest",
    "ResourceLoadManifest", "ResourcePurge", "ResourcePurgeToCeiling", "ResourcePurgeUnreferencedObjects", "TypeName",
    "ContainerGetNumElements", "ContainerGetElement", "ContainerGetElementName", "ContainerClear",
    "ContainerInsertElement", "ContainerSetElement", "ContainerRemoveElement",
    -- node-based dialogs
    "DlgRun", "DlgIsRunning", "DlgStop", "DlgStopAfterNodeCompletes", "DlgPause", "DlgResume",
    "DlgIs20SystemEnabled", "DlgEnable20System", "DlgSetScriptNodeBlockingDefault",
    "DlgSetBehaviorAllowEndlessLangAliasChain", "DlgSetExchangeChoreAgentRemap", "DlgClearExchangeChoreAgentRemap",
    "DlgGetChoices", "DlgSelectChoice", "DlgChoiceLeadsToUnplayedNode", "DlgObjectLeadsToUnplayedNode",
    "DlgEvaluateToNode", "DlgCollectNodesOfType", "DlgNodeGetNextNode", "DlgGetChainHeadNodes", "DlgIsObjVisible",
    "DlgGetTextNodeText", "DlgGetExchangeNodeSpeakers", "DlgGetExchangeNodeSpeakerNames", "DlgGetObjUserPropsValue",
    "DlgAddCallbackChoicesAvailable", "DlgAddCallbackChoicesChanged", "DlgAddCallbackDialogBegin",
    "DlgAddCallbackDialogEnd", "DlgSetCallbackNodeBegin", "DlgSetCallbackNodeEnd", "DlgAddNode", "DlgTextNodeSetText",
    -- classic dialogs: running, steering, choices and behaviours; resources and callbacks
    "DialogRun", "DialogRunAndWait", "DialogContinue", "DialogContinueAndWait", "DialogWait", "DialogStop",
    "DialogStopAll", "DialogIsRunning", "DialogGetCurrentID", "DialogLineIsRunning", "DialogIsSoloItemRunning",
    "DialogIsSoloItemCutscene", "DialogGetInstanceActiveDlgName", "DialogGetCurPlaybackController",
    "DialogGetPlaybackController", "DialogGetSoloItemChore", "DialogItemExitsDialog", "DialogExchangeExitsDialog",
    "DialogSetBranch", "DialogJumpToBranch", "DialogAdvanceCurrentLine", "DialogClearRuntimeState",
    "DialogGetNumChoices", "DialogSelectChoice", "DialogGetChoiceName", "DialogGetChoiceDispText",
    "DialogGetChoiceFirstLine", "DialogGetChoiceUserdata", "DialogGetChoiceTexture", "DialogSetBCEnterItemBehavior",
    "DialogSetBCItemExecuteBehavior", "DialogSetBGChoreBehaviorVersion2",
    "DialogSetAllowDispTextForEmptyExchangesBehavior", "TimedTextUseCreateChores", "DialogSetChoreAgentRemap",
    "DialogExists", "DialogGetAllNames", "DialogGetText", "DialogGetSoloItemNotes", "DialogGetSoloItemNumExchanges",
    "DialogGetSoloItemUserdata", "DialogExchangeGetChore", "DialogExchangeGetNumLines", "DialogGetMissingChores",
    "DialogSanityCheck", "DialogSetDialogBackgroundChore", "DialogSetBranchBackgroundChore",
    "DialogUISetNewChoiceCallback", "DialogUISetDlgBeginCallback", "DialogUISetDlgEndCallback",
    "DialogUISetBranchBeginCallback", "DialogUISetBranchEndCallback", "DialogUISetItemBeginCallback",
    "DialogUISetItemEndCallback", "DialogUISetExchangeBeginCallback", "DialogUISetExchangeEndCallback",
    "DialogUISetDlgTestCallback", "DialogSetExchangeRepeatedCallback",
    -- platform, console-service, mail, install and database; device and system
    "MailInit", "MailBeginSession", "MailEndSession", "MailGetAllContactIDs", "MailGetContactName",
    "MailGetContactProps", "MailGetContactAddressType", "MailCreateEmail", "MailSetEmailSubject",
    "MailSetEmailText", "MailAddEmailRecipient", "MailAddEmailFileAttachment", "MailCanBeSent",
    "MailSendAllEmails", "MailCheckMailboxEmail", "MailGetNumMailboxEmails", "MailGetMailboxEmailIDs",
    "MailGetMailboxEmailSubject", "MailGetMailboxEmailText", "MailGetMailboxEmailNumAttachments",
    "MailSaveMailboxEmailAttachmentAs", "MailDeleteMailboxEmail", "VRMSendTracking", "ToolModeSet",
    "ToolModeGet", "IsToolBuild", "IsEnginePC", "IsEngineWii", "IsEngineXbox360", "IsEnginePS3", "IsEngineMac",
    "IsEngineIPhone", "IsRunningFromMaya", "ResetSourceSafe", "SetSourceSafeNoToAll", "DeveloperKeyPressed",
    "WalkAnimatorUseCurrentPriorities", "WalkAnimatorUsePrioritiesVer2", "GetInstallPath", "RegistryKeyExists",
    "RegistryGetValue", "RegistrySetValue", "GameMode", "EditorMode", "FullScreen", "IsFullScreen",
    "GetUserSystemLanguage", "ActivateSystemHUD", "CanActivateSystemHUD", "SystemHUDSetBGTexture",
    "SuspendSystemExits", "ResetSystemHardware", "GetResetCode", "SetResetUserBit", "GetResetUserBit",
    "SetSubProject", "NetworkErrorOccurred", "NetworkGetLastErrorText", "NetworkResetErrorStatus",
    "ScreenBurnInProtectionEnable", "SystemInterruptionEnable", "SetSystemInterruptionDelayTime",
    "SetSystemInterruptionDelayTimeToDefault", "PointerEnable", "GetDateTimeWii",
    "OutlinerAddAgentScriptCommand", "OutlinerAddSceneScriptCommand", "ProjectSetID",
    "AgentSetWalkAnimatorPrevPos", "AgentGetWalkAnimatorIdleController", "IsEditorMode", "RegionGetGeo",
    "RegionGetLocale", "AgentGetForwardAnimVelocity", "SendQueuedTaskNotifications", "AgentGetLookAtPosition",
    "DeviceToViewport", "ViewportToDevice", "GetViewportDimensions", "GetDeviceDimensions", "SQLConnect",
    "SQLDisconnect", "SQLSetProjectName", "SQLSetLanguage", "InstallGetPath", "InstallGetLanguage",
    "InstallGetManual", "InstallGetReadme", "InstallGetUninstaller", "PlatformGlobalData_Set",
    "PlatformGlobalData_Get", "PlatformSetUserContext", "PlatformUnlockAchievement", "PlatformGetAchievements",
    "PlatformOpenAchivementUI", "PlatformOpenStore", "IsRunningFromPack", "PlatformRequestSignIn",
    "PlatformIsUserSpaceAvailable", "StartPlayingGame", "StopPlayingGame", "SetMessagesWhileLoading",
    "IsStorageSelected", "IsUserSignedIn", "IsUserOnline", "GetConnectionStatus", "SetContentName",
    "SetContentSize", "GetCurrentUserXUID", "StorageDeviceErrorOnRemoval", "IsSaveGameCorrupt",
    "IsSystemUIShowing", "GetPrefsLoaded", "ShowStorageDeviceSelectionUI", "ShowAchievementsUI",
    "ShowMarketplaceUI", "ShowGamerCardUI", "ShowSignInUI", "GameRelaunched", "SetRichPresenceGameState",
    "SetNotifyPositionUI", "WriteAchievement", "WriteGamerPicture", "InputEnableJoystick",
    "InputIsJoystickEnabled", "InputSetJoystickDeadzone", "InputSetCursorLimits", "UpdateStatsAndWait",
    "GetStats", "GetStatsMeta", "UpdateStatInt64", "UpdateAchievementsAndWait", "GetAchievements",
    "UpdateProfileAndWait", "GetProfile", "UpdateFriendsAndWait", "GetFriends", "ShowSystemMessageUI",
}
function MissingGlobals()
    local missing = {}
    for _, n in ipairs(names) do
        if type(_G[n]) ~= "function" then missing[#missing + 1] = n end
    end
    return table.concat(missing, ",")
end
local NoTable = "[ScriptError] case:1: Parameter at index 1 is not a valid Q5 object! (no table)"
function Cases()
    RunCases("Registration", {
        {call = "MissingGlobals()", want = "''"},
        {call = "#SceneGetAgents('demo')", want = "9"},
        -- Same agent by name and by table; the same table for the same agent.
        {call = "AgentFind('Crate') == AgentFind('Crate')", want = "true"},
        {call = "AgentGetName(AgentFind('Crate')) == AgentGetName('Crate')", want = "true"},
        {call = "AgentGetName('Nobody')", want = "''"},
        {call = "AgentGetName(nil)", want = "''"},
        {call = "AgentGetName()", want = "''", log = {NoTable}},
        {call = "AgentGetName(5)", want = "''"},
        {call = "AgentGetName({})", want = "''",
         log = {"[ScriptError] case:1: Parameter at index 1 is not a valid Q5 object! (no script object)"}},
        {call = "AgentGetName({__ScriptObject = 1})", want = "''",
         log = {"[ScriptError] case:1: Parameter at index 1 is not a valid Q5 object! (script object not userdata)"}},
        {call = "AgentGetName(true)", want = "''", log = {NoTable}},
        -- A scene's handle table is no agent.
        {call = "AgentGetName(SceneFind('demo'))", want = "''",
         log = {"[ScriptError] case:1: ScriptObject is not of requested type."}},
        -- Vectors: missing fields read 0; an absent vector is the origin, with the message.
        {call = "AgentSetPos('Crate', {x=1, y=2}) or AgentGetPos('Crate')", want = "(1, 2, 0)"},
        {call = "AgentSetPos('Crate') or AgentGetPos('Crate')", want = "(0, 0, 0)",
         log = {"[ScriptError] case:1 Vector3 parameter is not a string or lua table!"}},
        {call = "AgentSetPos('Crate', '0 0 2') or AgentGetPos('Crate')", want = "(0, 0, 2)"},
        -- Booleans: 0 and texts are true; only nil, false and absence are false.
        {call = "AgentHide('Lamp', 0) or AgentIsHidden('Lamp')", want = "true"},
        {call = "AgentHide('Lamp', false) or AgentIsHidden('Lamp')", want = "false"},
        {call = "AgentHide('Lamp', 'no') or AgentIsHidden('Lamp')", want = "true"},
        {call = "AgentHide('Lamp') or AgentIsHidden('Lamp')", want = "false"},
        -- Numbers: a numeric text reads as its number, anything else as 0.
        {call = "VectorScale({x=1, y=1, z=1}, '2')", want = "(2, 2, 2)"},
        {call = "VectorScale({x=1, y=1, z=1}, {})", want = "(0, 0, 0)"},
        -- Resources take the type's extension whatever the name carries.
        {call = "AgentGetName(AgentCreate('Box1', 'demo_prop_class.txt'))", want = "'Box1'",
         log = {'[Scene] SetupAgent: Setting up "Box1"'}},
        {call = "AgentGetName(AgentCreate('Box2', 'demo_prop_class'))", want = "'Box2'",
         log = {'[Scene] SetupAgent: Setting up "Box2"'}},
        -- Failures clear the stack: nothing of the arguments comes back.
        {call = "select('#', AgentSetPos('Nobody', {x=1}, 5, 6))", want = "0"},
        {call = "select('#', AgentGetPos('Nobody', 'a', 'b'))", want = "1"},
        -- Pass-through functions hand their arguments back in front of their results.
        {call = "select('#', SceneGetBottomScene(7, 8))", want = "3"},
        {call = "(SceneGetBottomScene(7))", want = "7"},
        {call = "type(EngineQuit)", want = "'function'"},
        -- Script errors raised by the language itself stay the only errors.
        {call = "pcall(VectorSet, 'text', 1, 2, 3)", want = "false, 'attempt to index a string value'"},
        {call = "pcall(AgentGetPos, {}, {}, {})", want = "true, nil",
         log = {"[ScriptError] case:1: Parameter at index 1 is not a valid Q5 object! (no script object)"}},
    })
end
