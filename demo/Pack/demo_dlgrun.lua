-- The demo's node-based dialog (demo_dlgrun.dlog, made by tools/qvdlog): the
-- guide greets, two choices are offered (the title shows them, one a line)
-- and the script takes one; each exchange plays its authored chore, which
-- holds the line. The dialog state remembers which exchanges were played, and
-- a save keeps it: a run from the choices takes the choice that still leads to
-- something new.

function DemoDlgNodeBegin(dlg, node, instance, count)
    print("demo: dialog exchange begins at frame " .. GetFrameNumber() .. " (played " .. count .. " times before)")
end

-- The offered choice whose display text is `text`, and whether it still
-- leads to an exchange never played.
local function FindChoice(id, text)
    for _, choice in ipairs(DlgGetChoices(id)) do
        if choice["Choice Display Text"] == text then
            return choice, DlgChoiceLeadsToUnplayedNode("exchange", id, choice["Choice ID"], 0)
        end
    end
end

-- Runs the dialog from the named node and waits for its end.
function DemoDlgRun(from)
    -- Switching to node-based dialogs stands the classic ones down: after theirs.
    while DemoClassic == "waiting" do Yield() end
    DlgEnable20System()
    DlgSetCallbackNodeBegin("DemoDlgNodeBegin", "exchange")
    local id = DlgRun("demo_dlgrun", from)
    while DlgIsRunning(id) and #DlgGetChoices(id) == 0 do Yield() end
    local ask, askIsNew = FindChoice(id, "Ask again")
    local leave = FindChoice(id, "Say goodbye")
    if not ask or not leave then
        print("demo: dialog offered no choices")
        return
    end
    AgentSetProperty("Title", "Text String", ask["Choice Display Text"] .. "\n" .. leave["Choice Display Text"])
    print("demo: dialog shows the choices at frame " .. GetFrameNumber())
    -- Shown a moment before one is taken.
    Sleep(0.5)
    local pick = askIsNew and ask or leave
    print("demo: dialog offers \"Ask again\" (new: " .. tostring(askIsNew) .. ") and \"Say goodbye\"; taking \"" ..
          pick["Choice Display Text"] .. "\"")
    AgentSetProperty("Title", "Text String", pick["Choice Display Text"])
    DlgSelectChoice(id, pick["Choice ID"])
    while DlgIsRunning(id) do Yield() end
    print("demo: dialog run from " .. from .. " is over at frame " .. GetFrameNumber())
end
