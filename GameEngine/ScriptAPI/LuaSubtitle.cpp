// The subtitle functions of the script API (collection gLuaCollectionLuaSubtitle):
// subtitles by id, their line, controller and dialog instance, skipping,
// display agents, and the Lua functions the subtitle lists call.
#include "Acting/ActorAgentMapper.h"
#include "Game/GameEngine.h"
#include "Localization/LanguageDatabase.h"
#include "Localization/LocalizationServices.h"
#include "Localization/Subtitle.h"
#include "ObjectModel/PropertySet.h"
#include "Render/RenderObject_Text.h"
#include "Scene/Agent.h"
#include "Scene/Node.h"
#include "Script/LuaFunctionCollection.h"
#include "Script/ScriptManager.h"
#include "Script/ScriptObject.h"
#include "ScriptAPI/StripCommentsPreference.h"

namespace {

Subtitle* SubtitleArg(lua_State* L) { return Subtitle::SubtitleByID(ScriptManager::LuaToInt(L, 1)); }

int SetCallback(lua_State* L, Callbacks<int>& list) {
    list.Clear();
    if (const char* name = ScriptManager::LuaToString(L, 1)) list.AddCallback(String(name));
    return 0;
}

}  // namespace

static int luaSubtitleGetText(lua_State* L) {
    Subtitle* s = SubtitleArg(L);
    String text = s ? s->GetLineText() : String();
    if (StripCommentsPreference()) text = LanguageStripComments(text);
    lua_pushstring(L, text.c_str());
    return 1;
}

static int luaSubtitleGetTextComments(lua_State* L) {
    Subtitle* s = SubtitleArg(L);
    std::vector<String> comments;
    if (s) LanguageRetrieveMarkedText(s->GetLineText(), "[", "]", comments);
    String joined;
    for (size_t i = 0; i < comments.size(); ++i) joined += (i ? ", " : "") + comments[i];
    lua_pushstring(L, joined.c_str());
    return 1;
}

static int luaSubtitleGetPrefix(lua_State* L) {
    Subtitle* s = SubtitleArg(L);
    lua_pushstring(L, s ? s->GetLinePrefix().c_str() : "");
    return 1;
}

// The speaker's prefix is an actor name; the game's actor map names its agent.
static int luaSubtitleGetAgentName(lua_State* L) {
    Subtitle* s = SubtitleArg(L);
    const String prefix = s ? s->GetLinePrefix() : String();
    lua_pushstring(L, prefix.empty() ? "" : ActorAgentMapper::GameActorToAgent(prefix).c_str());
    return 1;
}

static int luaSubtitleGetController(lua_State* L) {
    Subtitle* s = SubtitleArg(L);
    PlaybackController* c = s ? s->GetController() : nullptr;
    if (!c) {
        lua_pushnil(L);
        return 1;
    }
    ScriptManager::RetrieveScriptObject(c, MetaClassDescription_Typed<PlaybackController>::GetMetaClassDescription())
        ->PushTable(L, false);
    return 1;
}

static int luaSubtitleGetContribution(lua_State* L) {
    Subtitle* s = SubtitleArg(L);
    PlaybackController* c = s ? s->GetController() : nullptr;
    lua_pushnumber(L, c ? c->mContribution : 0.0);
    return 1;
}

static int luaSubtitleGetLength(lua_State* L) {
    Subtitle* s = SubtitleArg(L);
    PlaybackController* c = s ? s->GetController() : nullptr;
    lua_pushnumber(L, c ? c->mLength : 0.0);
    return 1;
}

static int luaSubtitleGetDlgInstanceID(lua_State* L) {
    Subtitle* s = SubtitleArg(L);
    if (!s || s->GetDialogInstanceID() == -1) lua_pushnil(L);
    else lua_pushinteger(L, s->GetDialogInstanceID());
    return 1;
}

static int luaSubtitleAdvanceToEnd(lua_State* L) {
    if (Subtitle* s = SubtitleArg(L)) s->AdvanceToEnd();
    return 0;
}

static int luaAdvanceActiveSubtitles(lua_State*) {
    Subtitle::AdvanceActiveSubtitles();
    return 0;
}

static int luaSubtitleBindDisplayAgent(lua_State* L) {
    Subtitle* s = SubtitleArg(L);
    Ptr<Agent> agent = ScriptManager::GetAgentObject(L, 2);
    if (s && agent) s->BindDisplayAgent(agent);
    return 0;
}

static int luaSubtitleUnbindDisplayAgent(lua_State* L) {
    Subtitle* s = SubtitleArg(L);
    Ptr<Agent> agent = ScriptManager::GetAgentObject(L, 2);
    Node* node = agent ? agent->GetNode() : nullptr;
    if (RenderObject_Text* text = s && node ? node->GetObjData<RenderObject_Text>(Symbol::EmptySymbol, false) : nullptr)
        text->SetPlaybackController(nullptr);
    return 0;
}

