-- The demo's classic dialog ("demo_talk.dlg", made by qvdlg): a script thread
-- runs it and waits; the interface callback takes the leave-taking choice;
-- its exchanges' chores speak the lines. DemoClassic is "over" once the wait
-- returns.
DemoClassic = "not yet"

function DemoClassicChoices(id)
    local names = {}
    for n = 1, DialogGetNumChoices(id) do names[n] = DialogGetChoiceName(id, n) end
    print("demo: classic dialog offers \"" .. table.concat(names, "\", \"") .. "\"")
    for n, name in ipairs(names) do
        if name == "leave" then DialogSelectChoice(id, n) end
    end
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
