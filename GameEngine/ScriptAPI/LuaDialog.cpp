// The classic dialog functions of the script API (collection
// gLuaCollectionLuaDialog): running, waiting for, stopping and steering
// classic dialogs, their choices and behaviour switches; queries on dialog
// resources, their background chores, and the user-interface callbacks.
#include <cmath>

#include "ClassicDialog/DialogDialogInstance.h"
#include "ClassicDialog/DialogItemInstance.h"
#include "ClassicDialog/DialogManager.h"
#include "ClassicDialog/DialogUI.h"
#include "ClassicDialog/DialogUtils.h"
#include "Containers/Set.h"
#include "Game/GameEngine.h"
#include "Localization/LanguageDatabase.h"
#include "ObjectModel/MetaOperations.h"
#include "ObjectModel/PerformMetaOperation.h"
#include "ObjectModel/PropertySet.h"
#include "Script/LuaFunctionCollection.h"
#include "Script/ScriptManager.h"
#include "Script/ScriptObject.h"
#include "ScriptAPI/StripCommentsPreference.h"

namespace {

DialogManager& Manager() { return DialogManager::msDialogManager; }

// Script numbers truncated toward zero; outside the 32-bit range (or not a number) they name nothing.
int Integer(lua_State* L, int index) {
    const double v = std::trunc((double)(float)lua_tonumber(L, index));
    return v >= -2147483648.0 && v <= 2147483647.0 ? (int)v : -1;
}

String Text(lua_State* L, int index) {
    const char* s = ScriptManager::LuaToString(L, index);
    return s ? String(s) : String();
}

Handle<DialogResource> ResourceArg(lua_State* L, int index) {
    return ScriptManager::GetResourceHandle<DialogResource>(L, index, ScriptManager::kTypeExtension);
}

DialogResource* ResourceObject(const Handle<DialogResource>& h) { return h ? h.GetObject() : nullptr; }

String Stripped(String text) {
    if (StripCommentsPreference()) DialogUtils::RemoveAllComments(text);
    return text;
}

// Sleeps the executing thread on the instance and yields it, or neither:
// a thread is never left asleep without yielding (wait: ScriptManager::CanWait,
// asked before the function starts anything).
int WaitForInstance(lua_State* L, bool wait, int id) {
    lua_settop(L, 0);
    const Ptr<ScriptObject> thread = ScriptManager::smpExecutingThread;
    DialogInstance* inst = id == -1 ? nullptr : Manager().GetDialogInstance(id);
    if (!inst || inst->IsExiting() || !wait || !thread) return 0;
    ScriptManager::SleepThread(thread, id);
    if (thread->GetType() != ScriptObject::kScriptObjectSleeping) return 0;
    return ScriptManager::DoYield(L);
}

int PushBool(lua_State* L, bool b) {
    lua_pushboolean(L, b);
    return 1;
}

int PushString(lua_State* L, const String& s) {
    lua_pushstring(L, s.c_str());
    return 1;
}

void PushController(lua_State* L, PlaybackController* c) {
    if (c) ScriptManager::PushObject(L, c, MetaClassDescription_Typed<PlaybackController>::GetMetaClassDescription());
    else lua_pushnil(L);
}

template <class T>
int PushHandleOrNil(lua_State* L, const Handle<T>& h) {
    if (!DialogHandleResolves(h) || ScriptManager::PushHandle(L, h) == 0) lua_pushnil(L);
    return 1;
}

// Instance for the steering functions: the current dialog for nil, else the id's.
DialogInstance* SteeredInstance(lua_State* L) {
    return lua_isnil(L, 1) ? Manager().GetCurrentDialog() : Manager().GetDialogInstance(Integer(L, 1));
}

// The solo item instance, else the active item instance, of the id.
DialogItemInstance* ItemInstanceArg(lua_State* L) {
    DialogInstance* inst = Manager().GetDialogInstance(Integer(L, 1));
    if (!inst) return nullptr;
    return inst->GetSoloInstance() ? inst->GetSoloInstance() : inst->GetActiveDlgItemInstance();
}

// A valid 1-based choice number as a 0-based index, else -1.
int ChoiceArg(lua_State* L, DialogInstance*& inst) {
    inst = Manager().GetDialogInstance(Integer(L, 1));
    const int n = Integer(L, 2);
    return inst && n >= 1 && n <= inst->GetNumItemChoices() ? n - 1 : -1;
}

int SetBehavior(lua_State*, uint32_t bit) {
    Manager().SetBehaviorFlag(bit);
    return 0;
}

int ReplaceCallback(lua_State* L, Callbacks<int>& list) {
    const String name = Text(L, 1);
    lua_settop(L, 0);
    list.Clear();
    list.AddCallback(name);
    return 0;
}

int AddCallback(lua_State* L, Callbacks<int>& list) {
    const String name = Text(L, 1);
    lua_settop(L, 0);
    list.AddCallback(name);
    return 0;
}

}  // namespace

// ---- Running and stopping

