// Script objects: list membership, the address map, the Lua table with its
// "__ScriptObject" userdata, and handing a wrapper's life to Lua.
#include "Script/ScriptObject.h"

#include <cassert>

#include "Foundation/ConsoleBase.h"
#include "ObjectModel/HandleObjectInfo.h"
#include "ObjectModel/PerformMetaOperation.h"
#include "ObjectModel/PropertySet.h"
#include "Script/ScriptManager.h"
#include "Script/ScriptServices.h"
#include "lauxlib.h"

// What this file needs of the layers above it.
static ScriptManager::Services& Above() { return GetScriptServices().mManager; }

GPool ScriptObject::smMyGPool(false, "ScriptObject", sizeof(ScriptObject), 1024, 512);
ScriptObject::List ScriptObject::msObjectList;
ScriptObject::List ScriptObject::msThreadList;
ScriptObject::List ScriptObject::msGarbageCollectedObjectList;
std::unordered_map<void*, ScriptObject*> ScriptObject::smScriptObjectMap;

void ScriptObject::List::PushBack(ScriptObject* o) {
    assert(!o->mpNext && !o->mpPrev && mpHead != o);
    o->mpPrev = mpTail;
    if (mpTail) mpTail->mpNext = o;
    else mpHead = o;
    mpTail = o;
    ++mCount;
}

void ScriptObject::List::Remove(ScriptObject* o) {
    if (o->mpPrev) o->mpPrev->mpNext = o->mpNext;
    else mpHead = o->mpNext;
    if (o->mpNext) o->mpNext->mpPrev = o->mpPrev;
    else mpTail = o->mpPrev;
    o->mpNext = o->mpPrev = nullptr;
    --mCount;
    ++mRemovals;
}

void* ScriptObject::operator new(size_t size) { return smMyGPool.Alloc((int)size, "ScriptObject"); }

void ScriptObject::operator delete(void* block) { smMyGPool.Free(block); }

ScriptObject::ScriptObject() { msObjectList.PushBack(this); }

ScriptObject::~ScriptObject() {
    if (List* list = CurrentList()) list->Remove(this);
    lua_State* L = ScriptManager::GetState();
    if (L && mThreadRef != -1) luaL_unref(L, LUA_GLOBALSINDEX, mThreadRef);
    mThreadRef = -1;
    // A callback left behind would wake freed memory.
    DetachFromWaits();
    SetObjectPtr(nullptr, nullptr);
    FreeTable(true);
    // A userdata a script kept must not reach whatever reuses this slot of the pool.
    ForgetUserData();
}

void ScriptObject::ForgetUserData() {
    if (mpUserDataSlot && !HasFlag(kGarbageCollected)) *mpUserDataSlot = nullptr;
    mpUserDataSlot = nullptr;
}

ScriptObject::List* ScriptObject::CurrentList() {
    if (mFlags & kInObjectList) return &msObjectList;
    if (mFlags & kInThreadList) return &msThreadList;
    if (mFlags & kInCollectedList) return &msGarbageCollectedObjectList;
    return nullptr;
}

void ScriptObject::SortIntoList() {
    int flag = kInCollectedList;
    List* target = &msGarbageCollectedObjectList;
    if (!HasFlag(kGarbageCollect)) {
        const bool plain = mType == kScriptObjectPlain || mType == kScriptObjectSymbol;
        flag = plain ? kInObjectList : kInThreadList;
        target = plain ? &msObjectList : &msThreadList;
    }
    if (HasFlag(flag)) return;
    if (List* list = CurrentList()) list->Remove(this);
    mFlags &= ~(kInObjectList | kInThreadList | kInCollectedList);
    mFlags |= flag;
    target->PushBack(this);
}

// ScriptLock and ScriptUnlock let a type know that a script wrapper exists.
static void RunScriptLockOperation(void* obj, MetaClassDescription* type, int id) {
    if (type) PerformMetaOperation(obj, type, nullptr, id, nullptr, nullptr);
}

// Null until the scene layer is connected: then no wrapper is an agent's.
static bool IsAgentType(const MetaClassDescription* type) {
    return type && type == Above().mAgentType();
}

static void PushPropsKey(lua_State* L) { lua_pushliteral(L, "mProps"); }