static int luaSubtitleSetCreateCallback(lua_State* L) { return SetCallback(L, Subtitle::GetSubCreateCallback()); }
static int luaSubtitleSetDestroyCallback(lua_State* L) { return SetCallback(L, Subtitle::GetSubDestroyCallback()); }
static int luaSubtitleSetBeginSequenceCallback(lua_State* L) {
    return SetCallback(L, Subtitle::GetSubBeginSequenceCallback());
}
static int luaSubtitleSetEndSequenceCallback(lua_State* L) {
    return SetCallback(L, Subtitle::GetSubEndSequenceCallback());
}

static LuaFunctionRegObject sSubtitleFunctions[] = {
    {gLuaCollectionLuaSubtitle, luaSubtitleGetText, "SubtitleGetText"},
    {gLuaCollectionLuaSubtitle, luaSubtitleGetTextComments, "SubtitleGetTextComments"},
    {gLuaCollectionLuaSubtitle, luaSubtitleGetPrefix, "SubtitleGetPrefix"},
    {gLuaCollectionLuaSubtitle, luaSubtitleGetAgentName, "SubtitleGetAgentName"},
    {gLuaCollectionLuaSubtitle, luaSubtitleGetController, "SubtitleGetController"},
    {gLuaCollectionLuaSubtitle, luaSubtitleGetContribution, "SubtitleGetContribution"},
    {gLuaCollectionLuaSubtitle, luaSubtitleGetLength, "SubtitleGetLength"},
    {gLuaCollectionLuaSubtitle, luaSubtitleGetDlgInstanceID, "SubtitleGetDlgInstanceID"},
    {gLuaCollectionLuaSubtitle, luaSubtitleAdvanceToEnd, "SubtitleAdvanceToEnd"},
    {gLuaCollectionLuaSubtitle, luaAdvanceActiveSubtitles, "AdvanceActiveSubtitles"},
    {gLuaCollectionLuaSubtitle, luaSubtitleBindDisplayAgent, "SubtitleBindDisplayAgent"},
    {gLuaCollectionLuaSubtitle, luaSubtitleUnbindDisplayAgent, "SubtitleUnbindDisplayAgent"},
    {gLuaCollectionLuaSubtitle, luaSubtitleSetCreateCallback, "SubtitleSetCreateCallback"},
    {gLuaCollectionLuaSubtitle, luaSubtitleSetDestroyCallback, "SubtitleSetDestroyCallback"},
    {gLuaCollectionLuaSubtitle, luaSubtitleSetBeginSequenceCallback, "SubtitleSetBeginSequenceCallback"},
    {gLuaCollectionLuaSubtitle, luaSubtitleSetEndSequenceCallback, "SubtitleSetEndSequenceCallback"},
};

// Script reference (docs/script-api.md is made from these lines):
// name | arguments | returns | waits | what it does
//| SubtitleGetText | subtitle id | string | no | The text of a subtitle's line.
//| SubtitleGetTextComments | subtitle id | string | no | The director's comments of a subtitle's line.
//| SubtitleGetPrefix | subtitle id | string | no | The prefix of a subtitle's line.
//| SubtitleGetAgentName | subtitle id | string | no | The agent that speaks a subtitle's line.
//| SubtitleGetController | subtitle id | controller or nil | no | A subtitle's controller.
//| SubtitleGetContribution | subtitle id | number | no | How far a subtitle has faded in.
//| SubtitleGetLength | subtitle id | number | no | A subtitle's length in seconds.
//| SubtitleGetDlgInstanceID | subtitle id | integer or nil | no | The dialog instance a subtitle belongs to.
//| SubtitleAdvanceToEnd | subtitle id | none | no | Skips the rest of a subtitle's line.
//| AdvanceActiveSubtitles | none | none | no | Skips the active subtitle's line.
//| SubtitleBindDisplayAgent | subtitle id (1), agent (2) | none | no | Shows a subtitle in an agent's text.
//| SubtitleUnbindDisplayAgent | subtitle id (1), agent (2) | none | no | Stops showing a subtitle in an agent's text.
//| SubtitleSetCreateCallback | function name | none | no | Names the script function called when a subtitle is made.
//| SubtitleSetDestroyCallback | function name | none | no | Names the script function called when a subtitle goes.
//| SubtitleSetBeginSequenceCallback | function name | none | no | Names the script function called when a run of subtitles begins.
//| SubtitleSetEndSequenceCallback | function name | none | no | Names the script function called when a run of subtitles ends.