static int luaDialogRun(lua_State* L) {
    Handle<DialogResource> res = ResourceArg(L, 1);
    const String name = Text(L, 2), branch = Text(L, 3);
    lua_settop(L, 0);
    lua_pushinteger(L, Manager().RunDialog(res, name, branch));
    return 1;
}

static int luaDialogRunAndWait(lua_State* L) {
    const bool wait = ScriptManager::CanWait(L, "DialogRunAndWait");
    Handle<DialogResource> res = ResourceArg(L, 1);
    const String name = Text(L, 2), branch = Text(L, 3);
    return WaitForInstance(L, wait, Manager().RunDialog(res, name, branch));
}

static int luaDialogContinue(lua_State* L) {
    const int id = Integer(L, 1);
    const String name = Text(L, 2), branch = Text(L, 3);
    lua_settop(L, 0);
    return PushBool(L, Manager().ContinueDialog(id, name, branch));
}

static int luaDialogContinueAndWait(lua_State* L) {
    const bool wait = ScriptManager::CanWait(L, "DialogContinueAndWait");
    const int id = Integer(L, 1);
    const String name = Text(L, 2), branch = Text(L, 3);
    if (!Manager().ContinueDialog(id, name, branch)) {
        lua_settop(L, 0);
        return 0;
    }
    return WaitForInstance(L, wait, id);
}

static int luaDialogWait(lua_State* L) {
    const bool wait = ScriptManager::CanWait(L, "DialogWait");
    return WaitForInstance(L, wait, Integer(L, 1));
}

static int luaDialogStop(lua_State* L) {
    const int id = Integer(L, 1);
    lua_settop(L, 0);
    return PushBool(L, Manager().StopDialog(id));
}

static int luaDialogStopAll(lua_State* L) {
    lua_settop(L, 0);
    Manager().StopAll();
    return 0;
}

// ---- Queries on instances

static int luaDialogIsRunning(lua_State* L) {
    const bool byID = lua_gettop(L) >= 1;
    const int id = Integer(L, 1);
    lua_settop(L, 0);
    return PushBool(L, byID ? Manager().GetDialogInstance(id) != nullptr : Manager().IsInstanceActive());
}

static int luaDialogGetCurrentID(lua_State* L) {
    lua_settop(L, 0);
    const int id = Manager().GetCurrentDialogID();
    if (id == -1) lua_pushnil(L);
    else lua_pushinteger(L, id);
    return 1;
}

static int luaDialogLineIsRunning(lua_State* L) {
    lua_settop(L, 0);
    if (DialogInstance* cur = Manager().GetCurrentDialog())
        return PushBool(L, cur->GetActiveDlgItemInstance() != nullptr || Manager().GetNumSoloInstanceIDs() > 0);
    return PushBool(L, Manager().IsInstanceActive());
}

static int luaDialogIsSoloItemRunning(lua_State* L) {
    const int id = Integer(L, 1);
    lua_settop(L, 0);
    DialogInstance* inst = Manager().GetDialogInstance(id);
    return PushBool(L, inst && (inst->GetSoloInstance() || Manager().IsPendingSoloItemInstance(id)));
}

static int luaDialogIsSoloItemCutscene(lua_State* L) {
    const int id = Integer(L, 1);
    lua_settop(L, 0);
    DialogItem* item = nullptr;
    if (Manager().IsPendingSoloItemInstance(id)) item = Manager().GetPendingSoloItem(id);
    else if (DialogInstance* inst = Manager().GetDialogInstance(id); inst && inst->GetSoloInstance())
        item = inst->GetSoloInstance()->GetDlgElem();
    return PushBool(L, item && item->mbCutscene);
}

static int luaDialogGetInstanceActiveDlgName(lua_State* L) {
    DialogInstance* inst = Manager().GetDialogInstance(Integer(L, 1));
    lua_settop(L, 0);
    return PushString(L, inst ? inst->GetActiveDialogName() : String());
}

static int luaDialogGetCurPlaybackController(lua_State* L) {
    const int n = lua_gettop(L);
    int id = n == 1 ? Integer(L, 1) : -1;
    if (id == -1) id = Manager().GetCurrentDialogID();
    lua_settop(L, 0);
    PlaybackController* c = nullptr;
    if (DialogInstance* inst = Manager().GetDialogInstance(id)) {
        if (DialogItemInstance* item = inst->GetActiveDlgItemInstance()) c = item->GetExchangeController();
        if (!c)
            if (TimedText* t = DialogUI::msDialogUI.FindTimedText(id)) c = t->GetPlaybackController();
    }
    PushController(L, c);
    return 1;
}

static int luaDialogGetPlaybackController(lua_State* L) {
    DialogInstance* inst = lua_gettop(L) == 1 ? Manager().GetDialogInstance(Integer(L, 1)) : nullptr;
    if (!inst) inst = Manager().GetCurrentDialog();
    lua_settop(L, 0);
    DialogItemInstance* item = inst ? inst->GetActiveDlgItemInstance() : nullptr;
    PushController(L, item ? item->GetExchangeController() : nullptr);
    return 1;
}