void ScriptObject::SetObjectPtr(void* obj, MetaClassDescription* type) {
    if (mpObject) {
        // The agent's property table must not outlive the agent in this table.
        lua_State* L = ScriptManager::GetState();
        if (L && mTableRef != -1 && IsAgentType(mpObjectType)) {
            lua_rawgeti(L, LUA_GLOBALSINDEX, mTableRef);
            PushPropsKey(L);
            lua_pushnil(L);
            lua_rawset(L, -3);
            lua_pop(L, 1);
        }
        RunScriptLockOperation(mpObject, mpObjectType, eMetaOpScriptUnlock);
        const auto it = smScriptObjectMap.find(mpObject);
        if (it != smScriptObjectMap.end() && it->second == this) smScriptObjectMap.erase(it);
    }
    mpObject = obj;
    mpObjectType = type;
    if (!obj) return;
    RunScriptLockOperation(obj, type, eMetaOpScriptLock);
    smScriptObjectMap[obj] = this;
}

static MetaClassDescription* HandleRecordType() {
    return MetaClassDescription_Typed<HandleObjectInfo>::GetMetaClassDescription();
}

// The table of a property set's handle record reads and writes its keys.
bool ScriptObject::WrapsPropertySetRecord() const {
    return mpObject && mpObjectType == HandleRecordType() &&
           static_cast<const HandleObjectInfo*>(mpObject)->mpObjectDescription ==
               MetaClassDescription_Typed<PropertySet>::GetMetaClassDescription();
}

// On the caller's state: an error raised while the table is made (by a
// finalizer the allocation runs, or for want of memory) then unwinds the
// caller's own protected call, never another thread's.
void ScriptObject::AllocTable(lua_State* L) {
    assert(L);
    if (mTableRef != -1) luaL_unref(L, LUA_GLOBALSINDEX, mTableRef);
    ForgetUserData();
    lua_newtable(L);
    ScriptManager::PushKey(L, ScriptManager::kKeyScriptObject);
    mpUserDataSlot = static_cast<ScriptObject**>(lua_newuserdata(L, sizeof(ScriptObject*)));
    *mpUserDataSlot = this;
    lua_rawgeti(L, LUA_GLOBALSINDEX, ScriptManager::qvScriptObjectMetaTableId);
    lua_setmetatable(L, -2);
    lua_rawset(L, -3);
    if (mpObject && IsAgentType(mpObjectType)) {
        PushPropsKey(L);
        if (ScriptManager::PushHandle(L, Above().mAgentProps(mpObject))) lua_rawset(L, -3);
        else lua_pop(L, 1);
    }
    int metaTable = -1;
    if (mType == kScriptObjectSymbol) metaTable = ScriptManager::qvSymbolMetaTableId;
    else if (WrapsPropertySetRecord()) metaTable = ScriptManager::qvPropertySetMetaTableId;
    if (metaTable != -1) {
        lua_rawgeti(L, LUA_GLOBALSINDEX, metaTable);
        lua_setmetatable(L, -2);
    }
    mTableRef = luaL_ref(L, LUA_GLOBALSINDEX);
}

int ScriptObject::PushTable(lua_State* L, bool keep) {
    if (mTableRef == -1) AllocTable(L);
    lua_rawgeti(L, LUA_GLOBALSINDEX, mTableRef);
    // Types such as rules live in scripts only as long as a script holds them.
    if (!keep && mpObject && mpObjectType && (mpObjectType->mFlags & MetaFlag_ScriptTransient))
        SetTableToGarbageCollect(L, true);
    return lua_gettop(L);
}

void ScriptObject::FreeTable(bool removeKey) {
    if (mTableRef == -1) return;
    if (lua_State* L = ScriptManager::GetState()) {
        if (removeKey) {
            lua_rawgeti(L, LUA_GLOBALSINDEX, mTableRef);
            ScriptManager::PushKey(L, ScriptManager::kKeyScriptObject);
            lua_pushnil(L);
            lua_rawset(L, -3);
            lua_pop(L, 1);
        }
        luaL_unref(L, LUA_GLOBALSINDEX, mTableRef);
    }
    mTableRef = -1;
}

void ScriptObject::SetTableToGarbageCollect(lua_State* L, bool tableOnTop) {
    if (HasFlag(kGarbageCollect)) {
        SortIntoList();
        return;
    }
    if (mTableRef != -1) {
        if (!tableOnTop) lua_rawgeti(L, LUA_GLOBALSINDEX, mTableRef);
        ScriptManager::PushKey(L, ScriptManager::kKeyScriptObject);
        lua_rawget(L, -2);
        // A script may have taken the userdata out of the table; only this wrapper's own changes hands.
        if (mpUserDataSlot && lua_touserdata(L, -1) == mpUserDataSlot) {
            lua_rawgeti(L, LUA_GLOBALSINDEX, ScriptManager::qvGarbageCollectedScriptObjectMetaTableId);
            lua_setmetatable(L, -2);
        }
        lua_pop(L, tableOnTop ? 1 : 2);
    }
    mFlags |= kGarbageCollect;
    if (mpObject) {
        const auto it = smScriptObjectMap.find(mpObject);
        if (it != smScriptObjectMap.end() && it->second == this) smScriptObjectMap.erase(it);
    }
    SortIntoList();
    FreeTable(false);
}

