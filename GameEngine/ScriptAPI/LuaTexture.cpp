// The texture functions of the script API (collection gLuaCollectionLuaTexture):
// a texture's mip-mapping flag and filtering; the photo functions of other
// platforms answer that there is no photo.
#include "Render/Q5Texture.h"
#include "Script/LuaFunctionCollection.h"
#include "Script/ScriptManager.h"
#include "ScriptAPI/LuaFixedAnswers.h"

static Q5Texture* TextureArgument(lua_State* L) {
    return ScriptManager::GetResourceHandle<Q5Texture>(L, 1, ScriptManager::kTypeExtension).GetObject();
}

static int luaTextureGetMipMapping(lua_State* L) {
    Q5Texture* t = TextureArgument(L);
    lua_settop(L, 0);
    if (t) lua_pushboolean(L, t->mbIsMipMapped);
    else lua_pushnil(L);
    return 1;
}

// Only the flag: the texture is not rebuilt.
static int luaTextureSetMipMapping(lua_State* L) {
    Q5Texture* t = TextureArgument(L);
    const bool on = lua_toboolean(L, 2) != 0;
    lua_settop(L, 0);
    if (t) t->mbIsMipMapped = on;
    return 0;
}

static int luaTextureSetFiltering(lua_State* L) {
    Q5Texture* t = TextureArgument(L);
    const bool on = lua_toboolean(L, 2) != 0;
    lua_settop(L, 0);
    if (t) t->SetFiltered(on);
    return 0;
}

static int DoNothing(lua_State* L) {
    lua_settop(L, 0);
    return 0;
}

static constexpr lua_CFunction False = LuaFixedAnswer::False;

static constexpr lua_CFunction Nil = LuaFixedAnswer::Nil;

static LuaFunctionRegObject sTextureFunctions[] = {
    {gLuaCollectionLuaTexture, luaTextureGetMipMapping, "TextureGetMipMapping"},
    {gLuaCollectionLuaTexture, luaTextureSetMipMapping, "TextureSetMipMapping"},
    {gLuaCollectionLuaTexture, luaTextureSetFiltering, "TextureSetFiltering"},
    {gLuaCollectionLuaTexture, DoNothing, "Photo_LoadPhotos"},
    {gLuaCollectionLuaTexture, DoNothing, "Photo_SavePhotos"},
    {gLuaCollectionLuaTexture, DoNothing, "Photo_CapturePhoto"},
    {gLuaCollectionLuaTexture, False, "Photo_IsPhotoReady"},
    {gLuaCollectionLuaTexture, False, "Photo_IsSlotUsed"},
    {gLuaCollectionLuaTexture, Nil, "Photo_GetPhotoTexture"},
};

// Script reference (docs/script-api.md is made from these lines):
// name | arguments | returns | waits | what it does
//| TextureGetMipMapping | texture | boolean, or nil | no | Tells whether a texture is marked mipmapped.
//| TextureSetMipMapping | texture, on | none | no | Marks a texture mipmapped or not.
//| TextureSetFiltering | texture, on | none | no | Turns a texture's filtering on or off.
//| Photo_LoadPhotos | none | none | no | Photo loading (does nothing).
//| Photo_SavePhotos | none | none | no | Photo saving (does nothing).
//| Photo_CapturePhoto | none | none | no | Photo capture (does nothing).
//| Photo_IsPhotoReady | none | false | no | Tells whether a photo is ready (never).
//| Photo_IsSlotUsed | none | false | no | Tells whether a photo slot is used (never).
//| Photo_GetPhotoTexture | none | nil | no | A photo's texture (none).
