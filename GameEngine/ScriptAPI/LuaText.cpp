// The text functions of the script API (collection gLuaCollectionLuaText): the
// text keys of an agent, and the measures, pages and reveal controller of its
// text object.
#include <cmath>

#include "Animation/PlaybackController.h"
#include "Render/Font.h"
#include "GameRules/SaveLoadManager.h"
#include "Render/RenderObject_Text.h"
#include "Scene/Agent.h"
#include "Scene/Node.h"
#include "Scene/Scene.h"
#include "Script/LuaFunctionCollection.h"
#include "Script/ScriptManager.h"
#include "Script/ScriptObject.h"

namespace {

// The agent's own property set. For a setter an agent without one gets it
// here, as its scene would have made it: the runtime set under the agent's
// name, over its scene properties.
PropertySet* OwnProps(const Ptr<Agent>& agent, bool create = false) {
    if (!agent) return nullptr;
    Handle<PropertySet>& props = agent->GetProps();
    if (!props.IsEmpty() && props.GetObject()) return props.GetObject();
    Scene* scene = create ? agent->GetScene() : nullptr;
    Scene::AgentInfo* info = scene ? scene->FindAgentInfoOf(agent) : nullptr;
    if (!info) return nullptr;
    Handle<PropertySet> made = SaveLoadManager::GetRuntimeProperties(scene->GetRuntimePropertiesName(info));
    PropertySet* set = made.GetObject();
    if (!set) return nullptr;
    if (!set->IsMyParent(info->mAgentSceneProps.GetHandle(), false))
        set->AddParent(info->mAgentSceneProps.GetHandle(), false);
    info->mhRuntimeProps = made;
    props = made;
    return set;
}

RenderObject_Text* TextObject(lua_State* L) {
    Ptr<Agent> agent = ScriptManager::GetAgentObject(L, 1);
    Node* node = agent ? agent->GetNode() : nullptr;
    return node ? node->GetObjData<RenderObject_Text>(Symbol::EmptySymbol, false) : nullptr;
}

template <class T>
void SetKey(lua_State* L, const char* key, const T& value) {
    if (PropertySet* props = OwnProps(ScriptManager::GetAgentObject(L, 1), true))
        props->SetKeyValue(Symbol(key), value);
}

template <class T>
bool GetKey(lua_State* L, const char* key, T& value) {
    PropertySet* props = OwnProps(ScriptManager::GetAgentObject(L, 1));
    return props && props->GetKeyValue(Symbol(key), value, PropertySet::eSearchParents);
}

int SetNumberKey(lua_State* L, const char* key) {
    SetKey(L, key, float(lua_tonumber(L, 2)));
    return 0;
}

int SetColorKey(lua_State* L, const char* key) {
    Color c(0.0f, 0.0f, 0.0f, 1.0f);
    ScriptManager::PopColor(L, 2, c);
    SetKey(L, key, c);
    return 0;
}

String OptionalString(lua_State* L, int index) {
    const char* s = ScriptManager::LuaToString(L, index);
    return s ? String(s) : String();
}

}  // namespace

static int luaTextSet(lua_State* L) {
    SetKey(L, "Text String", OptionalString(L, 2));
    return 0;
}

static int luaTextGet(lua_State* L) {
    String text;
    if (GetKey(L, "Text String", text)) lua_pushstring(L, text.c_str());
    else lua_pushnil(L);
    return 1;
}

static int luaTextSetColor(lua_State* L) { return SetColorKey(L, "Text Color"); }
static int luaTextSetBackgroundColor(lua_State* L) { return SetColorKey(L, "Text Background Color"); }

static int luaTextGetBackgroundColor(lua_State* L) {
    Color c;
    if (GetKey(L, "Text Background Color", c)) ScriptManager::PushColor(L, c);
    else lua_pushnil(L);
    return 1;
}

static int luaTextEnableBackground(lua_State* L) {
    SetKey(L, "Text Background", lua_toboolean(L, 2) != 0);
    return 0;
}

static int luaTextSetMinWidth(lua_State* L) { return SetNumberKey(L, "Text Min Width"); }

static int luaTextGetMinWidth(lua_State* L) {
    float w = 0.0f;
    if (GetKey(L, "Text Min Width", w)) lua_pushnumber(L, w);
    else lua_pushnil(L);
    return 1;
}