static int luaDialogGetSoloItemChore(lua_State* L) {
    DialogInstance* inst = Manager().GetDialogInstance(Integer(L, 1));
    lua_settop(L, 0);
    DialogItemInstance* solo = inst ? inst->GetSoloInstance() : nullptr;
    DialogExchange* e = solo ? solo->GetDlgElem()->GetExchangeAt(solo->GetCurrentExchangeIndex()) : nullptr;
    return PushHandleOrNil(L, e ? e->mhChore : Handle<Chore>());
}

static int luaDialogItemExitsDialog(lua_State* L) {
    DialogItemInstance* item = ItemInstanceArg(L);
    lua_settop(L, 0);
    if (!item || !item->GetDlgElem()) {
        lua_pushnil(L);
        return 1;
    }
    return PushBool(L, item->GetDlgElem()->mExitTrigger == 2);
}

static int luaDialogExchangeExitsDialog(lua_State* L) {
    DialogItemInstance* item = ItemInstanceArg(L);
    lua_settop(L, 0);
    DialogExchange* e = item && item->GetDlgElem() ? item->GetDlgElem()->GetExchangeAt(item->GetCurrentExchangeIndex())
                                                   : nullptr;
    if (!e) {
        lua_pushnil(L);
        return 1;
    }
    return PushBool(L, e->mExitTrigger == 2);
}

// ---- Steering

static int luaDialogSetBranch(lua_State* L) {
    DialogInstance* inst = SteeredInstance(L);
    const String dialog = Text(L, 2), branch = Text(L, 3);
    lua_settop(L, 0);
    if (inst) inst->SetActiveBranch(dialog, branch);
    return 0;
}

static int luaDialogJumpToBranch(lua_State* L) {
    DialogInstance* inst = SteeredInstance(L);
    const String branch = Text(L, 2);
    lua_settop(L, 0);
    DialogDialogInstance* d = inst && !branch.empty() ? inst->GetActiveDlgDlgInstance() : nullptr;
    DialogBranchInstance* b = d ? d->CurrentBranchInstance() : nullptr;
    if (b) b->mPendingJump = branch;
    return PushBool(L, b != nullptr);
}

static int luaDialogAdvanceCurrentLine(lua_State* L) {
    const int id = lua_gettop(L) >= 1 ? Integer(L, 1) : -1;
    lua_settop(L, 0);
    if (id == -1) Manager().AdvanceAllInstancesCurrentLine();
    else Manager().AdvanceInstanceCurrentLine(id);
    return 0;
}

static int luaDialogClearRuntimeState(lua_State*) {
    Manager().ClearAllDlgState();
    return 0;
}

// ---- Choices

static int luaDialogGetNumChoices(lua_State* L) {
    DialogInstance* inst = Manager().GetDialogInstance(Integer(L, 1));
    lua_settop(L, 0);
    lua_pushinteger(L, inst ? inst->GetNumItemChoices() : -1);
    return 1;
}

static int luaDialogSelectChoice(lua_State* L) {
    DialogInstance* inst = nullptr;
    const int index = ChoiceArg(L, inst);
    lua_settop(L, 0);
    if (index < 0) return PushBool(L, false);
    inst->SelectItem(index);
    return PushBool(L, true);
}

static int luaDialogGetChoiceName(lua_State* L) {
    DialogInstance* inst = nullptr;
    const int index = ChoiceArg(L, inst);
    lua_settop(L, 0);
    return PushString(L, index < 0 ? String() : inst->ItemNameAtIndex(index));
}

static int luaDialogGetChoiceDispText(lua_State* L) {
    DialogInstance* inst = nullptr;
    const int index = ChoiceArg(L, inst);
    lua_settop(L, 0);
    return PushString(L, index < 0 ? String() : Stripped(inst->ItemDisplayTextAtIndex(index)));
}

static int luaDialogGetChoiceFirstLine(lua_State* L) {
    DialogInstance* inst = nullptr;
    const int index = ChoiceArg(L, inst);
    lua_settop(L, 0);
    return PushString(L, index < 0 ? String() : Stripped(inst->ItemFirstLineTextAtIndex(index)));
}

static int luaDialogGetChoiceUserdata(lua_State* L) {
    DialogInstance* inst = nullptr;
    const int index = ChoiceArg(L, inst);
    lua_settop(L, 0);
    const Symbol sym = index < 0 ? Symbol() : inst->ItemUserDataAtIndex(index);
    if (index < 0 || sym == Symbol()) lua_pushnil(L);
    else ScriptManager::PushSymbol(L, sym);
    return 1;
}

static int luaDialogGetChoiceTexture(lua_State* L) {
    DialogInstance* inst = nullptr;
    const int index = ChoiceArg(L, inst);
    lua_settop(L, 0);
    return PushHandleOrNil(L, index < 0 ? Handle<Q5Texture>() : inst->ItemTextureAtIndex(index));
}

// ---- Behaviour switches

