-- Property sets: keys through parents, typed keys, key lists and counts,
-- parents added and removed (local overrides kept or dropped), where a key
-- lives, copies, save-game marks and Lua key callbacks.
Calls = {}
function OnKey(key, value) Calls[#Calls + 1] = tostring(value) end
function OnKeyToo(key, value) Calls[#Calls + 1] = "too " .. tostring(value) end
function Heard() local s = table.concat(Calls, " ") Calls = {} return s end
function Frame() Yield() Yield() end
-- Many keys (the longest past any short-name shortcut) read back through the
-- set's table, twice, with garbage collected between: the first key whose
-- value comes back wrong, else true.
function ManyKeysReadBack()
    local set = Load('many.prop')
    local function Name(i) return 'Many Key ' .. i .. string.rep('x', i % 70) end
    for i = 1, 300 do PropertyCreate(set, Name(i), 'int', i) end
    for round = 1, 2 do
        for i = 1, 300 do
            if PropertyGet(set, Name(i)) ~= i then return i end
        end
        collectgarbage()
    end
    return true
end
function Cases()
    RunCases("LuaPropertySet", {
        -- Three sets in the cache: c's parent b, b's parent a.
        {call = "Create('a.prop', false, true), Create('b.prop', false, true), Create('c.prop', false, true)", want = "true, true, true"},
        {call = "PropertyAddGlobal('b', 'a') or PropertyAddGlobal('c', 'b')", want = "nil"},
        {call = "PropertyCreate('a', 'Size', 'float', 2.5) or PropertyCreate('a', 'Name', 'String', 'box') or PropertyCreate('b', 'Count', 'int', 3)", want = "nil"},
        {call = "PropertyGet('c', 'Size'), PropertyGet('c', 'Name'), PropertyGet('c', 'Count'), PropertyGet('c', 'Nothing')", want = "2.5, 'box', 3, nil"},
        {call = "PropertyGet('missing', 'Size')", want = "nil", log = {"*"}},
        {call = "PropertyCreate('a', 'Bad', 'NoSuchType')", want = "", log = {'[ScriptError] Type name "NoSuchType" is invalid.'}},
        {call = "PropertyExists('a', 'Bad')", want = "false"},
        -- Writing goes to the set written, the parent keeps its value.
        {call = "PropertySet('c', 'Size', 7) or PropertyGet('c', 'Size'), PropertyGet('a', 'Size')", want = "7, 2.5"},
        {call = "PropertyIsLocal('c', 'Size'), PropertyIsLocal('c', 'Name'), PropertyIsLocal('a', 'Name')", want = "true, false, true"},
        {call = "PropertySet('c', 'Unknown', 1)", want = "", log = {'[Script] Key "Unknown" not found in property set'}},
        {call = "PropertyExists('c', 'Unknown'), PropertyExists('c', 'Name'), PropertyExists('c', 'Name', false), PropertyExists('c', 'Size', false)",
         want = "false, true, false, true"},
        {call = "tostring(PropertyGetKeyType('c', 'Name')) ~= nil, PropertyGetKeyType('c', 'Nothing'), PropertyGetKeyType('missing', 'Name')", want = "true, nil, nil"},
        -- Counts: own keys, then each ancestor's own, an override counted twice.
        {call = "PropertyNumKeys('c'), PropertyNumKeys('c', true), PropertyNumKeys('a', true), PropertyNumKeys('missing')", want = "1, 4, 2, nil"},
        {call = "#PropertyGetKeys('c'), #PropertyKeys('b'), #PropertyGetKeys('a')", want = "3, 3, 2"},
        {call = "PropertyKeys('missing')", want = "nil", log = {"[ScriptError] Property object is nil."}},
        -- Parents: a set is its own parent; recursion is the default.
        {call = "PropertyHasGlobal('c', 'c'), PropertyHasGlobal('c', 'b'), PropertyHasGlobal('c', 'a'), PropertyHasGlobal('c', 'a', false), PropertyHasGlobal('a', 'c')",
         want = "true, true, true, false, false"},
        {call = "#PropertyGetGlobals('c'), PropertyGetGlobals('c')[1] == Load('b.prop'), #PropertyGetGlobals('a')", want = "1, true, 0"},
        {call = "PropertyGetValuePropertySet('c', 'Name') == Load('a.prop'), PropertyGetValuePropertySet('c', 'Size') == Load('c.prop'), PropertyGetValuePropertySet('c', 'Nothing')",
         want = "true, true, nil"},
        {call = "PropertyGetKeyPropertySet('c', 'Size') == Load('a.prop'), PropertyGetKeyPropertySet('c', 'Count') == Load('b.prop'), PropertyGetKeyPropertySet('c', 'Nothing')",
         want = "true, true, nil"},
        -- Making a key local copies the inherited value once.
        {call = "PropertyMakeLocal('c', 'Name'), PropertyMakeLocal('c', 'Name'), PropertyIsLocal('c', 'Name'), PropertyGet('c', 'Name')", want = "true, false, true, 'box'"},
        -- A key no set has is not read from the set: true, and nothing is made.
        {call = "PropertyMakeLocal('c', 'Nothing'), PropertyExists('c', 'Nothing'), PropertyMakeLocal('missing', 'Nothing')", want = "true, false, false"},
        -- Removing a parent: mode 1 keeps the overrides of the keys it introduces
        -- (Count), no mode drops them; keys its own parent introduces stay.
        {call = "PropertySet('c', 'Count', 8) or PropertyRemoveGlobal('c', 'b', 1) or PropertyHasGlobal('c', 'b'), PropertyGet('c', 'Count'), PropertyGet('c', 'Name')",
         want = "false, 8, 'box'"},
        {call = "PropertyAddGlobal('c', 'b') or PropertyRemoveGlobal('c', 'b', 2) or PropertyGet('c', 'Count'), PropertyGet('c', 'Size')", want = "nil, 7"},
        {call = "PropertyAddGlobal('c', 'b') or PropertySet('c', 'Count', 8) or PropertyRemoveGlobal('c', 'b') or PropertyGet('c', 'Count'), PropertyGet('c', 'Size')",
         want = "nil, 7"},
        {call = "PropertyAddGlobal('c', 'b') or PropertyAddGlobal('a', 'c') or PropertyHasGlobal('a', 'c')", want = "false",
         log = {'[ObjectModel] PropertySet::AddParent: "c.prop" is not made a parent of "a.prop": that would make a loop'}},
        {call = "PropertyClearGlobals('b') or PropertyGet('c', 'Name'), PropertyGet('c', 'Count')", want = "'box', 3"},
        {call = "PropertyAddGlobal('b', 'a') or PropertyGet('c', 'Size')", want = "7"},
        -- Removing and clearing keys.
        {call = "PropertyCreate('c', 'Temp', 'bool', true) or PropertyGet('c', 'Temp')", want = "true"},
        {call = "PropertyRemove('c', 'Temp') or PropertyExists('c', 'Temp')", want = "false"},
        -- Copies: all keys with values, then only the source's own.
        {call = "Create('d.prop', false, true) and PropertyImportKeyValues('d', 'c') or PropertyNumKeys('d'), PropertyGet('d', 'Size'), PropertyHasGlobal('d', 'a')", want = "3, 7, true"},
        {call = "Create('e.prop', false, true) and PropertyImportLocalKeyValues('e', 'b') or PropertyNumKeys('e'), PropertyGet('e', 'Count'), PropertyHasGlobal('e', 'a')", want = "1, 3, false"},
        {call = "PropertyClearKeys('d') or PropertyNumKeys('d')", want = "0"},
        -- Callbacks: by name or by value, twice means twice, removed by the function they call.
        {call = "PropertyCreate('c', 'Size', 'float', 1) or PropertyAddKeyCallback('c', 'Size', 'OnKey') or PropertyAddKeyCallback('c', 'Size', OnKey) or PropertySet('c', 'Size', 4)", want = "nil"},
        {call = "Frame() or Heard()", want = "'4 4'", yields = true, log = {"*"}},
        {call = "PropertyHasKeyCallback('c', 'Size'), PropertyHasKeyCallback('c', 'Size', OnKey), PropertyHasKeyCallback('c', 'Size', 'OnKeyToo'), PropertyHasKeyCallback('c', 'Name')",
         want = "true, true, false, false"},
        {call = "PropertyRemoveKeyCallback('c', 'Size', 'OnKey') or PropertyHasKeyCallback('c', 'Size', OnKey)", want = "true"},
        {call = "PropertyRemoveKeyCallback('c', 'Size', OnKey) or PropertyHasKeyCallback('c', 'Size', OnKey), PropertyHasKeyCallback('c', 'Size')", want = "false, false"},
        {call = "PropertySet('c', 'Size', 5) or Frame() or Heard()", want = "''", yields = true, log = {"*"}},
        -- Multi-key callbacks: the set's own keys only, or with its ancestors'.
        {call = "PropertyAddMultiKeyCallback('c', nil, OnKeyToo, false) or PropertyHasKeyCallback('c', 'Size'), PropertyHasKeyCallback('c', 'Count')", want = "true, false"},
        {call = "PropertyRemoveMultiKeyCallback('c', nil, OnKeyToo, false) or PropertyHasKeyCallback('c', 'Size')", want = "false"},
        {call = "PropertyAddMultiKeyCallback('c', 'b', 'OnKeyToo') or PropertyHasKeyCallback('c', 'Count'), PropertyHasKeyCallback('c', 'Name'), PropertyHasKeyCallback('b', 'Count')", want = "true, true, false"},
        {call = "PropertySet('c', 'Count', 9) or Frame() or Heard()", want = "'too 9'", yields = true, log = {"*"}},
        {call = "PropertyRemoveMultiKeyCallback('c', 'b', OnKeyToo) or PropertyHasKeyCallback('c', 'Count')", want = "false"},
        {call = "PropertyClearKeyCallbacks('c')", want = ""},
        -- Save-game marks.
        -- 'e' has no Size and no parents: true all the same, nothing made.
        {call = "PropertyDontSaveInSaveGames('e') or PropertyMakeLocal('e', 'Size'), PropertyExists('e', 'Size')", want = "true, false"},
        {call = "PropertyAddGlobal('e', 'a') or PropertyMakeLocal('e', 'Size'), PropertyIsLocal('e', 'Size')", want = "true, true"},
        -- Missing sets never raise.
        {call = "PropertySet('missing', 'Size', 1), PropertyIsLocal('missing', 'Size'), PropertyHasKeyCallback('missing', 'Size'), PropertyHasGlobal('c', 'missing')",
         want = "nil, false, false, false"},
        {call = "select('#', PropertyGetGlobals('missing'))", want = "0", log = {"[ScriptError] Property object is nil."}},
        -- A set whose record is there but whose file went after an unload: no set either.
        {call = "Create('vanish.prop', true) local h = Load('vanish.prop') Unload('vanish.prop') FileDelete('vanish.prop') " ..
                "return PropertyIsLocal(h, 'Size'), PropertyMakeLocal(h, 'Size'), PropertyGet(h, 'Size'), PropertyExists(h, 'Size'), PropertyHasGlobal(h, 'a')",
         ["do"] = true, want = "false, false, nil, false, false", log = {"*"}},
        {call = "Create('many.prop', false, true), ManyKeysReadBack()", want = "true, true"},
        {call = "PropertyGet({}, 'Size')", want = "nil", log = {"[ScriptError] case:1: Parameter at index 1 is not a valid Q5 object! (no script object)"}},
    })
end
