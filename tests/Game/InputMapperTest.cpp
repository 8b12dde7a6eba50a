// Input mappers: dispatch order, activation and the pending list, rollover,
// agent names in function names, handler tables, edits, and handlers that
// change mappers or queue events while events are being dispatched.
#include "InputFixture.h"

#include "Game/InputCodes.h"
#include "Scene/Agent.h"

using Strings = std::vector<std::string>;
using E = InputMapper;

// An engine listener; the test owns it, so the record's pointer counts nothing.
struct ListenerCounter {
    void Heard(const E::RawEvent& e) { keys.push_back(e.mKey); }
    std::vector<int> keys;
};
inline void PtrModifyRefCount(ListenerCounter*, int) {}

TEST_F(InputTest, TwoMappersBothCallTheirFunctionsTheEarlierActivatedFirst) {
    Handlers({"First", "Second"});
    InputMapper* b = NewMapper("b");
    InputMapper* a = NewMapper("a");
    b->AddEvent(768, E::eEventType_Begin, "Second", -1);
    a->AddEvent(768, E::eEventType_Begin, "First", -1);
    a->AddEvent(768, E::eEventType_End, "First", -1);
    a->SetActive(true);
    b->SetActive(true);
    Queue(768, E::eEventType_Begin, nullptr, 0.25f, 0.5f);
    Queue(769, E::eEventType_Begin);   // nobody maps it
    Queue(768, E::eEventType_End);
    E::ProcessEvents();
    EXPECT_EQ(Log(), (Strings{"First 768 0 0.25 0.5 -1  nil", "Second 768 0 0.25 0.5 -1  nil", "First 768 1 0 0 -1  nil"}));
    EXPECT_TRUE(E::smPendingEvents.IsEmpty());
}

TEST_F(InputTest, ActivationGoesThroughThePendingListAndMovesToTheEnd) {
    Handlers({"A", "B"});
    InputMapper* a = NewMapper("a");
    InputMapper* b = NewMapper("b");
    a->AddEvent(13, E::eEventType_Begin, "A", -1);
    b->AddEvent(13, E::eEventType_Begin, "B", -1);
    a->SetActive(true);
    a->SetActive(true);   // no change the second time
    EXPECT_EQ(E::smPendingInputMapperList.size(), 1);
    EXPECT_EQ(E::smActiveInputMapperList.size(), 0);
    b->SetActive(true);
    E::ProcessEvents();
    EXPECT_EQ(E::smActiveInputMapperList.size(), 2);
    EXPECT_TRUE(E::smPendingInputMapperList.empty());
    a->SetActive(false);
    a->SetActive(true);   // now behind b
    Queue(13, E::eEventType_Begin);
    E::ProcessEvents();
    EXPECT_EQ(Log(), (Strings{"B 13 0 0 0 -1  nil", "A 13 0 0 0 -1  nil"}));
    a->SetActive(false);
    EXPECT_EQ(E::smActiveInputMapperList.size(), 1);
    EXPECT_FALSE(a->IsActive());
}

TEST_F(InputTest, EventsOutsidePlayModeOrForOtherMappersAreNotDelivered) {
    Handlers({"A", "B"});
    InputMapper* a = NewMapper("a");
    InputMapper* b = NewMapper("b");
    a->AddEvent(13, E::eEventType_Begin, "A", -1);
    b->AddEvent(13, E::eEventType_Begin, "B", -1);
    a->SetActive(true);
    b->SetActive(true);
    E::EnableInputMapping(false);
    Queue(13, E::eEventType_Begin);          // dropped at once
    EXPECT_TRUE(E::smPendingEvents.IsEmpty());
    E::EnableInputMapping(true);
    Queue(13, E::eEventType_Begin);
    E::EnableInputMapping(false);
    E::ProcessEvents();                      // queued, then mapping was switched off: dropped
    EXPECT_TRUE(E::smPendingEvents.IsEmpty());
    EXPECT_EQ(E::smActiveInputMapperList.size(), 0);   // pending mappers stay pending meanwhile
    E::EnableInputMapping(true);
    E::QueueEvent(13, E::eEventType_Begin, 0, 0, nullptr, 3, b);   // for b alone
    E::ProcessEvents();
    EXPECT_EQ(Log(), (Strings{"B 13 0 0 0 3  nil"}));
}