static int luaDialogSetBCEnterItemBehavior(lua_State* L) { return SetBehavior(L, DialogManager::eBCEnterItem); }
static int luaDialogSetBCItemExecuteBehavior(lua_State* L) { return SetBehavior(L, DialogManager::eBCItemExecute); }
static int luaDialogSetBGChoreBehaviorVersion2(lua_State* L) { return SetBehavior(L, DialogManager::eBGChoreVersion2); }
static int luaDialogSetAllowDispTextForEmptyExchangesBehavior(lua_State* L) {
    return SetBehavior(L, DialogManager::eDispTextForEmptyExchanges);
}
static int luaTimedTextUseCreateChores(lua_State*) {
    *TimedText::GetFlags() |= TimedText::eCreateChores;
    return 0;
}

static int luaDialogSetChoreAgentRemap(lua_State* L) {
    const int n = lua_gettop(L);
    std::map<String, String> remap;
    if (n % 2 == 0)
        for (int i = 1; i < n; i += 2) remap[Text(L, i)] = Text(L, i + 1);
    lua_settop(L, 0);
    Manager().SetChoreAgentRemap(remap);
    return 0;
}

// ---- Resource queries

static int luaDialogExists(lua_State* L) {
    DialogResource* res = ResourceObject(ResourceArg(L, 1));
    const String name = Text(L, 2);
    const bool visible = lua_toboolean(L, 3) != 0;
    lua_settop(L, 0);
    return PushBool(L, res && (res->GetDialog(name) || res->GetSoloItem(name, visible)));
}

static int luaDialogGetAllNames(lua_State* L) {
    DialogResource* res = ResourceObject(ResourceArg(L, 1));
    String kind = lua_gettop(L) == 2 ? Text(L, 2) : String();
    lua_settop(L, 0);
    if (!res) {
        lua_pushnil(L);
        return 1;
    }
    const bool all = kind.empty();
    std::vector<String> names;
    if (all || kind.IsEquivalentTo("interactive"))
        for (int i = 0; i < res->mDialogs.size(); ++i)
            if (DialogDialog* d = res->GetDialogAt(i)) names.push_back(d->mName);
    if (all || kind.IsEquivalentTo("solo"))
        for (int i = 0; i < res->mSoloItems.size(); ++i)
            if (DialogItem* item = res->GetSoloItemAt(i)) names.push_back(item->mName);
    if (all || kind.IsEquivalentTo("text"))
        for (int i = 0; i < res->mTexts.size(); ++i)
            if (DialogText* t = res->GetTextAt(i)) names.push_back(t->mName);
    lua_createtable(L, (int)names.size(), 0);
    for (size_t i = 0; i < names.size(); ++i) {
        lua_pushstring(L, names[i].c_str());
        lua_rawseti(L, -2, (int)i + 1);
    }
    return 1;
}

static int luaDialogGetText(lua_State* L) {
    DialogResource* res = ResourceObject(ResourceArg(L, 1));
    const String name = Text(L, 2);
    lua_settop(L, 0);
    DialogText* t = res ? res->GetText(name) : nullptr;
    String text = t ? t->GetLangResProxy()->GetText(true) : String();
    return PushString(L, Stripped(text));
}

static int luaDialogGetSoloItemNotes(lua_State* L) {
    DialogResource* res = ResourceObject(ResourceArg(L, 1));
    const String name = Text(L, 2);
    lua_settop(L, 0);
    DialogItem* item = res ? res->GetSoloItem(name, false) : nullptr;
    if (!item) return 0;
    // Every note collection inside the item, its exchanges' included.
    Meta::CollectTypedInfo collect;
    collect.mpTypeToCollect = MetaClassDescription_Typed<NoteCollection>::GetMetaClassDescription();
    collect.mFlags = Meta::CollectTypedInfo::eFollowChildren;
    PerformMetaOperation(item, item->GetMetaClassDescription(), nullptr, eMetaOpCollectTyped,
                         Meta::MetaOperation_CollectTyped, &collect);
    lua_newtable(L);
    int n = 0;
    for (void* found : collect.mCollected) {
        NoteCollection& notes = *static_cast<NoteCollection*>(found);
        Set<int> ids;
        notes.GetNoteIDs(ids, true);
        for (int id : ids) {
            Ptr<Note> note = notes.GetNote(id);
            if (!note) continue;
            for (int k = 0; k < note->mEntries.GetSize(); ++k) {
                Note::Entry* entry = note->mEntries[k].get();
                if (!entry) continue;
                lua_newtable(L);
                lua_pushstring(L, entry->mCategory.c_str());
                lua_setfield(L, -2, "category");
                lua_pushstring(L, entry->mText.c_str());
                lua_setfield(L, -2, "text");
                lua_rawseti(L, -2, ++n);
            }
        }
    }
    return 1;
}

static int luaDialogGetSoloItemNumExchanges(lua_State* L) {
    DialogResource* res = ResourceObject(ResourceArg(L, 1));
    const String name = Text(L, 2);
    lua_settop(L, 0);
    DialogItem* item = res ? res->GetSoloItem(name, false) : nullptr;
    if (item) lua_pushinteger(L, item->mExchanges.size());
    else lua_pushnil(L);
    return 1;
}

