// The engine's one Lua state and everything done with it as a whole: building
// it, running scripts, the per-frame step, script threads, calls into Lua and
// teardown. All members are static; there is no manager object.
#pragma once

#include <cstdint>
#include <vector>

#include "Foundation/Service.h"
#include "Containers/Ptr.h"
#include "Foundation/String.h"
#include "ObjectModel/Handle.h"
#include "Script/ScriptObject.h"
#include "lua.h"

class Agent;
class Color;
class Polar;
class PropertySet;
class Quaternion;
class Scene;
class Vector2;
class Vector3;
template <class T> class TRange;

class ScriptManager {
public:
    // ---- Life cycle (main thread only)
    static void Initialize();
    static void Shutdown();
    static void SetProjectScript();
    static void SetSystemScript();
    // Schedules a file for the next Update, which runs it in a fresh state.
    static void Load(const String& file, bool fromLoadGame);
    static bool DoLoad(const String& file);
    static bool ExistsLuaFile(const String& file);
    // The per-frame step; timed sleeps count down by Metrics::mFrameTime.
    static void Update(float);
    static lua_State* GetState() { return spGlobalState; }
    static void SetToolScript() {}
    static void SetTrace(const char*, bool) {}
    static int GetRefX() { return smKeyRefs[kKeyX]; }
    static int GetRefY() { return smKeyRefs[kKeyY]; }
    static int GetRefZ() { return smKeyRefs[kKeyZ]; }

    // ---- Calling into Lua
    // Runs a command text as a script thread; its results as texts.
    static std::vector<String> Execute(const String& command);
    // Runs the function at index with the values above it as arguments.
    static void Execute(lua_State* L, int index);
    // Protected call keeping all results; the error text (left on the stack) or null.
    static const char* ExecuteNoThread(lua_State* L, int index);
    static bool PushFunction(lua_State* L, const String& name, int& index);
    // Pushes the global of that name as a script reads it, but protected: when
    // reading raises (a metamethod of the globals table), nil, and the error
    // logged on "ScriptError" after the caller's name.
    static void PushGlobal(lua_State* L, const char* name, const char* caller);
    static void CallFunction(const String& name);
    static void CallFunction(const String& name, Ptr<ScriptObject> a, Ptr<ScriptObject> b);
    static const char* CallFunctionNoThread(const String& name);
    static const char* CallFunctionNoThread(int ref, const String& text);
    static bool ExistFunction(const String& name);
    static int  ReferenceFunction(const String& name);
    // References of 0 or less, and calls without a state, are ignored.
    static void UnReferenceFunction(int ref);
    // "source:line" of the nearest script frame outside the prelude.
    static String GetCurrentLine(lua_State* L);
    // "source:line:" of the nearest frame with a line from the level up, or empty
    // (on a coroutine that died of an error, its stack is still there to read).
    static String GetErrorPosition(lua_State* L, int level);

    // ---- Script objects
    static Ptr<ScriptObject> CreateScriptObject(void* obj, MetaClassDescription* type);
    static Ptr<ScriptObject> FindScriptObject(void* obj);
    static Ptr<ScriptObject> RetrieveScriptObject(void* obj, MetaClassDescription* type);
    static Ptr<ScriptObject> GetScriptObject(lua_State* L, int index, bool quiet);
    // The wrapped object of a table argument as T (GetObjectPtr<T>), or null.
    template <class T>
    static T* GetScriptObject(lua_State* L, int index, bool quiet) {
        const Ptr<ScriptObject> obj = GetScriptObject(L, index, quiet);
        return obj ? obj->GetObjectPtr<T>() : nullptr;
    }
    // The live wrapper of a table argument, or null, without a message or a count
    // (GetScriptObject, quiet or not, says why there is none).
    static ScriptObject* PeekScriptObject(lua_State* L, int index);
    // The same for an argument (index above 0) of a running function that
    // LuaFunctionRegObject::kScriptObjectKeyUpvalue registered, without table
    // lookups of the engine's references; null in any other function.
    static ScriptObject* PeekArgumentScriptObject(lua_State* L, int index);
    static bool IsScriptObject(lua_State* L, int index);
    static void PushScriptObjectKey(lua_State* L);
    static void ReleaseScriptObject(ScriptObject* obj);
    static void ReleaseScriptObject(ScriptObject* obj, lua_State* L, int index);
    static void DestroyScriptObject(ScriptObject* obj);
    static int  ScriptObjectHasBeenGarbageCollected(lua_State* L);
    static void DeleteAllScriptObjectsAndThreads();

