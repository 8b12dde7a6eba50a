// The engine's one Lua state and everything done with it as a whole: building
// it, running scripts, the per-frame step, script threads, calls into Lua and
// teardown. All members are static; there is no manager object.
#pragma once

#include <vector>

#include "Containers/Ptr.h"
#include "Foundation/String.h"
#include "Script/ScriptObject.h"
#include "lua.h"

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
    static void ThreadSleepAll();
    static void ThreadWakeAll();
    static void DestroyThread(ScriptObject* thread);
    static void CleanUpThreads();
    static int  DoYield(lua_State* L);
    // Whether the calling OS thread may suspend script threads (the one that runs scripts).
    static bool CanYield();
    // An engine call into Lua (a file, a thread step, a protected call) that
    // runs longer than this ends with an error: an endless loop must not hang the engine.
    static void SetScriptTimeLimit(float seconds) { smScriptTimeLimit = seconds; }

    // ---- Value conversion
    // Text (or a number, as text) or a symbol object; anything else logs and gives the empty symbol.
    static Symbol PopSymbol(lua_State* L, int index);
    // "__eq" of symbol tables: the left operand's symbol against the right one's text.
    static int SymbolEqual(lua_State* L);
    // Pushes a new symbol object's table, handed to Lua at once.
    static void PushSymbol(lua_State* L, const Symbol& sym);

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
    static bool              sbShuttingDown;
    // The dialog instance of an id, or null (set by the dialog system).
    static ScriptWaitable* (*smpGetDialogInstance)(int dialogID);

    // Pushes a key text through its global reference.
    static void PushKey(lua_State* L, KeyRef key);

private:
    // Resumes the threads due this frame (step 3 of Update).
    static void SchedulerPass();
    static float smScriptTimeLimit;
};