static int luaDialogGetSoloItemUserdata(lua_State* L) {
    DialogResource* res = ResourceObject(ResourceArg(L, 1));
    const String name = Text(L, 2);
    lua_settop(L, 0);
    DialogItem* item = res ? res->GetSoloItem(name, true) : nullptr;
    if (item) ScriptManager::PushSymbol(L, item->mUserData);
    else lua_pushnil(L);
    return 1;
}

static DialogExchange* ExchangeArg(lua_State* L) {
    DialogResource* res = ResourceObject(ResourceArg(L, 1));
    const double v = std::trunc((double)lua_tonumber(L, 2));
    const uint32_t uid = v >= 0.0 && v <= 4294967295.0 ? (uint32_t)v : 0u;
    return res ? dynamic_cast<DialogExchange*>(res->GetDialogBaseByUniqueID(uid)) : nullptr;
}

static int luaDialogExchangeGetChore(lua_State* L) {
    DialogExchange* e = ExchangeArg(L);
    lua_settop(L, 0);
    return PushHandleOrNil(L, e ? e->mhChore : Handle<Chore>());
}

static int luaDialogExchangeGetNumLines(lua_State* L) {
    DialogExchange* e = ExchangeArg(L);
    lua_settop(L, 0);
    if (e) lua_pushinteger(L, e->GetNumLines());
    else lua_pushnil(L);
    return 1;
}

static int luaDialogGetMissingChores(lua_State* L) {
    Handle<DialogResource> h = ResourceArg(L, 1);
    DialogResource* res = ResourceObject(h);
    lua_settop(L, 0);
    if (!res) return 0;
    const String file = h.GetHandleObjectInfo()->GetObjectName();
    std::vector<String> lines;
    auto scan = [&](DialogItem* item, const String& prefix) {
        for (int e = 0; e < item->mExchanges.size(); ++e) {
            DialogExchange* x = item->GetExchangeAt(e);
            if (x && x->mhChore && x->mhChore.HasObject()) continue;
            lines.push_back(prefix + item->mName + "\t EXCHANGE NUMBER: " + String::Format("%d", e + 1));
        }
    };
    for (int d = 0; d < res->mDialogs.size(); ++d) {
        DialogDialog* dialog = res->GetDialogAt(d);
        if (!dialog) continue;
        for (int b = 0; b < dialog->mBranches.size(); ++b) {
            DialogBranch* branch = dialog->GetBranchAt(b);
            if (!branch) continue;
            const String head = "FILE: " + file + "\t DIALOG: " + dialog->mName + "\t BRANCH: " + branch->mName;
            const std::pair<const DArray<int>*, const char*> lists[] = {
                {&branch->mEnterItems, "\t ENTER ITEM: "}, {&branch->mItems, "\t ITEM: "}, {&branch->mExitItems, "\t EXIT ITEM: "}};
            for (const auto& [list, label] : lists)
                for (int i = 0; i < list->size(); ++i)
                    if (DialogItem* item = branch->GetGeneralItemAt(*list, i)) scan(item, head + label);
        }
    }
    for (int i = 0; i < res->mSoloItems.size(); ++i)
        if (DialogItem* item = res->GetSoloItemAt(i)) scan(item, "FILE: " + file + "\t SOLO ITEM: ");
    lua_createtable(L, (int)lines.size(), 0);
    for (size_t i = 0; i < lines.size(); ++i) {
        lua_pushstring(L, lines[i].c_str());
        lua_rawseti(L, -2, (int)i + 1);
    }
    return 1;
}

static int luaDialogSanityCheck(lua_State*) { return 0; }

// ---- Resource edits

static int luaDialogSetDialogBackgroundChore(lua_State* L) {
    DialogResource* res = ResourceObject(ResourceArg(L, 1));
    const String name = Text(L, 2);
    Handle<Chore> chore = ScriptManager::GetResourceHandle<Chore>(L, 3, ScriptManager::kTypeExtension);
    lua_settop(L, 0);
    if (!res || !DialogHandleResolves(chore)) return 0;
    if (DialogDialog* d = res->GetDialog(name)) d->mhBackgroundChore = chore;
    return 0;
}

static int luaDialogSetBranchBackgroundChore(lua_State* L) {
    DialogResource* res = ResourceObject(ResourceArg(L, 1));
    const String name = Text(L, 2), branch = Text(L, 3);
    Handle<Chore> chore = ScriptManager::GetResourceHandle<Chore>(L, 4, ScriptManager::kTypeExtension);
    lua_settop(L, 0);
    if (!res || !DialogHandleResolves(chore)) return 0;
    if (DialogDialog* d = res->GetDialog(name))
        if (DialogBranch* b = d->GetBranch(branch)) b->mhBackgroundChore = chore;
    return 0;
}

// ---- Callbacks