    // ---- Script threads
    static Ptr<ScriptObject> CreateThread(lua_State* L, int index, bool);
    static Ptr<ScriptObject> CreateThread(const String& text);
    static void RunThread(ScriptObject* thread, int nargs);
    static void SleepThread(Ptr<ScriptObject> thread);
    static void SleepThread(Ptr<ScriptObject> thread, float seconds);
    // Until the dialog instance of the id completes (nothing for -1).
    static void SleepThread(Ptr<ScriptObject> thread, int dialogID);
    // Until the controller completes.
    static void SleepThread(Ptr<ScriptObject> thread, Ptr<ScriptWaitable> controller);
    static void WakeThread(ScriptObject* thread, int nargs);
    // The engine has begun to stop: a script thread resumed from now on gets
    // LuaInterrupt::kStopError at its next call of a C function instead of
    // running on (the Lua state itself, and calls into it, run as before).
    // Until Shutdown.
    static void BeginStop();
    static void ThreadSleepAll();
    static void ThreadWakeAll();
    static void DestroyThread(ScriptObject* thread);
    static void CleanUpThreads();
    static int  DoYield(lua_State* L);
    // Whether the calling OS thread may suspend script threads (the one that runs scripts).
    static bool CanYield();
    // Whether a wait called on L (by the script function of that name) puts the
    // executing script thread to sleep: false outside a script thread, off the
    // main thread and in a coroutine the script made itself (the wait returns
    // at once). Inside pcall or a metamethod, where Lua cannot suspend the
    // thread, raises a Lua error naming the function, the thread left as it was.
    static bool CanWait(lua_State* L, const char* function);

    // ---- Value conversion. Readers never raise Lua errors: a wrong argument
    // is logged (on "ScriptError", after the current line) and gives a default.
    // Math values are new tables with named number fields; missing fields read as 0.
    // The pushers return the index of the new table; the readers leave the
    // value untouched when the argument is of the wrong kind.
    static int  PushVector3(lua_State* L, const Vector3& v);
    static int  PushVector2(lua_State* L, const Vector2& v);
    static int  PushQuaternion(lua_State* L, const Quaternion& q);
    static int  PushColor(lua_State* L, const Color& c);
    static int  PushPolar(lua_State* L, const Polar& p);
    static int  PushRangeFloat(lua_State* L, const TRange<float>& r);
    static void PopVector3(lua_State* L, int index, Vector3& v);        // also the text form
    static void PopVector2(lua_State* L, int index, Vector2& v);
    static void PopQuaternion(lua_State* L, int index, Quaternion& q);  // also the text form
    static void PopColor(lua_State* L, int index, Color& c);
    static void PopPolar(lua_State* L, int index, Polar& p);
    static void PopRangeFloat(lua_State* L, int index, TRange<float>& r);

    // Text (or a number, as text) or a symbol object; anything else logs and gives the empty symbol.
    static Symbol PopSymbol(lua_State* L, int index);
    // "__eq" of symbol tables: the left operand's symbol against the right one's text.
    static int SymbolEqual(lua_State* L);
    // Pushes a new symbol object's table, handed to Lua at once.
    static void PushSymbol(lua_State* L, const Symbol& sym);

    // Dialog object ids travel as "dlg_id: " followed by the 64-bit id in decimal.
    static const String msDlgObjIDPrefix;
    static void PushDlgObjID(lua_State* L, uint64_t id);
    // A text with the prefix gives the id; any other text (a non-string reads
    // as empty) gives its symbol, the id left alone.
    static void PopDlgObjIdentifier(lua_State* L, int index, uint64_t& id, Symbol& sym);

