-- Resources and containers: new files in the user folder or only in the
-- cache (names confined to the game's folders), loading, saving and
-- reverting, deleting, manifests of cached names; a map of texts edited
-- through the container functions with their conversion messages.
local outside = function(fn, name) return '[ScriptError] ' .. fn .. ': resource name "' .. name .. '" is outside the game\'s folders' end
function Cases()
    RunCases("LuaResourceContainer", {
        {call = "Create('made.prop', true)", want = "true", log = {"*"}},
        {call = "Create('made.prop', true)", want = "false", log = {"*"}},
        {call = "Create('cached.prop', false, true), ResourceExists('cached.prop'), ResourceExists('CACHED.PROP')", want = "true, true, true"},
        {call = "Create('thing.nosuchtype'), Create('')", want = "false, false"},
        -- A folder part names a folder of the home, made when missing.
        {call = "Create('made/deeper/inside.prop', true), ResourceGetName(Load('inside.prop'))", want = "true, 'inside.prop'", log = {"*"}},
        {call = "Create('made/deeper/inside.prop', true)", want = "false", log = {"*"}},
        {call = "Create('sub/ingame.prop'), ResourceGetName(Load('ingame.prop'))", want = "true, 'ingame.prop'", log = {"*"}},
        {call = "Create('../up.prop', true), Create('/tmp/abs.prop')", want = "false, false",
         log = {outside("Create", "../up.prop"), outside("Create", "/tmp/abs.prop")}},
        -- Existence asks the cache only: a file on disk counts once loaded.
        {call = "ResourceExists('made.prop'), ResourceGetName(Load('made.prop')), ResourceExists('made.prop')", want = "false, 'made.prop', true"},
        {call = "Load('made.prop') == Load('made.prop'), Load(Load('made.prop')) == Load('made.prop')", want = "true, true"},
        {call = "Load('nowhere.prop')", want = "nil", log = {'[ScriptAPI] case:1: Failed to load "nowhere.prop"'}},
        {call = "PreLoad('made.prop') == Load('made.prop'), Load(5), ResourceExists(5), ResourceGetName('made.prop')", want = "true, nil, false, ''"},
        {call = "Load({}, 2)", want = "[], 2", log = {"[ScriptError] case:1: Parameter at index 1 is not a valid Q5 object! (no script object)"}},
        {call = "Load('../x.prop')", want = "nil", log = {outside("Resource", "../x.prop"), '[ScriptAPI] case:1: Failed to load "../x.prop"'}},
        -- Saving writes the set back; reverting reads the file again.
        {call = "PropertyCreate('made', 'Score', 'int', 3) or Save('made.prop')", want = "true", log = {"*"}},
        {call = "PropertySet('made', 'Score', 9) or PropertyGet('made', 'Score'), Revert('made.prop'), PropertyGet('made', 'Score')", want = "9, true, 3", log = {"*"}},
        {call = "Revert('nowhere.nosuchtype'), Save('nowhere.nosuchtype')", want = "false, false", log = {"[ScriptAPI] Save - can't find "}},
        -- A revert that cannot read its file says so.
        {call = "Revert('cached.prop'), Revert('made.prop', '../made.prop')", want = "false, false", log = {"*"}},
        -- A script's table of a record holds it: unloading everything frees no
        -- record under it (a record made next takes another place).
        {call = "Create('held.prop', true) local h = Load('held.prop') UnloadAll() Create('after.prop', false, true) " ..
                "return ResourceGetName(h), ResourceGetName(Load('after.prop'))",
         ["do"] = true, want = "'held.prop', 'after.prop'", log = {"*"}},
        {call = "SavePrefs()", want = "true"},
        {call = "ResourceSetNonPurgable('made.prop', true) or Unload('made.prop') or PropertyGet('made', 'Score')", want = "3"},
        {call = "ResourceSetNonPurgable('made.prop', false) or ResourceSetLoadingCall('NoSuchFunction')", want = "nil"},
        -- Manifests: the cached names, read back into the cache.
        {call = "ResourceSaveManifest('names.set')", want = "", log = {"*"}},
        {call = "UnloadAll() or ResourceExists('made.prop')", want = "false", log = {"*"}},
        {call = "ResourceLoadManifest('names.set') or ResourceExists('made.prop')", want = "true", log = {"*"}},
        {call = "ResourceLoadManifest('nowhere.set'), ResourceSaveManifest('../names.set')", want = "nil",
         log = {'[ObjectModel] MetaStream::Open: Could not open "nowhere.set"', outside("ResourceSaveManifest", "../names.set")}},
        -- Deleting drops the record and the file.
        {call = "ResourceDelete('made.prop'), ResourceExists('made.prop')", want = "true, false"},
        {call = "Load('made.prop'), ResourceDelete('nowhere.nosuchtype')", want = "nil, false", log = {'[ScriptAPI] case:1: Failed to load "made.prop"'}},
        {call = "ResourcePurge('x', true), ResourcePurgeToCeiling(5), ResourcePurgeUnreferencedObjects(1, 2)", want = "nil, nil, 1, 2"},
        -- A map of texts: keyed by text, named by its keys, converted on the way in.
        {call = "Create('box.prop', false, true) and PropertyCreate('box', 'Names', 'Map<String,String>') or TypeName(PropertyGet('box', 'Names'))", want = "'ContainerInterface'"},
        {["do"] = true, call = "local m = PropertyGet('box', 'Names') ContainerInsertElement(m, 'one', 'b') ContainerInsertElement(m, 'two', 'a') return ContainerGetNumElements(m), ContainerGetElementName(m, 0), ContainerGetElement(m, 0), ContainerGetElement(m, 'b'), ContainerGetElement(m, 'c'), ContainerGetElement(m, 2)",
         want = "2, 'a', 'two', 'one', nil, nil"},
        {["do"] = true, call = "local m = PropertyGet('box', 'Names') ContainerSetElement(m, 'b', 'uno') ContainerSetElement(m, 0, 'dos', 'box') return ContainerGetElement(m, 'b'), ContainerGetElement(m, 'a'), ContainerGetNumElements(m)",
         want = "'uno', 'dos', 2"},
        {["do"] = true, call = "local m = PropertyGet('box', 'Names') ContainerSetElement(m, 5, 'x') return ContainerGetNumElements(m)", want = "2",
         log = {"[ScriptError] case:1: Index 5 is out of range!"}},
        {["do"] = true, call = "local m = PropertyGet('box', 'Names') ContainerInsertElement(m, 12, 'n') ContainerInsertElement(m, {x = 1}, 'v') return ContainerGetNumElements(m)", want = "2",
         log = {"[ScriptError] case:1: Can't convert LUA object to type 'String'", "[ScriptError] case:1: Can't convert LUA object to type 'String'"}},
        {["do"] = true, call = "local m = PropertyGet('box', 'Names') ContainerInsertElement(m, AgentFind('Crate'), 'agent') return ContainerGetNumElements(m)", want = "2",
         log = {"[ScriptError] case:1: Expected type 'String' but received type 'Agent'."}},
        {["do"] = true, call = "local m = PropertyGet('box', 'Names') ContainerRemoveElement(m, 'zzz') ContainerRemoveElement(m, 'a', 'box') local n = ContainerGetNumElements(m) ContainerClear(m) return n, ContainerGetNumElements(m)",
         want = "1, 0"},
        {call = "ContainerGetNumElements(Load('box.prop')), ContainerGetElement(nil, 0), ContainerGetElementName(5, 0)", want = "0, nil, ''",
         log = {"[ScriptError] case:1: Parameter at index 1 is not a valid Q5 object! (no table)"}},
    })
end