static int luaDialogUISetNewChoiceCallback(lua_State* L) { return ReplaceCallback(L, DialogUI::msDialogUI.mNewChoice); }
static int luaDialogUISetDlgBeginCallback(lua_State* L) { return ReplaceCallback(L, DialogUI::msDialogUI.mDlgBegin); }
static int luaDialogUISetDlgEndCallback(lua_State* L) { return ReplaceCallback(L, DialogUI::msDialogUI.mDlgEnd); }
static int luaDialogUISetBranchBeginCallback(lua_State* L) { return AddCallback(L, DialogUI::msDialogUI.mBranchBegin); }
static int luaDialogUISetBranchEndCallback(lua_State* L) { return AddCallback(L, DialogUI::msDialogUI.mBranchEnd); }
static int luaDialogUISetItemBeginCallback(lua_State* L) { return AddCallback(L, DialogUI::msDialogUI.mItemBegin); }
static int luaDialogUISetItemEndCallback(lua_State* L) { return AddCallback(L, DialogUI::msDialogUI.mItemEnd); }
static int luaDialogUISetExchangeBeginCallback(lua_State* L) {
    return AddCallback(L, DialogUI::msDialogUI.mExchangeBegin);
}
static int luaDialogUISetExchangeEndCallback(lua_State* L) { return AddCallback(L, DialogUI::msDialogUI.mExchangeEnd); }

static int luaDialogUISetDlgTestCallback(lua_State* L) {
    const String name = Text(L, 1);
    lua_settop(L, 0);
    DialogUI::msDialogUI.SetDialogTestCallback(name);
    return 0;
}

static int luaDialogSetExchangeRepeatedCallback(lua_State* L) {
    const String name = Text(L, 1);
    lua_settop(L, 0);
    Manager().SetExchangeRepeatedCallback(name);
    return 0;
}

