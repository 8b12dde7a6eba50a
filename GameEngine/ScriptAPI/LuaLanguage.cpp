// The language functions of the script API (collection gLuaCollectionLuaLanguage):
// the classic game database and its lines, the game language, skipping the
// spoken line.
#include "FileSystem/FileSysBase.h"
#include "Foundation/ConsoleBase.h"
#include "Game/GameEngine.h"
#include "Localization/LanguageDB.h"
#include "Localization/LanguageDatabase.h"
#include "Localization/LocalizationServices.h"
#include "Localization/Subtitle.h"
#include "ObjectModel/MetaStream.h"
#include "ObjectModel/PerformMetaOperation.h"
#include "ObjectModel/PropertySet.h"
#include "Script/LuaFunctionCollection.h"
#include "Script/ScriptManager.h"
#include "Script/ScriptObject.h"
#include "ScriptAPI/LuaResourceName.h"
#include "ScriptAPI/StripCommentsPreference.h"

namespace {

Handle<LanguageDatabase> DatabaseArg(lua_State* L, int index) {
    return ScriptManager::GetResourceHandle<LanguageDatabase>(L, index, "langdb");
}

LanguageResource* LineArg(lua_State* L) {
    Handle<LanguageDatabase> db = DatabaseArg(L, 1);
    LanguageDatabase* d = db.IsEmpty() ? nullptr : db.GetObject();
    return d ? d->GetResource(ScriptManager::LuaToInt(L, 2)).get() : nullptr;
}

LanguageResource* LineByFileArg(lua_State* L) {
    Handle<LanguageDatabase> db = DatabaseArg(L, 1);
    LanguageDatabase* d = db.IsEmpty() ? nullptr : db.GetObject();
    const char* name = ScriptManager::LuaToString(L, 2);
    return d && name ? d->GetResourceByFile(name).get() : nullptr;
}

String NameWithoutExtension(const String& name) {
    String bare = name;
    bare.RemoveExtention();
    return bare;
}

}  // namespace

static int luaLanguageSetDatabase(lua_State* L) {
    Handle<LanguageDatabase> db = DatabaseArg(L, 1);
    if (db.IsEmpty() || !db.GetObject()) return 0;
    const String name = db.GetObjectName();
    if (PropertySet* prefs = GameEngine::GetPreferences().IsEmpty() ? nullptr : GameEngine::GetPreferences().GetObject())
        prefs->SetKeyValue(Symbol("Game Language Database"), name);
    LanguageDatabase::SetGameLangDB(name);
    return 0;
}

static int luaLanguageGetDatabase(lua_State* L) {
    Handle<LanguageDatabase> db = LanguageDatabase::GetGameLangDB();
    if (db.IsEmpty() || !db.GetObject() || !ScriptManager::PushHandle(L, db)) lua_pushnil(L);
    return 1;
}

static int luaLanguageGetCurLanguage(lua_State* L) {
    Handle<LanguageDatabase> db = LanguageDatabase::GetGameLangDB();
    const String name = db.IsEmpty() ? String() : NameWithoutExtension(db.GetObjectName());
    lua_pushstring(L, name.c_str());
    return 1;
}

static int luaLangGetCurLanguage(lua_State* L) {
    lua_pushstring(L, LanguageDB::GetActiveLanguage().c_str());
    return 1;
}

static int luaLangSetCurLanguage(lua_State* L) {
    const char* name = ScriptManager::LuaToString(L, 1);
    LanguageDB::SetGameLanguage(name ? name : "");
    return 0;
}

static int luaLangAdvanceCurrentLine(lua_State* L) {
    const int instance = lua_gettop(L) >= 1 && !ScriptManager::LuaIsNil(L, 1) ? ScriptManager::LuaToInt(L, 1) : -1;
    if (instance == -1) Subtitle::AdvanceActiveSubtitles();
    else if (Subtitle* s = Subtitle::ActiveSubtitleByDialogInstanceID(instance)) s->AdvanceToEnd();
    return 0;
}

static int luaLanguageGetResource(lua_State* L) {
    LanguageResource* line = LineArg(L);
    if (!line) {
        lua_pushnil(L);
        return 1;
    }
    ScriptManager::RetrieveScriptObject(line, MetaClassDescription_Typed<LanguageResource>::GetMetaClassDescription())
        ->PushTable(L, false);
    return 1;
}

static int luaLanguageGetTextFromID(lua_State* L) {
    LanguageResource* line = LineArg(L);
    String text = line ? line->GetText() : String();
    const bool strip = lua_gettop(L) >= 3 ? lua_toboolean(L, 3) != 0 : StripCommentsPreference();
    if (strip) text = LanguageStripComments(text);
    lua_pushstring(L, text.c_str());
    return 1;
}

static int luaLanguageGetTextFromFile(lua_State* L) {
    LanguageResource* line = LineByFileArg(L);
    lua_pushstring(L, line ? line->GetText().c_str() : "");
    return 1;
}

static int luaLanguageGetPrefixFromFile(lua_State* L) {
    LanguageResource* line = LineByFileArg(L);
    lua_pushstring(L, line ? line->GetPrefix().c_str() : "");
    return 1;
}

static int luaLanguageGetIDFromFile(lua_State* L) {
    LanguageResource* line = LineByFileArg(L);
    lua_pushinteger(L, line ? line->GetID() : 0);
    return 1;
}

static int luaLanguageGetRecordLipSyncIgnoreText(lua_State* L) {
    LanguageResource* line = LineArg(L);
    lua_pushboolean(L, line && line->mFlags.Test(LanguageResource::eLipsyncIgnoreText));
    return 1;
}