TEST_F(InputTest, ControllerOverrideAgentNamesAndUnresolvedFunctions) {
    Handlers({"Press", "Use_Old_Lamp"});
    Agent* lamp = NewAgent("Old Lamp");
    InputMapper* m = NewMapper("m");
    m->AddEvent(768, E::eEventType_Begin, "Use_<AGENT>", -1);
    m->AddEvent(769, E::eEventType_Begin, "Press", 2);
    m->AddEvent(770, E::eEventType_Begin, "Missing", -1);
    m->SetActive(true);
    E::ProcessEvents();
    E::QueueEvent(768, E::eEventType_Begin, 0, 0, lamp, 5, nullptr);
    E::QueueEvent(769, E::eEventType_Begin, 0, 0, lamp, 5, nullptr);
    E::QueueEvent(770, E::eEventType_Begin, 0, 0, nullptr, 5, nullptr);
    E::ProcessEvents();
    EXPECT_EQ(Log(), (Strings{"Use_Old_Lamp 768 0 0 0 5 Old Lamp table",
                              "Press 769 0 0 0 2 Old Lamp table"}));
    EXPECT_FALSE(Logged("Missing"));   // skipped silently
    EXPECT_EQ(m->GetMappedEvents()[2].mScriptFunctionRef, 0);

    // The resolved function is kept until the mapper's state changes; without
    // an agent the marker stays in the name, which resolves to nothing.
    ClearLog();
    m->SetActive(false);
    m->SetActive(true);
    E::ProcessEvents();
    Queue(768, E::eEventType_Begin);
    E::ProcessEvents();
    EXPECT_TRUE(Log().empty());
}

TEST_F(InputTest, AnAgentThatDiesBeforeDispatchLeavesTheEventWithout) {
    Handlers({"Touch"});
    InputMapper* m = NewMapper("m");
    m->AddEvent(768, E::eEventType_Begin, "Touch", -1);
    m->SetActive(true);
    Ptr<Agent> agent = Agent::AllocateAgent("Ghost", nullptr);
    Queue(768, E::eEventType_Begin, agent);
    Agent::FreeAgent(agent);
    E::ProcessEvents();
    EXPECT_EQ(Log(), (Strings{"Touch 768 0 0 0 -1  nil"}));
}

TEST_F(InputTest, RolloverFollowsTheAgentUnderThePointer) {
    Handlers({"On", "Off", "Late"});
    MakeWindow();
    Agent* a = NewAgent("A");
    Agent* b = NewAgent("B");
    InputMapper* m = NewMapper("m");
    m->AddEvent(800, E::eEventType_Begin, "On", -1);
    m->AddEvent(800, E::eEventType_End, "Off", -1);
    m->SetActive(true);
    E::ProcessEvents();                       // nothing under the pointer
    spAgentAtCursor = a;
    E::ProcessEvents();
    spAgentAtCursor = b;                     // straight from A to B
    E::ProcessEvents();
    E::ProcessEvents();                       // still B: nothing new
    EXPECT_EQ(Log(), (Strings{"On 800 0 0 0 -1 A table", "Off 800 1 0 0 -1 A table",
                              "On 800 0 0 0 -1 B table"}));
    // A mapper activated now starts with a rollover for the agent under the pointer, for it alone.
    ClearLog();
    InputMapper* late = NewMapper("late");
    late->AddEvent(800, E::eEventType_Begin, "Late", -1);
    late->SetActive(true);
    E::ProcessEvents();
    EXPECT_EQ(Log(), (Strings{"Late 800 0 0 0 -1 B table"}));
    ClearLog();
    spAgentAtCursor = nullptr;
    E::ProcessEvents();
    EXPECT_EQ(Log(), (Strings{"Off 800 1 0 0 -1 B table"}));
    EXPECT_EQ(E::smMouseOverAgent.Get(), nullptr);
}