static LuaFunctionRegObject sDialogFunctions[] = {
    {gLuaCollectionLuaDialog, luaDialogRun, "DialogRun"},
    {gLuaCollectionLuaDialog, luaDialogRunAndWait, "DialogRunAndWait"},
    {gLuaCollectionLuaDialog, luaDialogContinue, "DialogContinue"},
    {gLuaCollectionLuaDialog, luaDialogContinueAndWait, "DialogContinueAndWait"},
    {gLuaCollectionLuaDialog, luaDialogWait, "DialogWait"},
    {gLuaCollectionLuaDialog, luaDialogStop, "DialogStop"},
    {gLuaCollectionLuaDialog, luaDialogStopAll, "DialogStopAll"},
    {gLuaCollectionLuaDialog, luaDialogIsRunning, "DialogIsRunning"},
    {gLuaCollectionLuaDialog, luaDialogGetCurrentID, "DialogGetCurrentID"},
    {gLuaCollectionLuaDialog, luaDialogLineIsRunning, "DialogLineIsRunning"},
    {gLuaCollectionLuaDialog, luaDialogIsSoloItemRunning, "DialogIsSoloItemRunning"},
    {gLuaCollectionLuaDialog, luaDialogIsSoloItemCutscene, "DialogIsSoloItemCutscene"},
    {gLuaCollectionLuaDialog, luaDialogGetInstanceActiveDlgName, "DialogGetInstanceActiveDlgName"},
    {gLuaCollectionLuaDialog, luaDialogGetCurPlaybackController, "DialogGetCurPlaybackController"},
    {gLuaCollectionLuaDialog, luaDialogGetPlaybackController, "DialogGetPlaybackController"},
    {gLuaCollectionLuaDialog, luaDialogGetSoloItemChore, "DialogGetSoloItemChore"},
    {gLuaCollectionLuaDialog, luaDialogItemExitsDialog, "DialogItemExitsDialog"},
    {gLuaCollectionLuaDialog, luaDialogExchangeExitsDialog, "DialogExchangeExitsDialog"},
    {gLuaCollectionLuaDialog, luaDialogSetBranch, "DialogSetBranch"},
    {gLuaCollectionLuaDialog, luaDialogJumpToBranch, "DialogJumpToBranch"},
    {gLuaCollectionLuaDialog, luaDialogAdvanceCurrentLine, "DialogAdvanceCurrentLine"},
    {gLuaCollectionLuaDialog, luaDialogClearRuntimeState, "DialogClearRuntimeState"},
    {gLuaCollectionLuaDialog, luaDialogGetNumChoices, "DialogGetNumChoices"},
    {gLuaCollectionLuaDialog, luaDialogSelectChoice, "DialogSelectChoice"},
    {gLuaCollectionLuaDialog, luaDialogGetChoiceName, "DialogGetChoiceName"},
    {gLuaCollectionLuaDialog, luaDialogGetChoiceDispText, "DialogGetChoiceDispText"},
    {gLuaCollectionLuaDialog, luaDialogGetChoiceFirstLine, "DialogGetChoiceFirstLine"},
    {gLuaCollectionLuaDialog, luaDialogGetChoiceUserdata, "DialogGetChoiceUserdata"},
    {gLuaCollectionLuaDialog, luaDialogGetChoiceTexture, "DialogGetChoiceTexture"},
    {gLuaCollectionLuaDialog, luaDialogSetBCEnterItemBehavior, "DialogSetBCEnterItemBehavior"},
    {gLuaCollectionLuaDialog, luaDialogSetBCItemExecuteBehavior, "DialogSetBCItemExecuteBehavior"},
    {gLuaCollectionLuaDialog, luaDialogSetBGChoreBehaviorVersion2, "DialogSetBGChoreBehaviorVersion2"},
    {gLuaCollectionLuaDialog, luaDialogSetAllowDispTextForEmptyExchangesBehavior,
     "DialogSetAllowDispTextForEmptyExchangesBehavior"},
    {gLuaCollectionLuaDialog, luaTimedTextUseCreateChores, "TimedTextUseCreateChores"},
    {gLuaCollectionLuaDialog, luaDialogSetChoreAgentRemap, "DialogSetChoreAgentRemap"},
    {gLuaCollectionLuaDialog, luaDialogExists, "DialogExists"},
    {gLuaCollectionLuaDialog, luaDialogGetAllNames, "DialogGetAllNames"},
    {gLuaCollectionLuaDialog, luaDialogGetText, "DialogGetText"},
    {gLuaCollectionLuaDialog, luaDialogGetSoloItemNotes, "DialogGetSoloItemNotes"},
    {gLuaCollectionLuaDialog, luaDialogGetSoloItemNumExchanges, "DialogGetSoloItemNumExchanges"},
    {gLuaCollectionLuaDialog, luaDialogGetSoloItemUserdata, "DialogGetSoloItemUserdata"},
    {gLuaCollectionLuaDialog, luaDialogExchangeGetChore, "DialogExchangeGetChore"},
    {gLuaCollectionLuaDialog, luaDialogExchangeGetNumLines, "DialogExchangeGetNumLines"},
    {gLuaCollectionLuaDialog, luaDialogGetMissingChores, "DialogGetMissingChores"},
    {gLuaCollectionLuaDialog, luaDialogSanityCheck, "DialogSanityCheck"},
    {gLuaCollectionLuaDialog, luaDialogSetDialogBackgroundChore, "DialogSetDialogBackgroundChore"},
    {gLuaCollectionLuaDialog, luaDialogSetBranchBackgroundChore, "DialogSetBranchBackgroundChore"},
    {gLuaCollectionLuaDialog, luaDialogUISetNewChoiceCallback, "DialogUISetNewChoiceCallback"},
    {gLuaCollectionLuaDialog, luaDialogUISetDlgBeginCallback, "DialogUISetDlgBeginCallback"},
    {gLuaCollectionLuaDialog, luaDialogUISetDlgEndCallback, "DialogUISetDlgEndCallback"},
    {gLuaCollectionLuaDialog, luaDialogUISetBranchBeginCallback, "DialogUISetBranchBeginCallback"},
    {gLuaCollectionLuaDialog, luaDialogUISetBranchEndCallback, "DialogUISetBranchEndCallback"},
    {gLuaCollectionLuaDialog, luaDialogUISetItemBeginCallback, "DialogUISetItemBeginCallback"},
    {gLuaCollectionLuaDialog, luaDialogUISetItemEndCallback, "DialogUISetItemEndCallback"},
    {gLuaCollectionLuaDialog, luaDialogUISetExchangeBeginCallback, "DialogUISetExchangeBeginCallback"},
    {gLuaCollectionLuaDialog, luaDialogUISetExchangeEndCallback, "DialogUISetExchangeEndCallback"},
    {gLuaCollectionLuaDialog, luaDialogUISetDlgTestCallback, "DialogUISetDlgTestCallback"},
    {gLuaCollectionLuaDialog, luaDialogSetExchangeRepeatedCallback, "DialogSetExchangeRepeatedCallback"},
};

