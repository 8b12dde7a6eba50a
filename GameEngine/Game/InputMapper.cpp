// Input mappers: the event queue and its dispatch, activation, handler tables,
// mapping edits and the "imap" type description.
//
// Handlers run while events are dispatched and may activate or deactivate
// mappers, edit mappings or queue events. So the queue and the mappings are
// walked by index with their sizes read again after every call, each event is
// copied before it is handed on, and every event goes to a snapshot of the
// active list whose mappers stay locked in the cache until it is delivered.
#include "Game/InputMapper.h"
#include "Game/GameServices.h"

#include <cassert>
#include <vector>

#include "Game/GameWindow.h"
#include "Game/InputCodes.h"
#include "ObjectModel/HandleObjectInfo.h"
#include "Script/ScriptManager.h"
#include "Script/ScriptServices.h"

bool                           InputMapper::smbInputMappingEnabled = false;
LinkedListBase<InputMapper, 0> InputMapper::smActiveInputMapperList;
LinkedListBase<InputMapper, 0> InputMapper::smPendingInputMapperList;
DCArray<InputMapper::RawEvent> InputMapper::smPendingEvents;
InputAgentRef                  InputMapper::smMouseOverAgent;

static const char kAgentMarker[] = "<AGENT>";

InputMapper::~InputMapper() {
    Unlink();
    ReleaseFunctionRefs();
}

Callbacks<InputMapper::RawEvent>& InputMapper::EventMapping::GetListeners() {
    if (!mpListeners) mpListeners = std::make_shared<Callbacks<RawEvent>>();
    return *mpListeners;
}

// ---- The frame

void InputMapper::QueueEvent(int code, EventType type, float x, float y, Agent* agent, int controller,
                             Ptr<InputMapper> filter) {
    if (!smbInputMappingEnabled) return;
    RawEvent& e = smPendingEvents.Push_Back();
    e.mKey = code;
    e.mType = type;
    e.mX = x;
    e.mY = y;
    e.mController = controller;
    e.mAgent.Set(agent);
    if (filter) e.mIMAPFilter.Push_Back(filter.get());
}

static void QueueRollover(InputMapper::EventType type, Agent* agent, InputMapper* filter) {
    const Vector2 cursor = GameWindow::GetCursorPosRelative();
    InputMapper::QueueEvent(eInputCode_MouseRollover, type, cursor.x, cursor.y, agent, -1, filter);
}

void InputMapper::QueueRollovers() {
    if (!GameWindow::smpGameWin) return;
    Agent* now = GameWindow::GetAgentAtScreenPos(GameWindow::GetCursorPos(), true);
    Agent* before = smMouseOverAgent.Get();
    if (now && now != before) {
        if (before) QueueRollover(eEventType_End, before, nullptr);
        smMouseOverAgent.Set(now);
        QueueRollover(eEventType_Begin, now, nullptr);
    } else if (!now && before) {
        QueueRollover(eEventType_End, before, nullptr);
        smMouseOverAgent.Set(nullptr);
    }
}

// The active mappers at one moment, each locked in the cache while held.
class ActiveSnapshot {
public:
    explicit ActiveSnapshot(const LinkedListBase<InputMapper, 0>& list) {
        for (InputMapper* m : list) mMappers.push_back(m);
        for (InputMapper* m : mMappers) m->LockRecord(1);
    }
    ~ActiveSnapshot() {
        for (InputMapper* m : mMappers) m->LockRecord(-1);
    }
    const std::vector<InputMapper*>& Get() const { return mMappers; }

private:
    std::vector<InputMapper*> mMappers;
};

void InputMapper::ProcessEvents() {
    if (!smbInputMappingEnabled) {
        smPendingEvents.Clear();
        return;
    }
    while (InputMapper* m = smPendingInputMapperList.head()) {
        m->Link(eInActiveList);
        if (!GameWindow::smpGameWin) continue;
        if (Agent* agent = smMouseOverAgent.Get()) QueueRollover(eEventType_Begin, agent, m);
    }
    QueueRollovers();
    for (int i = 0; i < smPendingEvents.GetSize(); ++i) {
        const RawEvent event = smPendingEvents[i];
        const ActiveSnapshot active(smActiveInputMapperList);
        for (InputMapper* m : active.Get())
            if (m->mList == eInActiveList) m->ProcessEvent(event);
    }
    smPendingEvents.Clear();
}

static bool PassesFilter(const InputMapper::RawEvent& event, const InputMapper* mapper) {
    return event.mIMAPFilter.IsEmpty() || event.mIMAPFilter.Exists(const_cast<InputMapper*>(mapper));
}