TEST_F(InputTest, HandlerTablesGetTheMethodCalledWithThemselves) {
    Lua("Menu = { name = 'menu' } "
        "function Menu:OnTap(e) Record(self.name, e) end "
        "Other = setmetatable({ name = 'other' }, { __index = Menu }) "
        "Broken = setmetatable({}, { __index = function() error('no') end }) NotATable = 7");
    auto ref = [&](const char* name) {
        lua_getglobal(L, name);
        return luaL_ref(L, LUA_GLOBALSINDEX);
    };
    const int menu = ref("Menu"), other = ref("Other"), broken = ref("Broken"), number = ref("NotATable");
    InputMapper* m = NewMapper("m");
    m->AddEvent(1280, E::eEventType_Begin, "OnTap", -1);
    m->AddHandlingTableRef(menu);
    EXPECT_TRUE(m->IsActive());   // the first table activates
    m->AddHandlingTableRef(other);
    m->AddHandlingTableRef(broken);
    m->AddHandlingTableRef(number);
    m->AddHandlingTableRef(-1);   // never called
    E::ProcessEvents();
    Queue(1280, E::eEventType_Begin);
    E::ProcessEvents();
    Strings expected{"menu 1280 0 0 0 -1  nil", "other 1280 0 0 0 -1  nil"};
    if (menu > other) std::swap(expected[0], expected[1]);   // ascending references
    EXPECT_EQ(Log(), expected);
    // A handler without the method, or one that cannot be indexed, is reported, not run.
    EXPECT_TRUE(Logged("(Lua function expected)"));
    EXPECT_TRUE(Logged("PushInputEventToHandler: attempt to index a number value"));
    for (int r : {menu, other, broken, number, -1}) m->RemoveHandlingTableRef(r);
    EXPECT_FALSE(m->IsActive());   // the last one deactivates
    EXPECT_TRUE(E::smActiveInputMapperList.empty());
}

TEST_F(InputTest, EditsChangeOneMappingAndIgnoreBadIndices) {
    Handlers({"Go", "Stop"});
    InputMapper* m = NewMapper("m");
    m->AddEvent(1, E::eEventType_Begin, "Nothing", -1);
    m->SetInputCode(0, 65);
    m->SetEvent(0, E::eEventType_End);
    m->SetControllerOverride(0, 4);
    m->SetCallback(0, "Go(self, 1)");
    for (int bad : {-1, 1, 99}) {
        m->SetInputCode(bad, 2);
        m->SetEvent(bad, E::eEventType_End);
        m->SetControllerOverride(bad, 2);
        m->SetCallback(bad, "Stop");
        m->DeleteEvent(bad);
    }
    ASSERT_EQ(m->GetMappedEvents().GetSize(), 1);
    const E::EventMapping& e = m->GetMappedEvents()[0];
    EXPECT_EQ(e.mInputCode, 65);
    EXPECT_EQ(e.mEvent, 1);
    EXPECT_EQ(e.mControllerIndexOverride, 4);
    EXPECT_EQ(e.mScriptFunction, "Go");
    m->SetActive(true);
    E::ProcessEvents();
    Queue(65, E::eEventType_End);
    E::ProcessEvents();
    EXPECT_EQ(Log(), (Strings{"Go 65 1 0 0 4  nil"}));
    m->DeleteEvent(0);
    EXPECT_TRUE(m->GetMappedEvents().IsEmpty());
}