static int luaLanguageSetAnimationFile(lua_State* L) {
    LanguageResource* line = LineArg(L);
    const char* name = ScriptManager::LuaToString(L, 3);
    if (line && name) line->SetAnimation(Handle<Animation>(String(name)));
    return 0;
}

static int luaLanguageDatabaseAdd(lua_State* L) {
    Handle<LanguageDatabase> db = DatabaseArg(L, 1);
    LanguageDatabase* d = db.IsEmpty() ? nullptr : db.GetObject();
    LanguageResource* line = d ? d->AddResource(-1) : nullptr;
    if (!line) return 0;
    const char* text = ScriptManager::LuaToString(L, 2);
    line->SetText(text ? text : "");
    line->SetAnimation(ScriptManager::GetResourceHandle<Animation>(L, 3, "anm"));
    line->SetVoiceData(ScriptManager::GetResourceHandle<SoundData>(L, 4, "wav"));
    line->SetShared(false);
    return 0;
}

static int luaLanguageCreateDatabase(lua_State* L) {
    const char* given = ScriptManager::LuaToString(L, 1);
    String name = given ? given : "";
    name.SetExtention("langdb");
    // Written into the game's own folders only.
    if (!LuaResourceNameIsConfined("LanguageCreateDatabase", name)) {
        lua_pushboolean(L, false);
        return 1;
    }
    Handle<LanguageDatabase> existing(name);
    if (!existing.IsEmpty() && existing.GetObject()) {
        ConsoleMessage(0, "ScriptError") << "LanguageDatabase \"" << name << "\" already exists!\n";
        lua_pushboolean(L, false);
        return 1;
    }
    FileSysBase* fs = FileSysBase::pgFileSys;
    if (!name.HasFilePath() && fs) name = fs->GetHomeDirName(2) + "Language/" + name;
    MetaStream stream;
    LanguageDatabase empty;
    if (!stream.Open(name, MetaStream::eMetaStream_Write)) {
        lua_pushboolean(L, false);
        return 1;
    }
    bool ok = PerformMetaSerialize(&stream, &empty);
    ok = stream.Close() && ok;
    if (ok) ConsoleMessage(0, "FileSystem") << "Created \"" << name.FileName() << "\".\n";
    else ConsoleMessage(0, "ScriptError") << "LanguageCreateDatabase: failed to write \"" << name << "\"\n";
    lua_pushboolean(L, ok);
    return 1;
}

static LuaFunctionRegObject sLanguage[] = {
    {gLuaCollectionLuaLanguage, luaLanguageSetDatabase, "LanguageSetDatabase"},
    {gLuaCollectionLuaLanguage, luaLanguageGetDatabase, "LanguageGetDatabase"},
    {gLuaCollectionLuaLanguage, luaLanguageGetCurLanguage, "LanguageGetCurLanguage"},
    {gLuaCollectionLuaLanguage, luaLangGetCurLanguage, "LangGetCurLanguage"},
    {gLuaCollectionLuaLanguage, luaLangSetCurLanguage, "LangSetCurLanguage"},
    {gLuaCollectionLuaLanguage, luaLangAdvanceCurrentLine, "LangAdvanceCurrentLine"},
    {gLuaCollectionLuaLanguage, luaLanguageGetResource, "LanguageGetResource"},
    {gLuaCollectionLuaLanguage, luaLanguageGetTextFromID, "LanguageGetTextFromID"},
    {gLuaCollectionLuaLanguage, luaLanguageGetTextFromFile, "LanguageGetTextFromFile"},
    {gLuaCollectionLuaLanguage, luaLanguageGetPrefixFromFile, "LanguageGetPrefixFromFile"},
    {gLuaCollectionLuaLanguage, luaLanguageGetIDFromFile, "LanguageGetIDFromFile"},
    {gLuaCollectionLuaLanguage, luaLanguageGetRecordLipSyncIgnoreText, "LanguageGetRecordLipSyncIgnoreText"},
    {gLuaCollectionLuaLanguage, luaLanguageSetAnimationFile, "LanguageSetAnimationFile"},
    {gLuaCollectionLuaLanguage, luaLanguageDatabaseAdd, "LanguageDatabaseAdd"},
    {gLuaCollectionLuaLanguage, luaLanguageCreateDatabase, "LanguageCreateDatabase"},
};

// Script reference (docs/script-api.md is made from these lines):
// name | arguments | returns | waits | what it does
//| LanguageCreateDatabase | name | boolean | no | Creates a new language database.
//| LanguageSetDatabase | database | none | no | Makes a language database the game's.
//| LanguageGetDatabase | none | handle or nil | no | The game's language database.
//| LanguageGetCurLanguage | none | string | no | The name of the game's language database.
//| LangGetCurLanguage | none | string | no | The language the game speaks.
//| LangSetCurLanguage | name | none | no | Sets the language the game speaks.
//| LangAdvanceCurrentLine | optional dialog instance id | none | no | Skips to the end of one or every spoken line.
//| LanguageGetResource | database, id | line object or nil | no | A line of the language database by id.
//| LanguageGetTextFromID | database, id, optional bool | string | no | The text of a line by id.
//| LanguageGetTextFromFile | database, file name | string | no | The text of the line an animation file belongs to.
//| LanguageGetPrefixFromFile | database, file name | string | no | The prefix of the line an animation file belongs to.
//| LanguageGetIDFromFile | database, file name | integer | no | The id of the line an animation file belongs to.
//| LanguageGetRecordLipSyncIgnoreText | database, id | boolean | no | Tells whether a line's lip sync ignores its text.
//| LanguageSetAnimationFile | database, id, animation name | none | no | Sets the animation of a line.
//| LanguageDatabaseAdd | database (1), text (2), animation (3), voice (4) | none | no | Adds a line to a language database.