void InputMapper::ProcessEvent(const RawEvent& event) {
    if (!mbActive || !PassesFilter(event, this)) return;
    LockRecord(1);
    // A handler that changes this mapper's state ends its part in this event.
    const unsigned stateChanges = mStateChanges;
    for (int i = 0; i < mMappedEvents.GetSize() && stateChanges == mStateChanges; ++i) {
        const EventMapping& m = mMappedEvents[i];
        if (m.mInputCode == event.mKey && m.mEvent == event.mType) CallMapping(i, event);
    }
    LockRecord(-1);
}

// "<AGENT>" becomes the agent's name, and then blanks become underscores.
static String FunctionNameFor(const String& function, Agent* agent) {
    const size_t at = function.find(kAgentMarker);
    if (!agent || at == String::npos) return function;
    String name = function;
    name.replace(at, sizeof(kAgentMarker) - 1, GetGameServices().mAgentName(agent));
    for (char& c : name)
        if (c == ' ') c = '_';
    return name;
}

void InputMapper::CallMapping(int index, const RawEvent& event) {
    Agent* agent = event.mAgent.Get();
    EventMapping& mapping = mMappedEvents[index];
    const String function = FunctionNameFor(mapping.mScriptFunction, agent);
    const bool toHandlers = !mHandlingTables.empty();
    if (!toHandlers && mapping.mScriptFunctionRef == 0 && ScriptManager::ExistFunction(function))
        mapping.mScriptFunctionRef = ScriptManager::ReferenceFunction(function);
    // Copies: the call may edit the mappings or change this mapper's state.
    const int code = mapping.mInputCode, type = mapping.mEvent, ref = mapping.mScriptFunctionRef;
    const int controller = mapping.mControllerIndexOverride == -1 ? event.mController : mapping.mControllerIndexOverride;
    const std::shared_ptr<Callbacks<RawEvent>> listeners = mapping.mpListeners;
    lua_State* L = ScriptManager::GetState();
    ScriptManager::EventAgent eventAgent;
    if (agent)
        eventAgent = {agent, GetScriptServices().mManager.mAgentType(), GetGameServices().mAgentName(agent)};
    if (L && toHandlers) {
        const Set<int> tables = mHandlingTables;
        String method = function;
        for (int table : tables)
            if (table != -1)
                ScriptManager::PushInputEventToHandler(L, code, type, event.mX, event.mY, eventAgent, controller, table,
                                                       method);
    } else if (L && ref != 0) {
        ScriptManager::PushInputEvent(L, ref, code, type, event.mX, event.mY, eventAgent, controller);
    }
    if (listeners) (*listeners)(event);
}

// ---- Activation and handler tables

void InputMapper::SetActive(bool active) {
    if (active == mbActive) return;
    ++mStateChanges;
    ReleaseFunctionRefs();
    mbActive = active;
    if (active) {
        LockRecord(1);
        Link(eInPendingList);
        return;
    }
    mHandlingTables.clear();
    LockRecord(-1);
    Unlink();
}

void InputMapper::AddHandlingTableRef(int ref) {
    mHandlingTables.insert(ref);
    if (mHandlingTables.size() == 1) SetActive(true);
}

void InputMapper::RemoveHandlingTableRef(int ref) {
    if (mHandlingTables.erase(ref) && mHandlingTables.empty()) SetActive(false);
}

void InputMapper::ClearLuaReferences() {
    for (LinkedListBase<InputMapper, 0>* list : {&smActiveInputMapperList, &smPendingInputMapperList})
        for (InputMapper* m : *list) {
            m->mHandlingTables.clear();
            // Numbers into the state that is closing: a new state must not call through them.
            for (EventMapping& mapping : m->mMappedEvents) mapping.mScriptFunctionRef = 0;
        }
}

void InputMapper::Shutdown() {
    for (LinkedListBase<InputMapper, 0>* list : {&smActiveInputMapperList, &smPendingInputMapperList})
        while (InputMapper* m = list->head()) {
            m->mHandlingTables.clear();
            m->SetActive(false);
            assert(list->head() != m);
        }
    smPendingEvents.Clear();
    smMouseOverAgent.Set(nullptr);
}

void InputMapper::Link(ListMembership list) {
    Unlink();
    if (list == eInActiveList) smActiveInputMapperList.push_back(this);
    else if (list == eInPendingList) smPendingInputMapperList.push_back(this);
    mList = list;
}

void InputMapper::Unlink() {
    if (mList == eInActiveList) smActiveInputMapperList.remove(this);
    else if (mList == eInPendingList) smPendingInputMapperList.remove(this);
    mList = eInNoList;
}

