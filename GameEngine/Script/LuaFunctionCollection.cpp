// Script-function records and collections, and the registration order.
#include "Script/LuaFunctionCollection.h"

#include <cassert>

#include "Script/ScriptManager.h"

LuaFunctionCollection* LuaFunctionCollection::smpCollections = nullptr;

LuaFunctionRegObject::LuaFunctionRegObject(LuaFunctionCollection& collection, lua_CFunction func,
                                           const char* name, int flags)
    : mpName(name), mpFunc(func), mpNext(collection.mpFirst), mFlags(flags) {
    collection.mpFirst = this;
}

void LuaFunctionRegObject::Register() const {
    lua_State* L = ScriptManager::GetState();
    assert(L);
    int upvalues = 0;
    if (mFlags & kScriptObjectKeyUpvalue) {
        ScriptManager::PushKey(L, ScriptManager::kKeyScriptObject);
        ++upvalues;
    }
    lua_pushcclosure(L, mpFunc, upvalues);
    lua_setfield(L, LUA_GLOBALSINDEX, mpName);
}

LuaFunctionCollection::LuaFunctionCollection() : mpNext(smpCollections) { smpCollections = this; }

void LuaFunctionCollection::Register() const {
    for (const LuaFunctionRegObject* r = mpFirst; r; r = r->mpNext) r->Register();
}

// Every collection lives here, below the binding files that fill it: their
// records link themselves in at start-up (the script API's layer is linked as
// objects, not from an archive).
LuaFunctionCollection gLuaCollectionLuaActing, gLuaCollectionLuaAgent, gLuaCollectionLuaAnimation,
    gLuaCollectionLuaAudio, gLuaCollectionLuaSound, gLuaCollectionLuaCamera, gLuaCollectionLuaChore,
    gLuaCollectionLuaCursor, gLuaCollectionLuaDialog, gLuaCollectionLuaFile, gLuaCollectionLuaInput,
    gLuaCollectionLuaMail, gLuaCollectionLuaMisc, gLuaCollectionLuaPlaybackController,
    gLuaCollectionLuaPropertySet, gLuaCollectionLuaResource, gLuaCollectionLuaRollover,
    gLuaCollectionLuaScene, gLuaCollectionLuaShader, gLuaCollectionLuaSkeleton, gLuaCollectionLuaLanguage,
    gLuaCollectionLuaText, gLuaCollectionLuaWalkBoxes, gLuaCollectionLuaRender,
    gLuaCollectionLuaSubtitle, gLuaCollectionLuaContainer, gLuaCollectionLuaMesh,
    gLuaCollectionLuaGameLogic, gLuaCollectionLuaRules, gLuaCollectionLuaPath, gLuaCollectionLuaTexture,
    gLuaCollectionLuaDictionary, gLuaCollectionLuaDebug, gLuaCollectionLuaSQL, gLuaCollectionLuaMath,
    gLuaCollectionLuaInstall, gLuaCollectionLuaEngine, gLuaCollectionLuaPhysics, gLuaCollectionLuaPlatform,
    gLuaCollectionLuaLocalization, gLuaCollectionLuaSaveLoad, gLuaCollectionLuaDlg, gLuaCollectionLuaIdle,
    gLuaCollectionLuaString, gLuaCollectionLuaXbox, gLuaCollectionLuaWizard;

LuaFunctionCollection* const gLuaCollectionRegisterOrder[46] = {
    &gLuaCollectionLuaActing, &gLuaCollectionLuaAgent, &gLuaCollectionLuaAnimation,
    &gLuaCollectionLuaAudio, &gLuaCollectionLuaSound, &gLuaCollectionLuaCamera, &gLuaCollectionLuaChore,
    &gLuaCollectionLuaCursor, &gLuaCollectionLuaDialog, &gLuaCollectionLuaFile, &gLuaCollectionLuaInput,
    &gLuaCollectionLuaMail, &gLuaCollectionLuaMisc, &gLuaCollectionLuaPlaybackController,
    &gLuaCollectionLuaPropertySet, &gLuaCollectionLuaResource, &gLuaCollectionLuaRollover,
    &gLuaCollectionLuaScene, &gLuaCollectionLuaShader, &gLuaCollectionLuaSkeleton,
    &gLuaCollectionLuaLanguage, &gLuaCollectionLuaText, &gLuaCollectionLuaThread,
    &gLuaCollectionLuaWalkBoxes, &gLuaCollectionLuaRender, &gLuaCollectionLuaSubtitle,
    &gLuaCollectionLuaContainer, &gLuaCollectionLuaMesh, &gLuaCollectionLuaGameLogic,
    &gLuaCollectionLuaRules, &gLuaCollectionLuaPath, &gLuaCollectionLuaTexture,
    &gLuaCollectionLuaDictionary, &gLuaCollectionLuaDebug, &gLuaCollectionLuaSQL, &gLuaCollectionLuaMath,
    &gLuaCollectionLuaInstall, &gLuaCollectionLuaEngine, &gLuaCollectionLuaPhysics,
    &gLuaCollectionLuaPlatform, &gLuaCollectionLuaLocalization, &gLuaCollectionLuaSaveLoad,
    &gLuaCollectionLuaDlg, &gLuaCollectionLuaIdle, &gLuaCollectionLuaString, &gLuaCollectionLuaXbox,
};
