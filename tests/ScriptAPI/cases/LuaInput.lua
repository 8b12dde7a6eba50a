-- Input mappers: switched on and off in activation order, mappings added and
-- edited, handler tables attached and removed, events injected (codes 1 to
-- 1026 only) and delivered a frame later, code names and key states.
Got = {}
function Note(e) Got[#Got + 1] = e.code .. "/" .. e.type .. "/" .. e.controller .. "/" .. e.agentName end
function OnRed_DoorClick(e) Got[#Got + 1] = "door " .. e.agentName end
function Seen() Yield() Yield() local s = table.concat(Got, " ") Got = {} return s end
Handler = {}
function Handler:Note(e) Got[#Got + 1] = "handler " .. e.code end
Other = {}
function Other:Note(e) Got[#Got + 1] = "other " .. e.code end
function Cases()
    RunCases("LuaInput", {
        -- Types are registered once used: a first look makes "imap" known to Create.
        {call = "InputMapperIsActive('probe'), Create('first.imap', false, true), Create('second.imap', false, true)", want = "false, true, true",
         log = {'[ObjectModel] MetaStream::Open: Could not open "probe.imap"', '[Cache] Load: Unable to load "probe.imap"'}},
        {call = "InputMapperIsActive('first'), InputMapperActivate('first') or InputMapperIsActive('first')", want = "false, true"},
        {call = "InputMapperActivate('second', true) or InputMapperGetActiveMapperNames()", want = "['first.imap', 'second.imap']"},
        {call = "InputMapperActivate('first', false) or InputMapperGetActiveMapperNames(), InputMapperIsActive('nowhere')", want = "['second.imap'], false", log = {"*"}},
        {call = "InputMapperActivate('first') or InputMapperGetActiveMapperNames()", want = "['second.imap', 'first.imap']"},
        {call = "InputMapperDeactivateAll(7, 8)", want = "7, 8"},
        {call = "InputMapperGetActiveMapperNames()", want = "[]"},
        -- Mappings and delivery: to the global function while no handler is attached.
        {call = "InputMapperActivate('first') or InputMapperAddEvent('first', 65, 0, 'Note') or InputMapperAddEvent('first', 66, 1, 'Note', 2)", want = "nil"},
        {call = "InputMapperQueueEvent(65, 0) or InputMapperQueueEvent(66, 1) or InputMapperQueueEvent(66, 0) or Seen()", want = "'65/0/-1/ 66/1/2/'", yields = true, log = {"*"}},
        {call = "InputMapperSetControllerOverride('first', 1, -5) or InputMapperQueueEvent(66, 1) or Seen()", want = "'66/1/-1/'", yields = true, log = {"*"}},
        {call = "InputMapperSetInput('first', 0, 67) or InputMapperSetEvent('first', 0, 1) or InputMapperQueueEvent(67, 1) or InputMapperQueueEvent(65, 0) or Seen()",
         want = "'67/1/-1/'", yields = true, log = {"*"}},
        {call = "InputMapperDeleteEvent('first', 0) or InputMapperQueueEvent(67, 1) or InputMapperQueueEvent(66, 1) or Seen()", want = "'66/1/-1/'", yields = true, log = {"*"}},
        {call = "InputMapperSetCallback('first', 0, 'OnRed_DoorClick(e)') or InputMapperQueueEvent(66, 1, 'Crate') or Seen()", want = "'door Crate'", yields = true, log = {"*"}},
        {call = "InputMapperClear('first') or InputMapperQueueEvent(66, 1) or Seen()", want = "''", yields = true, log = {"*"}},
        -- The agent's name fills <AGENT>, blanks as underscores.
        {call = "AgentSetName('Crate', 'Red Door') or InputMapperAddEvent('first', 70, 0, 'On<AGENT>Click') or InputMapperQueueEvent(70, 0, 'Red Door') or Seen()",
         want = "'door Red Door'", yields = true, log = {"*"}},
        {call = "AgentSetName('Red Door', 'Crate')", want = ""},
        -- Injected codes: 1 and 1026 are queued, 0 and 1027 are not.
        {call = "InputMapperClear('first') or InputMapperAddEvent('first', 1, 0, 'Note') or InputMapperAddEvent('first', 1026, 0, 'Note') or InputMapperAddEvent('first', 0, 0, 'Note') or InputMapperAddEvent('first', 1027, 0, 'Note')",
         want = "nil"},
        {call = "InputMapperQueueEvent(0, 0) or InputMapperQueueEvent(1027, 0) or InputMapperQueueEvent(1, 0) or InputMapperQueueEvent(1026, 0) or Seen()",
         want = "'1/0/-1/ 1026/0/-1/'", yields = true, log = {"*"}},
        -- Argument counts choose what AddEvent reads.
        {call = "InputMapperClear('first') or InputMapperAddEvent('first', 71) or InputMapperSetCallback('first', 0, 'Note') or InputMapperQueueEvent(71, 0) or Seen()",
         want = "'71/0/-1/'", yields = true, log = {"*"}},
        -- Handler tables: methods instead of the global; the same table twice is two references.
        {call = "InputMapperAddHandler('first', Handler) or InputMapperAddHandler('first', Handler) or InputMapperQueueEvent(71, 0) or Seen()",
         want = "'handler 71 handler 71'", yields = true, log = {"*"}},
        {call = "InputMapperRemoveHandler('first', Handler) or InputMapperRemoveHandler('first', Other) or InputMapperQueueEvent(71, 0) or Seen()",
         want = "'handler 71'", yields = true, log = {"*"}},
        {call = "InputMapperRemoveHandler('first', Handler) or InputMapperIsActive('first')", want = "false"},
        {call = "InputMapperAddHandler('second', Other) or InputMapperIsActive('second')", want = "true"},
        {call = "InputMapperAddHandler('first', nil), InputMapperAddHandler('nowhere', Other)", want = "nil",
         log = {"[ScriptError] Invalid table or input mapper", "[ScriptError] Invalid table or input mapper"}},
        -- Names and key states; other platforms' switches.
        {call = "InputGetInputCodeName(65), InputGetInputCodeName(32), InputGetInputCodeName(5000)", want = "'A', 'Space Bar', ' - UNKNOWN - '"},
        {call = "InputPCIsVKeyPressed(65), InputPCIsVKeyPressed(1)", want = "false, false"},
        {call = "InputSetVibration(1, true, 2), InputEnableNunchuk(true), InputPCMouseButtonsAreSwapped(), IsJoystickXbox()", want = "nil, nil, false, false"},
    })
end