static int luaTextSetWidth(lua_State* L) { return SetNumberKey(L, "Text Width"); }
static int luaTextSetKerning(lua_State* L) { return SetNumberKey(L, "Text Kerning"); }
static int luaTextSetScale(lua_State* L) { return SetNumberKey(L, "Text Scale"); }

static int luaTextSetFont(lua_State* L) {
    Handle<Font> font = ScriptManager::GetResourceHandle<Font>(L, 2, "font");
    if (!font.IsEmpty() && font.GetObject()) SetKey(L, "Text Font", font);
    return 0;
}

static int luaTextGetLineHeight(lua_State* L) {
    RenderObject_Text* text = TextObject(L);
    lua_pushnumber(L, text ? text->GetLineHeight() : 0.0f);
    return 1;
}

static int luaTextGetWidth(lua_State* L) {
    RenderObject_Text* text = TextObject(L);
    const String s = OptionalString(L, 2);
    lua_pushnumber(L, text ? std::fabs(s.empty() ? text->GetTextXDim() : text->GetTextXDim(s)) : 0.0f);
    return 1;
}

static int luaTextGetHeight(lua_State* L) {
    RenderObject_Text* text = TextObject(L);
    const String s = OptionalString(L, 2);
    lua_pushnumber(L, text ? std::fabs(s.empty() ? text->GetTextYDim() : text->GetTextYDim(s)) : 0.0f);
    return 1;
}

static int luaTextGetLines(lua_State* L) {
    RenderObject_Text* text = TextObject(L);
    if (!text) return 0;
    DCArray<String> lines;
    text->GetLines(&lines, OptionalString(L, 2));
    lua_newtable(L);
    for (int i = 0; i < lines.GetSize(); ++i) {
        lua_pushstring(L, lines[i].c_str());
        lua_rawseti(L, -2, i + 1);
    }
    return 1;
}

static int luaTextGetNumLines(lua_State* L) {
    RenderObject_Text* text = TextObject(L);
    lua_pushinteger(L, text ? text->GetNumLines(OptionalString(L, 2)) : 0);
    return 1;
}

static int luaTextGetNumPages(lua_State* L) {
    RenderObject_Text* text = TextObject(L);
    if (text) lua_pushinteger(L, text->GetNumPages());
    else lua_pushnil(L);
    return 1;
}

static int luaTextGetCurPage(lua_State* L) {
    RenderObject_Text* text = TextObject(L);
    if (text) lua_pushinteger(L, text->GetCurDisplayPage());
    else lua_pushnil(L);
    return 1;
}

static int luaTextSetCurPage(lua_State* L) {
    if (RenderObject_Text* text = TextObject(L)) text->SetCurDisplayPage(ScriptManager::LuaToInt(L, 2));
    return 0;
}

static int luaTextAdvancePage(lua_State* L) {
    RenderObject_Text* text = TextObject(L);
    bool advanced = false;
    if (text) {
        text->SetCurDisplayPage(text->ComputeCurPage());
        advanced = text->AdvanceDisplayPage();
    }
    lua_pushboolean(L, advanced);
    return 1;
}

static int luaTextCreatePlaybackController(lua_State* L) {
    RenderObject_Text* text = TextObject(L);
    Ptr<Agent> agent = ScriptManager::GetAgentObject(L, 1);
    if (!text || !agent) {
        lua_pushnil(L);
        return 1;
    }
    PlaybackController* c = new PlaybackController();   // the class allocates from its "PlaybackController" pool
    c->SetLength(0.0f);
    c->SetName(Symbol("ScriptTextPBC_" + agent->GetName()));
    text->SetPlaybackController(c);
    ScriptManager::RetrieveScriptObject(c, MetaClassDescription_Typed<PlaybackController>::GetMetaClassDescription())
        ->PushTable(L, false);
    return 1;
}

static int luaTextRenderEmptyChars(lua_State* L) {
    RenderObject_Text::msbRenderEmptyChars = lua_toboolean(L, 1) != 0;
    return 0;
}

