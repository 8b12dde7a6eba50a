// Input mappers: "imap" resources whose mappings send (input code, event type)
// pairs to Lua functions or to the methods of registered handler tables.
// Raw events are queued during a frame and dispatched once per frame to every
// active mapper; the mappers also produce rollover events for the agent under
// the pointer.
#pragma once

#include <memory>

#include "Containers/Callbacks.h"
#include "Containers/DArray.h"
#include "Containers/DCArray.h"
#include "Containers/LinkedListBase.h"
#include "Containers/Ptr.h"
#include "Containers/Set.h"
#include "Foundation/String.h"
#include "Game/InputAgentServices.h"

class HandleObjectInfo;

class InputMapper : public ListNode<InputMapper, 0> {
public:
    enum EventType {
        eEventType_Begin = 0,   // a press, a movement, the start of a rollover
        eEventType_End = 1,     // a release, a wheel turn, a double tap, the end of a rollover
    };

    struct RawEvent {
        int                  mKey = 0;     // the input code
        int                  mType = 0;    // the event type
        float                mX = 0.0f;    // window-relative position
        float                mY = 0.0f;
        int                  mController = -1;
        DArray<InputMapper*> mIMAPFilter;  // when not empty, only these mappers receive the event
        InputAgentRef        mAgent;

        static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);
    };

    struct EventMapping {
        int    mInputCode = 0;
        int    mEvent = eEventType_Begin;
        String mScriptFunction;
        int    mScriptFunctionRef = 0;      // 0 until resolved
        int    mControllerIndexOverride = -1;  // -1: the event's controller
        // Engine listeners, shared by the copies the array makes when it grows.
        std::shared_ptr<Callbacks<RawEvent>> mpListeners;

        Callbacks<RawEvent>& GetListeners();
        static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);
    };

    InputMapper() = default;
    ~InputMapper();
    InputMapper(const InputMapper&) = delete;
    InputMapper& operator=(const InputMapper&) = delete;

    // ---- The frame
    // Appends a raw event while input mapping is enabled; otherwise drops it.
    static void QueueEvent(int code, EventType type, float x, float y, Agent* agent, int controller,
                           Ptr<InputMapper> filter);
    static void EnableInputMapping(bool enable) { smbInputMappingEnabled = enable; }
    static bool IsInputMappingEnabled() { return smbInputMappingEnabled; }
    // Moves pending mappers to the active list, adds rollover events, then hands
    // every queued event to every active mapper and empties the queue.
    static void ProcessEvents();
    // One event for this mapper: calls the function of every matching mapping.
    void ProcessEvent(const RawEvent& event);

    // ---- Activation and handler tables
    void SetActive(bool active);
    bool IsActive() const { return mbActive; }
    void AddHandlingTableRef(int ref);
    void RemoveHandlingTableRef(int ref);
    // Forgets every Lua reference of the active and pending mappers: the script
    // host calls it before its state closes.
    static void ClearLuaReferences();
    // Deactivates every mapper.
    static void Shutdown();

    // ---- Editing; indices outside the array change nothing
    void AddEvent(int code, EventType type, const String& function, int controllerOverride);
    void DeleteEvent(int index);
    void SetInputCode(int index, int code);
    void SetEvent(int index, EventType type);
    void SetControllerOverride(int index, int controllerOverride);
    // Stores the name without a trailing argument list (cut at the last "(").
    void SetCallback(int index, const String& name);

    const String& GetName() const { return mName; }
    const DCArray<EventMapping>& GetMappedEvents() const { return mMappedEvents; }
    const Set<int>& GetHandlingTables() const { return mHandlingTables; }

    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);

    static bool                        smbInputMappingEnabled;
    static LinkedListBase<InputMapper, 0> smActiveInputMapperList;
    static LinkedListBase<InputMapper, 0> smPendingInputMapperList;
    static DCArray<RawEvent>           smPendingEvents;
    static InputAgentRef               smMouseOverAgent;

    String                mName;
    DCArray<EventMapping> mMappedEvents;

private:
    friend class ActiveSnapshot;
    enum ListMembership { eInNoList, eInActiveList, eInPendingList };

    static void QueueRollovers();
    void Link(ListMembership list);
    void Unlink();
    void ReleaseFunctionRefs();
    void LockRecord(int delta);
    void CallMapping(int index, const RawEvent& event);
    EventMapping* MappingAt(int index);

    static MetaOpResult MetaOperation_SetObjectName(void*, const MetaClassDescription*, const MetaMemberDescription*,
                                                    void*);
    static MetaOpResult MetaOperation_AddToCache(void*, const MetaClassDescription*, const MetaMemberDescription*,
                                                 void*);
    static MetaOpResult MetaOperation_OpenEditor(void*, const MetaClassDescription*, const MetaMemberDescription*,
                                                 void*);

    Set<int>          mHandlingTables;
    bool              mbActive = false;
    ListMembership    mList = eInNoList;
    unsigned          mStateChanges = 0;
    HandleObjectInfo* mpCacheRecord = nullptr;
};

// Mappers belong to the object cache; pointers to them count nothing.
inline void PtrModifyRefCount(InputMapper*, int) {}
