// Script functions as static records: each binding file owns one collection
// and one record per function; ScriptManager registers the collections into
// every new Lua state in a fixed order.
#pragma once

#include "lua.h"

class LuaFunctionCollection;

// One script function: its script name, its C function, the next record.
class LuaFunctionRegObject {
public:
    enum Flags {
        kPlain = 0,
        // Upvalue 1 is the "__ScriptObject" key, for ScriptManager::PeekArgumentScriptObject.
        kScriptObjectKeyUpvalue = 1,
    };

    // Links the record at the head of the collection's list.
    LuaFunctionRegObject(LuaFunctionCollection& collection, lua_CFunction func, const char* name, int flags = kPlain);

    // Stores the function in the globals of the main state under its name.
    void Register() const;

    const char*           mpName;
    lua_CFunction         mpFunc;
    LuaFunctionRegObject* mpNext;
    int                   mFlags;
};

// The functions of one binding file. Collections are static objects only:
// records of other files may link in before the collection's own
// constructor runs, so it keeps the list static zero-initialisation began.
class LuaFunctionCollection {
public:
    LuaFunctionCollection();

    // Registers every record in list order (a later name replaces an earlier one).
    void Register() const;

    static LuaFunctionCollection* smpCollections;   // every collection, newest first

    LuaFunctionRegObject*  mpFirst;
    LuaFunctionCollection* mpNext;
};

// The binding files' collections (their functions belong to the script API).
extern LuaFunctionCollection gLuaCollectionLuaActing, gLuaCollectionLuaAgent, gLuaCollectionLuaAnimation,
    gLuaCollectionLuaAudio, gLuaCollectionLuaSound, gLuaCollectionLuaCamera, gLuaCollectionLuaChore,
    gLuaCollectionLuaCursor, gLuaCollectionLuaDialog, gLuaCollectionLuaFile, gLuaCollectionLuaInput,
    gLuaCollectionLuaMail, gLuaCollectionLuaMisc, gLuaCollectionLuaPlaybackController,
    gLuaCollectionLuaPropertySet, gLuaCollectionLuaResource, gLuaCollectionLuaRollover,
    gLuaCollectionLuaScene, gLuaCollectionLuaShader, gLuaCollectionLuaSkeleton, gLuaCollectionLuaLanguage,
    gLuaCollectionLuaText, gLuaCollectionLuaThread, gLuaCollectionLuaWalkBoxes, gLuaCollectionLuaRender,
    gLuaCollectionLuaSubtitle, gLuaCollectionLuaContainer, gLuaCollectionLuaMesh,
    gLuaCollectionLuaGameLogic, gLuaCollectionLuaRules, gLuaCollectionLuaPath, gLuaCollectionLuaTexture,
    gLuaCollectionLuaDictionary, gLuaCollectionLuaDebug, gLuaCollectionLuaSQL, gLuaCollectionLuaMath,
    gLuaCollectionLuaInstall, gLuaCollectionLuaEngine, gLuaCollectionLuaPhysics, gLuaCollectionLuaPlatform,
    gLuaCollectionLuaLocalization, gLuaCollectionLuaSaveLoad, gLuaCollectionLuaDlg, gLuaCollectionLuaIdle,
    gLuaCollectionLuaString, gLuaCollectionLuaXbox, gLuaCollectionLuaWizard;

// The collections in the order a new state registers them (the wizard's is not among them).
extern LuaFunctionCollection* const gLuaCollectionRegisterOrder[46];
