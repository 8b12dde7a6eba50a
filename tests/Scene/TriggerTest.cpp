// Triggers: a multi-frame walk of moving boxes against the exact log of enter
// and exit calls, under the composed names and under callback keys with and
// without a target; hiding, freeing, disabling, clearing, and names that are
// only ever looked up, never run.
#include "ModuleFixture.h"

#include <string>
#include <vector>

#include "Scene/Trigger.h"
#include "Script/ScriptObject.h"

namespace {

// "Name(a)" in Lua: the name of the agent behind a script object, for the log.
int luaTestName(lua_State* L) {
    Ptr<ScriptObject> so = ScriptManager::GetScriptObject(L, 1, true);
    Agent* a = so ? so->GetObjectPtr<Agent>() : nullptr;
    lua_settop(L, 0);
    lua_pushstring(L, a ? a->GetName().c_str() : "?");
    return 1;
}

class TriggerTest : public ModuleFixture {
protected:
    void SetUp() override {
        ModuleFixture::SetUp();
        lua_register(L, "Name", &luaTestName);
        Run("log = {} function Log(s) log[#log + 1] = s end");
        mpScene = SceneNamed("yard");
    }
    // A trigger region: a selectable box of half size 1 at the origin.
    Agent* Gate(const char* name, const std::function<void(PropertySet&)>& keys = nullptr) {
        return Boxed(mpScene, name, Vector3(0, 0, 0), Vector3(-1, -1, -1), Vector3(1, 1, 1),
                     {"module_selectable.prop", "module_trigger.prop"}, keys);
    }
    Agent* Walker(const char* name, float x) {
        return Boxed(mpScene, name, Vector3(x, 0, 0), Vector3(-0.5f, -0.5f, -0.5f), Vector3(0.5f, 0.5f, 0.5f));
    }
    // The calls logged since the last look.
    std::string Calls() {
        const std::string r = Run("local s = table.concat(log, ' ') log = {} return s");
        return r;
    }
    // One frame: the triggers' stage, then what it called.
    std::string Frame() {
        Trigger::UpdateTriggers();
        return Calls();
    }
    static void MoveX(Agent* a, float x) { a->GetNode()->SetWorldPosition(Vector3(x, 0, 0)); }

