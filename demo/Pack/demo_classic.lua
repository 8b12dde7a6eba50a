-- The demo's classic dialog ("demo_talk.dlg", made by qvdlg): a script thread
-- runs it and waits; the interface callback takes the one choice offered;
-- the lines show as timed text. DemoClassic is "over" once the wait returns.
DemoClassic = "not yet"

function DemoClassicChoices(id)
    print("demo: classic dialog offers \"" .. DialogGetChoiceName(id, 1) .. "\"")
    DialogSelectChoice(id, 1)
end

function DemoClassicEnded(id)
    print("demo: classic dialog " .. id .. " ended")
end

function DemoClassicDialog()
    DemoClassic = "waiting"
    DialogUISetNewChoiceCallback("DemoClassicChoices")
    DialogUISetDlgEndCallback("DemoClassicEnded")
    DialogRunAndWait("demo_talk", "talk")
    print("demo: the classic dialog is over at frame " .. GetFrameNumber())
    DemoClassic = "over"
end