TEST_F(InputTest, ListenersHearEveryMatchingEvent) {
    InputMapper* m = NewMapper("m");
    m->AddEvent(784, E::eEventType_Begin, "Unset", -1);
    ListenerCounter counter;
    m->mMappedEvents[0].GetListeners().AddCallback(&counter, &ListenerCounter::Heard);
    for (int i = 0; i < 20; ++i) m->AddEvent(1000 + i, E::eEventType_Begin, "", -1);   // the array grows
    m->SetActive(true);
    E::ProcessEvents();
    Queue(784, E::eEventType_Begin);
    Queue(784, E::eEventType_End);
    E::ProcessEvents();
    EXPECT_EQ(counter.keys, (std::vector<int>{784}));
}

// Handlers that change mappers and the queue while events are being dispatched:
// nothing is skipped, repeated or touched after it is gone (run under ASan).
TEST_F(InputTest, HandlersMayChangeMappersAndTheQueueDuringDispatch) {
    static InputMapper* spSelf;
    static InputMapper* spOther;
    static InputMapper* spLate;
    spSelf = NewMapper("self");
    spOther = NewMapper("other");
    spLate = NewMapper("late");
    lua_register(L, "DeactivateSelf", [](lua_State*) { spSelf->SetActive(false); return 0; });
    lua_register(L, "ActivateLate", [](lua_State*) { spLate->SetActive(true); return 0; });
    lua_register(L, "GrowSelf", [](lua_State*) {
        for (int i = 0; i < 50; ++i) spSelf->AddEvent(2000 + i, E::eEventType_Begin, "Never", -1);
        spSelf->DeleteEvent(0);
        return 0;
    });
    lua_register(L, "QueueMore", [](lua_State*) { Queue(14, E::eEventType_Begin); return 0; });
    Lua("function SelfFirst(e) Record('SelfFirst', e) DeactivateSelf() ActivateLate() end "
        "function SelfSecond(e) Record('SelfSecond', e) end "
        "function Grow(e) Record('Grow', e) GrowSelf() QueueMore() end "
        "function Other(e) Record('Other', e) end "
        "function Late(e) Record('Late', e) end");
    spSelf->AddEvent(13, E::eEventType_Begin, "Grow", -1);
    spSelf->AddEvent(13, E::eEventType_Begin, "SelfFirst", -1);
    spSelf->AddEvent(13, E::eEventType_Begin, "SelfSecond", -1);
    spOther->AddEvent(13, E::eEventType_Begin, "Other", -1);
    spOther->AddEvent(14, E::eEventType_Begin, "Other", -1);
    spLate->AddEvent(13, E::eEventType_Begin, "Late", -1);
    spLate->AddEvent(14, E::eEventType_Begin, "Late", -1);
    spSelf->SetActive(true);
    spOther->SetActive(true);
    E::ProcessEvents();
    Queue(13, E::eEventType_Begin);
    E::ProcessEvents();
    // Grow edits the mappings (SelfFirst moves to index 0, already passed, so
    // SelfSecond is next) and queues 14, which is delivered in the same pass.
    EXPECT_EQ(Log(), (Strings{"Grow 13 0 0 0 -1  nil", "SelfSecond 13 0 0 0 -1  nil", "Other 13 0 0 0 -1  nil",
                              "Other 14 0 0 0 -1  nil"}));
    // SelfFirst deactivates its own mapper: its later mappings stay quiet, the
    // later mapper still gets the event, and the mapper activated meanwhile
    // waits for the next frame.
    ClearLog();
    Queue(13, E::eEventType_Begin);
    E::ProcessEvents();
    EXPECT_EQ(Log(), (Strings{"SelfFirst 13 0 0 0 -1  nil", "Other 13 0 0 0 -1  nil"}));
    ClearLog();
    Queue(13, E::eEventType_Begin);
    E::ProcessEvents();
    EXPECT_EQ(Log(), (Strings{"Other 13 0 0 0 -1  nil", "Late 13 0 0 0 -1  nil"}));
}