    Scene* mpScene = nullptr;
};

TEST_F(TriggerTest, MovingBoxesGiveTheExactCallLogUnderComposedNames) {
    Run("function HeroEnteredGate(...) Log('HeroEnteredGate:' .. select('#', ...)) end "
        "function HeroExitedGate(...) Log('HeroExitedGate:' .. select('#', ...)) end "
        "function DogEnteredGate() Log('DogEnteredGate') end "
        "function DogExitedGate() Log('DogExitedGate') end "
        "function GateEnteredGate() Log('self!') end");
    Agent* gate = Gate("Gate");
    Agent* hero = Walker("Hero", 5);
    Agent* dog = Walker("Dog", -5);
    const struct { float hero, dog, turn; const char* calls; } frames[] = {
        {5, -5, 0, ""},
        {1.4f, -5, 0, "HeroEnteredGate:0"},    // boxes reach 1 + 0.5 = 1.5
        {0, -1.2f, 0, "DogEnteredGate"},
        {0.5f, -1.2f, 0, ""},                  // still inside: nothing
        {3, 0, 0, "HeroExitedGate:0"},
        {3, 2, 0, "DogExitedGate"},
        {1.8f, 2, 0, ""},                      // 1.8 is beyond 1.5 ...
        {1.8f, 2, 45, "HeroEnteredGate:0"},    // ... but the turned gate reaches 1.41 + 0.5
        {1.8f, 5, 0, "HeroExitedGate:0"},
    };
    int n = 0;
    for (const auto& f : frames) {
        MoveX(hero, f.hero);
        MoveX(dog, f.dog);
        gate->GetNode()->SetWorldQuaternion(Quaternion(Vector3::Up, f.turn * float(M_PI / 180)));
        EXPECT_EQ(Frame(), f.calls) << "frame " << n++;
    }
    EXPECT_FALSE(Logged("ScriptError"));
}

TEST_F(TriggerTest, CallbackKeysPassBothAgentsOrWithATargetOnlyTheTrigger) {
    Run("function OnIn(a, t, x) Log('in:' .. Name(a) .. ':' .. Name(t) .. ':' .. tostring(x)) end "
        "function OnOut(a, t) Log('out:' .. Name(a) .. ':' .. tostring(t and Name(t))) end "
        "function HeroEnteredDoor() Log('composed!') end");
    Gate("Door", [](PropertySet& p) {
        p.SetKeyValue(Symbol("Trigger Entered Callback"), String("OnIn"));
        p.SetKeyValue(Symbol("Trigger Exited Callback"), String("OnOut"));
    });
    Gate("Bell", [](PropertySet& p) {
        p.SetKeyValue(Symbol("Trigger Entered Callback"), String("OnIn"));
        p.SetKeyValue(Symbol("Trigger Exited Callback"), String("OnOut"));
        p.SetKeyValue(Symbol("Trigger Target Name"), String("Cat"));
    });
    Agent* hero = Walker("Hero", 5);
    Agent* cat = Walker("Cat", 5);
    // Bell's box is a box like any other: Door sees it at once. Bell looks at Cat only.
    EXPECT_EQ(Frame(), "in:Bell:Door:nil");
    MoveX(hero, 0);
    EXPECT_EQ(Frame(), "in:Hero:Door:nil");
    MoveX(cat, 0);
    EXPECT_EQ(Frame(), "in:Cat:Door:nil in:Bell:?:nil");   // one argument: the trigger's agent
    MoveX(hero, 5);
    MoveX(cat, 5);
    // Door walks the selectables newest first; Bell comes after Door in the trigger list.
    EXPECT_EQ(Frame(), "out:Cat:Door out:Hero:Door out:Bell:nil");
}

TEST_F(TriggerTest, HidingLeavesOnTheNextFrameAndFreeingLeavesSilently) {
    Run("function HeroEnteredGate() Log('in') end function HeroExitedGate() Log('out') end "
        "function DogEnteredGate() Log('dog in') end function DogExitedGate() Log('dog out') end");
    Gate("Gate");
    Agent* hero = Walker("Hero", 0);
    Agent* dog = Walker("Dog", 0);
    EXPECT_EQ(Frame(), "dog in in");   // newest selectable first
    hero->SetHidden(true);
    EXPECT_EQ(Calls(), "");            // nothing until the triggers run
    EXPECT_EQ(Frame(), "out");
    EXPECT_EQ(Frame(), "");
    hero->SetHidden(false);
    EXPECT_EQ(Frame(), "in");

    Delete(dog);
    EXPECT_EQ(Frame(), "");
    Trigger* t = Agent::FindAgent(Symbol("Gate"))->GetNode()->GetObjData<Trigger>(Symbol::EmptySymbol, false);
    ASSERT_EQ(t->GetAgentsInside().size(), 1u);
    EXPECT_EQ(t->GetAgentsInside().front()->GetAgent(), hero);
}

TEST_F(TriggerTest, DisablingFreezesTheListAndReportsOnlyLaterChanges) {
    Run("function HeroEnteredGate() Log('in') end function HeroExitedGate() Log('out') end "
        "function DogEnteredGate() Log('dog in') end");
    Agent* gate = Gate("Gate");
    Agent* hero = Walker("Hero", 0);
    Agent* dog = Walker("Dog", 5);
    EXPECT_EQ(Frame(), "in");
    gate->GetPropertySet()->SetKeyValue(Symbol("Trigger Enabled"), false);
    PropertySet::UpdatePropertyChanges();
    MoveX(hero, 5);
    EXPECT_EQ(Frame(), "");
    MoveX(hero, 0);                    // back before it wakes: no change to report
    MoveX(dog, 0);
    EXPECT_EQ(Frame(), "");
    gate->GetPropertySet()->SetKeyValue(Symbol("Trigger Enabled"), true);
    PropertySet::UpdatePropertyChanges();
    EXPECT_EQ(Frame(), "dog in");

    // A trigger whose agent has no box does nothing.
    Agent* bare = Boxed(mpScene, "Bare", Vector3(0, 0, 0), Vector3(-1, -1, -1), Vector3(1, 1, 1),
                        {"module_trigger.prop"});
    Run("function HeroEnteredBare() Log('bare!') end");
    EXPECT_NE(bare->GetNode()->GetObjData<Trigger>(Symbol::EmptySymbol, false), nullptr);
    EXPECT_EQ(Frame(), "");
}

TEST_F(TriggerTest, ClearRulesForgetWithoutCalling) {
    Run("function HeroEnteredGate() Log('in') end function HeroExitedGate() Log('out') end "
        "function GateEnteredPost() Log('gate in') end function GateExitedPost() Log('gate out') end");
    Agent* gate = Gate("Gate");
    Boxed(mpScene, "Post", Vector3(0, 0, 0), Vector3(-1, -1, -1), Vector3(1, 1, 1),
          {"module_selectable.prop", "module_trigger.prop"});
    Agent* hero = Walker("Hero", 0);
    EXPECT_EQ(Frame(), "in gate in");   // Gate's trigger runs first, then Post's
    Trigger* t = gate->GetNode()->GetObjData<Trigger>(Symbol::EmptySymbol, false);
    t->Clear(Selectable::GetSelectable(hero));
    EXPECT_EQ(Frame(), "in");           // it comes in again
    Trigger::ClearAllAgents();
    EXPECT_EQ(Frame(), "in gate in");   // everyone comes in again, nobody left
    // Freeing a trigger agent: it leaves the other triggers without a call,
    // and its own trigger goes without calling anything.
    Delete(gate);
    MoveX(hero, 9);
    EXPECT_EQ(Frame(), "");
    EXPECT_EQ(Trigger::msTriggerList.size(), 1);
}

TEST_F(TriggerTest, ABoxTakenAwayLeavesTheListsWithoutACall) {
    Run("function HeroEnteredGate() Log('in') end function HeroExitedGate() Log('out') end");
    Agent* gate = Gate("Gate");
    Agent* hero = Walker("Hero", 0);
    EXPECT_EQ(Frame(), "in");
    hero->GetNode()->DestroyObjData<Selectable>(Symbol::EmptySymbol);
    Trigger* t = gate->GetNode()->GetObjData<Trigger>(Symbol::EmptySymbol, false);
    EXPECT_TRUE(t->GetAgentsInside().empty());
    EXPECT_EQ(Frame(), "");
}

TEST_F(TriggerTest, CallbackNamesAreLookedUpNeverRun) {
    Run("function HeroEnteredGate() Log('composed') end "
        "setmetatable(_G, {__index = function(_, k) Log('index:' .. k) return nil end})");
    Gate("Gate", [](PropertySet& p) {
        p.SetKeyValue(Symbol("Trigger Entered Callback"), String("Log('injected')"));
        p.SetKeyValue(Symbol("Trigger Exited Callback"), String("NoSuchFunction"));
    });
    Agent* hero = Walker("Hero", 0);
    EXPECT_EQ(Frame(), "index:Log('injected')");   // one global read, nothing run
    MoveX(hero, 5);
    EXPECT_EQ(Frame(), "index:NoSuchFunction");
    EXPECT_FALSE(Logged("ScriptError"));
    Run("setmetatable(_G, nil)");
}

// "Free(name)" in Lua: the agent is freed at once, as its scene's delete queue does.
int luaTestFree(lua_State* L) {
    Agent* a = Agent::FindAgent(Symbol(lua_tostring(L, 1)));
    lua_settop(L, 0);
    if (a) {
        a->GetScene()->RequestDeleteAgent(Ptr<Agent>(a));
        a->GetScene()->DeleteQueuedAgents();
    }
    return 0;
}

// Run under the sanitizers, these catch a walk that keeps what a call freed.
TEST_F(TriggerTest, CallbacksThatFreeAgentsDoNotTripTheWalk) {
    lua_register(L, "Free", &luaTestFree);
    Run("function DogEnteredGate() Log('dog') Free('Hero') end "
        "function HeroEnteredGate() Log('hero!') end "
        "function CatEnteredGate() Log('cat') Free('Gate') end "
        "function HeroEnteredPost() Log('post!') end");
    Gate("Gate");
    Walker("Hero", 0);
    Walker("Dog", 0);
    EXPECT_EQ(Frame(), "dog");          // Hero freed before its turn
    Walker("Cat", 0);
    Boxed(mpScene, "Post", Vector3(0, 0, 0), Vector3(-1, -1, -1), Vector3(1, 1, 1),
          {"module_selectable.prop", "module_trigger.prop"});
    EXPECT_EQ(Frame(), "cat");          // the trigger's own agent freed mid-walk
    EXPECT_EQ(Agent::FindAgent(Symbol("Gate")), nullptr);
    EXPECT_EQ(Trigger::msTriggerList.size(), 1);
}

}   // namespace