// Script reference (docs/script-api.md is made from these lines):
// name | arguments | returns | waits | what it does
//| DialogRunAndWait | as DialogRun | none | yes | Starts a classic dialog and waits for it to end.
//| DialogContinueAndWait | as DialogContinue | none | yes | Continues a dialog instance and waits for it to end.
//| DialogWait | instance id | none | yes | Waits for a dialog instance to end.
//| DialogRun | dialog resource (1), dialog or solo-item name (2), optional branch name (3, default empty) | instance id, or -1 | no | Starts a classic dialog and gives its instance id.
//| DialogContinue | instance id (1), dialog name (2), optional branch name (3, default empty) | boolean | no | Continues a dialog instance with another dialog or branch.
//| DialogStop | instance id | boolean | no | Stops a dialog instance.
//| DialogStopAll | none | none | no | Stops every dialog instance.
//| DialogIsRunning | optional instance id | boolean | no | Tells whether a dialog instance (or any) is running.
//| DialogGetCurrentID | none | integer or nil | no | The id of the current dialog instance.
//| DialogLineIsRunning | none | boolean | no | Tells whether the current dialog is playing a line.
//| DialogIsSoloItemRunning | instance id | boolean | no | Tells whether a dialog instance runs a solo item.
//| DialogIsSoloItemCutscene | instance id | boolean | no | Tells whether the running solo item is a cutscene.
//| DialogGetInstanceActiveDlgName | instance id | string | no | The name of the dialog an instance runs.
//| DialogGetCurPlaybackController | optional instance id | controller or nil | no | The controller of the line a dialog instance is playing.
//| DialogGetPlaybackController | optional instance id | controller or nil | no | The controller of a dialog instance's active item.
//| DialogGetSoloItemChore | instance id | chore handle or nil | no | The chore of the current exchange of a solo item.
//| DialogItemExitsDialog | instance id | boolean or nil | no | Tells whether the active item ends the dialog.
//| DialogExchangeExitsDialog | instance id | boolean or nil | no | Tells whether the current exchange ends the dialog.
//| DialogSetBranch | instance id or nil (1), dialog name (2), branch name (3) | none | no | Sets the branch a dialog instance goes on with.
//| DialogJumpToBranch | instance id or nil (1), branch name (2) | boolean | no | Jumps a running dialog to a branch.
//| DialogAdvanceCurrentLine | optional instance id | none | no | Skips to the end of the current line of one or every dialog.
//| DialogClearRuntimeState | none (passes through) | none | no | Forgets the saved state of classic dialogs.
//| DialogGetNumChoices | instance id | integer | no | The number of choices a dialog instance offers.
//| DialogSelectChoice | instance id, n | boolean | no | Picks one of the offered choices.
//| DialogGetChoiceName | instance id, n | string | no | The name of an offered choice.
//| DialogGetChoiceDispText | instance id, n | string | no | The text shown for an offered choice.
//| DialogGetChoiceFirstLine | instance id, n | string | no | The first line of an offered choice.
//| DialogGetChoiceUserdata | instance id, n | symbol or nil | no | The user data of an offered choice.
//| DialogGetChoiceTexture | instance id, n | texture handle or nil | no | The texture of an offered choice.
//| DialogSetBCEnterItemBehavior | none (passes through) | none | no | Turns on the older item-entry behaviour.
//| DialogSetBCItemExecuteBehavior | none (passes through) | none | no | Turns on the older item-execution behaviour.
//| DialogSetBGChoreBehaviorVersion2 | none (passes through) | none | no | Turns on the second background-chore behaviour.
//| DialogSetAllowDispTextForEmptyExchangesBehavior | none (passes through) | none | no | Lets exchanges without lines show display text.
//| TimedTextUseCreateChores | none (passes through) | none | no | Makes timed text create chores.
//| DialogSetChoreAgentRemap | pairs of strings: from-agent (1), to-agent (2), from (3), to (4) ... | none | no | Sets which agents play the roles of dialog chores.
//| DialogExists | resource (1), name (2), optional bool (3, default false) | boolean | no | Tells whether a dialog resource has a dialog or solo item of this name.
//| DialogGetAllNames | resource (1), optional kind (2) | table or nil | no | Every dialog, solo item and text name of a dialog resource.
//| DialogGetText | resource (1), text name (2) | string | no | The text of a dialog resource's text element.
//| DialogGetSoloItemNotes | resource (1), solo-item name (2) | table or nothing | no | The notes inside a solo item.
//| DialogGetSoloItemNumExchanges | resource (1), solo-item name (2) | integer or nil | no | The number of exchanges of a solo item.
//| DialogGetSoloItemUserdata | resource (1), solo-item name (2) | symbol or nil | no | The user data of a solo item.
//| DialogExchangeGetChore | resource (1), exchange id (2) | chore handle or nil | no | The chore of an exchange.
//| DialogExchangeGetNumLines | resource (1), exchange id (2) | integer or nil | no | The number of lines of an exchange.
//| DialogGetMissingChores | resource | table or nothing | no | A report of the exchanges whose chores are missing.
//| DialogSanityCheck | none | none | no | Checks a dialog resource for faults.
//| DialogSetDialogBackgroundChore | resource (1), dialog name (2), chore (3) | none | no | Sets the background chore of a dialog.
//| DialogSetBranchBackgroundChore | resource (1), dialog name (2), branch name (3), chore (4) | none | no | Sets the background chore of a branch.
//| DialogUISetNewChoiceCallback | function name | none | no | Sets the script function called when a choice is offered.
//| DialogUISetDlgBeginCallback | function name | none | no | Sets the script function called when a dialog begins.
//| DialogUISetDlgEndCallback | function name | none | no | Sets the script function called when a dialog ends.
//| DialogUISetBranchBeginCallback | function name | none | no | Sets the script function called when a branch begins.
//| DialogUISetBranchEndCallback | function name | none | no | Sets the script function called when a branch ends.
//| DialogUISetItemBeginCallback | function name | none | no | Sets the script function called when an item begins.
//| DialogUISetItemEndCallback | function name | none | no | Sets the script function called when an item ends.
//| DialogUISetExchangeBeginCallback | function name | none | no | Sets the script function called when an exchange begins.
//| DialogUISetExchangeEndCallback | function name | none | no | Sets the script function called when an exchange ends.
//| DialogUISetDlgTestCallback | function name | none | no | Sets the script function a dialog's tests call.
//| DialogSetExchangeRepeatedCallback | function name | none | no | Sets the script function called when an exchange repeats.