TEST_F(InputTest, AHandlerDeactivatingItsOwnMapperStopsItsLaterMappings) {
    static InputMapper* spSelf;
    spSelf = NewMapper("self");
    lua_register(L, "DeactivateSelf", [](lua_State*) { spSelf->SetActive(false); return 0; });
    Lua("function Quit(e) Record('Quit', e) DeactivateSelf() end "
        "function After(e) Record('After', e) end");
    spSelf->AddEvent(27, E::eEventType_Begin, "Quit", -1);
    spSelf->AddEvent(27, E::eEventType_Begin, "After", -1);
    spSelf->SetActive(true);
    E::ProcessEvents();
    Queue(27, E::eEventType_Begin);
    Queue(27, E::eEventType_Begin);
    E::ProcessEvents();
    EXPECT_EQ(Log(), (Strings{"Quit 27 0 0 0 -1  nil"}));
    EXPECT_FALSE(spSelf->IsActive());
    EXPECT_TRUE(E::smActiveInputMapperList.empty());
    for (const E::EventMapping& m : spSelf->GetMappedEvents()) EXPECT_EQ(m.mScriptFunctionRef, 0);
}

// The script host's teardown forgets every reference into the state it closes
// (its scripts' "InputMapperDeactivateAll" switches the mappers off first): a
// mapper switched on again never calls a stale number in the next state.
TEST_F(InputTest, ANewScriptStateNeverSeesTheOldStatesReferences) {
    Handlers({"Tap"});
    InputMapper* m = NewMapper("m");
    m->AddEvent(768, E::eEventType_Begin, "Tap", -1);
    m->AddHandlingTableRef(5);
    m->RemoveHandlingTableRef(5);
    m->SetActive(true);
    E::ProcessEvents();
    Queue(768, E::eEventType_Begin);
    E::ProcessEvents();
    ASSERT_NE(m->GetMappedEvents()[0].mScriptFunctionRef, 0);
    m->AddHandlingTableRef(7);
    ScriptManager::Initialize();   // a fresh state, as a script load makes one
    L = ScriptManager::GetState();
    EXPECT_FALSE(m->IsActive());
    EXPECT_TRUE(m->GetHandlingTables().empty());
    EXPECT_EQ(m->GetMappedEvents()[0].mScriptFunctionRef, 0);
    m->SetActive(true);
    E::ProcessEvents();
    Lua("log = {} function Tap(e) log[#log + 1] = 'new ' .. e.code end");
    Queue(768, E::eEventType_Begin);
    E::ProcessEvents();
    EXPECT_EQ(Log(), (Strings{"new 768"}));
}

// The event names the agent and carries its script table, the one scripts
// see for that agent; a freed agent leaves the event without.
TEST_F(InputTest, EventsCarryTheScenesAgents) {
    Lua("function Touch(e) Record('Touch', e) log[#log + 1] = tostring(e.agent == seen) end");
    InputMapper* m = NewMapper("m");
    m->AddEvent(768, E::eEventType_Begin, "Touch", -1);
    m->SetActive(true);
    Ptr<Agent> agent = Agent::AllocateAgent("Real Agent", nullptr);
    Ptr<Agent> gone = Agent::AllocateAgent("Gone", nullptr);
    ScriptManager::RetrieveScriptObject(agent.get(), MetaClassDescription_Typed<Agent>::GetMetaClassDescription())
        ->PushTable(L, false);
    lua_setglobal(L, "seen");
    Queue(768, E::eEventType_Begin, agent);
    Queue(768, E::eEventType_Begin, gone);
    Agent::FreeAgent(gone);
    E::ProcessEvents();
    const Strings log = Log();
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[0], "Touch 768 0 0 0 -1 Real Agent table");
    EXPECT_EQ(log[1], "true");
    EXPECT_EQ(log[2], "Touch 768 0 0 0 -1  nil");
    EXPECT_EQ(log[3], "false");
    Agent::FreeAgent(agent);
}