void ScriptObject::SetType(int type) {
    if (type == mType) return;
    mType = type;
    if (type == kScriptObjectDead) DetachFromWaits();
    SortIntoList();
}

void ScriptObject::DetachFromWaits() {
    if (mpWaitController) {
        mpWaitController->RemoveCompletionCallback(this);
        mpWaitController = nullptr;
    }
    if (mWaitDialog == -1) return;
    const auto& getDialog = Above().mGetDialogInstance;
    if (ScriptWaitable* dialog = getDialog ? getDialog(mWaitDialog) : nullptr)
        dialog->RemoveCompletionCallback(this);
    mWaitDialog = -1;
}

void* ScriptObject::GetObjectPtr(const MetaClassDescription* type) {
    if (!mpObject) return nullptr;
    if (mpObjectType == HandleRecordType()) {
        HandleObjectInfo* info = static_cast<HandleObjectInfo*>(mpObject);
        if (info->mpObjectDescription == type) return info->GetHandleObjectPointer();
        ReportGetObjectError();
        return nullptr;
    }
    return mpObjectType == type ? mpObject : nullptr;
}

void ScriptObject::SetSymbol(lua_State* L, const Symbol& sym) {
    mSymbol = sym;
    SetType(kScriptObjectSymbol);
    PushTable(L, true);
    lua_rawgeti(L, LUA_GLOBALSINDEX, ScriptManager::qvSymbolMetaTableId);
    lua_setmetatable(L, -2);
    lua_pop(L, 1);
}

void ScriptObject::OnGarbageCollect() {
    mFlags &= ~kGarbageCollect;
    mFlags |= kGarbageCollected;
}

void ScriptObject::SetSleepTime(float seconds) {
    mSleepTime = seconds;
    mFlags |= kSleepTimed;
}

void ScriptObject::ReportGetObjectError() const {
    if (lua_State* L = ScriptManager::smpExecutingState)
        ConsoleMessage(0, "ScriptError") << ScriptManager::GetCurrentLine(L) << ": ScriptObject is not of requested type.\n";
}

void ScriptObject::DialogCompleted(int) { ScriptManager::WakeThread(this, 0); }

void ScriptObject::PlaybackCompleted(PlaybackController*) { ScriptManager::WakeThread(this, 0); }

// ---- ScriptManager's side of script objects

int ScriptManager::LuaGetRemainingPoolObjects() {
    const GPool& pool = ScriptObject::smMyGPool;
    // Before the first wrapper the pool has no block yet; its first one is what fits.
    if (pool.GetNumPooledBytes() == 0) return 1024;
    return pool.GetNumFreeBytes() / pool.GetBlockSize();
}

Ptr<ScriptObject> ScriptManager::CreateScriptObject(void* obj, MetaClassDescription* type) {
    ScriptObject* o = new ScriptObject();
    o->SetObjectPtr(obj, type);
    return o;
}

Ptr<ScriptObject> ScriptManager::FindScriptObject(void* obj) {
    if (!obj) return nullptr;
    const auto it = ScriptObject::smScriptObjectMap.find(obj);
    return it == ScriptObject::smScriptObjectMap.end() ? nullptr : it->second;
}

Ptr<ScriptObject> ScriptManager::RetrieveScriptObject(void* obj, MetaClassDescription* type) {
    if (!obj) return nullptr;
    Ptr<ScriptObject> found = FindScriptObject(obj);
    return found ? found : CreateScriptObject(obj, type);
}

static int AbsIndex(lua_State* L, int index) {
    return index < 0 && index > LUA_REGISTRYINDEX ? lua_gettop(L) + index + 1 : index;
}

// The wrapper slot of t[key] (the table at index, the key at keyIndex) when the
// engine made that userdata (its size and private metatable say so), else null;
// the slot itself is null once the wrapper is gone.
static ScriptObject** EngineUserDataSlot(lua_State* L, int index, int keyIndex) {
    return static_cast<ScriptObject**>(luaqv_rawgetudata(L, index, keyIndex, sizeof(ScriptObject*),
                                                         ScriptManager::smpScriptObjectMetaTable,
                                                         ScriptManager::smpGarbageCollectedScriptObjectMetaTable));
}

