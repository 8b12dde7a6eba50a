-- Render and texture functions: rendering switched off and delayed (a delay
-- is never shortened), frames on demand, the content aspect ratio, screen
-- sizes, quality levels and light maps in the preferences, the fixed
-- answers of other platforms' switches, and a texture's flags.
function Frames(n) for i = 1, n do Yield() end end
local function notice(name) return "[ScriptAPI] " .. name .. "() Not support on this platform." end
function Cases()
    RunCases("LuaRenderTexture", {
        {call = "RenderIsRendering(), RenderEnable(false) or RenderIsRendering(), RenderEnable(true) or RenderIsRendering()", want = "true, false, true"},
        -- Delays: 5 then 2 keeps 5; the delay runs out frame by frame.
        {["do"] = true, call = "RenderDelay(5) RenderDelay(2) Frames(3) local a = RenderIsRendering() Frames(5) return a, RenderIsRendering()",
         want = "false, true", yields = true, log = {"*"}},
        {["do"] = true, call = "RenderDelay(2.9) local a = RenderIsRendering() Frames(1) local b = RenderIsRendering() Frames(3) return a, b, RenderIsRendering()",
         want = "false, false, true", yields = true, log = {"*"}},
        {call = "select('#', Render(1, 'two')), RenderReset(3, 4)", want = "2, 3, 4"},
        {call = "RenderFullscreenTexture('demo_crate'), RenderFullscreenTexture('nowhere', true)", want = "nil", log = {"*"}},
        -- The game forces its content ratio; the force flag is ignored.
        {call = "RenderSetAspectRatio(2) or RenderGetAspectRatio()", want = "2"},
        {call = "RenderForce_16_by_9_AspectRatio(false) or RenderGetAspectRatio()", want = "1.7778"},
        {call = "RenderSetAspectRatio(2) or RenderGetAspectRatio()", want = "2"},
        {call = "RenderGetScreenResolution(), RenderGetDisplayResolutions()", want = "[x=1024, y=768], [[x=1024, y=768]]"},
        {call = "TestResolution(1024, 768)", want = "false"},
        {call = "RenderSetQualityLevel(-5) or PropertyGet(GetPreferences(), 'Fullscreen anti-aliasing quality'), RenderGetQualityLevel()", want = "-1, 0"},
        {call = "RenderSetQualityLevel(2.7) or PropertyGet(GetPreferences(), 'Fullscreen anti-aliasing quality')", want = "2"},
        {call = "RenderUseLightsRadiusForDistances(true)", want = ""},
        {call = "RenderLightmaps(false) or PropertyGet(GetPreferences(), 'Base Texture only'), PropertyGet(GetPreferences(), 'Lightmaps only')", want = "true, false"},
        {call = "RenderLightmaps(true) or PropertyGet(GetPreferences(), 'Base Texture only'), PropertyGet(GetPreferences(), 'Lightmaps only')", want = "false, false"},
        -- Other platforms' switches: fixed answers, three with a notice each time.
        {call = "RenderGetQualityLevels(), RenderSetCurQualityLevel(3)", want = "[], true",
         log = {notice("RenderGetQualityLevels"), notice("RenderSetCurQualityLevel")}},
        {call = "RenderGetCurQualityLevel(), RenderGetCurQualityLevel()", want = "9, 9",
         log = {notice("RenderGetCurQualityLevel"), notice("RenderGetCurQualityLevel")}},
        {["do"] = true, call = "local n = 0 for _, f in ipairs({function() return RenderSetSelectDimAmountAE(1) end, function() return RenderSetAgentSelectableAE('Crate', true) end, function() return RenderSetScreenSize(1, 2) end, function() return RenderSetIphoneEmulation(5) end, function() return ResetShaderEmulation(5) end, function() return RenderSetRebootTexture(5) end, function() return ScreenShot('shot.png') end}) do n = n + select('#', f()) end return n",
         want = "0"},
        -- Textures: the flags of a loaded texture; a missing one gives nil and changes nothing.
        {call = "TextureGetMipMapping('demo_crate')", want = "false"},
        {call = "TextureSetMipMapping('demo_crate.d3dtx', true) or TextureGetMipMapping('demo_crate')", want = "true"},
        {call = "TextureSetFiltering('demo_crate', false) or TextureSetFiltering('demo_crate', true)", want = "nil"},
        {call = "TextureGetMipMapping('nowhere'), TextureSetMipMapping('nowhere', true), TextureSetFiltering('nowhere', true)", want = "nil, nil", log = {"*"}},
        {call = "select('#', Photo_LoadPhotos(1)), select('#', Photo_SavePhotos(1)), select('#', Photo_CapturePhoto(1))", want = "0, 0, 0"},
        {call = "Photo_IsPhotoReady(1)", want = "false"},
        {call = "Photo_IsSlotUsed(2)", want = "false"},
        {call = "Photo_GetPhotoTexture(3)", want = "nil"},
    })
end
