-- The game's boot script: opens the scene; once it is open the figure waves,
-- a second later the dialog runs, and the caption shows each line said.
function room()
    CameraActivate("Camera")
end

function OnLine(id)
    TextSet("Caption", SubtitleGetText(id))
    print("game: said \"" .. SubtitleGetText(id) .. "\"")
end

function EngineOnSceneOpenFinished(scene)
    SubtitleSetCreateCallback("OnLine")
    ControllerSetLooping(ChorePlay("wave.chore"), true)
    ThreadStart(function()
        Sleep(1)
        DlgEnable20System()   -- node-based dialogs
        DlgRun("talk", "begin")
    end)
    print("game: the scene is open")
end

SceneOpen("room")