static LuaFunctionRegObject sTextFunctions[] = {
    {gLuaCollectionLuaText, luaTextSet, "TextSet"},
    {gLuaCollectionLuaText, luaTextGet, "TextGet"},
    {gLuaCollectionLuaText, luaTextSetColor, "TextSetColor"},
    {gLuaCollectionLuaText, luaTextSetBackgroundColor, "TextSetBackgroundColor"},
    {gLuaCollectionLuaText, luaTextGetBackgroundColor, "TextGetBackgroundColor"},
    {gLuaCollectionLuaText, luaTextEnableBackground, "TextEnableBackground"},
    {gLuaCollectionLuaText, luaTextSetMinWidth, "TextSetMinWidth"},
    {gLuaCollectionLuaText, luaTextGetMinWidth, "TextGetMinWidth"},
    {gLuaCollectionLuaText, luaTextSetWidth, "TextSetWidth"},
    {gLuaCollectionLuaText, luaTextSetKerning, "TextSetKerning"},
    {gLuaCollectionLuaText, luaTextSetScale, "TextSetScale"},
    {gLuaCollectionLuaText, luaTextSetFont, "TextSetFont"},
    {gLuaCollectionLuaText, luaTextGetLineHeight, "TextGetLineHeight"},
    {gLuaCollectionLuaText, luaTextGetWidth, "TextGetWidth"},
    {gLuaCollectionLuaText, luaTextGetHeight, "TextGetHeight"},
    {gLuaCollectionLuaText, luaTextGetLines, "TextGetLines"},
    {gLuaCollectionLuaText, luaTextGetNumLines, "TextGetNumLines"},
    {gLuaCollectionLuaText, luaTextGetNumPages, "TextGetNumPages"},
    {gLuaCollectionLuaText, luaTextGetCurPage, "TextGetCurPage"},
    {gLuaCollectionLuaText, luaTextSetCurPage, "TextSetCurPage"},
    {gLuaCollectionLuaText, luaTextAdvancePage, "TextAdvancePage"},
    {gLuaCollectionLuaText, luaTextCreatePlaybackController, "TextCreatePlaybackController"},
    {gLuaCollectionLuaText, luaTextRenderEmptyChars, "TextRenderEmptyChars"},
};

// Script reference (docs/script-api.md is made from these lines):
// name | arguments | returns | waits | what it does
//| TextSet | agent, string | none | no | Sets an agent's text.
//| TextGet | agent | string or nil | no | An agent's text.
//| TextSetColor | agent, colour | none | no | Sets an agent's text colour.
//| TextSetBackgroundColor | agent, colour | none | no | Sets an agent's text background colour.
//| TextGetBackgroundColor | agent | colour or nil | no | An agent's text background colour.
//| TextEnableBackground | agent, bool | none | no | Shows or hides an agent's text background.
//| TextSetMinWidth | agent, number | none | no | Sets an agent's text minimum width.
//| TextGetMinWidth | agent | number or nil | no | An agent's text minimum width.
//| TextSetWidth | agent, number | none | no | Sets an agent's text width.
//| TextSetKerning | agent, number | none | no | Sets an agent's text kerning.
//| TextSetScale | agent, number | none | no | Sets an agent's text scale.
//| TextSetFont | agent, font | none | no | Sets an agent's text font.
//| TextGetLineHeight | agent | number | no | The height of a line of an agent's text.
//| TextGetWidth | agent, optional string | number | no | The width of an agent's text, or of a string in its font.
//| TextGetHeight | agent, optional string | number | no | The height of an agent's text, or of a string in its font.
//| TextGetLines | agent, optional string (default empty) | table or nothing | no | The lines an agent's text (or a string) breaks into.
//| TextGetNumLines | agent, optional string (default empty) | integer | no | The number of lines an agent's text (or a string) breaks into.
//| TextGetNumPages | agent | integer or nil | no | The number of pages of an agent's text.
//| TextGetCurPage | agent | integer or nil | no | The page of an agent's text that shows.
//| TextSetCurPage | agent, page | none | no | Sets the page of an agent's text that shows.
//| TextAdvancePage | agent | boolean | no | Shows the next page of an agent's text.
//| TextCreatePlaybackController | agent | controller or nil | no | A controller that reveals an agent's text over time.
//| TextRenderEmptyChars | bool | none | no | Sets whether empty characters are drawn.
