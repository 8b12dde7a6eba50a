// The engine-side half of every value a script holds: an engine object, a
// script thread or a symbol. Its script-side half is a Lua table carrying a
// userdata under "__ScriptObject" that points back here.
#pragma once

#include <unordered_map>

#include "Containers/Ptr.h"
#include "Foundation/GPool.h"
#include "Foundation/Symbol.h"
#include "ObjectModel/MetaClassDescription_Typed.h"
#include "Script/ScriptWaitable.h"
#include "lua.h"

class PlaybackController;

class ScriptObject : public WeakPointerID {
public:
    enum Type {
        kScriptObjectPlain = 1,
        kScriptObjectSleeping = 2,
        kScriptObjectExecuting = 3,
        kScriptObjectDead = 4,
        kScriptObjectSymbol = 5,
    };
    enum Flags {
        kSleepTimed = 0x1,
        kGarbageCollect = 0x2,
        kGarbageCollected = 0x4,
        kNoSleep = 0x80,
        kInObjectList = 0x100,
        kInThreadList = 0x200,
        kInCollectedList = 0x400,
    };

    // A wrapper of nothing, at the tail of the object list.
    ScriptObject();
    // Leaves its list, drops its references and detaches from its object.
    virtual ~ScriptObject();

    // Wrappers come from the pool "ScriptObject".
    static void* operator new(size_t size);
    static void  operator delete(void* block);
    static GPool& smMyGPool;   // never destroyed: blocks may be freed by objects outliving the statics

    // Attaches to another object (or to none).
    void SetObjectPtr(void* obj, MetaClassDescription* type);
    // Pushes the table (made on first use) and returns its stack index.
    int  PushTable(lua_State* L, bool keep);
    // Makes the table on L, the state of the calling thread.
    void AllocTable(lua_State* L);
    // Drops the table reference; with removeKey the table no longer leads here.
    void FreeTable(bool removeKey);
    // Hands the wrapper's life to Lua's collector.
    void SetTableToGarbageCollect(lua_State* L, bool tableOnTop);
    void SetType(int type);
    void SetSymbol(lua_State* L, const Symbol& sym);
    void OnGarbageCollect();
    void SetSleepTime(float seconds);
    void ReportGetObjectError() const;
    // Clears the pointer in the userdata made for this wrapper, if it still lives.
    void ForgetUserData();

    // The wrapped object as T: a handle record's object when its resource is a
    // T (any other resource is reported), else the object when its type is
    // exactly T's (no base-class match). Null otherwise.
    template <class T>
    T* GetObjectPtr() {
        return static_cast<T*>(GetObjectPtr(MetaClassDescription_Typed<T>::GetMetaClassDescription()));
    }
    void* GetObjectPtr(const MetaClassDescription* type);

    // Completion callbacks of what a sleeping thread waits for.
    void DialogCompleted(int dialogID);
    void PlaybackCompleted(PlaybackController* controller);
    // Leaves the completion callbacks of the waited-on controller and dialog.
    void DetachFromWaits();

    int   GetType() const { return mType; }
    int   GetFlags() const { return mFlags; }
    void  SetFlag(int flag, bool on) { mFlags = on ? (mFlags | flag) : (mFlags & ~flag); }
    bool  HasFlag(int flag) const { return (mFlags & flag) != 0; }
    bool  IsThread() const { return mType >= kScriptObjectSleeping && mType <= kScriptObjectDead; }
    void* GetObject() const { return mpObject; }
    MetaClassDescription* GetObjectType() const { return mpObjectType; }
    const Symbol& GetSymbol() const { return mSymbol; }
    int   GetTableRef() const { return mTableRef; }
    int   GetRefCount() const { return mRefCount; }
    void  ModifyRefCount(int delta) { mRefCount += delta; }

    static void Init() {}
    static void Shutdown() {}
    static void Update() {}
    static void Track() {}

    // An intrusive list: count, head, tail; new members at the tail.
    struct List {
        int           mCount = 0;
        ScriptObject* mpHead = nullptr;
        ScriptObject* mpTail = nullptr;
        unsigned      mRemovals = 0;   // walkers restart when it changes under them
        void PushBack(ScriptObject* o);
        void Remove(ScriptObject* o);
    };
    static List msObjectList;
    static List msThreadList;
    static List msGarbageCollectedObjectList;
    // Engine object address to its wrapper, for wrappers not handed to Lua.
    static std::unordered_map<void*, ScriptObject*> smScriptObjectMap;

    // List links (the object is in exactly one list).
    ScriptObject* mpNext = nullptr;
    ScriptObject* mpPrev = nullptr;

    int                mRefCount = 0;
    int                mTableRef = -1;
    int                mThreadRef = -1;
    lua_State*         mpCoroutine = nullptr;   // alive while mThreadRef holds it
    int                mType = kScriptObjectPlain;
    Ptr<ScriptWaitable> mpWaitController;
    int                mWaitDialog = -1;
    float              mSleepTime = 0;
    void*              mpObject = nullptr;
    MetaClassDescription* mpObjectType = nullptr;
    Symbol             mSymbol;
    int                mFlags = kInObjectList;
    int                mSleepCount = 0;
    // The pointer slot of the table's userdata while that userdata lives,
    // cleared if the wrapper dies first so that the userdata leads nowhere.
    ScriptObject**     mpUserDataSlot = nullptr;
    // The scheduler pass that last reached this thread.
    unsigned           mSchedulerPass = 0;

private:
    bool WrapsPropertySetRecord() const;
    // Moves the wrapper to the list its type and flags call for.
    void SortIntoList();
    List* CurrentList();
};

// Counting never deletes a wrapper: its life is the engine's or Lua's.
inline void PtrModifyRefCount(ScriptObject* obj, int delta) { obj->ModifyRefCount(delta); }