    // Pushes any engine value by its type description (nil for none).
    static void PushObject(lua_State* L, void* obj, const MetaClassDescription* type);
    // The value of a property key (parents searched) by its type; nil when there is none.
    static void PushPropertyValue(lua_State* L, PropertySet* set, const Symbol& key);
    static void PushPropertyValue(lua_State* L, const Ptr<PropertySet>& set, const Symbol& key);
    static void PushPropertyValue(lua_State* L, const Handle<PropertySet>& set, const Symbol& key);
    // Stores the value at the index into an existing key, converted to the key's type.
    static void SetPropertyValue(lua_State* L, PropertySet* set, const Symbol& key, int index);
    static void SetPropertyValue(lua_State* L, const Ptr<PropertySet>& set, const Symbol& key, int index);
    static void SetPropertyValue(lua_State* L, const Handle<PropertySet>& set, const Symbol& key, int index);
    // "__index" and "__newindex" of "PropertySetMetaTable".
    static int PropertySetIndex(lua_State* L);
    static int PropertySetNewIndex(lua_State* L);

    // Resources. The extension argument of the typed reader: null keeps a
    // name as given, a text forces that extension, kTypeExtension forces T's.
    static const char* const kTypeExtension;
    template <class T>
    static Handle<T> GetResourceHandle(lua_State* L, int index, const char* ext) {
        return Handle<T>(GetResourceHandle(L, index, ext, MetaClassDescription_Typed<T>::GetMetaClassDescription()));
    }
    // A name (the record whether or not the resource exists) or a record's table of that type.
    static HandleBase GetResourceHandle(lua_State* L, int index, const char* ext, MetaClassDescription* type);
    // A name typed by its extension, or any record's table; else an empty handle.
    static HandleBase GetResourceHandle(lua_State* L, int index);
    static Ptr<HandleObjectInfo> GetCachedObjectInterface(lua_State* L, int index);
    static HandleBase ObjCacheMgrRetrieveObject(const String& name, MetaClassDescription* type);
    template <class T>
    static Ptr<ScriptObject> RetrieveScriptObject(const Handle<T>& handle) {
        return RetrieveScriptObject(handle.GetHandleObjectInfo(),
                                    MetaClassDescription_Typed<HandleObjectInfo>::GetMetaClassDescription());
    }
    // Pushes the table of the handle's record; nothing (and 0) for an empty handle.
    template <class T>
    static int PushHandle(lua_State* L, const Handle<T>& handle) {
        return PushHandleRecord(L, handle.GetHandleObjectInfo());
    }
    static int PushHandleRecord(lua_State* L, HandleObjectInfo* info);
    // An agent by name, or the agent's table. These two are defined above the
    // scene layer (ScriptAPI/ScriptAgentArguments.cpp), which owns both types.
    static Ptr<Agent> GetAgentObject(lua_State* L, int index);
    // A scene by name (the "scene" extension forced), a scene's table, or the
    // scene of an agent's table; null for nil.
    static Ptr<Scene> GetSceneObject(lua_State* L, int index);

    // Input events: runs the referenced function, or the named method of the
    // referenced handler table (with the table first), with an event table
    // {code, type, controller, x, y, agent, agentName}, as Execute does. The
    // stack is left as it was.
    template <class A>
    static void PushInputEvent(lua_State* L, int funcRef, int code, int type, float x, float y, const Ptr<A>& agent,
                               int controller) {
        PushInputEvent(L, funcRef, code, type, x, y, EventAgentOf(agent), controller);
    }
    template <class A>
    static void PushInputEventToHandler(lua_State* L, int code, int type, float x, float y, const Ptr<A>& agent,
                                        int controller, int handlerRef, String& method) {
        PushInputEventToHandler(L, code, type, x, y, EventAgentOf(agent), controller, handlerRef, method);
    }
    // The event's agent as its table shows it: the object, its type, its name
    // (for callers that know the agent only by address).
    struct EventAgent {
        void*                 mpObject = nullptr;
        MetaClassDescription* mpType = nullptr;
        String                mName;
    };
    static void PushInputEvent(lua_State* L, int funcRef, int code, int type, float x, float y,
                               const EventAgent& agent, int controller);
    static void PushInputEventToHandler(lua_State* L, int code, int type, float x, float y, const EventAgent& agent,
                                        int controller, int handlerRef, String& method);