void InputMapper::ReleaseFunctionRefs() {
    for (EventMapping& m : mMappedEvents) {
        ScriptManager::UnReferenceFunction(m.mScriptFunctionRef);
        m.mScriptFunctionRef = 0;
    }
}

void InputMapper::LockRecord(int delta) {
    if (mpCacheRecord) mpCacheRecord->ModifyLockCount(delta);
}

// ---- Editing

InputMapper::EventMapping* InputMapper::MappingAt(int index) {
    return index >= 0 && index < mMappedEvents.GetSize() ? &mMappedEvents[index] : nullptr;
}

void InputMapper::AddEvent(int code, EventType type, const String& function, int controllerOverride) {
    EventMapping& m = mMappedEvents.Push_Back();
    m.mInputCode = code;
    m.mEvent = type;
    m.mScriptFunction = function;
    m.mControllerIndexOverride = controllerOverride;
}

void InputMapper::DeleteEvent(int index) {
    if (EventMapping* m = MappingAt(index)) {
        ScriptManager::UnReferenceFunction(m->mScriptFunctionRef);
        mMappedEvents.Remove(index);
    }
}

void InputMapper::SetInputCode(int index, int code) {
    if (EventMapping* m = MappingAt(index)) m->mInputCode = code;
}

void InputMapper::SetEvent(int index, EventType type) {
    if (EventMapping* m = MappingAt(index)) m->mEvent = type;
}

void InputMapper::SetControllerOverride(int index, int controllerOverride) {
    if (EventMapping* m = MappingAt(index)) m->mControllerIndexOverride = controllerOverride;
}

void InputMapper::SetCallback(int index, const String& name) {
    EventMapping* m = MappingAt(index);
    if (!m) return;
    const size_t paren = name.rfind('(');
    ScriptManager::UnReferenceFunction(m->mScriptFunctionRef);
    m->mScriptFunctionRef = 0;
    m->mScriptFunction = paren == String::npos ? name : String(name.substr(0, paren));
}

// ---- Type descriptions

static void AddInputCodeNames(MetaMemberDescription* member) {
    for (const InputCodeName& n : GetInputCodeNames()) member->AddEnumValue(n.mName.c_str(), n.mCode);
}

void InputMapper::RawEvent::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    AddInputCodeNames(META_MEMBER_FLAGS(pDesc, RawEvent, mKey, MetaMemberFlag_EnumIntType));
    META_MEMBER_FLAGS(pDesc, RawEvent, mType, MetaMemberFlag_EnumIntType);
    META_MEMBER(pDesc, RawEvent, mX);
    META_MEMBER(pDesc, RawEvent, mY);
    META_MEMBER(pDesc, RawEvent, mController);
    META_MEMBER(pDesc, RawEvent, mIMAPFilter);
}

void InputMapper::EventMapping::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    META_MEMBER(pDesc, EventMapping, mInputCode);
    META_MEMBER_FLAGS(pDesc, EventMapping, mEvent, MetaMemberFlag_EnumIntType);
    META_MEMBER(pDesc, EventMapping, mScriptFunction);
    META_MEMBER(pDesc, EventMapping, mControllerIndexOverride);
}

void InputMapper::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    pDesc->mpExt = "imap";
    pDesc->InstallSpecializedMetaOperation(eMetaOpSerialize, &Meta::MetaOperation_Serialize);
    pDesc->InstallSpecializedMetaOperation(eMetaOpSetObjectName, &MetaOperation_SetObjectName);
    pDesc->InstallSpecializedMetaOperation(eMetaOpAddToCache, &MetaOperation_AddToCache);
    pDesc->InstallSpecializedMetaOperation(eMetaOpOpenEditor, &MetaOperation_OpenEditor);
    META_MEMBER(pDesc, InputMapper, mName);
    META_MEMBER(pDesc, InputMapper, mMappedEvents);
}

MetaOpResult InputMapper::MetaOperation_SetObjectName(void* pObj, const MetaClassDescription*,
                                                      const MetaMemberDescription*, void* pUserData) {
    static_cast<InputMapper*>(pObj)->mName = *static_cast<const String*>(pUserData);
    return eMetaOp_Succeed;
}

MetaOpResult InputMapper::MetaOperation_AddToCache(void* pObj, const MetaClassDescription*,
                                                   const MetaMemberDescription*, void* pUserData) {
    static_cast<InputMapper*>(pObj)->mpCacheRecord = static_cast<HandleObjectInfo*>(pUserData);
    return eMetaOp_Succeed;
}

MetaOpResult InputMapper::MetaOperation_OpenEditor(void*, const MetaClassDescription*, const MetaMemberDescription*,
                                                   void*) {
    return eMetaOp_Succeed;
}
