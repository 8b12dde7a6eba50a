// Selectable and rollover: the list order, the picking table (camera inside a
// box, priority over distance, nearest entry, hidden and input-disabled
// agents), boxes in the agent's own space, the game window's hooks, and the
// rollover's cursor settings.
#include "ModuleFixture.h"

#include <cmath>
#include <vector>

#include "Game/GameWindow.h"
#include "Scene/Rollover.h"

namespace {

class SelectableTest : public ModuleFixture {
protected:
    std::vector<std::string> ListOrder() const {
        std::vector<std::string> names;
        for (Selectable* s : Selectable::msSelectableList)
            if (s->GetAgent()) names.push_back(s->GetAgent()->GetName().c_str());
        return names;
    }
    template <class T>
    void Change(Agent* a, const char* key, const T& value) {
        a->GetPropertySet()->SetKeyValue(Symbol(key), value);
        PropertySet::UpdatePropertyChanges();
    }
};

TEST_F(SelectableTest, KeysSetTheBoxAndTheModuleNeedsItsSet) {
    Scene* s = SceneNamed("room");
    Agent* a = Boxed(s, "crate", Vector3(0, 0, 5), Vector3(-1, -2, -3), Vector3(1, 2, 3));
    Selectable* sel = Selectable::GetSelectable(a);
    ASSERT_NE(sel, nullptr);
    EXPECT_EQ(sel->GetAgent(), a);
    EXPECT_EQ(sel->mBoundingBox, BoundingBox(Vector3(-1, -2, -3), Vector3(1, 2, 3)));
    EXPECT_TRUE(sel->mbGameSelectable);
    Change(a, "Extents Max", Vector3(4, 4, 4));
    EXPECT_EQ(sel->mBoundingBox.mMax, Vector3(4, 4, 4));

    Agent* plain = Boxed(s, "plain", Vector3(0, 0, 5), Vector3(-1, -1, -1), Vector3(1, 1, 1), {"module_light.prop"});
    EXPECT_EQ(Selectable::GetSelectable(plain), nullptr);
    EXPECT_EQ(Selectable::msSelectableList.size(), 1);

    Delete(a);
    EXPECT_TRUE(Selectable::msSelectableList.empty());
}

TEST_F(SelectableTest, GameSelectableOffMovesBehindAndGameOnlyPicksStopThere) {
    Scene* s = SceneNamed("room");
    Agent* a = Cube(s, "a", Vector3(0, 0, 5));
    Cube(s, "b", Vector3(0, 0, 8));
    Cube(s, "c", Vector3(0, 0, 11));
    EXPECT_EQ(ListOrder(), (std::vector<std::string>{"c", "b", "a"}));   // new ones at the front
    Change(a, "Game Selectable", false);
    Agent* c = Agent::FindAgent(Symbol("c"));
    Change(c, "Game Selectable", false);
    EXPECT_EQ(ListOrder(), (std::vector<std::string>{"b", "a", "c"}));
    Change(c, "Game Selectable", false);   // unchanged: stays where it is
    EXPECT_EQ(ListOrder(), (std::vector<std::string>{"b", "a", "c"}));

    EXPECT_EQ(NameOf(Selectable::FindSelectableObject(kCx, kCy, false)), "a");   // nearest of all
    EXPECT_EQ(NameOf(Selectable::FindSelectableObject(kCx, kCy, true)), "b");    // a is not reached
    Change(a, "Game Selectable", true);
    EXPECT_EQ(ListOrder(), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(NameOf(Selectable::FindSelectableObject(kCx, kCy, true)), "a");
}

// The picking table: each row builds its scenes, then picks at one point and
// asks each listed agent whether it lies beneath.
TEST_F(SelectableTest, PickingTable) {
    struct Box { const char* scene; int priority; const char* name; float z; float half; };
    struct Case {
        const char* what;
        std::vector<Box> boxes;
        int x, y;
        const char* picked;
        std::vector<std::pair<const char*, bool>> beneath;
        std::function<void()> change;
    };
    auto hide = [](const char* n) { return [n] { Agent::FindAgent(Symbol(n))->SetHidden(true); }; };
    const Case cases[] = {
        {"camera inside the only box", {{"s", 0, "around", 0, 2}}, kCx, kCy, "-", {{"around", false}}, nullptr},
        {"camera inside one box, another behind it",
         {{"s", 0, "around", 0, 2}, {"s", 0, "far", 10, 1}}, kCx, kCy, "far",
         {{"around", false}, {"far", true}}, nullptr},
        {"nearer entry wins (made first)", {{"s", 0, "near", 5, 1}, {"s", 0, "far", 10, 1}}, kCx, kCy, "near",
         {{"near", true}, {"far", true}}, nullptr},
        {"nearer entry wins (made last)", {{"s", 0, "far", 10, 1}, {"s", 0, "near", 5, 1}}, kCx, kCy, "near",
         {}, nullptr},
        {"a big box entered first beats a small one with a nearer centre",
         {{"s", 0, "small", 6, 0.5f}, {"s", 0, "big", 9, 4}}, kCx, kCy, "big", {}, nullptr},
        {"priority beats distance", {{"low", 0, "near", 5, 1}, {"high", 5, "far", 30, 1}}, kCx, kCy, "far",
         {{"near", true}, {"far", true}}, nullptr},
        {"priority beats distance (high scene first)", {{"high", 5, "far", 30, 1}, {"low", 0, "near", 5, 1}},
         kCx, kCy, "far", {}, nullptr},
        {"a point beside every box", {{"s", 0, "near", 5, 1}}, 10, 10, "-", {{"near", false}}, nullptr},
        {"hidden agent is skipped but beneath", {{"s", 0, "near", 5, 1}, {"s", 0, "far", 10, 1}}, kCx, kCy, "far",
         {{"near", true}}, hide("near")},
        {"input-disabled scene is never picked but beneath",
         {{"off", 3, "near", 5, 1}, {"on", 0, "far", 10, 1}}, kCx, kCy, "far", {{"near", true}, {"far", true}},
         [this] { mScenes["off"]->SetInputEnabled(false); }},
        {"hidden scene is never picked but beneath", {{"gone", 3, "near", 5, 1}}, kCx, kCy, "-", {{"near", true}},
         [this] { mScenes["gone"]->SetHidden(true); }},
        {"scene below the starting priority is never picked", {{"deep", -20000, "near", 5, 1}}, kCx, kCy, "-",
         {{"near", true}}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const Box& b : c.boxes) Cube(SceneNamed(b.scene, b.priority), b.name, Vector3(0, 0, b.z), b.half);
        if (c.change) c.change();
        EXPECT_EQ(NameOf(Selectable::FindSelectableObject(c.x, c.y, true)), c.picked);
        for (const auto& [name, beneath] : c.beneath)
            EXPECT_EQ(Selectable::GetSelectable(Agent::FindAgent(Symbol(name)))->IsBeneathDevicePos(c.x, c.y), beneath)
                << name;
        Scene::ShutdownAll();
        mScenes.clear();
        ASSERT_TRUE(Selectable::msSelectableList.empty());
    }
}

TEST_F(SelectableTest, TheBoxLivesInTheAgentsSpace) {
    Scene* s = SceneNamed("room");
    // Off to the side along the agent's x; turned a quarter about up, it lies along the view ray.
    Agent* side = Boxed(s, "side", Vector3(0, 0, 10), Vector3(2, -0.5f, -0.5f), Vector3(4, 0.5f, 0.5f));
    EXPECT_EQ(NameOf(Selectable::FindSelectableObject(kCx, kCy, false)), "-");
    side->GetNode()->SetWorldQuaternion(Quaternion(Vector3::Up, float(M_PI / 2)));
    EXPECT_EQ(NameOf(Selectable::FindSelectableObject(kCx, kCy, false)), "side");
    // Moving the camera's agent moves the ray's origin.
    Agent* eye = Agent::FindAgent(Symbol("room_eye"));
    eye->GetNode()->SetWorldPosition(Vector3(0, 5, 0));
    EXPECT_EQ(NameOf(Selectable::FindSelectableObject(kCx, kCy, false)), "-");
    // The camera's own agent is never picked, even with a box around it far from the origin.
    Boxed(s, "eyebox", Vector3(0, 0, 0), Vector3(-1, -1, 20), Vector3(1, 1, 21));
    EXPECT_EQ(NameOf(Selectable::FindSelectableObject(kCx, kCy, false)), "-");
}

TEST_F(SelectableTest, NoViewCameraMeansNothingToPick) {
    Scene* s = NewScene("dark");
    s->Initialize();
    Agent* a = Cube(s, "a", Vector3(0, 0, 5));
    EXPECT_EQ(NameOf(Selectable::FindSelectableObject(kCx, kCy, false)), "-");
    EXPECT_FALSE(Selectable::GetSelectable(a)->IsBeneathDevicePos(kCx, kCy));
}

TEST_F(SelectableTest, GameWindowPicksThroughTheModule) {
    Scene* s = SceneNamed("room");
    Agent* a = Cube(s, "a", Vector3(0, 0, 5));
    Agent* b = Cube(s, "b", Vector3(0, 0, 9));
    Agent* plain = Boxed(s, "plain", Vector3(0, 0, 5), Vector3(-1, -1, -1), Vector3(1, 1, 1), {"module_light.prop"});
    EXPECT_EQ(GameWindow::GetAgentAtScreenPos(CPoint(kCx, kCy), true), a);
    EXPECT_EQ(GameWindow::GetAgentAtScreenPos(CPoint(5, 5), true), nullptr);
    EXPECT_TRUE(GameWindow::IsAgentUnderDevicePos(b, CPoint(kCx, kCy)));
    EXPECT_FALSE(GameWindow::IsAgentUnderDevicePos(b, CPoint(5, 5)));
    EXPECT_FALSE(GameWindow::IsAgentUnderDevicePos(plain, CPoint(kCx, kCy)));   // no selectable
    GameWindow::SetCursorPos(CPoint(kCx, kCy));
    EXPECT_EQ(GameWindow::GetAgentAtCursorPos(true), a);
    ShutdownAgentModules();   // the hooks leave with the modules
    EXPECT_EQ(GameWindow::GetAgentAtScreenPos(CPoint(kCx, kCy), true), nullptr);
}

TEST_F(SelectableTest, RolloverHoldsItsCursorSettingsLockedAndLoaded) {
    Handle<PropertySet> cursor(mpCache->AddCachedObject("hand_cursor.prop", new PropertySet()));
    Scene* s = SceneNamed("room");
    Agent* a = Boxed(s, "door", Vector3(0, 0, 5), Vector3(-1, -1, -1), Vector3(1, 1, 1),
                     {"module_selectable.prop", "module_rollover.prop"},
                     [&](PropertySet& p) { p.SetKeyValue(Symbol("Rollover Cursor Props"), cursor); });
    Rollover* r = a->GetNode()->GetObjData<Rollover>(Symbol::EmptySymbol, false);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->GetAgent(), a);
    EXPECT_EQ(r->GetCursorProps().GetObject(), cursor.GetObject());
    HandleObjectInfo* info = cursor.GetHandleObjectInfo();
    const int locks = info->mLockCount;
    EXPECT_GE(locks, 1);
    Delete(a);
    EXPECT_EQ(info->mLockCount, locks - 1);

    Agent* bare = Boxed(s, "bare", Vector3(0, 0, 5), Vector3(-1, -1, -1), Vector3(1, 1, 1), {"module_rollover.prop"});
    Rollover* none = bare->GetNode()->GetObjData<Rollover>(Symbol::EmptySymbol, false);
    ASSERT_NE(none, nullptr);
    EXPECT_TRUE(none->GetCursorProps().IsEmpty());
}

}   // namespace