    // Small readers.
    static const char* LuaToString(lua_State* L, int index);   // null when not text
    static bool LuaIsNil(lua_State* L, int index);             // nil or absent
    static bool LuaIsString(lua_State* L, int index);          // strings and numbers
    // A script's number where an int is wanted: truncated toward zero, held to
    // the int range, NaN as 0. Every int a script hands the engine comes through here.
    static int NumberToInt(double number);
    static int LuaToInt(lua_State* L, int index) { return NumberToInt(lua_tonumber(L, index)); }

    // ---- Collector
    // 0: a time-boxed step when memory is under pressure; else a full collection.
    static void GarbageCollect(int code);
    // Script objects that still fit into the pool's present blocks.
    static int  LuaGetRemainingPoolObjects();
    static int  sLuaInMainHeap;   // bytes of Lua blocks in the main heap

    // ---- Shared state
    enum KeyRef {
        kKeyScriptObject, kKeyX, kKeyY, kKeyZ, kKeyW, kKeyR, kKeyG, kKeyB, kKeyA, kKeyCode, kKeyType,
        kKeyController, kKeyAgent, kKeyAgentName, kKeyYaw, kKeyPitch, kKeyMin, kKeyMax, kNumKeyRefs
    };
    static lua_State*        spGlobalState;
    static lua_State*        smpExecutingState;
    static Ptr<ScriptObject> smpExecutingThread;
    static bool              sbAllowYield;
    static String            smLoadFile;
    static bool              smLoadFileFromLoadGame;
    static String            sMostRecentFile;
    static std::vector<int>  sOnAgentCreateFuncId;
    static int               smKeyRefs[kNumKeyRefs];
    static int               smCoroutineResumeRef;
    static int               smCreateCoroutineRef;
    static int               smResumeCoroutineRef;
    static int               qvPropertySetMetaTableId;
    static int               qvSymbolMetaTableId;
    static int               qvGarbageCollectedScriptObjectMetaTableId;
    static int               qvScriptObjectMetaTableId;   // the userdata of wrappers the engine holds
    // The two wrapper userdata metatables by address (the registry keeps them
    // while the state lives): recognising a wrapper takes no table lookup.
    static const void*       smpScriptObjectMetaTable;
    static const void*       smpGarbageCollectedScriptObjectMetaTable;
    static bool              sbShuttingDown;
    static bool              sbStopping;   // BeginStop
    // What the script host needs of the layers above it, filled in by the
    // engine's ConnectServices (and by tests). Unset entries answer "none".
    struct Services {
        Service<PropertySet*()>       mPreferences;             // the engine's live preferences
        Service<bool()>               mRunningFromCommandLine;  // GameEngine::GetRunningFromCommandLine
        Service<void()>               mClearInputReferences;    // InputMapper::ClearLuaReferences
        Service<void()>               mShutdownSubtitles;       // ends subtitles, empties their script lists
        Service<void()>               mClearDialogScriptCallbacks;   // DialogUI::ClearScriptCallbacks
        // Empties the static callback lists of the layers above: their records
        // hold script functions, so they must go before the functions and the state.
        Service<void()>               mClearCallbackLists;
        Service<void()>               mCollectControllers;      // PlaybackController::GarbageCollect
        Service<ScriptWaitable*(int)> mGetDialogInstance;       // the dialog instance of an id
        Service<double()>             mTime;                    // seconds; the system clock when unset
        // The agent's type: the tables of wrapped agents carry their property set as "mProps".
        Service<MetaClassDescription*()>       mAgentType;
        Service<Handle<PropertySet>(void* agent)> mAgentProps;   // Agent::GetProps
    };

    // Pushes a key text through its global reference.
    static void PushKey(lua_State* L, KeyRef key);

private:
    template <class A>
    static EventAgent EventAgentOf(const Ptr<A>& agent) {
        if (!agent) return {};
        return {static_cast<A*>(agent), MetaClassDescription_Typed<A>::GetMetaClassDescription(), agent->GetName()};
    }
    // Pushes the handler table, its method and the table again.
    static void PushHandlerMethod(lua_State* L, int handlerRef, const String& method);
    static void PushEventTable(lua_State* L, int code, int type, float x, float y, const EventAgent& agent,
                               int controller);

    // Resumes the threads due this frame (step 3 of Update).
    static void SchedulerPass();
};