ScriptObject* ScriptManager::PeekScriptObject(lua_State* L, int index) {
    index = AbsIndex(L, index);
    if (lua_type(L, index) != LUA_TTABLE) return nullptr;
    PushKey(L, kKeyScriptObject);
    ScriptObject** slot = EngineUserDataSlot(L, index, -1);
    lua_pop(L, 1);
    return slot ? *slot : nullptr;
}

ScriptObject* ScriptManager::PeekArgumentScriptObject(lua_State* L, int index) {
    // Without the upvalue the key is nil, which no table holds.
    ScriptObject** slot = EngineUserDataSlot(L, index, lua_upvalueindex(1));
    return slot ? *slot : nullptr;
}

Ptr<ScriptObject> ScriptManager::GetScriptObject(lua_State* L, int index, bool quiet) {
    index = AbsIndex(L, index);
    const int type = lua_type(L, index);
    // nil is no object; an absent argument is a mistake worth a message.
    if (type == LUA_TNIL) return nullptr;
    const char* problem = " is not a valid Q5 object! (no table)\n";
    if (type == LUA_TTABLE) {
        PushKey(L, kKeyScriptObject);
        ScriptObject** slot = EngineUserDataSlot(L, index, -1);
        ScriptObject* obj = slot ? *slot : nullptr;
        if (obj) {
            lua_pop(L, 1);
            return obj;
        }
        lua_rawget(L, index);
        const int held = lua_type(L, -1);
        lua_pop(L, 1);
        // A wrapper deleted since reads as one that is gone.
        const bool gone = held == LUA_TNIL || slot;
        if (gone && quiet) return nullptr;
        problem = gone ? " is not a valid Q5 object! (no script object)\n"
                       : " is not a valid Q5 object! (script object not userdata)\n";
    }
    ConsoleMessage(0, "ScriptError") << GetCurrentLine(L) << ": Parameter at index " << index << problem;
    return nullptr;
}

bool ScriptManager::IsScriptObject(lua_State* L, int index) {
    index = AbsIndex(L, index);
    if (!lua_istable(L, index)) return false;
    PushKey(L, kKeyScriptObject);
    const bool is = EngineUserDataSlot(L, index, -1) != nullptr;
    lua_pop(L, 1);
    return is;
}

void ScriptManager::PushScriptObjectKey(lua_State* L) { PushKey(L, kKeyScriptObject); }

void ScriptManager::ReleaseScriptObject(ScriptObject* obj) {
    lua_State* L = spGlobalState;
    if (obj->GetTableRef() == -1) {
        if (obj->HasFlag(ScriptObject::kGarbageCollect) && L) obj->SetTableToGarbageCollect(L, false);
        else delete obj;
        return;
    }
    obj->PushTable(L, true);
    obj->SetTableToGarbageCollect(L, true);
    lua_pop(L, 1);
}

void ScriptManager::ReleaseScriptObject(ScriptObject* obj, lua_State* L, int) { obj->SetTableToGarbageCollect(L, false); }

void ScriptManager::DestroyScriptObject(ScriptObject* obj) { delete obj; }

int ScriptManager::ScriptObjectHasBeenGarbageCollected(lua_State* L) {
    ScriptObject** slot = static_cast<ScriptObject**>(lua_touserdata(L, -1));
    ScriptObject* obj = slot ? *slot : nullptr;
    // A userdata collected while its wrapper lives (a script dropped it from the
    // table) only stops being the wrapper's: its memory goes with it.
    if (obj && obj->mpUserDataSlot == slot && !obj->HasFlag(ScriptObject::kGarbageCollect)) {
        obj->mpUserDataSlot = nullptr;
    } else if (obj && obj->mpUserDataSlot == slot) {
        obj->OnGarbageCollect();
        DestroyScriptObject(obj);
    }
    lua_pop(L, 1);
    return 0;
}

void ScriptManager::DeleteAllScriptObjectsAndThreads() {
    while (ScriptObject* o = ScriptObject::msObjectList.mpHead) delete o;
    while (ScriptObject* t = ScriptObject::msThreadList.mpHead) {
        t->SetType(ScriptObject::kScriptObjectDead);
        DestroyThread(t);
    }
    if (Above().mCollectControllers) Above().mCollectControllers();
}
